#pragma once
// Helpers of the pack tests: scratch folders, files, and ZIP archives assembled byte by byte so
// that a test can damage exactly the field it is about.
#include <gtest/gtest.h>
#include <unistd.h>  // chdir, getcwd
#include <zlib.h>    // raw deflate, crc32

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pack/pack.h"

using Bytes = std::vector<uint8_t>;

// A fresh empty folder under the test output, named after the running test.
inline std::string scratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = std::string(TOVEXA_TEST_OUTPUT) + "/pack/" + info->test_suite_name() + "." + info->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline void writeText(const std::string& path, const std::string& text) { writeFile(path, textBytes(text)); }
inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Compressible but not trivial bytes: words picked at random, some random bytes between.
inline Bytes sampleBytes(size_t size, uint32_t seed) {
    static const char* words[] = {"MATERIAL ", "wood.tex ", "SCENE3D ", "0.125 ", "\r\n", "LIGHT ", "flare "};
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size + 16);
    while (out.size() < size) {
        uint32_t r = rng();
        if (r % 5 == 0) out.push_back(uint8_t(r >> 8));
        else for (const char* w = words[(r >> 8) % 7]; *w; w++) out.push_back(uint8_t(*w));
    }
    out.resize(size);
    return out;
}

inline int runShell(const std::string& command) { return std::system(command.c_str()); }

// Changes into a folder for the life of the object (loose files are found from the working
// directory).
struct ScopedChdir {
    explicit ScopedChdir(const std::string& dir) : previous(std::filesystem::current_path().string()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedChdir() { std::filesystem::current_path(previous); }
    std::string previous;
};

inline void putU16(Bytes& out, uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); }
inline void putU32(Bytes& out, uint32_t v) { putU16(out, v & 0xFFFF); putU16(out, v >> 16); }

// memLevel sets the block size: low values give many small blocks.
inline Bytes rawDeflate(const Bytes& data, int level = 9, int memLevel = 9) {
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, -15, memLevel, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&zs, uLong(data.size())) + 16);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = uInt(data.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// One member of an assembled archive. Fields left at their defaults get the right values.
struct ZipMember {
    ZipMember(std::string n, Bytes d, int m = 8) : name(std::move(n)), data(std::move(d)), method(m) {}
    std::string name;
    Bytes data;
    int method = 8;  // 0 stored, 8 deflated, anything else written stored
    int64_t localCompressedSize = -1, localUncompressedSize = -1;  // override the local header
    uint16_t flags = 0;  // bit 3: sizes in a data descriptor, zero in the local header
    Bytes extra;
    Bytes precompressed;  // written as the member's data instead of compressing data
};
struct ZipParts {
    Bytes bytes;                       // the whole archive
    std::vector<size_t> localOffsets;  // where each local header starts
    std::vector<size_t> dataOffsets;   // where each member's data starts
    std::vector<Bytes> compressed;     // each member's data as written
};

// Local headers and data (with a data descriptor for flag bit 3), the central directory and the
// end record with the comment.
inline ZipParts assembleZip(const std::vector<ZipMember>& members, const Bytes& comment = {}) {
    ZipParts z;
    Bytes& b = z.bytes;
    std::vector<uint32_t> crcs;
    for (const ZipMember& m : members) {
        Bytes data = !m.precompressed.empty() ? m.precompressed : m.method == 8 ? rawDeflate(m.data) : m.data;
        uint32_t crc = uint32_t(crc32(0, m.data.data(), uInt(m.data.size())));
        bool descriptor = (m.flags & 8) != 0;
        uint32_t csize = m.localCompressedSize >= 0 ? uint32_t(m.localCompressedSize) : descriptor ? 0 : uint32_t(data.size());
        uint32_t usize = m.localUncompressedSize >= 0 ? uint32_t(m.localUncompressedSize) : descriptor ? 0 : uint32_t(m.data.size());
        z.localOffsets.push_back(b.size());
        putU32(b, 0x04034B50);
        putU16(b, 20);
        putU16(b, m.flags);
        putU16(b, uint32_t(m.method));
        putU32(b, 0);
        putU32(b, descriptor ? 0 : crc);
        putU32(b, csize);
        putU32(b, usize);
        putU16(b, uint32_t(m.name.size()));
        putU16(b, uint32_t(m.extra.size()));
        b.insert(b.end(), m.name.begin(), m.name.end());
        b.insert(b.end(), m.extra.begin(), m.extra.end());
        z.dataOffsets.push_back(b.size());
        b.insert(b.end(), data.begin(), data.end());
        if (descriptor) {
            putU32(b, 0x08074B50);
            putU32(b, crc);
            putU32(b, uint32_t(data.size()));
            putU32(b, uint32_t(m.data.size()));
        }
        crcs.push_back(crc);
        z.compressed.push_back(std::move(data));
    }
    size_t centralStart = b.size();
    for (size_t i = 0; i < members.size(); i++) {
        const ZipMember& m = members[i];
        putU32(b, 0x02014B50);
        putU16(b, 20);
        putU16(b, 20);
        putU16(b, m.flags);
        putU16(b, uint32_t(m.method));
        putU32(b, 0);
        putU32(b, crcs[i]);
        putU32(b, uint32_t(z.compressed[i].size()));
        putU32(b, uint32_t(m.data.size()));
        putU16(b, uint32_t(m.name.size()));
        putU16(b, 0);
        putU16(b, 0);
        putU16(b, 0);
        putU16(b, 0);
        putU32(b, 0);
        putU32(b, uint32_t(z.localOffsets[i]));
        b.insert(b.end(), m.name.begin(), m.name.end());
    }
    size_t centralSize = b.size() - centralStart;
    putU32(b, 0x06054B50);
    putU16(b, 0);
    putU16(b, 0);
    putU16(b, uint32_t(members.size()));
    putU16(b, uint32_t(members.size()));
    putU32(b, uint32_t(centralSize));
    putU32(b, uint32_t(centralStart));
    putU16(b, uint32_t(comment.size()));
    b.insert(b.end(), comment.begin(), comment.end());
    return z;
}

// Every pack test starts and ends with a clean pack layer and has a scratch folder.
struct PackTest : ::testing::Test {
    void SetUp() override {
        packReset();
        dir = scratchDir();
    }
    void TearDown() override { packReset(); }
    std::string dir;
};

// The bytes of a whole file read through the load area (the slot is freed again).
inline Bytes loadWhole(const std::string& name) {
    PackFile f;
    packFileOpen(f, name);
    std::span<const uint8_t> bytes = packFileBytes(f);
    Bytes out(bytes.begin(), bytes.end());
    packFileClose(f);
    return out;
}
