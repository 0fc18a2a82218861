// Reading deflated members through the pack reader, each beside its peer:
// - the last 64 KiB of a 16 MiB member, with the member's checkpoints and without them;
// - the whole member through the load area, and a bare zlib raw-inflate loop over its bytes.
// The ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <unistd.h>  // getpid
#include <zlib.h>    // the bare inflate loop

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "pack/archive_tool.h"

namespace {

// Builds one temporary archive on first use and times reads of its single member. Fixture
// generates the data, packs it, opens the archive and keeps the compressed bytes for the bare zlib
// loop. The tail benchmarks switch the live entry's checkpoints off and on, so they must leave
// them on for whatever runs next. RatioReporter collects the times, and main prints the ratios
// from them before it deletes the temporary folder.
constexpr size_t MEMBER_SIZE = 16u << 20;
constexpr size_t TAIL = 64u << 10;

// A staged 16 MiB member of script-like text mixed with noise, packed by the archive builder.
struct Fixture {
    std::string archivePath;
    std::vector<uint8_t> data, compressed;
    // archive and entry point into packState(), so they hold only while that archive stays open
    // there.
    const PackArchive* archive = nullptr;
    const PackEntry* entry = nullptr;
    // A copy, because setCheckpoints empties the entry's own list and needs this one to restore
    // it.
    std::vector<InflateCheckpoint> checkpoints;

    Fixture() {
        static const char* words[] = {"MATERIAL ", "wood.tex ", "SCENE3D ", "0.125 ", "\r\n", "LIGHT ", "flare "};
        // The fixed seed gives the same bytes, and so the same compressed size, in each run.
        std::mt19937 rng(1);
        while (data.size() < MEMBER_SIZE) {
            uint32_t r = rng();
            if (r % 5 == 0) data.push_back(uint8_t(r >> 8));
            else for (const char* w = words[(r >> 8) % 7]; *w; w++) data.push_back(uint8_t(*w));
        }
        // Whole words are appended, so the last one can run past the size; the excess is cut off
        // here.
        data.resize(MEMBER_SIZE);
        std::string dir = std::filesystem::temp_directory_path().string() + "/pack_bench_" + std::to_string(getpid());
        std::filesystem::create_directories(dir + "/stage");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the builder reads it.
        std::ofstream(dir + "/stage/big.dat", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
        archivePath = dir + "/343.dat";
        PackBuildReport report;
        std::string error;
        if (!packBuildArchive(archivePath, dir + "/stage", PackBuildOptions{}, report, error)) {
            std::fprintf(stderr, "pack_read_bench: %s\n", error.c_str());
            std::exit(1);
        }
        // Empties the pack state first, so that the archive opened next is the one found at index
        // 0.
        packReset();
        packOpenArchive(archivePath);
        archive = packState().archives.at(0).get();
        entry = &archive->directory.at(0);
        checkpoints = entry->checkpoints;
        compressed.resize(entry->compressedSize);
        packArchiveReadAt(*archive, entry->dataOffset, compressed.data(), compressed.size());
        // Only the staged input goes; the archive itself is still read by the benchmarks and is
        // removed at the end of main.
        std::filesystem::remove_all(dir + "/stage");
    }
};

// Built on the first call. The benchmarks call it ahead of their timed loops, so packing is not
// measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void setCheckpoints(bool on) {
    Fixture& f = fixture();
    const_cast<PackEntry*>(f.entry)->checkpoints = on ? f.checkpoints : std::vector<InflateCheckpoint>{};
}

void readTail(benchmark::State& state, bool withCheckpoints) {
    Fixture& f = fixture();
    setCheckpoints(withCheckpoints);
    std::vector<uint8_t> out(TAIL);
    for (auto _ : state) {
        PackStream stream;
        packStreamOpenEntry(stream, *f.archive, *f.entry);
        // Seeks to 16,777,216 - 65,536 = 16,711,680. The stream is opened anew in each iteration,
        // so no position carries over from the last one.
        packStreamSeek(stream, uint32_t(MEMBER_SIZE - TAIL));
        if (packStreamRead(stream, out.data(), TAIL) != TAIL) state.SkipWithError("short read");
        benchmark::DoNotOptimize(out.data());
    }
    setCheckpoints(true);
    state.SetBytesProcessed(int64_t(state.iterations() * TAIL));
}

void BM_TailWithCheckpoints(benchmark::State& state) { readTail(state, true); }
void BM_TailWithoutCheckpoints(benchmark::State& state) { readTail(state, false); }

void BM_WholeMemberThroughLoadArea(benchmark::State& state) {
    // Called for its side effect: the archive has to be open before the member can be found by
    // name.
    fixture();
    for (auto _ : state) {
        PackFile file;
        packFileOpen(file, "BIG.DAT");
        if (size_t(file.end - file.position) != MEMBER_SIZE) state.SkipWithError("short member");
        benchmark::DoNotOptimize(packFileBytes(file).data());
        packFileClose(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * MEMBER_SIZE));
}

void BM_WholeMemberBareInflate(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<uint8_t> out(MEMBER_SIZE);
    for (auto _ : state) {
        z_stream zs{};
        // Negative window bits mean raw deflate with no zlib header, here with a 32 KiB window.
        inflateInit2(&zs, -15);
        zs.next_in = f.compressed.data();
        zs.avail_in = uInt(f.compressed.size());
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
        // The loop goes on only while inflate returns Z_OK. A finished stream gives Z_STREAM_END
        // and a lack of input or room gives Z_BUF_ERROR, so it cannot spin.
        int ret = Z_OK;
        while (ret == Z_OK) ret = inflate(&zs, Z_NO_FLUSH);
        if (ret != Z_STREAM_END || zs.total_out != MEMBER_SIZE) state.SkipWithError("inflate failed");
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * MEMBER_SIZE));
}

BENCHMARK(BM_TailWithCheckpoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TailWithoutCheckpoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeMemberThroughLoadArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeMemberBareInflate)->Unit(benchmark::kMillisecond);

// The console table, keeping each benchmark's time per iteration for the ratios.
struct RatioReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        // The time is in the benchmark's own unit, whatever the map's name says. The ratios hold
        // because both halves of a pair are registered with the same unit.
        for (const Run& r : runs) seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.seconds;
    // A command-line filter can leave out either half of a pair, and then its ratio is not
    // printed.
    if (s.count("BM_TailWithCheckpoints") && s.count("BM_TailWithoutCheckpoints"))
        std::printf("last 64 KiB of 16 MiB: with checkpoints %.1f times faster than without (target >= 20)\n",
                    s["BM_TailWithoutCheckpoints"] / s["BM_TailWithCheckpoints"]);
    if (s.count("BM_WholeMemberThroughLoadArea") && s.count("BM_WholeMemberBareInflate"))
        std::printf("whole member: reader at %.2f of the bare inflate loop's speed (target >= 0.9)\n",
                    s["BM_WholeMemberBareInflate"] / s["BM_WholeMemberThroughLoadArea"]);
    std::vector<InflateCheckpoint> none;
    size_t plain = packDeflateWithCheckpoints(fixture().data, 0, none).size();
    std::printf("%zu checkpoints, %zu compressed bytes (%zu without the checkpoint flushes)\n",
                fixture().checkpoints.size(), fixture().compressed.size(), plain);
    std::filesystem::remove_all(std::filesystem::path(fixture().archivePath).parent_path());
    return 0;
}
