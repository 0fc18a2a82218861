// Building a data archive: a folder tree deflated at level 9 into a ZIP file that standard unzip
// tools read, with the "ZIZ" comment holding the inflate checkpoints of every member.
#include <fnmatch.h>   // --store globs
#include <sys/stat.h>  // modification times
#include <zlib.h>      // deflate, crc32

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pack/archive_tool.h"

namespace fs = std::filesystem;

namespace {

// The end record holds the comment length in 16 bits, so this is the longest comment the format
// can describe; thinCheckpoints keeps the archive within it.
constexpr size_t MAX_COMMENT = 65535;

// ZIP numbers are little-endian on every host, so the low byte goes first: 0x1234 is stored as 34
// 12. Bits above the sixteenth are dropped, so callers must have checked the range beforehand.
void putU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

// Runs deflate with the given flush until it has taken all input and written all it owes.
void deflateAll(z_stream& zs, std::vector<uint8_t>& out, int flush) {
    // While this runs, out is longer than its content: zs.total_out counts the real bytes, and the
    // caller must trim out to it at the end.
    for (;;) {
        // Each pass gets at least 64 KiB of room. A 65,536-byte buffer already holding one byte
        // grows to 196,608.
        if (out.size() - zs.total_out < 65536) out.resize(out.size() * 2 + 65536);
        // Set anew on each pass, because the resize may have moved the buffer.
        zs.next_out = out.data() + zs.total_out;
        zs.avail_out = uInt(out.size() - zs.total_out);
        int ret = deflate(&zs, flush);
        // A flush is complete once the input is used up and output room is left over; a full
        // buffer may mean that zlib still holds bytes back. Z_FINISH is complete only at
        // Z_STREAM_END.
        if (flush == Z_FINISH ? ret == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out != 0)) return;
        // A stream error would come back on each pass, so the loop has to end here.
        if (ret == Z_STREAM_ERROR) return;
    }
}

// relative becomes the member name and is what sorting and the store globs look at; path is the
// name the file is opened by.
struct SourceFile {
    std::string relative;  // with "/" separators
    std::string path;
};

// Every regular file below dir in byte order of its relative path, leaving out the archive
// being written when it lies inside dir.
bool collectFiles(const std::string& dir, const std::string& outPath, std::vector<SourceFile>& files,
                  std::string& error) {
    std::error_code ec;
    // Resolving the root first gives the paths found below it the same form as out, so that the
    // two can be compared.
    fs::path root = fs::canonical(dir, ec);
    if (ec || !fs::is_directory(root)) {
        error = dir + ": not a folder";
        return false;
    }
    // The weak form is needed because the archive usually does not exist yet.
    fs::path out = fs::weakly_canonical(outPath, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        fs::path p = it->path();
        // The temporary file is left out as well, since one may remain from an interrupted run and
        // would otherwise be packed.
        if (p == out || p.string() == out.string() + ".tmp") continue;
        // The entry's own path below the folder: fs::relative would follow a link to its target,
        // which may lie outside and give a name with "..".
        const std::string relative = p.lexically_relative(root).generic_string();
        // Only whole ".." components are refused; a file called "..notes" passes, because the
        // tests include the slash.
        if (relative.empty() || relative == ".." || relative.rfind("../", 0) == 0 ||
            relative.find("/../") != std::string::npos) {
            error = p.string() + ": lies outside " + dir;
            return false;
        }
        files.push_back({relative, p.string()});
    }
    // A failed step also ends the loop, so ec has to be looked at afterwards, or a partly read
    // folder would pass for a complete one.
    if (ec) {
        error = dir + ": " + ec.message();
        return false;
    }
    // Directory iteration has no defined order; sorting makes the member order the same for the
    // same tree.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.relative < b.relative; });
    return true;
}

