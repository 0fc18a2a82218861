// Speed of every generator operation at 512x512 and 1024x1024 in megapixels per second, beside a
// memcpy of the same buffers measured in the same run ("x_memcpy" = time of the op / time of the
// copy), and the sample show's texture programs end to end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "proctex/op_table.h"
#include "proctex/program_text.h"
#include "proctex/proctex.h"

namespace {
// Times generator operations on buffers of seeded noise and sets them against a plain copy. A
// static initializer registers the benchmarks before main runs: for each size the copy and the
// operations from genOps(), then the show programs. runOpBenchmark takes its arguments from
// typicalParams and its yardstick from memcpySeconds. They all work on the one shared genState(),
// so each benchmark sets the size again with genInit before it uses the buffers.
void randomBuffers(int size) {
    genInit(size, size);
    std::mt19937 rng(1);
    for (int k = 0; k < GEN_BUFFERS; k++)
        for (uint8_t& v : genState().buffers[k]) v = uint8_t(rng());
}

// Seconds per copy of one buffer into another, the yardstick of each size.
double memcpySeconds(int size) {
    // Measured once per size and then reused, so the operations of one size share the same
    // yardstick.
    static std::map<int, double> cache;
    if (cache.count(size)) return cache[size];
    randomBuffers(size);
    auto& b = genState().buffers;
    const int rounds = 200;
    // Keeps the fastest of five averages over 200 copies, since an interruption can only make a
    // round slower.
    double best = 1e9;
    for (int r = 0; r < 5; r++) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; i++) {
            std::memcpy(b[1].data(), b[0].data(), b[0].size());
            benchmark::ClobberMemory();
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rounds);
    }
    return cache[size] = best;
}

// Typical parameters per operation: sources 0 and 1, destination 2.
std::vector<float> typicalParams(const GenOpInfo& op) {
    std::vector<float> p(GEN_PARAMS, 0.0f);
    int buffer = 0;
    for (int i = 0; i < op.paramCount; i++)
        p[i] = op.kinds[i] == GenParamKind::Buffer ? float(buffer++) : 0.5f;
    // The loop above numbers buffers from 0 in order, and a buffer in the last place is then taken
    // as the destination. Two buffers therefore become 0 and 2, and three stay 0, 1, 2.
    if (op.paramCount > 0 && op.kinds[op.paramCount - 1] == GenParamKind::Buffer) p[op.paramCount - 1] = 2;
    // These operations replace the whole list with their own values. Those without a source put
    // destination 2 first; those with one source begin 0, 2.
    switch (op.op) {
    case GenOp::Noise: p = {2, 8, 7, 256, 1}; break;
    case GenOp::SinePlasma: p = {2, 0.05f, 0.07f, 256}; break;
    case GenOp::FractalNoise: p = {2, 64, 7, 255, 140, 7, 0}; break;
    case GenOp::RadialGlow: p = {2, 1}; break;
    case GenOp::Fill: p = {2, 10, 20, 30}; break;
    case GenOp::Checker: p = {2, 32, 32, 255, 255, 255, 0, 0, 0}; break;
    case GenOp::Blobs: p = {2, 9, 8, 1}; break;
    case GenOp::Dissolve: p = {0, 1, 2, 0.5f, 0.5f}; break;
    case GenOp::ScaleRgb: case GenOp::SineCurve: p = {0, 2, 0.9f, 1.1f, 0.02f}; break;
    case GenOp::ScaleHsv: case GenOp::ShiftHsv: p = {0, 2, 30, 0.9f, 1.1f}; break;
    case GenOp::AddRgb: p = {0, 2, 20, -30, 5}; break;
    case GenOp::RotateBits: p = {0, 2, 3}; break;
    case GenOp::BlurHorizontal: case GenOp::CornerBlend: p = {0, 2, 8}; break;
    case GenOp::Wave: p = {0, 2, 0.05f, 6, 0.03f, 9}; break;
    case GenOp::Twirl: p = {0, 2, 0.06f, 1}; break;
    case GenOp::Displace: p = {0, 1, 2, 0.05f, 0.03f}; break;
    case GenOp::Jitter: p = {0, 2, 7, 3}; break;
    case GenOp::Scroll: p = {0, 2, 13, 7}; break;
    case GenOp::Mirror: p = {0, 2, 1}; break;
    case GenOp::Tunnel: p = {0, 2, 2048}; break;
    default: break;
    }
    // The lists above can be shorter than GEN_PARAMS; the rest is filled with zeros so that
    // genRunOp gets an array of full length.
    p.resize(GEN_PARAMS);
    return p;
}

