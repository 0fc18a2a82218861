// Writing camera keys into a scene description, line by line, leaving the rest untouched.
#include "model3ds/scene_camera_keys.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "pack/text_reader.h"  // words and numbers as the description's reader takes them

namespace {

// Each line with its own line end, so that joining them gives the text back byte for byte.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The shortest decimal that reads back to the same float, without an exponent.
std::string floatText(float v) {
    char buf[96];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, p) : "0";
}

struct ParsedLine {
    std::vector<TextWord> words;  // of the part before any comment
    std::string_view body;        // the line without its line end
};

ParsedLine parse(const std::string& line) {
    ParsedLine p;
    std::string_view body(line);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
    p.body = body;
    p.words = textWords(body.substr(0, body.find('#')), " \t\r\v\f");
    return p;
}

bool startsBlock(std::string_view k) {
    return k == "mesh" || k == "light" || k == "camera" || k == "node" || k == "dummy" || k == "cameranode" ||
           k == "lightnode";
}

int32_t keyFrame(const ParsedLine& p) {
    float f = 0;
    return p.words.size() > 1 && textDecimal(p.words[1].text, f) ? int32_t(std::lround(f)) : INT32_MIN;
}

std::string valuesText(const std::vector<float>& values) {
    std::string out;
    for (float v : values) out += " " + floatText(v);
    return out;
}

struct Block {
    int header = -1;              // the cameranode line, -1 when there is none
    int lastLine = -1;            // the block's last line with a statement
    std::vector<int> keyLines;    // lines of keys of the track asked for
    std::string indent = "  ";    // of the block's key lines
    int cameraLine = -1;          // the camera's own line
};

Block findBlock(const std::vector<std::string>& lines, const std::string& camera, const std::string& track) {
    Block b;
    bool inside = false, indentSeen = false;
    for (int i = 0; i < int(lines.size()); i++) {
        ParsedLine p = parse(lines[size_t(i)]);
        if (p.words.empty()) continue;
        std::string_view k = p.words[0].text;
        if (startsBlock(k)) {
            bool named = p.words.size() > 1 && sameName(p.words[1].text, camera);
            if (k == "camera" && named && b.cameraLine < 0) b.cameraLine = i;
            inside = k == "cameranode" && named && b.header < 0;
            if (inside) b.header = b.lastLine = i;
            continue;
        }
        if (!inside) continue;
        b.lastLine = i;
        if (!indentSeen) b.indent = std::string(p.body.substr(0, size_t(p.words[0].column - 1))), indentSeen = true;
        if (k == track) b.keyLines.push_back(i);
    }
    return b;
}

// One track's key at frame into the lines.
void setKey(std::vector<std::string>& lines, const std::string& camera, const std::string& track, int32_t frame,
            const std::vector<float>& values, const std::string& eol) {
    Block b = findBlock(lines, camera, track);
    const std::string fresh = track + " " + std::to_string(frame) + valuesText(values);
    int after = b.keyLines.empty() ? b.lastLine : -1;
    for (int i : b.keyLines) {
        ParsedLine p = parse(lines[size_t(i)]);
        int32_t f = keyFrame(p);
        if (f == frame) {
            // The values are replaced; what follows them (tcb, a comment) stays.
            size_t lastValue = std::min(p.words.size() - 1, values.size() + 1);
            const TextWord& w = p.words[lastValue];
            size_t restAt = size_t(w.column - 1) + w.text.size();
            std::string tail = lines[size_t(i)].substr(restAt);
            lines[size_t(i)] = std::string(p.body.substr(0, size_t(p.words[0].column - 1))) + fresh + tail;
            return;
        }
        if (f < frame) after = i;
    }
    if (after < 0) {  // every key of the track is later: the new one goes before the first
        lines.insert(lines.begin() + b.keyLines.front(), b.indent + fresh + eol);
        return;
    }
    // A last line without a line end gets one before the new line follows it.
    std::string& prev = lines[size_t(after)];
    if (prev.empty() || prev.back() != '\n') prev += eol;
    lines.insert(lines.begin() + after + 1, b.indent + fresh + eol);
}

}  // namespace

std::string sceneCameraKeyLines(const std::string& camera, int32_t frame, const SceneCameraPose& pose) {
    const std::string f = std::to_string(frame);
    return "cameranode " + camera + "\n" + "  eye " + f + valuesText({pose.eye[0], pose.eye[1], pose.eye[2]}) + "\n" +
           "  target " + f + valuesText({pose.target[0], pose.target[1], pose.target[2]}) + "\n" + "  roll " + f +
           valuesText({pose.roll}) + "\n";
}

bool sceneCameraSetKeys(const std::string& text, const std::string& camera, int32_t frame, const SceneCameraPose& pose,
                        std::string& out, std::string& error) {
    std::vector<std::string> lines = splitLines(text);
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    Block b = findBlock(lines, camera, "eye");
    if (b.header < 0) {
        if (b.cameraLine < 0) {
            error = "no camera \"" + camera + "\" in this scene description";
            return false;
        }
        // A cameranode block of its own right after the camera line.
        std::string& cameraText = lines[size_t(b.cameraLine)];
        if (cameraText.empty() || cameraText.back() != '\n') cameraText += eol;
        std::string name(parse(cameraText).words[1].text);
        lines.insert(lines.begin() + b.cameraLine + 1, "cameranode " + name + eol);
    }
    setKey(lines, camera, "eye", frame, {pose.eye[0], pose.eye[1], pose.eye[2]}, eol);
    setKey(lines, camera, "target", frame, {pose.target[0], pose.target[1], pose.target[2]}, eol);
    setKey(lines, camera, "roll", frame, {pose.roll}, eol);
    out.clear();
    for (const std::string& l : lines) out += l;
    return true;
}
