// Building one archive member from its sources, with the library code of the authoring tools
// (tovexa-seq, tovexa-tex, tovexa-img, tovexa-make3ds), into the watch cache.
#include "runtime/watch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "model3ds/writer3ds.h"
#include "proctex/program_text.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_text.h"
#include "texture/png_file.h"
#include "texture/wavelet_encode.h"

namespace fs = std::filesystem;

namespace {

// The archive's quality (demo/pictures), so the author sees what the show will hold; from there up
// the encoder compares several qualities' encodes, which a watched edit should not wait for.
constexpr int kPictureQuality = 85;

// Changes only A to Z, whatever the locale. The bytes of a UTF-8 name pass through untouched, so
// names that differ in the case of an accented letter stay different.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool readText(const fs::path& path, std::string& out) {
    // Binary mode keeps CR bytes as they are in the file; joinSources deals with them for the
    // script.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Written beside the old file and renamed over it, so a reader never sees half a member.
bool writeMember(const fs::path& path, const std::vector<uint8_t>& bytes, std::vector<std::string>& problems) {
    std::error_code ec;
    // A folder that cannot be made is not reported here: opening the temporary file in it then
    // fails, and the test of the stream below reports that.
    fs::create_directories(path.parent_path(), ec);
    fs::path temp = path;
    // Appended to the whole name, so a.tex becomes a.tex.new in the same folder. Staying in that
    // folder keeps the rename within one file system.
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            problems.push_back(path.string() + ": cannot write the file");
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) problems.push_back(path.string() + ": " + ec.message());
    return !ec;
}

