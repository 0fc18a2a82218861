#pragma once
// The scene script's line reader: it turns "scripts\script.ini" into section headers and
// statement lines, splits a statement into a key and its values, and converts values to
// numbers with "." as the decimal point whatever the locale. It knows no keywords; each section
// loader picks out what it understands.
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "script/script.h"  // ScriptLoadTarget

constexpr size_t SCRIPT_MAX_LINE = 255;  // raw lines are cut into pieces of this length
constexpr size_t SCRIPT_MAX_VALUES = 22;  // values of one statement beyond this are dropped

// A script being read from memory: the file's bytes and the position of the next byte. A line
// ends at a CR, whose next byte (the LF of CR LF) is skipped unseen, or at a bare LF, so CR LF
// and LF files read alike; lines are counted for error messages.
struct ScriptText {
    std::span<const uint8_t> bytes;
    size_t position = 0;
    int32_t lineNumber = 0;  // raw lines read so far (a 255-character piece counts as one)
};

// One result of scriptNextLine: a section name (brackets removed) or a statement line.
struct ScriptLine {
    std::string text;  // empty when the file ended first
    bool isSection = false;
};

// A statement split by scriptSplitLine.
struct ScriptStatement {
    std::string key;
    std::vector<std::string> values;
};

// What the shared reading loop hands to a loader for each statement line.
struct ScriptEntry {
    const std::string& section;  // current section, empty before the first header
    const ScriptStatement& statement;
    int32_t lineNumber;
};
using ScriptDispatch = std::function<void(const ScriptEntry&)>;
// Called for every section header (name without brackets) with its line number, before the
// section's first statement; loaders that act when a section starts pass one.
using ScriptSectionStart = std::function<void(const std::string& section, int32_t lineNumber)>;

// A value that should be a number is not one. The message is the one the viewer sees; the
// reading loop fills in the line it came from.
struct ScriptNumberError : std::runtime_error {
    int32_t lineNumber = 0;
    explicit ScriptNumberError(const std::string& message) : std::runtime_error(message) {}
};

// What an invalid number in a script file does. Without a handler the viewer is told and the
// program ends; a handler (a player reloading a show it is editing) may throw instead and keep
// its last good show.
using ScriptFailureHandler = void (*)(const ScriptNumberError& error, const std::string& fileName);
void scriptSetFailureHandler(ScriptFailureHandler handler);

// Line cleaning: upper case a-z only, leading blanks off, "//" comments cut, trailing blanks off.
// The blank is the space character; tabs are ordinary characters.
std::string scriptCleanText(std::string raw);

// A clean line of more than two characters in brackets is a section header (brackets removed);
// any other line is a statement line.
ScriptLine scriptClassifyLine(std::string cleanLine);

// Reading from memory.
bool scriptAtEnd(const ScriptText& text);
std::string scriptReadLine(ScriptText& text);  // one raw line, at most 255 characters
std::string scriptCleanLine(ScriptText& text);
ScriptLine scriptNextLine(ScriptText& text);

// Reading from an open pack file, by the same rule.
std::string scriptCleanLine(PackFile& file);
ScriptLine scriptNextLine(PackFile& file);

ScriptStatement scriptSplitLine(const std::string& line);

// Number conversion; both throw ScriptNumberError ("\"%s\" is an invalid float" / integer).
float scriptFloat(const std::string& value);
int32_t scriptInt(const std::string& value);
// A switch value: on when scriptFloat gives a number other than 0.
bool scriptSwitch(const std::string& value);

// The shared reading loop over a whole script: keeps the current section and calls dispatch
// for every statement line in file order. A ScriptNumberError thrown by dispatch leaves with
// its line number set, unless onNumberError is given: it is then called with the error and
// reading goes on with the next line. onSection is called for every section header.
using ScriptNumberHandler = std::function<void(const ScriptNumberError&)>;
void scriptReadText(std::span<const uint8_t> bytes, const ScriptDispatch& dispatch,
                    const ScriptSectionStart& onSection = {}, const ScriptNumberHandler& onNumberError = nullptr);

// How the loaders run. The player stops at an invalid number and makes textures; the validator
// reads on past a bad line and reads every picture and program without making textures, so it
// needs no GL context.
struct ScriptLoadState {
    bool stopOnNumberError = true;
    bool makeTextures = true;
    ScriptLoadTarget target;
};
ScriptLoadState& scriptLoadState();
void scriptLoadReset();

// The loop over a file read through the pack layer. Every problem a loader reports while it
// follows a line (a missing picture, a refused size) is reported at that line. An invalid
// number is reported as an error; the player then ends: the message is shown through the
// message box with a second line naming the file and line, and the exit code is 1 (the live
// editor's failure handler, when set, hears of it first). A missing file reads as empty.
void scriptReadFile(const std::string& fileName, const ScriptDispatch& dispatch,
                    const ScriptSectionStart& onSection = {});
