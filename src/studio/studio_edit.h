#pragma once
// The studio's writes into the show's text sources: minimal replacements of the characters that
// hold a value, checked against what the page read, written through a temporary file.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Replaces the characters [offset, offset + before.size()) of a text, which must hold before.
struct StudioReplacement {
    size_t offset = 0;
    std::string before, after;
};

// The version of a file's contents the page read: FNV-1a over the bytes, 16 hex digits.
std::string studioVersion(std::string_view text);
// The byte offset of a 1-based line and column, or npos when the text has no such place (a
// column may point just past the line's last character).
size_t studioOffsetOf(std::string_view text, int line, int column);
// Applies replacements given in any order. They may not overlap and each must find its before
// text in place; otherwise nothing changes and error says why. On success, applied holds them in
// the order of their offsets.
bool studioApply(std::string& text, std::vector<StudioReplacement> replacements, std::string& error,
                 std::vector<StudioReplacement>* applied = nullptr);
// What puts the text back: the replacements, as studioApply ordered them, turned around with
// offsets in the edited text.
std::vector<StudioReplacement> studioInverse(const std::vector<StudioReplacement>& applied);
// Whether a value the page sends may stand where a time, key position or value is written: a
// decimal number (sign, digits, point, exponent) of at most 32 characters.
bool studioNumberText(std::string_view text);
// The forms a time may take besides seconds once the timeline has a tempo: a point as bar:beat
// ("12:3", "12:3.5") and a span in beats or bars ("4beats", "1.5bar").
bool studioBarBeatText(std::string_view text);
bool studioBeatsText(std::string_view text);

enum class StudioWriteResult { Written, Changed, Failed };
// Replaces the file at path by text, but only while it still holds the contents of version;
// Changed when it does not (someone saved it since), Failed with error when it cannot be
// written. The new contents go to a temporary file beside it that is renamed over it, so the
// file is never seen half written; the file's permissions are kept.
StudioWriteResult studioWriteChecked(const std::string& path, const std::string& version, const std::string& text,
                                     std::string& error);
// The whole file, or false.
bool studioReadFile(const std::string& path, std::string& text);
