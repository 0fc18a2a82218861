// The script reader: cleaning, headers, splitting, numbers and the reading loop over text.
#include "script/script_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// The span only points into the string. The string has to outlive it and anything that holds it,
// such as a ScriptText.
std::span<const uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Everything the reading loop delivers, one entry per statement, as "SECTION|KEY|v1|v2...".
std::vector<std::string> readAll(const std::string& text) {
    std::vector<std::string> out;
    scriptReadText(asBytes(text), [&](const ScriptEntry& e) {
        std::string s = e.section + "|" + e.statement.key;
        // Each value puts a bar in front of itself, so a key with no values ends without one and
        // an empty value still shows as a bar.
        for (const auto& v : e.statement.values) s += "|" + v;
        out.push_back(s);
    });
    return out;
}

struct SyntaxCase {
    const char* line;
    bool isSection;
    const char* text;  // section name, or key
    // Left empty for section headers, where the test stops before it looks at values.
    std::vector<std::string> values;
};

// Some rules the rows pin down: letters a to z become capitals while the byte E4 stays as it is,
// spaces around a key or value go but tabs stay, only the first = splits the line, and // cuts the
// rest even inside a path. A comma at the end makes one more empty value, yet AMBIENT= has none. A
// header needs at least one character between its brackets.
const SyntaxCase kSyntaxCases[] = {
    {"[materials]", true, "MATERIALS", {}},
    {"   Param = Wood , wood.tex,256 ,RGB", false, "PARAM", {"WOOD", "WOOD.TEX", "256", "RGB"}},
    {"FOG=0,0,0 // a remark", false, "FOG", {"0", "0", "0"}},
    {"AMBIENT", false, "AMBIENT", {}},
    {"AMBIENT=", false, "AMBIENT", {}},
    {"COPY=2,,3,", false, "COPY", {"2", "", "3", ""}},
    {"[]", false, "[]", {}},
    {"[", false, "[", {}},
    {"[x]", true, "X", {}},
    {"   [LIGHTS]   // lights of the hall", true, "LIGHTS", {}},
    {"[two words]", true, "TWO WORDS", {}},
    {"KEY   =1", false, "KEY", {"1"}},
    {"=1,2", false, "", {"1", "2"}},
    {"KEY\t=1", false, "KEY\t", {"1"}},
    {"A=B=C,D", false, "A", {"B=C", "D"}},
    {"PATH=TEXTURES//WOOD", false, "PATH", {"TEXTURES"}},
    {"K= \t x \t ", false, "K", {"\t X \t"}},
    {"\xe4umlaut=\xe4", false, "\xe4UMLAUT", {"\xe4"}},
};

TEST(ScriptReader, SyntaxTable) {
    for (const auto& c : kSyntaxCases) {
        std::string text = std::string(c.line) + "\r\n";
        // The reader works on a view of text, which is why text is a named variable and not a
        // temporary.
        ScriptText reader{asBytes(text)};
        ScriptLine line = scriptNextLine(reader);
        EXPECT_EQ(line.isSection, c.isSection) << c.line;
        if (c.isSection) {
            EXPECT_EQ(line.text, c.text) << c.line;
            continue;
        }
        // Cleaning and splitting are separate steps. scriptNextLine has already removed remarks
        // and made capitals, so the split sees the cleaned line.
        ScriptStatement st = scriptSplitLine(line.text);
        EXPECT_EQ(st.key, c.text) << c.line;
        EXPECT_EQ(st.values, c.values) << c.line;
    }
}

TEST(ScriptReader, CommentAndBlankLinesAreSkippedAndKeepTheSection) {
    // K=0 stands before any header and is delivered with an empty section name, hence the leading
    // bar in the expected "|K|0".
    auto got = readAll("K=0\r\n[A]\r\n// remark\r\n      \r\n\r\nX=1\r\n   // indented remark\r\nY\r\n[B]\r\nZ=2");
    std::vector<std::string> want = {"|K|0", "A|X|1", "A|Y", "B|Z|2"};
    EXPECT_EQ(got, want);  // the last line has no CR and is still read
}

TEST(ScriptReader, EndsOnBlankLinesWithoutAnEmptyStatement) {
    EXPECT_EQ(readAll("[A]\r\nX=1\r\n\r\n// end\r\n"), std::vector<std::string>{"A|X|1"});
    EXPECT_TRUE(readAll("").empty());
}