void runOpBenchmark(benchmark::State& state, int code, int size) {
    const GenOpInfo& op = *genOpByCode(code);
    std::vector<float> p = typicalParams(op);
    // Has to come before randomBuffers: on its first call for a size it copies buffer 0 over
    // buffer 1, and the refill makes the two sources differ again.
    double yardstick = memcpySeconds(size);
    randomBuffers(size);
    for (auto _ : state) {
        genRunOp(code, p.data());
        benchmark::ClobberMemory();
    }
    double pixels = double(size) * size;
    state.counters["MPix/s"] = benchmark::Counter(pixels * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
    // The inverted rate is time / (iterations * yardstick). With 1,000 iterations in 0.2 s and a
    // copy of 0.00005 s, 0.05 / 0.2 = 0.25 inverts to 4 copies.
    state.counters["x_memcpy"] = benchmark::Counter(
        double(state.iterations()) * yardstick, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void memcpyBenchmark(benchmark::State& state, int size) {
    randomBuffers(size);
    auto& b = genState().buffers;
    for (auto _ : state) {
        std::memcpy(b[1].data(), b[0].data(), b[0].size());
        benchmark::ClobberMemory();
    }
    state.counters["MPix/s"] = benchmark::Counter(double(size) * size * 1e-6 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sample show's programs (demo/textures next to this file's folder), compiled once.
std::vector<std::vector<uint8_t>> showPrograms() {
    std::vector<std::vector<uint8_t>> out;
    // __FILE__ is the path at compile time, so the source tree must still be there when the
    // benchmark runs.
    std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path().parent_path() / "demo" / "textures";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // CMakeLists.txt has the same extension as the programs and has to be left out by name.
        if (entry.path().extension() != ".txt" || entry.path().filename() == "CMakeLists.txt") continue;
        GenProgram program;
        std::vector<GenTextMessage> messages;
        if (genProgramParse(readText(entry.path()), program, messages)) out.push_back(genProgramEncode(program));
    }
    return out;
}

void showBenchmark(benchmark::State& state, int size) {
    static std::vector<std::vector<uint8_t>> programs = showPrograms();
    for (auto _ : state)
        for (const auto& program : programs) {
            // Inside the timed loop, so the cost of setting up the buffers counts towards each
            // program.
            genInit(size, size);
            genRunProgram(program);
            benchmark::ClobberMemory();
        }
    state.counters["programs"] = double(programs.size());
    // Ten iterations of 4 programs in 2 s give 0.04 / 2 = 0.02, which inverts to 50 ms per
    // program.
    state.counters["ms/program"] = benchmark::Counter(
        double(state.iterations()) * double(programs.size()) * 1e-3,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

int registerAll() {
    for (int size : {512, 1024}) {
        benchmark::RegisterBenchmark(("memcpy/" + std::to_string(size)).c_str(), memcpyBenchmark, size);
        // The numeric code goes into the name beside the operation's own name, so two operations
        // with the same name stay apart.
        for (const GenOpInfo& op : genOps())
            benchmark::RegisterBenchmark((std::string(op.name) + "/" + std::to_string(int32_t(op.op)) + "/" + std::to_string(size)).c_str(),
                                         runOpBenchmark, int32_t(op.op), size)
                ->Unit(benchmark::kMicrosecond);
    }
    for (int size : {256, 512})
        benchmark::RegisterBenchmark(("showPrograms/" + std::to_string(size)).c_str(), showBenchmark, size)
            ->Unit(benchmark::kMillisecond);
    return 0;
}
// Exists for its initializer, which registers the benchmarks before BENCHMARK_MAIN looks for them.
const int kRegistered = registerAll();
}  // namespace

BENCHMARK_MAIN();
