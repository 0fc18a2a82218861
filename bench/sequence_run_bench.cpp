// runSequence over 1,000 events of 5 commands each (16 layers, about one active event per
// layer at any tick), with commands that evaluate their parameters but draw nothing. The peer
// is the plain reading of the sequencer: the event list scanned once per layer, every command's
// parameters evaluated through the public interface.
#include <benchmark/benchmark.h>

#include "render/commands.h"
#include "sequence/sequence.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_text.h"

#include <string>

namespace {

constexpr int kEvents = 1000;
constexpr int kLayers = 16;
constexpr int32_t kEndTick = 95 * 60;

Sequence benchSequence() {
    std::string text = "end 95\n";
    int perLayer = kEvents / kLayers + 1;
    double length = 95.0 / perLayer;
    for (int i = 0; i < kEvents; i++) {
        int layer = i % kLayers, slot = i / kLayers;
        text += "event\n layer " + std::to_string(layer) + "\n start " + std::to_string(slot * length) +
                "\n length " + std::to_string(length * 0.98) + "\n";
        text += " GL STATE NAME=\"NONE\" VALUE=sine(freq=2, amp=1)\n";
        text += " SPRITE ANIMATE NAME=\"NOSUCH\" X=linear(0:0, 0.5:1, 1:0) Y=spline(0:0, 0.5:1, 1:0) DX=1 DY=1 ROT=0\n";
        text += " MOVELIST REFRESH NAME=\"NOSUCH\" AMOUNT=1 SCALING=1 ROT=0 MODE=0\n";
        text += " SCENE3D LIGHT NAME=\"NOSUCH\" LNAME=\"L\" R=1 G=1 B=1 SIZE=1\n";
        text += " GL STATE NAME=\"OTHER\" VALUE=linear(0:0, 1:1)[min=0, max=1]\n";
    }
    SeqFile file;
    SeqTextError error;
    seqTextParse(text, file, error);
    std::vector<uint8_t> bytes = seqFileWrite(file);
    Sequence s;
    parseSequence(s, bytes);
    return s;
}

Sequence& sequence() {
    renderRegisterCommands();  // the GL and SCENE3D rows are looked up as in the player
    static Sequence s = benchSequence();
    return s;
}

void BM_RunSequence(benchmark::State& state) {
    Sequence& s = sequence();
    int32_t now = 0;
    for (auto _ : state) {
        runSequence(s, {now, now - 1});
        now = (now + 7) % kEndTick;
    }
}
BENCHMARK(BM_RunSequence);

// The peer: one scan of the list per layer, and every parameter evaluated.
void BM_PerLayerScanPeer(benchmark::State& state) {
    Sequence& s = sequence();
    int32_t now = 0;
    for (auto _ : state) {
        float sum = 0;
        for (int layer = 0; layer < kLayers; layer++) {
            for (const SequenceEvent& e : s.events) {
                if (e.layer != layer || now < e.start || now > e.start + e.length) continue;
                int32_t t = int32_t((now - e.start) * e.speed + 0.5f) + e.offset;
                for (const SequenceCommand& c : e.commands) {
                    if (c.kind != "SPRITE" && c.kind != "MOVELIST" && c.kind != "GL" && c.kind != "SCENE3D") continue;
                    for (const SequenceParam& p : c.params) sum += evalParam(p, t, e.length);
                }
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
        now = (now + 7) % kEndTick;
    }
}
BENCHMARK(BM_PerLayerScanPeer);

}  // namespace

BENCHMARK_MAIN();
