// Compiling and decompiling the text form of texture programs.
#include "pack/text_reader.h"  // TextWord: words with their columns
#include "proctex/program_text.h"

#include <algorithm>  // std::min
#include <bit>        // std::bit_cast: raw float bits of NaN values
#include <cctype>     // std::tolower
#include <charconv>   // std::from_chars, std::to_chars: exact float text
#include <cstdio>   // snprintf
#include <cstring>

#include "pack/byte_reader.h"  // ByteReader: decoding the file image
#include "proctex/op_table.h"

namespace {
// A number as written by the formatter: the shortest text that reads back to the same float, or
// "nan:XXXXXXXX" with the bits of a NaN.
std::string formatFloat(float v) {
    // Only a NaN differs from itself. Its bits are written out because the ordinary text would
    // lose them.
    if (v != v) {
        char buf[20];
        std::snprintf(buf, sizeof buf, "nan:%08x", std::bit_cast<uint32_t>(v));
        return buf;
    }
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

bool parseFloat(std::string_view word, float& out) {
    // Twelve characters are the prefix of four and exactly eight hex digits.
    if (word.starts_with("nan:") && word.size() == 12) {
        uint32_t bits = 0;
        auto r = std::from_chars(word.data() + 4, word.data() + 12, bits, 16);
        if (r.ec != std::errc() || r.ptr != word.data() + 12) return false;
        out = std::bit_cast<float>(bits);
        // The bits must really be a NaN: "nan:3f800000" would be 1.0 and is refused. The output
        // may already be changed when false is returned.
        return out != out;
    }
    const char* begin = word.data();
    // std::from_chars does not accept a leading plus sign.
    if (!word.empty() && word[0] == '+') begin++;
    auto r = std::from_chars(begin, word.data() + word.size(), out);
    // The whole word must be used up, so "1.5x" fails, and so does a value outside the float range
    // such as "1e99".
    return r.ec == std::errc() && r.ptr == word.data() + word.size() && begin != r.ptr;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(uint8_t(c)));
    return out;
}

// Counts the insertions, deletions and replacements that turn a into b, keeping one row of the
// usual table: "blurr" and "blur" are 1 apart.
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        // Holds the previous row's value at j - 1, which the inner loop has overwritten by the
        // time it is needed.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            size_t up = row[j];
            // At this point row[j] still belongs to the previous row, while row[j - 1] is already
            // from the current one.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

using Word = TextWord;

// The statement of one line: the leading word, then arguments, each with an optional "name=".
struct Argument {
    // An empty name with column 0 marks a positional value. An empty name with a real column marks
    // an "=" with nothing before it, which operationLine reports.
    Word name, value;
};
struct Statement {
    Word head;
    std::vector<Argument> args;
};

// The carriage return is included because lines are cut at the newline only, so files with Windows
// line ends parse the same.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// Splits a line with its comment removed; "name = value" may have blanks around the "=".
Statement splitLine(std::string_view line) {
    Statement st;
    size_t i = 0;
    auto skip = [&] { while (i < line.size() && isSeparator(line[i])) i++; };
    auto word = [&] {
        size_t start = i;
        while (i < line.size() && !isSeparator(line[i]) && line[i] != '=') i++;
        // The word is empty when the position is at "=" or at the end. Columns count from 1.
        return Word{line.substr(start, i - start), int32_t(start + 1)};
    };
    skip();
    st.head = word();
    // Each round consumes an "=" or at least one character of a word, so the loop ends.
    while (true) {
        skip();
        if (i >= line.size()) break;
        Argument arg;
        if (line[i] == '=') {  // a value with no name before the "=": reported by the caller
            arg.name = Word{"", int32_t(i + 1)};
            i++;
            skip();
            arg.value = word();
        } else {
            arg.value = word();
            // Looks ahead without moving i, so that when no "=" follows, the next round starts
            // right after this word. A comma is not skipped here and so ends the argument.
            size_t at = i;
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) at++;
            if (at < line.size() && line[at] == '=') {
                arg.name = arg.value;
                i = at + 1;
                while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
                // For "dst=" at the end of a line this is empty but has a column, which leads to
                // the "missing value" error.
                arg.value = word();
            }
        }
        st.args.push_back(arg);
    }
    return st;
}