// The files of srcDir/folder (any case) whose extension is ext, sorted by name.
std::vector<std::string> sourcesIn(const fs::path& srcDir, const std::string& folder, const std::string& ext) {
    std::vector<std::string> out;
    for (const fs::path& d : watchListFolder(srcDir, true)) {
        if (lowerAscii(d.filename().string()) != folder) continue;
        for (const fs::path& f : watchListFolder(d, false)) {
            std::string name = f.filename().string();
            if (name[0] != '.' && lowerAscii(f.extension().string()) == ext)
                out.push_back(d.filename().string() + "/" + name);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The timeline's parts, joined in name order the way the show's build joins them (each after a
// comment naming it), and the scene script's sections, joined with CR LF line ends as the
// script reader expects. Each part remembers where its lines went, so that a message about a
// line of the joined text can name the part's own file and line.
WatchJoined joinSources(const fs::path& srcDir, const std::string& member, std::vector<std::string>& problems) {
    WatchJoined joined;
    bool timeline = member == "scripts/script.sqp";
    int line = 1;
    for (const std::string& s : sourcesIn(srcDir, timeline ? "timeline" : "script", timeline ? ".txt" : ".ini")) {
        // The same exclusion as in watchMemberOf; without it a build file in the timeline folder
        // would be joined in as a part, since it also ends in .txt.
        if (fs::path(s).filename() == "CMakeLists.txt") continue;
        std::string text;
        if (!readText(srcDir / s, text)) {
            // An unreadable part is left out and the join goes on, so the text may be incomplete.
            // Callers that build from it must look at problems before they accept the result.
            problems.push_back(s + ": cannot read the file");
            continue;
        }
        if (timeline) {
            joined.text += "# ---- " + fs::path(s).filename().string() + "\n";
            // The naming comment takes a line of the joined text but belongs to no part, so it is
            // counted before the part's first line is recorded.
            line++;
        }
        int lines = int(std::count(text.begin(), text.end(), '\n'));
        // A last line without a line end is still a line: "a\nb" and "a\nb\n" both count 2, and an
        // empty file counts 0.
        if (!text.empty() && text.back() != '\n') lines++;
        joined.parts.push_back({s, line, lines});
        line += lines;
        if (timeline) {
            joined.text += text + "\n";
            line += text.empty() || text.back() == '\n' ? 1 : 0;
            continue;
        }
        for (size_t i = 0; i < text.size(); i++) {
            // The CR of a CR LF pair is dropped here because the LF after it brings its own, so
            // both kinds of line end come out as one CR LF. A CR standing alone is kept.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            if (text[i] == '\n') joined.text.push_back('\r');
            joined.text.push_back(text[i]);
        }
    }
    return joined;
}

// The source of a single-file member: same folder, same stem, the source extension.
std::string singleSource(const fs::path& srcDir, const std::string& member, const std::string& ext) {
    fs::path m(member);
    std::string folder = lowerAscii(m.parent_path().string()), stem = lowerAscii(m.stem().string());
    // The path returned keeps the spelling on disk, which a case-sensitive file system needs to
    // open it: textures/sky.tex may come from Textures/Sky.txt. If several files match, the first
    // in sorted order is used.
    for (const std::string& s : sourcesIn(srcDir, folder, ext))
        if (lowerAscii(fs::path(s).stem().string()) == stem) return s;
    return {};
}

std::string place(const std::string& source, int line, int column, const std::string& message) {
    return source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

bool buildTimeline(const fs::path& srcDir, std::vector<uint8_t>& bytes, std::vector<std::string>& problems) {
    WatchJoined joined = joinSources(srcDir, "scripts/script.sqp", problems);
    // Failing here means an emptied timeline folder leaves the member already in the cache, unlike
    // a single-file member, which is removed with its source.
    if (joined.parts.empty()) {
        problems.push_back("timeline: no timeline text (*.txt)");
        return false;
    }
    SeqFile file;
    SeqTextError error;
    if (!seqTextParse(joined.text, file, error)) {
        // These values stand when watchJoinedPlace finds no part for the line, since it then
        // leaves its outputs alone; the message gives the line of the joined text instead.
        std::string source = "timeline";
        int line = error.line;
        watchJoinedPlace(joined, error.line, source, line);
        problems.push_back(place(source, line, error.column, error.message));
        return false;
    }
    bytes = seqFileWrite(file);
    // A text that parses is still refused if a part could not be read, so a timeline with a hole
    // never replaces a whole one. This relies on the caller passing an empty problems list.
    return problems.empty();
}

bool buildTexture(const fs::path& srcDir, const std::string& source, std::vector<uint8_t>& bytes,
                  std::vector<std::string>& problems) {
    std::string text;
    if (!readText(srcDir / source, text)) {
        problems.push_back(source + ": cannot read the file");
        return false;
    }
    GenProgram program;
    std::vector<GenTextMessage> messages;
    bool ok = genProgramParse(text, program, messages);
    // Warnings are dropped here; only errors reach the overlay and standard error.
    for (const GenTextMessage& m : messages)
        if (!m.warning) problems.push_back(place(source, m.line, m.column, m.text));
    if (ok) bytes = genProgramEncode(program);
    return ok;
}

bool buildModel(const fs::path& srcDir, const std::string& source, std::vector<uint8_t>& bytes,
                std::vector<std::string>& problems) {
    std::string text;
    if (!readText(srcDir / source, text)) {
        problems.push_back(source + ": cannot read the file");
        return false;
    }
    // A list of its own, so success depends on this model's errors and not on what problems
    // already held.
    std::vector<std::string> errors;
    bytes = compile3dsDescription(text, source, errors);
    problems.insert(problems.end(), errors.begin(), errors.end());
    return errors.empty();
}

// The picture's alpha is not part of the format (masks are grey pictures of their own).
bool buildPicture(const fs::path& srcDir, const std::string& source, std::vector<uint8_t>& bytes,
                  std::vector<std::string>& problems) {
    PngImage png;
    std::string error;
    if (!pngRead((srcDir / source).string(), png, &error)) {
        problems.push_back(source + ": " + error);
        return false;
    }
    int channels = png.channels == 1 ? 1 : 3;
    std::vector<uint8_t> pixels(size_t(png.width) * png.height * channels);
    for (size_t i = 0; i < size_t(png.width) * png.height; i++)
        for (int c = 0; c < channels; c++) pixels[i * channels + c] = png.pixels[i * png.channels + c];
    WaveletEncodeOptions options;
    options.quality = kPictureQuality;
    options.fast = true;  // the author waits for it; the archive build takes the time for the smallest file
    WaveletEncodeResult result = imageEncode(pixels.data(), png.width, png.height, channels, options);
    if (!result.error.empty()) {
        problems.push_back(source + ": " + result.error);
        return false;
    }
    bytes = std::move(result.bytes);
    return true;
}

}  // namespace

std::string watchMemberOf(const std::string& source) {
    fs::path p(source);
    if (p.has_parent_path() && p.parent_path().has_parent_path()) return {};  // one folder deep only
    std::string folder = lowerAscii(p.parent_path().string()), ext = lowerAscii(p.extension().string());
    std::string name = p.filename().string();
    // Build files of the demo folder's own build are not sources.
    if (folder.empty() || name.empty() || name[0] == '.' || name == "CMakeLists.txt") return {};
    // This folder and script/ answer for every extension, so a PNG placed in them makes nothing,
    // while one in textures/ or models/ still becomes a .pic by the last rule.
    if (folder == "timeline") return ext == ".txt" ? "scripts/script.sqp" : "";
    if (folder == "script") return ext == ".ini" ? "scripts/script.ini" : "";
    if (folder == "textures" && ext == ".txt") return "textures/" + lowerAscii(p.stem().string()) + ".tex";
    if (folder == "models" && ext == ".scene") return "models/" + lowerAscii(p.stem().string()) + ".3ds";
    if (ext == ".png") return folder + "/" + lowerAscii(p.stem().string()) + ".pic";
    return {};
}

std::vector<fs::path> watchListFolder(const fs::path& dir, bool folders) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        const bool wanted = folders ? it->is_directory(kind) : it->is_regular_file(kind);
        if (!kind && wanted) out.push_back(it->path());
    }
    return out;
}

std::vector<std::string> watchMembers(const std::string& srcDir) {
    std::vector<std::string> members;
    for (const fs::path& d : watchListFolder(srcDir, true))
        for (const fs::path& f : watchListFolder(d, false)) {
            std::string m = watchMemberOf(d.filename().string() + "/" + f.filename().string());
            if (!m.empty()) members.push_back(m);
        }
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    return members;
}

bool watchBuildMember(const std::string& srcDir, const std::string& member, const std::string& cacheDir,
                      std::vector<std::string>& problems) {
    fs::path src(srcDir);
    std::vector<uint8_t> bytes;
    std::string ext = lowerAscii(fs::path(member).extension().string()), source;
    bool ok = false;
    if (member == "scripts/script.sqp") {
        ok = buildTimeline(src, bytes, problems);
    } else if (member == "scripts/script.ini") {
        WatchJoined joined = joinSources(src, member, problems);
        bytes.assign(joined.text.begin(), joined.text.end());
        ok = problems.empty();
    } else {
        // Undoes the mapping of watchMemberOf; a new kind of member has to be added in both
        // places. What is neither .tex nor .3ds is taken for a picture.
        const char* from = ext == ".tex" ? ".txt" : ext == ".3ds" ? ".scene" : ".png";
        source = singleSource(src, member, from);
        if (source.empty()) {
            // The source went away: so does the member, and the archive's (if any) shows again.
            std::error_code ec;
            fs::remove(fs::path(cacheDir) / member, ec);
            return true;
        }
        if (ext == ".tex") ok = buildTexture(src, source, bytes, problems);
        else if (ext == ".3ds") ok = buildModel(src, source, bytes, problems);
        else ok = buildPicture(src, source, bytes, problems);
    }
    // The file is written only after a successful build, because bytes can hold a partial text
    // when a script section was unreadable. Otherwise the cached member stays as it was.
    return ok && writeMember(fs::path(cacheDir) / member, bytes, problems);
}

WatchJoined watchJoin(const std::string& srcDir, const std::string& member) {
    // Read problems are discarded. The sources are read afresh, so the places match a built member
    // only while the files are unchanged since that build.
    std::vector<std::string> problems;
    return joinSources(srcDir, member, problems);
}

bool watchJoinedPlace(const WatchJoined& joined, int line, std::string& source, int& sourceLine) {
    for (const WatchJoinedPart& p : joined.parts)
        if (line >= p.firstLine && line < p.firstLine + p.lines) {
            source = p.source;
            sourceLine = line - p.firstLine + 1;
            return true;
        }
    return false;
}

std::vector<int> watchTimelineEventLines(const std::string& text) {
    std::vector<int> lines;
    int number = 1;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        std::string_view line(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
        size_t word = line.find_first_not_of(" \t");
        // The word must be whole, so "events" does not count, nor does one behind a comment sign.
        // The character after it is read only when the line is longer. CR is accepted because the
        // timeline's line ends are not converted.
        if (word != std::string_view::npos && line.substr(word, 5) == "event" &&
            (line.size() == word + 5 || line[word + 5] == ' ' || line[word + 5] == '\t' || line[word + 5] == '\r'))
            lines.push_back(number);
        if (end == std::string::npos) break;
        at = end + 1;
        number++;
    }
    return lines;
}