TEST(ScriptReader, LongLinesComeInPiecesOf255) {
    std::string line255(255, 'a');
    std::string text = line255 + "\r\n" + "B\r\n";
    ScriptText reader{asBytes(text)};
    EXPECT_EQ(scriptReadLine(reader), std::string(255, 'a'));
    // The CR LF after a 255-character line is read as an empty line of its own.
    EXPECT_EQ(scriptReadLine(reader), "");
    EXPECT_EQ(scriptReadLine(reader), "B");
    EXPECT_TRUE(scriptAtEnd(reader));
    // The number counts pieces read and not lines of the text: the text has two lines, but the
    // empty rest after the 255 characters counts as one more.
    EXPECT_EQ(reader.lineNumber, 3);

    // K= and 298 letters make 300 characters, read as 255 + 45. The second piece stands as a line
    // of its own, with no key in front.
    std::string text300 = "K=" + std::string(298, 'x') + "\r\n";
    ScriptText reader300{asBytes(text300)};
    EXPECT_EQ(scriptReadLine(reader300).size(), 255u);
    EXPECT_EQ(scriptReadLine(reader300), std::string(45, 'x'));
}

// Linux editors end lines with LF alone: such a file, and one that mixes both, reads as its CR LF
// form does, line numbers included.
TEST(ScriptReader, LfAndCrLfFilesReadAlike) {
    const std::string crlf = "[MATERIALS]\r\nPARAM=A,B,C\r\n\r\n// remark\r\n" + std::string(300, 'x') +
                             "\r\n[SCENES]\r\nK = 1, 2\r\nLAST=3";
    std::string lf, mixed;
    bool odd = false;
    for (size_t i = 0; i < crlf.size(); i++) {
        if (crlf[i] == '\r') {
            // The flag flips at each CR, so the first line end becomes a lone LF, the second CR
            // LF, and so on in turn. The LF that follows in the source is skipped for mixed below,
            // since its line end is already written.
            mixed += (odd = !odd) ? "\n" : "\r\n";
            continue;
        }
        if (crlf[i] == '\n' && i > 0 && crlf[i - 1] == '\r') {
            lf += '\n';
            continue;
        }
        lf += crlf[i];
        mixed += crlf[i];
    }
    // Makes sure the conversion above really left no CR. Otherwise the comparison would be between
    // two CR LF texts.
    ASSERT_EQ(lf.find('\r'), std::string::npos);
    auto lines = [](const std::string& text) {
        ScriptText reader{asBytes(text)};
        std::vector<std::string> out;
        while (!scriptAtEnd(reader)) {
            ScriptLine l = scriptNextLine(reader);
            // The number is taken after the read, so it is that of the line just delivered, with
            // skipped blank lines and remarks counted.
            out.push_back(std::to_string(reader.lineNumber) + (l.isSection ? " [" : " ") + l.text);
        }
        return out;
    };
    const std::vector<std::string> want = {"1 [MATERIALS", "2 PARAM=A,B,C", "5 " + std::string(255, 'X'),
                                           "6 " + std::string(45, 'X'), "7 [SCENES", "8 K = 1, 2", "9 LAST=3"};
    EXPECT_EQ(lines(crlf), want);
    EXPECT_EQ(lines(lf), want);
    EXPECT_EQ(lines(mixed), want);
    EXPECT_EQ(readAll(lf), readAll(crlf));
    // PARAM, the two pieces of the long line, K and LAST make five. The count also rules out that
    // the two results above are equal only because both are empty.
    EXPECT_EQ(readAll(lf).size(), 5u);
}

TEST(ScriptReader, MoreThan22ValuesKeepsTheFirst22) {
    std::string line = "K=";
    for (int i = 0; i < 30; i++) line += std::to_string(i) + ",";
    ScriptStatement st = scriptSplitLine(line);
    ASSERT_EQ(st.values.size(), SCRIPT_MAX_VALUES);
    // The values count up from 0, so the 22nd is 21. Anything after it is dropped without an
    // error.
    EXPECT_EQ(st.values.back(), "21");
}

struct FloatCase {
    const char* text;
    float value;
};
const FloatCase kFloats[] = {{"0", 0}, {"1.5", 1.5f}, {"-0.25", -0.25f}, {"+2", 2}, {".5", 0.5f},
                             {"3.", 3}, {"1E3", 1000}, {"2.5E-1", 0.25f}, {"-1e+2", -100}, {"007", 7}};
