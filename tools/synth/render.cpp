// Rendering: every note is drawn into its voice's bus, each bus is mixed with its gain, pan,
// ducking and effect sends, then the echo and room are added and the limiter sets the level.
#include <algorithm>  // std::min, std::max
#include <cmath>      // std::exp, std::sin, std::pow

#include "dsp.h"
#include "synth.h"

namespace {

constexpr int kControlBlock = 16;      // samples between filter and ramp updates
constexpr double kRenderMargin = 0.05; // seconds rendered past a cut so the limiter sees ahead

int64_t toFrames(double seconds) { return int64_t(std::llround(seconds * kSynthRate)); }

// Keeps an oscillator's phase in [0, 1) so long notes stay in tune.
float wrap(float phase) { return phase >= 1.0f ? phase - 1.0f : phase; }

float midiHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

// The voice's setting at a time: a ramp over that bar wins over the voice's own value.
float settingAt(const SynthScore& score, int voice, SynthParam param, float base, double seconds) {
    double bar = seconds / score.barSeconds();  // 0-based, fractional
    float value = base;
    for (const SynthRamp& r : score.ramps) {
        if (r.voice != voice || r.param != param || bar < r.firstBar - 1 || bar >= r.lastBar) continue;
        float x = float((bar - (r.firstBar - 1)) / (r.lastBar - r.firstBar + 1));
        value = param == SynthParam::Cutoff ? r.from * std::pow(r.to / r.from, x) : r.from + (r.to - r.from) * x;
    }
    return value;
}

// Attack, decay to sustain, hold while the key is down, release; the release ends at exactly 0.
struct Envelope {
    float level = 0.0f;
    float attackStep, decayCoef, sustain;
    int64_t gate, releaseFrames;
    float releaseFrom = 0.0f;

    Envelope(const SynthVoice& v, int64_t gateFrames)
        : attackStep(v.attack > 0 ? 1.0f / (v.attack * kSynthRate) : 1.0f),
          decayCoef(std::exp(-5.0f / (v.decay * kSynthRate))),
          sustain(v.sustain),
          gate(gateFrames),
          releaseFrames(std::max<int64_t>(1, toFrames(v.release))) {}

    int64_t length() const { return gate + releaseFrames; }
    bool attacking = true;