bool matchesStoreGlob(const std::string& relative, const std::vector<std::string>& globs) {
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole name is the
    // base.
    std::string base = relative.substr(relative.find_last_of('/') + 1);
    for (const std::string& g : globs)
        if (fnmatch(g.c_str(), relative.c_str(), FNM_CASEFOLD) == 0 || fnmatch(g.c_str(), base.c_str(), FNM_CASEFOLD) == 0)
            return true;
    return false;
}

// MS-DOS date (high half) and time (low half) of a file's modification time, local time.
uint32_t dosDateTime(const std::string& path) {
    constexpr uint32_t DOS_EPOCH = (1u << 5 | 1u) << 16;  // 1 January 1980
    struct stat st;
    // A file without a usable time still gets a valid date, because the format has no day or month
    // zero and counts years from 1980.
    if (stat(path.c_str(), &st) != 0) return DOS_EPOCH;
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    if (tm.tm_year < 80) return DOS_EPOCH;
    uint32_t date = uint32_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    // Seconds are halved to fit five bits, so odd seconds are lost. 10:30:20 gives 10 << 11 | 30
    // << 5 | 10, which is 0x53CA.
    uint32_t time = uint32_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

// What the central directory needs to know about a member after its data has been written;
// localOffset is where its local header starts.
struct WrittenMember {
    PackEntry entry;
    uint32_t dosTime = 0;
    uint64_t localOffset = 0;
};

// Keeps every other checkpoint of each member until the comment fits the ZIP limit.
void thinCheckpoints(std::vector<PackEntry>& entries, PackBuildReport& report) {
    // packCheckpointComment would leave these out anyway. Removing them first keeps the halving
    // and the reported count true to what is written.
    for (PackEntry& e : entries)
        std::erase_if(e.checkpoints, [](const InflateCheckpoint& cp) { return (cp.compressedOffset & 0xFF) == 0xFF; });
    int halvings = 0;
    // Each pass halves the lists, rounding down, so 7 checkpoints become 3, then 1, then none. The
    // loop therefore ends at the latest when only the three bytes "ZIZ" remain.
    while (packCheckpointComment(entries).size() > MAX_COMMENT) {
        for (PackEntry& e : entries) {
            std::vector<InflateCheckpoint> kept;
            // Starting at index 1 keeps the spacing even from the start of the member: of 100,
            // 200, 300 and 400 it keeps 200 and 400.
            for (size_t i = 1; i < e.checkpoints.size(); i += 2) kept.push_back(std::move(e.checkpoints[i]));
            e.checkpoints = std::move(kept);
        }
        halvings++;
    }
    if (halvings)
        report.warnings.push_back("too many checkpoints for the 65,535-byte archive comment: kept one in " +
                                  std::to_string(1 << halvings));
}

// The fields local and central headers share: flags to name length.
void putMemberFields(std::vector<uint8_t>& out, const WrittenMember& m) {
    // Zero flags mean that no data descriptor follows, so the CRC and sizes here must already be
    // final.
    putU16(out, 0);
    putU16(out, uint32_t(m.entry.method));
    // Written low half first, which puts the time before the date as the format wants.
    putU32(out, m.dosTime);
    putU32(out, m.entry.crc);
    putU32(out, m.entry.compressedSize);
    putU32(out, m.entry.uncompressedSize);
    putU16(out, uint32_t(m.entry.name.size()));
}

void writeLocalHeader(std::vector<uint8_t>& out, const WrittenMember& m) {
    putU32(out, 0x04034B50);
    putU16(out, 20);
    putMemberFields(out, m);
    // No extra field is written, so the data starts right after the name, 30 bytes plus the name
    // length from the header's start.
    putU16(out, 0);
    out.insert(out.end(), m.entry.name.begin(), m.entry.name.end());
}

void writeCentralDirectory(std::vector<uint8_t>& out, const std::vector<WrittenMember>& members,
                           uint64_t centralOffset, const std::vector<uint8_t>& comment) {
    for (const WrittenMember& m : members) {
        putU32(out, 0x02014B50);
        putU16(out, 20);  // made by MS-DOS: names use "\" as the scripts do
        putU16(out, 20);
        putMemberFields(out, m);
        for (int i = 0; i < 4; i++) putU16(out, 0);  // extra, comment, disk, internal attributes
        putU32(out, 0);
        putU32(out, uint32_t(m.localOffset));
        out.insert(out.end(), m.entry.name.begin(), m.entry.name.end());
    }
    uint64_t centralSize = 0;
    // Each record is 46 fixed bytes plus its name, matching what the loop above writes; a field
    // added there has to be counted here too.
    for (const WrittenMember& m : members) centralSize += 46 + m.entry.name.size();
    putU32(out, 0x06054B50);
    putU16(out, 0);
    putU16(out, 0);
    // The count appears twice, for this disk and for the whole archive. packBuildArchive has
    // already limited it to 65,535.
    putU16(out, uint32_t(members.size()));
    putU16(out, uint32_t(members.size()));
    putU32(out, uint32_t(centralSize));
    putU32(out, uint32_t(centralOffset));
    putU16(out, uint32_t(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
}

bool readWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace

std::vector<uint8_t> packDeflateWithCheckpoints(std::span<const uint8_t> data, uint32_t every,
                                                std::vector<InflateCheckpoint>& checkpoints) {
    checkpoints.clear();
    std::vector<uint8_t> out(65536);
    z_stream zs{};
    // Negative window bits select raw deflate without the zlib header and trailer, which is the
    // form a ZIP member holds.
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    size_t pos = 0;
    for (;;) {
        // Boundaries are multiples of every: 250,000 bytes with every at 100,000 are cut at
        // 100,000 and 200,000. When every is 0 the data goes through in one piece, with no
        // checkpoints.
        size_t next = every ? std::min(data.size(), (pos / every + 1) * size_t(every)) : data.size();
        bool last = next >= data.size();
        zs.next_in = const_cast<Bytef*>(data.data() + pos);
        zs.avail_in = uInt(next - pos);
        // A full flush ends on a byte boundary and clears the match history, so decoding can start
        // there without earlier output. That is why only the two offsets are filled in below.
        deflateAll(zs, out, last ? Z_FINISH : Z_FULL_FLUSH);
        pos = next;
        // The end of the data is no restart point: 200,000 bytes with every at 100,000 give one
        // checkpoint, not two.
        if (last) break;
        InflateCheckpoint cp;
        cp.compressedOffset = uint32_t(zs.total_out);
        cp.uncompressedOffset = uint32_t(zs.total_in);
        checkpoints.push_back(cp);
    }
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::vector<uint8_t> packCheckpointComment(const std::vector<PackEntry>& entries) {
    // After the mark comes one record per member that has checkpoints: its name, a zero byte, the
    // checkpoints and a closing 0xFF. parseComment reads this same layout, so both must change
    // together.
    std::vector<uint8_t> out = {'Z', 'I', 'Z'};
    for (const PackEntry& e : entries) {
        if (e.checkpoints.empty()) continue;
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        for (const InflateCheckpoint& cp : e.checkpoints) {
            // A record whose first byte is 0xFF would read as the end of the list: leave it out.
            if ((cp.compressedOffset & 0xFF) == 0xFF) continue;
            putU32(out, cp.compressedOffset);
            putU32(out, cp.uncompressedOffset);
            // The bit buffer takes the low 16 bits and the bit count the bits above them.
            putU32(out, uint32_t(cp.bitBuffer) | uint32_t(cp.bitCount) << 16);
            putU16(out, cp.windowPosition);
            putU16(out, uint32_t(cp.windowData.size()));
            out.insert(out.end(), cp.windowData.begin(), cp.windowData.end());
        }
        out.push_back(0xFF);
    }
    return out;
}

namespace {

// Writes the archive to tmpPath; the caller renames it into place or removes it.
bool writeArchive(const std::string& tmpPath, const std::string& outPath, const std::vector<SourceFile>& files,
                  const PackBuildOptions& options, PackBuildReport& report, std::string& error) {
    std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = tmpPath + ": " + std::strerror(errno);
        return false;
    }
    std::vector<WrittenMember> members;
    uint64_t offset = 0;
    for (const SourceFile& f : files) {
        WrittenMember m;
        m.entry.name = f.relative;
        // Done before the name is stored anywhere, so the local header, central record and
        // checkpoint comment agree on it.
        std::replace(m.entry.name.begin(), m.entry.name.end(), '/', '\\');
        if (m.entry.name.size() > PACK_MAX_NAME) {
            error = f.path + ": member name longer than " + std::to_string(PACK_MAX_NAME) + " bytes";
            return false;
        }
        std::vector<uint8_t> data;
        if (!readWhole(f.path, data)) {
            error = f.path + ": cannot be read";
            return false;
        }
        if (data.size() > PACK_MAX_FILE_SIZE) {
            error = f.path + ": " + std::to_string(data.size()) + " bytes, more than the player loads";
            return false;
        }
        bool store = matchesStoreGlob(f.relative, options.storeGlobs);
        // A stored member gets no checkpoints.
        std::vector<uint8_t> body = store ? data : packDeflateWithCheckpoints(data, options.checkpointEvery, m.entry.checkpoints);
        m.entry.method = store ? 0 : 8;
        m.entry.crc = uint32_t(crc32(0, data.data(), uInt(data.size())));
        m.entry.compressedSize = uint32_t(body.size());
        m.entry.uncompressedSize = uint32_t(data.size());
        m.dosTime = dosDateTime(f.path);
        m.localOffset = offset;
        std::vector<uint8_t> header;
        // The header can only be built now, since it precedes the data in the file but carries the
        // compressed size.
        writeLocalHeader(header, m);
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
        offset += header.size() + body.size();
        // Offsets are stored in 32 bits, so the central directory must also start within that
        // range.
        if (offset > UINT32_MAX) {
            error = outPath + ": archive larger than 4 GiB";
            return false;
        }
        report.inputBytes += data.size();
        members.push_back(std::move(m));
    }
    std::vector<PackEntry> entries;
    // Thinning works on copies; the central records are still built from members, and only the
    // comment uses the reduced lists.
    for (const WrittenMember& m : members) entries.push_back(m.entry);
    thinCheckpoints(entries, report);
    for (const PackEntry& e : entries) report.checkpoints += e.checkpoints.size();
    std::vector<uint8_t> tail;
    writeCentralDirectory(tail, members, offset, packCheckpointComment(entries));
    out.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
    out.close();
    // A failed write leaves the stream in a failed state, so one test after close covers all
    // writes, including the final flush.
    if (!out) {
        error = tmpPath + ": write failed";
        return false;
    }
    report.members = members.size();
    report.archiveBytes = offset + tail.size();
    return true;
}

}  // namespace

bool packBuildArchive(const std::string& outPath, const std::string& dir, const PackBuildOptions& options,
                      PackBuildReport& report, std::string& error) {
    // Cleared first, so a report used for an earlier build does not add to this one.
    report = PackBuildReport{};
    std::vector<SourceFile> files;
    if (!collectFiles(dir, outPath, files, error)) return false;
    if (files.size() > 65535) {
        error = dir + ": " + std::to_string(files.size()) + " files, more than an archive holds (65,535)";
        return false;
    }
    // Building beside the target leaves an existing archive untouched until the new one is
    // complete; being in the same folder lets a plain rename replace it.
    std::string tmpPath = outPath + ".tmp";
    std::error_code ec;
    if (!writeArchive(tmpPath, outPath, files, options, report, error)) {
        fs::remove(tmpPath, ec);
        return false;
    }
    fs::rename(tmpPath, outPath, ec);
    if (ec) {
        // The message is taken before the removal, which overwrites ec.
        error = outPath + ": " + ec.message();
        fs::remove(tmpPath, ec);
        return false;
    }
    return true;
}
