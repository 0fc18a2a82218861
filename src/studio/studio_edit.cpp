// Minimal edits of the text sources and their checked, atomic writing.
#include "studio/studio_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// Checks and carries out small edits of a text, then puts the result on disk. Replacements are
// sorted, compared with the text and put in from the back; the sorted list is also what
// studioInverse needs to work out the undo in one forward pass. The text checks judge only the
// form of a value, not its range. studioWriteChecked reads the file again and compares its version
// before it replaces it. Nothing here holds a lock or keeps state between calls, so callers that
// write must take turns themselves.
std::string studioVersion(std::string_view text) {
    uint64_t h = 14695981039346656037ull;
    // The unsigned char matters: a plain char above 127 may be negative, and its sign bits would
    // spread into the upper bytes of the hash.
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    // Sixteen hex digits and the closing zero byte.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

size_t studioOffsetOf(std::string_view text, int line, int column) {
    if (line < 1 || column < 1) return std::string_view::npos;
    size_t at = 0;
    for (int l = 1; l < line; l++) {
        at = text.find('\n', at);
        if (at == std::string_view::npos) return at;
        at++;
    }
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (size_t(column - 1) > end - at) return std::string_view::npos;
    return at + size_t(column - 1);
}

bool studioApply(std::string& text, std::vector<StudioReplacement> replacements, std::string& error,
                 std::vector<StudioReplacement>* applied) {
    // The overlap test below compares neighbours only, which is enough once the list is sorted.
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const StudioReplacement& a, const StudioReplacement& b) { return a.offset < b.offset; });
    for (size_t i = 0; i < replacements.size(); i++) {
        const StudioReplacement& r = replacements[i];
        // The offset is tested first so that the subtraction cannot wrap, and no sum is formed
        // that a huge offset could overflow.
        if (r.offset > text.size() || r.before.size() > text.size() - r.offset ||
            text.compare(r.offset, r.before.size(), r.before) != 0) {
            error = "the text at byte " + std::to_string(r.offset) + " is not \"" + r.before + "\" any more";
            return false;
        }
        // Replacements may touch: three characters at 10 go with a next one at 13, but not at 12.
        // The whole list is checked before the first character changes.
        if (i + 1 < replacements.size() && r.offset + r.before.size() > replacements[i + 1].offset) {
            error = "two changes overlap at byte " + std::to_string(replacements[i + 1].offset);
            return false;
        }
    }
    // From the end, so that the offsets before each replacement stay valid.
    for (auto r = replacements.rbegin(); r != replacements.rend(); ++r) text.replace(r->offset, r->before.size(), r->after);
    if (applied) *applied = std::move(replacements);
    return true;
}

std::vector<StudioReplacement> studioInverse(const std::vector<StudioReplacement>& applied) {
    std::vector<StudioReplacement> out;
    long long shift = 0;
    // shift is how far the edits so far have moved the rest of the text. If "5" at 10 became
    // "12.5", a later replacement at 20 is undone at 23. It is signed because a text can also
    // shrink.
    for (const StudioReplacement& r : applied) {
        out.push_back({size_t(static_cast<long long>(r.offset) + shift), r.after, r.before});
        shift += static_cast<long long>(r.after.size()) - static_cast<long long>(r.before.size());
    }
    return out;
}

// Digits may stand on either side of the point, but one is required: "-.5", "3." and "1e-3" pass,
// "." and "1e" do not.
bool studioNumberText(std::string_view t) {
    if (t.empty() || t.size() > 32) return false;
    size_t i = 0;
    if (t[i] == '-' || t[i] == '+') i++;
    size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') i++, digits++;
    if (i < t.size() && t[i] == '.') {
        i++;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') i++, digits++;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        i++;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) i++;
        size_t exponent = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') i++, exponent++;
        if (exponent == 0) return false;
    }
    // Everything must have been used up, so a blank, a line break or a second word after the
    // number is refused.
    return i == t.size();
}

bool studioBarBeatText(std::string_view t) {
    size_t colon = t.find(':');
    if (colon == std::string_view::npos || colon == 0 || t.size() > 32) return false;
    for (size_t i = 0; i < colon; i++)
        if (t[i] < '0' || t[i] > '9') return false;
    std::string_view beat = t.substr(colon + 1);
    // An empty beat, as in "12:", fails the number test first, so beat[0] is only read when there
    // is one. "12:-1" and "12:1e2" are refused.
    return studioNumberText(beat) && beat[0] != '-' && beat[0] != '+' && beat.find_first_of("eE") == std::string_view::npos;
}

bool studioBeatsText(std::string_view t) {
    // The text must be longer than the unit, and what precedes it must be a bare number: "1.5bar"
    // leaves "1.5", while "4 beats" leaves a blank and is refused.
    for (std::string_view unit : {"beats", "beat", "bars", "bar"})
        if (t.size() > unit.size() && t.substr(t.size() - unit.size()) == unit)
            return studioNumberText(t.substr(0, t.size() - unit.size()));
    return false;
}

bool studioReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

StudioWriteResult studioWriteChecked(const std::string& path, const std::string& version, const std::string& text,
                                     std::string& error) {
    std::string current;
    if (!studioReadFile(path, current)) {
        error = path + ": cannot read the file";
        return StudioWriteResult::Failed;
    }
    if (studioVersion(current) != version) return StudioWriteResult::Changed;
    struct stat st {};
    // The mode is taken from the old file, since the temporary one starts with permissions of its
    // own.
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return StudioWriteResult::Failed;
    }
    // A dot name beside the file: the same file system, so the rename is atomic, and a name the
    // player's watch does not take for a source.
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = folder + "/." + name + ".studio-XXXXXX";
    // mkstemp writes the name it chose over the X's, so temp names the real file from here on.
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = folder + ": cannot write a temporary file: " + std::strerror(errno);
        return StudioWriteResult::Failed;
    }
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = write(fd, text.data() + written, text.size() - written);
        // An interrupted write is tried again; a short one goes on from the bytes already written.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    // Mode and contents are settled before the rename, so the path does not lead to the new file
    // until it is complete.
    bool ok = written == text.size() && fchmod(fd, st.st_mode & 07777) == 0 && fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot write the file: " + std::strerror(errno);
        unlink(temp.c_str());
        return StudioWriteResult::Failed;
    }
    return StudioWriteResult::Written;
}
