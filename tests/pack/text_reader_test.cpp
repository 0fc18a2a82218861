// The text formats' shared reading: numbers in one notation whatever the locale, words with their
// columns, lines with their numbers, and a cursor that counts lines and columns.
#include <gtest/gtest.h>

#include <string>

#include "pack/text_reader.h"

TEST(TextReader, NumbersInTheOneNotation) {
    struct Case { const char* word; bool ok; double value; };
    const Case kCases[] = {
        {"1", true, 1}, {"-2.5", true, -2.5}, {"+.5", true, 0.5}, {"3.", true, 3}, {"1e3", true, 1000},
        {"1E-2", true, 0.01}, {"", false, 0}, {"+", false, 0}, {".", false, 0}, {"1e", false, 0},
        {"inf", false, 0}, {"NAN", false, 0}, {"0x10", false, 0}, {" 1", false, 0}, {"1 ", false, 0},
        {"1,5", false, 0}, {"1e999", false, 0}, {"--1", false, 0},
    };
    for (const Case& c : kCases) {
        // No accepted case has the value -7, so a write made for a refused word cannot pass
        // unnoticed.
        double d = -7;
        EXPECT_EQ(textDecimal(c.word, d), c.ok) << c.word;
        if (c.ok) EXPECT_DOUBLE_EQ(d, c.value) << c.word;
        else EXPECT_EQ(d, -7) << c.word << ": a refused word leaves the value alone";
    }
    float f = 0;
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so the range check
    // has to follow the type of the output argument.
    EXPECT_FALSE(textDecimal("1e39", f)) << "beyond the float range";
    EXPECT_TRUE(textDecimal("0.1", f));
    EXPECT_EQ(f, 0.1f);
}

TEST(TextReader, IntegersWithinInt32) {
    struct Case { const char* word; bool ok; int32_t value; };
    // The range is lopsided: the digits 2147483648 are accepted after a minus and refused without
    // one, so the sign must be known before the range is judged.
    const Case kCases[] = {{"0", true, 0}, {"+7", true, 7}, {"-2147483648", true, INT32_MIN},
                           {"2147483647", true, INT32_MAX}, {"2147483648", false, 0}, {"1.0", false, 0},
                           {"-", false, 0}, {"", false, 0}, {"12a", false, 0}};
    for (const Case& c : kCases) {
        int32_t v = 0;
        EXPECT_EQ(textInteger(c.word, v), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
}

TEST(TextReader, WordsKnowTheirColumns) {
    // Columns start at 1 and a tab counts as one: box fills columns 3 to 5, the tab is 6, so 1,5
    // starts at 7 and x at 12. The comma stays inside its word because only the characters in the
    // second argument separate words.
    auto words = textWords("  box\t1,5  x", " \t");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].text, "box");
    EXPECT_EQ(words[0].column, 3);
    EXPECT_EQ(words[1].text, "1,5");
    EXPECT_EQ(words[1].column, 7);
    EXPECT_EQ(words[2].column, 12);
    EXPECT_TRUE(textWords(" \t ").empty());
}

TEST(TextReader, LinesEndInLfOrCrLf) {
    auto lines = textLines("a\r\nb\n\nc");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "a");
    EXPECT_EQ(lines[1].text, "b");
    EXPECT_EQ(lines[2].text, "");
    EXPECT_EQ(lines[3].number, 4);
    EXPECT_EQ(lines[3].text, "c");
    // Empty text has no lines at all, rather than one empty line.
    EXPECT_TRUE(textLines("").empty());
}

TEST(TextReader, CursorCountsLinesAndColumns) {
    TextCursor c{"ab\n# note\nx"};
    textAdvance(c);
    textAdvance(c);
    EXPECT_EQ(c.column, 3);
    textAdvance(c);
    EXPECT_EQ(c.line, 2);
    EXPECT_EQ(c.column, 1);
    // The skip stops on the line feed without consuming it, so the line count changes in the
    // textAdvance that follows.
    textSkipToLineEnd(c);
    EXPECT_EQ(textPeek(c), '\n');
    textAdvance(c);
    EXPECT_EQ(textPeek(c), 'x');
    EXPECT_EQ(c.line, 3);
    textAdvance(c);
    textAdvance(c);  // past the end: stays there
    EXPECT_TRUE(textAtEnd(c));
    EXPECT_EQ(textPeek(c, 5), '\0');
}

// Names are upper-cased letter by letter, other bytes as they are; a filter selects a name it
// occurs in, and an empty one selects nothing.
TEST(TextNames, UpperCaseAndSelection) {
    // The byte 0xE9 lies outside ASCII and must come through unchanged, while the z after it is
    // still upper-cased.
    EXPECT_EQ(textUpper(std::string("Jelly_b 2\xE9z")), std::string("JELLY_B 2\xE9Z"));
    struct Case {
        const char* name;
        const char* filter;
        bool selects;
    };
    // Matching is case-sensitive, so city does not select CITY. An ordinary substring search finds
    // an empty string everywhere, so the empty filter has to be refused separately.
    const Case cases[] = {{"CITY2", "CITY", true}, {"CITY", "CITY2", false}, {"CITY", "", false},
                          {"", "", false},         {"CITY", "city", false},  {"A B", " ", true}};
    for (const Case& c : cases) EXPECT_EQ(textSelects(c.name, c.filter), c.selects) << c.name << " / " << c.filter;
}

TEST(TextNames, KeywordTablesDecodeAndList) {
    const TextKeyword table[] = {{"ONE", 1}, {"TWO", 2}};
    // The last argument is returned when no keyword matches; -1 is not a value in the table, so it
    // cannot be mistaken for a hit.
    EXPECT_EQ(textKeywordValue(table, "TWO", -1), 2);
    EXPECT_EQ(textKeywordValue(table, "two", -1), -1);
    EXPECT_EQ(textFindKeyword(table, "THREE"), nullptr);
    EXPECT_EQ(textKeywordList(table), "ONE, TWO");
}