// INF, NAN and 0X10 are forms the C library's own number reading would take, so they show that the
// script reader is stricter. 1E99 is well formed but too large for a float.
const char* const kBadFloats[] = {"", "1,5", "ABC", "1.5.2", "INF", "NAN", "0X10", "1E", "E5", ".", "-",
                                  " 1", "1 ", "1E99", "--1"};

TEST(ScriptReader, FloatsUseAPointWhateverTheLocale) {
    // A locale with a comma as decimal separator must not change the reading.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : kFloats) EXPECT_FLOAT_EQ(scriptFloat(c.text), c.value) << c.text;
    // The locale belongs to the whole process, so it is set back before any other code runs under
    // it.
    std::setlocale(LC_NUMERIC, "C");
    for (const char* bad : kBadFloats) {
        try {
            scriptFloat(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ScriptNumberError& e) {
            EXPECT_EQ(std::string(e.what()), "\"" + std::string(bad) + "\" is an invalid float");
        }
    }
}

TEST(ScriptReader, Integers) {
    EXPECT_EQ(scriptInt("256"), 256);
    EXPECT_EQ(scriptInt("-12"), -12);
    EXPECT_EQ(scriptInt("+3"), 3);
    EXPECT_EQ(scriptInt("2147483647"), 2147483647);
    EXPECT_EQ(scriptInt("-2147483648"), INT32_MIN);
    // 2147483648 is one more than the largest 32-bit integer and must be refused, not wrapped to a
    // negative number. 1.0 is refused too, although its value is whole.
    for (const char* bad : {"", "1.0", "2147483648", "12A", "-", "?", "0X1F"}) {
        try {
            scriptInt(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ScriptNumberError& e) {
            EXPECT_EQ(std::string(e.what()), "\"" + std::string(bad) + "\" is an invalid integer");
        }
    }
}

// A message box and a terminal stop at a NUL byte: the bad value is shown with control bytes
// escaped, so the message says what is wrong.
TEST(ScriptReader, BadValuesShowControlBytesEscaped) {
    struct EscapeCase { std::string value, shown; };
    // The length 3 is given because a plain literal would end at the NUL. The literal is split in
    // two because \02 would be read as a single octal escape.
    const EscapeCase cases[] = {{std::string("1\0" "2", 3), "1\\x002"},
                                {std::string("\0", 1), "\\x00"},
                                {"1\t\x1b[2J", "1\\x09\\x1B[2J"},
                                {"2\x7f", "2\\x7F"}};
    for (const EscapeCase& c : cases) {
        try {
            scriptFloat(c.value);
            ADD_FAILURE() << "accepted " << c.shown;
        } catch (const ScriptNumberError& e) {
            EXPECT_EQ(std::string(e.what()), "\"" + c.shown + "\" is an invalid float");
        }
        try {
            scriptInt(c.value);
            ADD_FAILURE() << "accepted " << c.shown;
        } catch (const ScriptNumberError& e) {
            EXPECT_EQ(std::string(e.what()), "\"" + c.shown + "\" is an invalid integer");
        }
    }
}

TEST(ScriptReader, Switches) {
    EXPECT_FALSE(scriptSwitch("0"));
    EXPECT_FALSE(scriptSwitch("0.0"));
    EXPECT_TRUE(scriptSwitch("1"));
    // A half counts as on, so a switch is read as a float and compared with zero. Read as an
    // integer, 0.5 would be an error.
    EXPECT_TRUE(scriptSwitch("0.5"));
    EXPECT_TRUE(scriptSwitch("-1"));
}

TEST(ScriptReader, NumberErrorCarriesTheLine) {
    std::string text = "[A]\r\n\r\nX=1\r\n// c\r\nY=1,2.x\r\n";
    try {
        // scriptFloat sees only the value and cannot know the line. The reading loop adds the
        // number while the exception passes through it.
        scriptReadText(asBytes(text), [](const ScriptEntry& e) {
            for (const auto& v : e.statement.values) scriptFloat(v);
        });
        FAIL() << "no error";
    } catch (const ScriptNumberError& e) {
        // The value is quoted in capitals because the line was cleaned before the callback saw it.
        // The 1 before it is valid, so the error comes from the second value.
        EXPECT_STREQ(e.what(), "\"2.X\" is an invalid float");
        EXPECT_EQ(e.lineNumber, 5);
    }
}

}  // namespace