std::string_view withoutComment(std::string_view line) {
    // A search without a match returns npos, the largest value, so the minimum picks the earlier
    // comment mark or, with neither, keeps the whole line.
    size_t hash = line.find('#'), slashes = line.find("//");
    return line.substr(0, std::min(hash, slashes));
}

// Holds what carries over from line to line. An error is recorded and parsing goes on with the
// next argument or line, so one run reports problems from the whole text.
struct Parser {
    GenProgram& program;
    std::vector<GenTextMessage>& messages;
    int32_t lineNumber = 0;
    // Operations before the first "layer" line go to layer 0. Returning to a layer later continues
    // after its filled slots.
    int layer = 0;
    bool storedSeen[GEN_LAYERS] = {};
    int32_t slots[GEN_LAYERS] = {};  // slots filled so far, operations and stored ones
    bool failed = false;

    void error(int32_t column, std::string text) {
        messages.push_back({lineNumber, column, std::move(text), false});
        failed = true;
    }
    void warning(int32_t column, std::string text) { messages.push_back({lineNumber, column, std::move(text), true}); }

    void layerLine(const Statement& st) {
        float n = 0;
        // Fractions such as 2.5 are refused as well as 5. After an error the current layer stays
        // selected.
        if (st.args.size() != 1 || !st.args[0].name.text.empty() || !parseFloat(st.args[0].value.text, n) ||
            n != float(int(n)) || n < 0 || n >= GEN_LAYERS) {
            error(st.head.column, "\"layer\" takes one layer number from 0 to 4");
            return;
        }
        layer = int(n);
    }

    // The operation named by w; false (with an error) when there is none.
    bool findOp(const Word& w, int32_t& code, const GenOpInfo*& found) {
        found = nullptr;
        std::string_view name = w.text;
        // "op7" names a raw code. It succeeds even when the table has no such code, leaving found
        // null, so that programs with unknown codes can still be written as text. Anything but a
        // pure number after "op" is tried as a name.
        if (name.starts_with("op") && name.size() > 2) {
            auto r = std::from_chars(name.data() + 2, name.data() + name.size(), code);
            if (r.ec == std::errc() && r.ptr == name.data() + name.size()) {
                found = genOpByCode(code);
                return true;
            }
        }
        if ((found = genOpByName(name))) {
            code = int32_t(found->op);
            return true;
        }
        std::vector<std::string> names;
        for (const GenOpInfo& known : genOps()) names.push_back(known.name);
        // The two keywords are also offered as suggestions, since a misspelt one ends up here as
        // an unknown operation.
        names.push_back("layer");
        names.push_back("stored");
        std::string near = genNearestName(name, names);
        error(w.column, "unknown operation \"" + std::string(name) + "\"" +
                            (near.empty() ? "" : "; did you mean \"" + near + "\"?"));
        return false;
    }

    int paramIndex(const GenOpInfo* op, const Word& name) {
        std::string_view n = name.text;
        if (op)
            for (int i = 0; i < op->paramCount; i++)
                if (n == op->params[i] || lower(n) == lower(op->params[i])) return i;
        // p0 to p9 address a slot directly. This is the only way to name slots past the
        // operation's own parameters, or any slot of an unknown code.
        if (n.size() == 2 && n[0] == 'p' && n[1] >= '0' && n[1] <= '9') return n[1] - '0';
        std::vector<std::string> names;
        if (op)
            for (int i = 0; i < op->paramCount; i++) names.push_back(op->params[i]);
        std::string near = genNearestName(n, names);
        error(name.column, "unknown parameter \"" + std::string(n) + "\"" +
                               (near.empty() ? "" : "; did you mean \"" + near + "\"?"));
        return -1;
    }

    void checkValue(const GenOpInfo* op, int index, float v, int32_t column) {
        if (!op || index >= op->paramCount) return;
        // The negated test also catches NaN, which fails both comparisons. In the second test the
        // limit of 1e18 keeps the conversion to int64_t in range; floats beyond it have no
        // fraction anyway.
        if (op->kinds[index] == GenParamKind::Buffer && !(v >= 0 && v < GEN_BUFFERS))
            warning(column, std::string("buffer \"") + op->params[index] + "\" is not 0 to 5: the operation does nothing");
        else if (op->kinds[index] != GenParamKind::Float && std::abs(v) < 1e18f && v != float(int64_t(v)))
            warning(column, std::string("\"") + op->params[index] + "\" is a whole number; the fraction is dropped");
    }

