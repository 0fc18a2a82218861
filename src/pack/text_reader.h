#pragma once
// What the text formats of a show (timeline, texture programs, scene script, scene descriptions,
// the soundtrack's score) read alike: a position that knows its line and column for messages,
// words with the column they start at, lines with their numbers, and numbers read the same
// whatever the locale.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A position in a text; line and column count from 1, a line ends at '\n'.
struct TextCursor {
    std::string_view text;
    size_t pos = 0;
    int32_t line = 1, column = 1;
};
inline bool textAtEnd(const TextCursor& c) { return c.pos >= c.text.size(); }
// The character ahead of the cursor, '\0' past the end.
inline char textPeek(const TextCursor& c, size_t ahead = 0) {
    return c.pos + ahead < c.text.size() ? c.text[c.pos + ahead] : '\0';
}
// Moves past one character, counting lines and columns.
void textAdvance(TextCursor& c);
// Moves to the end of the line (not past its '\n').
void textSkipToLineEnd(TextCursor& c);

// One line of a text: its number (from 1) and its characters without the line end ("\n" or
// "\r\n").
struct TextLine {
    int32_t number = 0;
    std::string_view text;
};
std::vector<TextLine> textLines(std::string_view text);

// A word of a line and the column where it starts (from 1).
struct TextWord {
    std::string_view text;
    int32_t column = 0;
};
// The words of a line, separated by runs of the characters in separators.
std::vector<TextWord> textWords(std::string_view line, std::string_view separators = " \t\r");

// Names as the scripts hold them: ASCII letters upper-cased, every other byte as it is.
char textUpper(char c);
std::string textUpper(std::string s);
// Whether filter selects name: it is not empty and occurs in it. The sequencer's commands and the
// scene script's filters select by it (an empty NAME selects nothing).
bool textSelects(std::string_view name, std::string_view filter);

// A keyword of a script and the value it stands for. The loaders decode with such a table and the
// checks name the same words, so the two cannot disagree.
struct TextKeyword {
    const char* word;
    int32_t value;
};
// The row of word, or nullptr.
const TextKeyword* textFindKeyword(std::span<const TextKeyword> table, std::string_view word);
// The value of word, or fallback when the table does not have it.
int32_t textKeywordValue(std::span<const TextKeyword> table, std::string_view word, int32_t fallback);
// "A, B, C" for messages.
std::string textKeywordList(std::span<const TextKeyword> table);

// Numbers in the one notation every format shares: [sign] digits [. digits] [E [sign] digits],
// with digits on at least one side of the point. Nothing else is taken (no "INF", "NAN", hex or
// blanks), the whole word must be the number, and a value outside the type's range is refused.
bool textDecimal(std::string_view word, double& out);
bool textDecimal(std::string_view word, float& out);
// [sign] digits, within the range of int32.
bool textInteger(std::string_view word, int32_t& out);
