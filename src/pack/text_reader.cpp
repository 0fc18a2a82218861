// Positions, lines, words and numbers of the show's text formats.
#include "pack/text_reader.h"

#include <charconv>  // std::from_chars: the same digits whatever the locale
#include <cmath>

// Turns text into positions, lines, words, keywords and numbers for the format loaders. A
// TextCursor moves one byte at a time, so columns count bytes, while textLines and textWords cut a
// whole text into pieces. Those pieces are views into the caller's text, which must outlive them.
// The number readers check the notation first, convert with from_chars second, and write their
// result only on success.
void textAdvance(TextCursor& c) {
    if (textAtEnd(c)) return;
    if (c.text[c.pos] == '\n') {
        c.line++;
        c.column = 1;
    } else {
        c.column++;
    }
    c.pos++;
}

void textSkipToLineEnd(TextCursor& c) {
    while (!textAtEnd(c) && c.text[c.pos] != '\n') textAdvance(c);
}

// Blank lines are kept so the numbers stay true, but a final '\n' adds no empty line: "a\r\n\nb\n"
// gives 1 "a", 2 "" and 3 "b".
std::vector<TextLine> textLines(std::string_view text) {
    std::vector<TextLine> lines;
    int32_t number = 1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({number++, line});
        // Without a closing '\n', end is text.size(), so start lands beyond it and the loop stops.
        start = end + 1;
    }
    return lines;
}

std::vector<TextWord> textWords(std::string_view line, std::string_view separators) {
    std::vector<TextWord> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && separators.find(line[i]) != std::string_view::npos) i++;
        size_t start = i;
        while (i < line.size() && separators.find(line[i]) == std::string_view::npos) i++;
        // Separators at the end of the line leave i equal to start, and no empty word is added.
        // For " ab c" the words start at columns 2 and 5.
        if (i > start) words.push_back({line.substr(start, i - start), int32_t(start + 1)});
    }
    return words;
}

char textUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string textUpper(std::string s) {
    for (char& c : s) c = textUpper(c);
    return s;
}

bool textSelects(std::string_view name, std::string_view filter) {
    return !filter.empty() && name.find(filter) != std::string_view::npos;
}

// Matching is exact, including case, and the first of two equal words wins.
const TextKeyword* textFindKeyword(std::span<const TextKeyword> table, std::string_view word) {
    for (const TextKeyword& k : table)
        if (word == k.word) return &k;
    return nullptr;
}

// A result equal to fallback may also come from a row; callers that must tell the two apart need
// textFindKeyword.
int32_t textKeywordValue(std::span<const TextKeyword> table, std::string_view word, int32_t fallback) {
    const TextKeyword* k = textFindKeyword(table, word);
    return k ? k->value : fallback;
}

std::string textKeywordList(std::span<const TextKeyword> table) {
    std::string out;
    for (const TextKeyword& k : table) out += (out.empty() ? "" : ", ") + std::string(k.word);
    return out;
}

namespace {

size_t digitsEnd(std::string_view s, size_t i) {
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++;
    return i;
}

// The shared notation; from_chars alone would also take "INF", "NAN" and hex forms.
bool isDecimal(std::string_view s) {
    // i moves past each part in turn. In "-.5E3" it goes from 1 after the sign to 3 after the
    // fraction and 5 after the exponent, which is the full size.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) i++;
    size_t afterInt = digitsEnd(s, i);
    bool intDigits = afterInt > i;
    i = afterInt;
    bool fracDigits = false;
    if (i < s.size() && s[i] == '.') {
        size_t afterFrac = digitsEnd(s, i + 1);
        fracDigits = afterFrac > i + 1;
        i = afterFrac;
    }
    // Refuses "", "+" and ".", which also lets readDecimal look at word[0] without a check for
    // empty.
    if (!intDigits && !fracDigits) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        i++;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) i++;
        size_t afterExp = digitsEnd(s, i);
        // An exponent mark needs digits, so "1E" and "1E+" are refused.
        if (afterExp == i) return false;
        i = afterExp;
    }
    return i == s.size();
}

template <class T>
bool readDecimal(std::string_view word, T& out) {
    if (!isDecimal(word)) return false;
    const char* first = word.data() + (word[0] == '+' ? 1 : 0);  // from_chars takes no '+'
    T value = 0;
    auto [end, error] = std::from_chars(first, word.data() + word.size(), value);
    // The range depends on T: "1E39" is refused as a float but read as a double.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace

bool textDecimal(std::string_view word, double& out) { return readDecimal(word, out); }
bool textDecimal(std::string_view word, float& out) { return readDecimal(word, out); }

bool textInteger(std::string_view word, int32_t& out) {
    size_t signEnd = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    // Refuses "", a lone sign and "12a". It also stops "+-5", which would otherwise read as -5
    // once the '+' is skipped.
    if (word.size() == signEnd || digitsEnd(word, signEnd) != word.size()) return false;
    const char* first = word.data() + (word[0] == '+' ? 1 : 0);
    int32_t value = 0;
    auto [end, error] = std::from_chars(first, word.data() + word.size(), value);
    // Digits alone do not ensure the range: "2147483648" fails here, while "-2147483648" fits.
    if (error != std::errc() || end != word.data() + word.size()) return false;
    out = value;
    return true;
}