    void operationLine(const Statement& st, bool stored, int32_t nameColumn, const Word& nameWord) {
        int32_t code = 0;
        const GenOpInfo* op = nullptr;
        if (!findOp(nameWord, code, op)) return;
        // Running slots must form an unbroken start of the layer. An operation after a stored slot
        // would raise the count past that slot and make it run.
        if (!stored && storedSeen[layer]) {
            error(nameColumn, "operations must come before the \"stored\" slots of their layer");
            return;
        }
        if (slots[layer] >= GEN_MAX_OPS) {
            error(nameColumn, "layer " + std::to_string(layer) + " holds at most " + std::to_string(GEN_MAX_OPS) + " operations");
            return;
        }
        GenLayer& l = program.layers[layer];
        // The slot is taken before the arguments are read, so a bad argument does not shift the
        // operations that follow.
        int32_t slot = slots[layer]++;
        // A stored slot keeps its data but leaves the count alone, so genRunLayers never reaches
        // it.
        if (stored)
            storedSeen[layer] = true;
        else
            l.count = slot + 1;
        l.codes[slot] = code;
        float* params = l.params[slot];
        bool given[GEN_PARAMS] = {};
        // A positional value goes to the slot after the last accepted one, named or not: in "blend
        // dst=4 0.5" the 0.5 lands in slot 3, wa.
        int next = 0;
        for (const Argument& arg : st.args) {
            int index = next;
            if (!arg.name.text.empty() || arg.name.column != 0) {
                if (arg.name.text.empty()) {
                    error(arg.name.column, "a value with no name before \"=\"");
                    continue;
                }
                index = paramIndex(op, arg.name);
                if (index < 0) continue;
            }
            bool positional = arg.name.column == 0;
            int32_t takes = op ? op->paramCount : GEN_PARAMS;
            // Positional values stop at the operation's own parameters, while a named one may
            // reach up to p9. After p9 a positional value has index 10 and is refused here, before
            // it could write past the record.
            if (index >= GEN_PARAMS || (positional && index >= takes)) {
                error(arg.value.column, "too many values: \"" + std::string(nameWord.text) + "\" takes " +
                                            std::to_string(takes) + (takes < GEN_PARAMS ? " (p" + std::to_string(takes) + "= to p9= set the unused slots)" : ""));
                continue;
            }
            if (arg.value.text.empty()) {
                error(arg.value.column ? arg.value.column : arg.name.column, "missing value");
                continue;
            }
            float v = 0;
            if (!parseFloat(arg.value.text, v)) {
                error(arg.value.column, "\"" + std::string(arg.value.text) + "\" is not a number");
                continue;
            }
            if (given[index])
                warning(arg.value.column, "parameter " + std::to_string(index) + " is given twice; the last value counts");
            given[index] = true;
            checkValue(op, index, v, arg.value.column);
            params[index] = v;
            next = index + 1;
        }
    }

    void line(std::string_view text) {
        Statement st = splitLine(withoutComment(text));
        // Blank lines and lines holding only a comment end here.
        if (st.head.text.empty() && st.args.empty()) return;
        // The head is empty although arguments exist when the line begins with "=".
        if (st.head.text.empty()) {
            error(st.args[0].value.column, "a line starts with an operation name");
            return;
        }
        if (lower(st.head.text) == "layer") {
            layerLine(st);
            return;
        }
        if (lower(st.head.text) == "stored") {
            if (st.args.empty() || !st.args[0].name.text.empty()) {
                error(st.head.column, "\"stored\" is followed by an operation");
                return;
            }
            // Moves everything one place to the left: in "stored blend 0 1 4", blend becomes the
            // head and the numbers its arguments.
            Statement rest{st.args[0].value, {st.args.begin() + 1, st.args.end()}};
            operationLine(rest, true, rest.head.column, rest.head);
            return;
        }
        operationLine(st, false, st.head.column, st.head);
    }
};
}  // namespace