    float at(int64_t k) {
        if (k < gate) {
            if (attacking) {
                level += attackStep;
                if (level >= 1.0f) level = 1.0f, attacking = false;
            } else {
                level = sustain + (level - sustain) * decayCoef;
            }
            releaseFrom = level;
            return level;
        }
        float x = float(k - gate) / float(releaseFrames);
        return releaseFrom * std::exp(-4.0f * x) * (1.0f - x);
    }
};

// Oscillators, envelope and low-pass of one tone note; unison oscillators are spread across
// the stereo field, so each side has its own filter.
void renderTone(const SynthScore& score, int voiceIndex, const SynthNote& note, uint32_t seed, SynthStereo& bus) {
    const SynthVoice& v = score.voices[voiceIndex];
    SynthRng rng(seed);
    Envelope env(v, std::max<int64_t>(1, toFrames(note.length)));
    int64_t start = toFrames(note.start);
    int64_t end = std::min(start + env.length(), bus.frames());
    float hz = midiHz(note.pitch + float(v.transpose));
    const int unison = std::clamp(v.unison, 1, SYNTH_MAX_UNISON);  // the arrays hold no more
    float baseInc[SYNTH_MAX_UNISON], inc[SYNTH_MAX_UNISON], phase[SYNTH_MAX_UNISON], toLeft[SYNTH_MAX_UNISON], toRight[SYNTH_MAX_UNISON];
    float norm = 1.0f / std::sqrt(float(unison));
    for (int u = 0; u < unison; u++) {
        float spread = unison > 1 ? float(u) / float(unison - 1) - 0.5f : 0.0f;  // -0.5..0.5
        baseInc[u] = hz * std::exp2(spread * v.detune / 12.0f) / kSynthRate;
        inc[u] = std::min(0.45f, baseInc[u]);  // below Nyquist
        phase[u] = unison > 1 ? rng.uniform() : 0.0f;
        float angle = (0.5f + spread * v.width) * 0.5f * kSynthPi;  // constant-power pan
        toLeft[u] = std::cos(angle) * norm * 1.4142f;
        toRight[u] = std::sin(angle) * norm * 1.4142f;
    }
    SynthFilter filterL, filterR;
    for (int64_t n = start; n < end; n++) {
        int64_t k = n - start;
        if (k % kControlBlock == 0) {
            double t = double(n) / kSynthRate;
            float base = settingAt(score, voiceIndex, SynthParam::Cutoff, v.cutoff, t);
            float open = v.envmod * std::exp(-float(k) / (v.fdecay * kSynthRate));
            float cutoff = std::clamp(base * std::exp2(open), 20.0f, 20000.0f);
            filterL.set(cutoff, v.resonance, kSynthRate);
            filterR.set(cutoff, v.resonance, kSynthRate);
            if (v.vibrato > 0.0f) {
                // The swing fades in, so short notes stay on pitch and long ones sing.
                float seconds = float(k) / kSynthRate;
                float depth = v.vibrato * std::min(1.0f, seconds / 0.3f);
                float bend = std::exp2(depth * std::sin(2.0f * kSynthPi * v.vrate * seconds) / 12.0f);
                for (int u = 0; u < unison; u++) inc[u] = std::min(0.45f, baseInc[u] * bend);
            }
        }
        float left = 0.0f, right = 0.0f;
        for (int u = 0; u < unison; u++) {
            float p = phase[u], s = 0.0f;
            switch (v.wave) {
                case SynthWave::Sine: s = std::sin(2.0f * kSynthPi * p); break;
                case SynthWave::Triangle: s = 4.0f * std::fabs(p - 0.5f) - 1.0f; break;
                case SynthWave::Saw: s = 2.0f * p - 1.0f - synthPolyBlep(p, inc[u]); break;
                case SynthWave::Square: {
                    float q = p + 0.5f >= 1.0f ? p - 0.5f : p + 0.5f;
                    s = (p < 0.5f ? 1.0f : -1.0f) + synthPolyBlep(p, inc[u]) - synthPolyBlep(q, inc[u]);
                    break;
                }
                case SynthWave::Noise: s = rng.bipolar(); break;
            }
            phase[u] = wrap(p + inc[u]);
            left += s * toLeft[u];
            right += s * toRight[u];
        }
        float amp = env.at(k) * note.velocity;
        bus.left[n] += filterL.run(left) * amp;
        bus.right[n] += filterR.run(right) * amp;
    }
}

// Kick: a sine that falls from four times its pitch, a click of noise, soft saturation.
// Snare: a two-sine body under high-passed noise. Hat: six detuned squares and noise, high-passed.
void renderDrum(const SynthVoice& v, const SynthNote& note, uint32_t seed, SynthStereo& bus) {
    SynthRng rng(seed);
    int64_t start = toFrames(note.start);
    int64_t length = toFrames(6.0 * std::max(v.decay, 0.02f));
    int64_t end = std::min(start + length, bus.frames());
    static const float kMetal[6] = {1.0f, 1.4471f, 1.6170f, 1.9265f, 2.5028f, 2.6637f};
    float metal[6] = {0, 0, 0, 0, 0, 0};
    float body = 1.0f, sweep = 1.0f, click = 1.0f, tone = 1.0f, phase = 0.0f, phase2 = 0.0f;
    const float bodyCoef = std::exp(-1.0f / (v.decay * kSynthRate));
    const float sweepCoef = std::exp(-1.0f / (0.035f * kSynthRate));
    const float clickCoef = std::exp(-1.0f / (0.0015f * kSynthRate));
    const float toneCoef = std::exp(-1.0f / (0.045f * kSynthRate));
    SynthFilter filter;
    filter.set(v.cutoff, 0.1f, kSynthRate);
    for (int64_t n = start; n < end; n++) {
        float k = float(n - start), s = 0.0f, high = 0.0f;
        float fadeOut = 1.0f - k / float(length);
        switch (v.kind) {
            case SynthKind::Kick:
                phase = wrap(phase + v.pitch * (1.0f + 3.0f * sweep) / kSynthRate);
                s = std::tanh(1.6f * (std::sin(2.0f * kSynthPi * phase) * body + 0.35f * rng.bipolar() * click));
                break;
            case SynthKind::Snare:
                phase = wrap(phase + v.pitch / kSynthRate);
                phase2 = wrap(phase2 + 1.52f * v.pitch / kSynthRate);
                filter.run(rng.bipolar(), &high);
                s = 0.55f * tone * (std::sin(2.0f * kSynthPi * phase) + 0.5f * std::sin(2.0f * kSynthPi * phase2)) +
                    0.8f * high * body;
                break;
            case SynthKind::Hat: {
                float sum = 0.0f;
                for (int i = 0; i < 6; i++) {
                    metal[i] = wrap(metal[i] + v.pitch * kMetal[i] / kSynthRate);
                    sum += metal[i] < 0.5f ? 1.0f : -1.0f;
                }
                filter.run(sum / 6.0f + 0.6f * rng.bipolar(), &high);
                s = high * body;
                break;
            }
            case SynthKind::Tone: break;
        }
        body *= bodyCoef;
        sweep *= sweepCoef;
        click *= clickCoef;
        tone *= toneCoef;
        s *= note.velocity * fadeOut;
        bus.left[n] += s;
        bus.right[n] += s;
    }
}

// How far the kick pushes ducking voices down at each sample: a quick dip after every kick that
// recovers within half a beat, which makes pads and bass breathe with the drums.
std::vector<float> kickDips(const SynthScore& score, int64_t frames) {
    std::vector<float> dip(size_t(frames), 0.0f);
    const int64_t length = toFrames(0.22), attack = toFrames(0.004);
    for (const SynthNote& note : score.notes) {
        if (score.voices[note.voice].kind != SynthKind::Kick) continue;
        int64_t start = toFrames(note.start);
        for (int64_t k = 0; k < length && start + k < frames; k++) {
            float x = 1.0f - float(k) / float(length);
            float d = std::min(1.0f, float(k) / float(attack)) * x * x * note.velocity;
            dip[start + k] = std::max(dip[start + k], d);
        }
    }
    return dip;
}

struct Mix {
    SynthStereo dry;
    std::vector<float> echoSend, roomSend;
    explicit Mix(int64_t frames) : dry(frames), echoSend(size_t(frames), 0.0f), roomSend(size_t(frames), 0.0f) {}
};

void mixVoice(const SynthScore& score, int voiceIndex, const SynthStereo& bus, const std::vector<float>& dips, Mix& mix) {
    const SynthVoice& v = score.voices[voiceIndex];
    float panL = std::min(1.0f, 1.0f - v.pan), panR = std::min(1.0f, 1.0f + v.pan);
    float gain = v.gain;
    for (int64_t n = 0; n < bus.frames(); n++) {
        if (n % kControlBlock == 0) gain = settingAt(score, voiceIndex, SynthParam::Gain, v.gain, double(n) / kSynthRate);
        float g = gain * (1.0f - v.duck * dips[n]);
        float l = bus.left[n] * g * panL, r = bus.right[n] * g * panR;
        mix.dry.left[n] += l;
        mix.dry.right[n] += r;
        mix.echoSend[n] += 0.5f * (l + r) * v.delay;
        mix.roomSend[n] += 0.5f * (l + r) * v.reverb;
    }
}

// Master gain, a DC blocker, and the fade-out at the end of the whole piece.
void master(const SynthScore& score, SynthStereo& out) {
    const int64_t total = toFrames(score.seconds());
    const int64_t fade = toFrames(score.fade);
    float inL = 0, inR = 0, outL = 0, outR = 0;
    for (int64_t n = 0; n < out.frames(); n++) {
        float l = out.left[n] * score.master, r = out.right[n] * score.master;
        outL = l - inL + 0.9995f * outL;
        outR = r - inR + 0.9995f * outR;
        inL = l;
        inR = r;
        float g = 1.0f;
        if (fade > 0 && n >= total - fade) {
            float x = float(total - n) / float(fade);
            g = x * x;
        }
        out.left[n] = outL * g;
        out.right[n] = outR * g;
    }
}

}  // namespace

