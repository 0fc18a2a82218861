// Camera keys of scene descriptions, found by their lines.
#include "studio/studio_cameras.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "pack/text_reader.h"  // lines and words with their columns

namespace {

// The whole word must be a number that fits an int: from_chars stops at the first other character,
// so "12a" is refused by the test on p.
bool frameWord(std::string_view w, int& frame) {
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), frame);
    return ec == std::errc() && p == w.data() + w.size();
}

bool cameraKeyKind(std::string_view w) { return w == "eye" || w == "target" || w == "roll" || w == "fov"; }
bool nodeKind(std::string_view w) { return w == "node" || w == "dummy" || w == "cameranode" || w == "lightnode"; }
bool blockKind(std::string_view w) { return nodeKind(w) || w == "mesh" || w == "light" || w == "camera"; }

// Each camera key line in file order: camera, kind, frame and where the frame is written.
struct KeyLine {
    std::string camera, kind;
    int frame = 0;
    StudioReplacement at;
};

// The offsets count bytes from the start of text, so they hold only for that same text.
std::vector<KeyLine> keyLines(std::string_view text) {
    std::vector<KeyLine> out;
    std::string camera;  // the cameranode whose lines these are, empty outside one
    size_t lineStart = 0;
    for (const TextLine& line : textLines(text)) {
        // The pointer difference relies on each line being a view into text, not a copy.
        lineStart = size_t(line.text.data() - text.data());
        // Cutting the comment off the end leaves the columns of the remaining words unchanged;
        // with no '#' the whole line stays.
        std::string_view raw = line.text.substr(0, line.text.find('#'));
        std::vector<TextWord> words = textWords(raw, " \t\r\v\f");
        if (words.empty()) continue;
        if (blockKind(words[0].text)) {
            // Any other block ends the camera's lines, and a cameranode without a name counts as
            // none.
            camera = words[0].text == "cameranode" && words.size() > 1 ? std::string(words[1].text) : "";
            continue;
        }
        int frame = 0;
        // The size test must stand before the use of words[1]. Lines that do not fit are skipped
        // without a message.
        if (camera.empty() || !cameraKeyKind(words[0].text) || words.size() < 2 || !frameWord(words[1].text, frame)) continue;
        // Columns count from 1: a line starting at offset 100 with its frame at column 5 gives
        // 104. The frame is kept as written, so the text to be replaced matches the source
        // exactly.
        out.push_back({camera, std::string(words[0].text), frame,
                       {lineStart + size_t(words[1].column - 1), std::string(words[1].text), {}}});
    }
    return out;
}

}  // namespace

// Cameras keep the order of their first key line. Lines of one camera with the same frame merge
// into one key, so eye 10 and target 10 give a single key at 10, with kinds and frameAt running in
// parallel.
std::vector<StudioCameraTrack> studioCameraTracks(std::string_view text) {
    std::vector<StudioCameraTrack> tracks;
    for (const KeyLine& k : keyLines(text)) {
        auto track = std::find_if(tracks.begin(), tracks.end(), [&](const StudioCameraTrack& t) { return t.camera == k.camera; });
        if (track == tracks.end()) track = tracks.insert(tracks.end(), StudioCameraTrack{k.camera, {}});
        auto key = std::find_if(track->keys.begin(), track->keys.end(), [&](const StudioCameraKey& c) { return c.frame == k.frame; });
        if (key == track->keys.end()) key = track->keys.insert(track->keys.end(), StudioCameraKey{k.frame, {}, {}});
        key->kinds.push_back(k.kind);
        key->frameAt.push_back(k.at);
    }
    // Kinds may follow one another in the file: eye at 0 and 50, then target at 25, arrive as 0,
    // 50, 25.
    for (StudioCameraTrack& t : tracks)
        std::sort(t.keys.begin(), t.keys.end(), [](const StudioCameraKey& a, const StudioCameraKey& b) { return a.frame < b.frame; });
    return tracks;
}

// Plans the move of every kind the camera has at from, without changing text. Use replacements
// only on true: a refusal at a later kind leaves the earlier kinds' entries in it.
bool studioPlanCameraMove(std::string_view text, const std::string& camera, int from, int to,
                          std::vector<StudioReplacement>& replacements, std::string& error) {
    replacements.clear();
    std::vector<KeyLine> lines = keyLines(text);
    // Each kind is its own track: the moved key must stay between that track's neighbours.
    std::map<std::string, std::vector<int>> frames;
    for (const KeyLine& k : lines)
        if (k.camera == camera) frames[k.kind].push_back(k.frame);
    for (const KeyLine& k : lines) {
        if (k.camera != camera || k.frame != from) continue;
        const std::vector<int>& f = frames[k.kind];
        auto at = std::find(f.begin(), f.end(), from);
        // Neighbours are taken in file order. With eye keys at 0, 30 and 60, the one at 30 may go
        // to 1 through 59; the first and last keys have the int limits as their open side.
        int low = at == f.begin() ? INT32_MIN : *(at - 1), high = at + 1 == f.end() ? INT32_MAX : *(at + 1);
        if (to <= low || to >= high) {
            error = "camera " + camera + ": its " + k.kind + " keys must stay in increasing frames (frame " +
                    std::to_string(to) + " is not between " + std::to_string(low) + " and " + std::to_string(high) + ")";
            return false;
        }
        // Entries come in ascending offsets of the unedited text. Going from 9 to 10 lengthens it,
        // so whoever applies them must allow for the shift.
        replacements.push_back({k.at.offset, k.at.before, std::to_string(to)});
    }
    if (replacements.empty()) {
        error = "camera " + camera + " has no key at frame " + std::to_string(from);
        return false;
    }
    return true;
}