std::string genNearestName(std::string_view word, const std::vector<std::string>& names) {
    std::string best;
    // One more than the greatest distance accepted, as the test below is strict: a word of 5
    // letters may differ by 2, one of 12 by 4. With nothing that close the result is empty, and on
    // a tie the earlier name wins.
    size_t bestDistance = std::max<size_t>(2, word.size() / 3) + 1;
    for (const std::string& name : names) {
        size_t d = editDistance(lower(word), lower(name));
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return best;
}

bool genProgramParse(std::string_view text, GenProgram& program, std::vector<GenTextMessage>& messages) {
    // The program starts from zero, so unmentioned slots and layers are zero. The messages are
    // only added to, not cleared.
    program = GenProgram{};
    Parser parser{program, messages};
    size_t start = 0;
    // The start may equal the size, so an empty text, or one that ends in a newline, gives one
    // last empty line, which does nothing.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        parser.lineNumber++;
        parser.line(text.substr(start, end - start));
        start = end + 1;
    }
    // Warnings alone do not fail the parse. After a failure the program still holds what could be
    // read.
    return !parser.failed;
}

namespace {
bool slotHoldsData(const GenLayer& layer, int slot) {
    // Code 0 is noise, so a noise slot whose parameters are all zero cannot be told from an unused
    // one and counts as empty.
    if (layer.codes[slot] != 0) return true;
    // The bits are compared, not the values, so a negative zero counts as data and survives the
    // trip through text.
    for (float v : layer.params[slot])
        if (std::bit_cast<uint32_t>(v) != 0) return true;
    return false;
}

void formatOp(std::string& out, const GenLayer& layer, int slot, bool stored) {
    int32_t code = layer.codes[slot];
    const GenOpInfo* op = genOpByCode(code);
    out += stored ? "stored " : "";
    // A code without a row is written as "op" and its number, which findOp reads back.
    out += op ? std::string(op->name) : "op" + std::to_string(code);
    const float* params = layer.params[slot];
    int named = op ? op->paramCount : 0;
    for (int i = 0; i < GEN_PARAMS; i++) {
        // The operation's own parameters are printed even when zero. Other slots appear only when
        // their bits are not zero, as p0 to p9.
        if (i >= named && std::bit_cast<uint32_t>(params[i]) == 0) continue;
        out += ' ';
        if (i < named) {
            out += op->params[i];
        } else {
            out += 'p';
            out += char('0' + i);
        }
        out += '=';
        out += formatFloat(params[i]);
    }
    out += '\n';
}
}  // namespace

std::string genProgramFormat(const GenProgram& program) {
    std::string out = "# texture program: 5 layers of operations, run in order; the result is buffer 4\n";
    for (int l = 0; l < GEN_LAYERS; l++) {
        const GenLayer& layer = program.layers[l];
        // Searches from the end for the last slot worth printing. Empty slots before it are
        // printed as well, because position matters: with a count of 2 and data in slot 4, slots 2
        // and 3 must also appear as stored.
        int last = GEN_MAX_OPS - 1;
        while (last >= layer.count && !slotHoldsData(layer, last)) last--;
        // A layer left out here comes back as zeros, since genProgramParse starts from an empty
        // program.
        if (last < 0) continue;
        out += "\nlayer " + std::to_string(l) + "\n";
        for (int i = 0; i <= last; i++) formatOp(out, layer, i, i >= layer.count);
    }
    return out;
}

std::vector<uint8_t> genProgramEncode(const GenProgram& program) {
    std::vector<uint8_t> bytes;
    bytes.reserve(GEN_PROGRAM_BYTES);
    auto put = [&](uint32_t v) {
        // Writes the lowest byte first, whatever the byte order of the machine.
        for (int i = 0; i < 4; i++) bytes.push_back(uint8_t(v >> (8 * i)));
    };
    // The order must match genLoadProgram: count, codes, parameters. A layer takes 4 * (1 + 100 +
    // 1000) = 4404 bytes, and five make up GEN_PROGRAM_BYTES.
    for (const GenLayer& layer : program.layers) {
        put(uint32_t(layer.count));
        for (int32_t code : layer.codes) put(uint32_t(code));
        for (const auto& record : layer.params)
            for (float v : record) put(std::bit_cast<uint32_t>(v));
    }
    return bytes;
}

GenProgram genProgramDecode(std::span<const uint8_t> bytes) {
    GenProgram program;
    // Loading limits each count to 0 to 100, so encoding the result again does not bring back a
    // count outside that range. genProgramRawCount shows the stored one.
    genLoadProgram(bytes, program.layers);
    return program;
}

int32_t genProgramRawCount(std::span<const uint8_t> bytes, int layer) {
    ByteReader in(bytes);
    // Layer 2 starts at byte 8808. The layer number is not checked, so it must be 0 to 4.
    in.seek(size_t(layer) * GEN_LAYER_BYTES);
    return in.i32();
}
