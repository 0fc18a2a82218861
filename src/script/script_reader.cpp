// The scene script's line reader over bytes in memory: cleaning, headers, splitting, numbers.
#include "script/script_reader.h"

#include "pack/text_reader.h"  // numbers read the same whatever the locale, upper case

#include <cerrno>
#include <cmath>

// The order of the steps matters. Trailing blanks go last because cutting a comment exposes the
// blanks before it: "  size = 3  // big" becomes "SIZE = 3". A "//" cuts the line wherever it
// stands, also inside a value. A line of blanks or of a comment alone comes out empty, which
// scriptNextLine skips.
std::string scriptCleanText(std::string line) {
    line = textUpper(std::move(line));
    size_t first = line.find_first_not_of(' ');
    line.erase(0, first == std::string::npos ? line.size() : first);
    size_t comment = line.find("//");
    if (comment != std::string::npos) line.erase(comment);
    size_t last = line.find_last_not_of(' ');
    line.erase(last == std::string::npos ? 0 : last + 1);
    return line;
}

bool scriptAtEnd(const ScriptText& text) { return text.position >= text.bytes.size(); }

// At the end of the bytes it returns an empty line without counting one, so lineNumber stays at
// the last line read.
std::string scriptReadLine(ScriptText& text) {
    std::string line;
    if (scriptAtEnd(text)) return line;
    text.lineNumber++;
    bool endedOnCr = false;
    // A full piece stops the loop without consuming a line end, and the next call goes on from
    // there. A line of 300 characters thus comes out as 255 and then 45, counted as two lines.
    while (!scriptAtEnd(text) && line.size() < SCRIPT_MAX_LINE) {
        char c = char(text.bytes[text.position++]);
        if (c == '\r') {
            // Set for a CR only: after a bare LF or a full piece, the next byte already belongs to
            // the following line and must not be skipped.
            endedOnCr = true;
            break;
        }
        if (c == '\n') break;  // a bare LF, as Linux editors write, ends the line too
        line.push_back(c);
    }
    // The byte after a CR is the LF of a CR LF pair; it is skipped unseen.
    if (endedOnCr && !scriptAtEnd(text)) text.position++;
    return line;
}

std::string scriptCleanLine(ScriptText& text) { return scriptCleanText(scriptReadLine(text)); }

// Expects cleaned text, since a blank before "[" or after "]" would make a header a statement.
// "[OBJS]" gives the section OBJS, while "[]" has only two characters and stays a statement.
ScriptLine scriptClassifyLine(std::string line) {
    ScriptLine result;
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
        result.text = line.substr(1, line.size() - 2);
        result.isSection = true;
    } else {
        result.text = std::move(line);
    }
    return result;
}

// Blank and comment lines are passed over here, so an empty statement means the text has ended. On
// return lineNumber is that of the returned line, which callers use for their messages.
ScriptLine scriptNextLine(ScriptText& text) {
    std::string line;
    while (!scriptAtEnd(text) && line.empty()) line = scriptCleanLine(text);
    return scriptClassifyLine(std::move(line));
}

namespace {
std::string trimBlanks(const std::string& s) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}
}  // namespace

// Empty fields are kept so that later values hold their positions: "SIZE = 1, ,3," gives the key
// SIZE and the values "1", "", "3" and "". Without an equals sign the whole line is the key.
ScriptStatement scriptSplitLine(const std::string& line) {
    ScriptStatement statement;
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
        statement.key = line;
        return statement;
    }
    statement.key = line.substr(0, equals);
    size_t keyEnd = statement.key.find_last_not_of(' ');
    statement.key.erase(keyEnd == std::string::npos ? 0 : keyEnd + 1);
    std::string rest = line.substr(equals + 1);
    // "KEY=" has no values. Without this exit the loop below would add one empty value, and a bare
    // row would no longer match.
    if (rest.empty()) return statement;
    size_t start = 0;
    while (true) {
        size_t comma = rest.find(',', start);
        std::string field = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (statement.values.size() < SCRIPT_MAX_VALUES) statement.values.push_back(trimBlanks(field));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return statement;
}

namespace {
// A value as a message shows it: control bytes (a NUL would end the message) as \xNN.
std::string scriptShownValue(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : value) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative, pass as a
        // control byte and index outside kHex. A tab, 9, comes out as \x09.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}
}  // namespace

float scriptFloat(const std::string& value) {
    float result = 0;
    if (textDecimal(value, result)) return result;
    throw ScriptNumberError("\"" + scriptShownValue(value) + "\" is an invalid float");
}

int32_t scriptInt(const std::string& value) {
    int32_t result = 0;
    if (textInteger(value, result)) return result;
    throw ScriptNumberError("\"" + scriptShownValue(value) + "\" is an invalid integer");
}

bool scriptSwitch(const std::string& value) { return scriptFloat(value) != 0.0f; }

void scriptReadText(std::span<const uint8_t> bytes, const ScriptDispatch& dispatch,
                    const ScriptSectionStart& onSection, const ScriptNumberHandler& onNumberError) {
    ScriptText text{bytes};
    std::string section;
    while (!scriptAtEnd(text)) {
        ScriptLine line = scriptNextLine(text);
        if (line.isSection) {
            section = line.text;
            if (onSection) onSection(section, text.lineNumber);
            continue;
        }
        if (line.text.empty()) continue;  // the file ended on blank or comment lines
        ScriptStatement statement = scriptSplitLine(line.text);
        try {
            // The entry refers to this loop's own section and statement, so a loader must copy
            // whatever it keeps beyond the call.
            dispatch(ScriptEntry{section, statement, text.lineNumber});
        } catch (ScriptNumberError& error) {
            // Nothing has been read since the statement, so the counter still names its line. The
            // error is caught by reference, and the plain throw below sends on the same object
            // with the number in it.
            error.lineNumber = text.lineNumber;
            if (!onNumberError) throw;
            onNumberError(error);
        }
    }
}