int64_t synthFrameCount(const SynthScore& score, double seconds) {
    int64_t total = toFrames(score.seconds());
    return seconds > 0.0 ? std::min(total, toFrames(seconds)) : total;
}

std::vector<int16_t> synthRender(const SynthScore& score, double seconds) {
    const int64_t frames = synthFrameCount(score, seconds);
    const int64_t work = std::min(toFrames(score.seconds()), frames + toFrames(kRenderMargin));
    Mix mix(work);
    std::vector<float> dips = kickDips(score, work);
    SynthStereo bus(work);
    for (int v = 0; v < int(score.voices.size()); v++) {
        std::fill(bus.left.begin(), bus.left.end(), 0.0f);
        std::fill(bus.right.begin(), bus.right.end(), 0.0f);
        bool used = false;
        for (size_t i = 0; i < score.notes.size(); i++) {
            const SynthNote& note = score.notes[i];
            if (note.voice != v || toFrames(note.start) >= work) continue;
            uint32_t seed = uint32_t(i + 1) * 2654435761u;  // from the note's place in the score
            if (score.voices[v].kind == SynthKind::Tone) renderTone(score, v, note, seed, bus);
            else renderDrum(score.voices[v], note, seed, bus);
            used = true;
        }
        if (used) mixVoice(score, v, bus, dips, mix);
    }
    synthEcho(mix.echoSend, 3.0 * score.stepSeconds(), mix.dry);
    synthRoom(mix.roomSend, mix.dry);
    master(score, mix.dry);
    synthLimit(mix.dry, kSynthCeiling);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (int64_t n = 0; n < frames; n++) {
        pcm[2 * n] = int16_t(std::lround(mix.dry.left[n] * 32767.0f));
        pcm[2 * n + 1] = int16_t(std::lround(mix.dry.right[n] * 32767.0f));
    }
    return pcm;
}
