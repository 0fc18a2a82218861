// Reading the text form of a timeline into its stored form, with errors that name the line and
// column and say what was expected.
#include "pack/text_reader.h"  // positions for the messages
#include "sequence/sequence_text.h"
#include "sequence/sequence_tempo.h"  // bars and beats

#include "geometry/nearest.h"  // the loader's tick rounding

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Turns timeline text into a SeqFile in two passes: the lexer makes the whole token list, then a
// recursive descent parser walks it with one cursor. Timeline fields come first, then events, each
// holding its fields and commands, whose parameters may carry keys, a sine or bracketed extras. A
// tempo read early is kept for later bar and beat times, and sine periods wait until their event's
// length is known. Errors are thrown from any depth and caught only in seqTextParse, which turns
// them into a false result.
struct Tok {
    enum Kind { Word, String, Punct, Newline, End } kind = End;
    std::string text;
    int line = 1, column = 1;
};

struct ParseFailure {
    SeqTextError error;
};

// Being noreturn lets value readers such as anyNumber end in a call to this without a return
// statement after it.
[[noreturn]] void failAt(int line, int column, const std::string& message) {
    throw ParseFailure{{line, column, message}};
}
[[noreturn]] void failAt(const Tok& t, const std::string& message) { failAt(t.line, t.column, message); }

// Signs and dots count as word characters, so -1.5 or 1.5bar is a single token. The colon does
// not, so 3:2.5 comes out as three tokens, which position() and keys() rely on.
bool wordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '+' || c == '-';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits the text into words, strings, punctuation and line ends; line ends inside brackets do
// not count, so a long key list may span lines.
class Lexer {
public:
    explicit Lexer(std::string_view text) : in{text} {}

    std::vector<Tok> run() {
        std::vector<Tok> out;
        int depth = 0;
        while (!textAtEnd(in)) {
            char c = textPeek(in);
            // A # inside quotes never gets here, because string() consumes the whole literal.
            if (c == '#') {
                textSkipToLineEnd(in);
            } else if (c == '\n') {
                if (depth == 0) out.push_back(make(Tok::Newline, "\n"));
                advance();
            } else if (c == ' ' || c == '\t' || c == '\r') {
                advance();
            } else if (c == '"') {
                out.push_back(string());
            } else if (std::strchr("()[]=:,", c)) {
                if (c == '(' || c == '[') depth++;
                // A stray closing bracket leaves depth at 0. If it went to -1, the depth == 0 test
                // above would drop the line ends that follow, and the parser needs them to
                // separate fields.
                if ((c == ')' || c == ']') && depth > 0) depth--;
                out.push_back(make(Tok::Punct, std::string(1, c)));
                advance();
            } else if (wordChar(c)) {
                Tok t = make(Tok::Word, "");
                while (!textAtEnd(in) && wordChar(textPeek(in))) t.text.push_back(textPeek(in)), advance();
                out.push_back(t);
            } else {
                failAt(in.line, in.column, std::string("unexpected character '") + c + "'");
            }
        }
        // The End token also guarantees a list that is never empty, which the parser's peek()
        // needs for its tokens.size() - 1.
        out.push_back(make(Tok::End, ""));
        return out;
    }

private:
    // Takes the position the cursor has now, so it must be called before the token's characters
    // are consumed.
    Tok make(Tok::Kind k, std::string text) const { return Tok{k, std::move(text), in.line, in.column}; }
    void advance() { textAdvance(in); }
    // "..." with \" \\ \n \t and \xHH; a CR cannot be stored, since it ends a line in the file.
    Tok string() {
        Tok t = make(Tok::String, "");
        advance();
        while (true) {
            // Reported at the opening quote, held in t, since the place where the line runs out
            // says little about where the string began.
            if (textAtEnd(in) || textPeek(in) == '\n') failAt(t, "string not closed by '\"' on its line");
            char c = textPeek(in);
            if (c == '"') { advance(); return t; }
            if (c == '\r') failAt(in.line, in.column, "a carriage return cannot be part of a string");
            if (c != '\\') { t.text.push_back(c); advance(); continue; }
            // The place of the backslash is kept because the cursor moves past it before the
            // escape is judged.
            int escLine = in.line, escColumn = in.column;
            advance();
            char e = textPeek(in);
            if (e == '"' || e == '\\') t.text.push_back(e), advance();
            else if (e == 'n') t.text.push_back('\n'), advance();
            else if (e == 't') t.text.push_back('\t'), advance();
            else if (e == 'x' && in.pos + 2 < in.text.size() && hexDigit(textPeek(in, 1)) >= 0 && hexDigit(textPeek(in, 2)) >= 0) {
                // Two hex digits make one byte: \x41 is 4 x 16 + 1 = 65, the letter A. The size
                // test above makes sure both digits exist before they are combined.
                char b = char(hexDigit(textPeek(in, 1)) * 16 + hexDigit(textPeek(in, 2)));
                // Checked again on the decoded byte, since \x0D would otherwise bring in the
                // carriage return refused above in its raw form.
                if (b == '\r') failAt(escLine, escColumn, "a carriage return cannot be part of a string");
                t.text.push_back(b);
                // Steps over the x and its two digits; the backslash is already consumed.
                advance(), advance(), advance();
            } else {
                failAt(escLine, escColumn, "expected an escape \\\" \\\\ \\n \\t or \\xHH after '\\'");
            }
        }
    }

    TextCursor in;
};

// Names a token for the "found ..." part of a message. Line ends and the end of the file are put
// in words, as their text would print as a raw break or as nothing.
std::string describe(const Tok& t) {
    switch (t.kind) {
    case Tok::Word: return "'" + t.text + "'";
    case Tok::String: return "a string";
    case Tok::Punct: return "'" + t.text + "'";
    case Tok::Newline: return "the end of the line";
    case Tok::End: return "the end of the file";
    }
    return "?";
}

class Parser {
public:
    Parser(std::vector<Tok> toks, SeqTextLines* lines) : tokens(std::move(toks)), lines(lines) {}

    // Reads timeline fields until the first event. event() then stops only at the next event or
    // the end of the text, so no timeline field is read here once events have begun.
    void file(SeqFile& f) {
        f = SeqFile{};
        // Set before any field is read, so a header line in the text simply replaces them.
        f.header1 = kSeqDefaultHeader1;
        f.header2 = kSeqDefaultHeader2;
        bool haveEnd = false;
        std::vector<std::string> seen;
        while (true) {
            skipNewlines();
            const Tok& k = peek();
            if (k.kind == Tok::End) break;
            if (isWord(k, "event")) {
                if (!haveEnd) failAt(k, "expected the timeline's 'end SECONDS' before the first event");
                event(f);
                continue;
            }
            if (k.kind != Tok::Word) failAt(k, "expected a timeline field or 'event', found " + describe(k));
            // Recorded before the value is read; bpm() later searches the same list for "values".
            once(seen, k, "the timeline");
            next();
            if (k.text == "timeline") f.name = str("the timeline name");
            else if (k.text == "start") f.start = position("the start time", SeqNumberUse::Time);
            else if (k.text == "end") f.end = position("the end time", SeqNumberUse::Time), haveEnd = true;
            else if (k.text == "bpm") bpm(f, seen, k);
            else if (k.text == "markers") markers(f);
            else if (k.text == "header") f.header1 = str("the first header line"), f.header2 = str("the second header line");
            else if (k.text == "note") f.note = str("the note");
            else if (k.text == "values") {
                // Covers bpm followed by values; bpm() covers the opposite order. Both write
                // value1 and value2, so the later one would silently replace the earlier.
                if (tempo.bpm > 0) failAt(k, "'values' and 'bpm' both set the stored values; give one of them");
                // anyNumber rather than number, so that these two may hold infinities or NaN: they
                // are stored without the checks made on numbers the player computes with.
                f.value1 = anyNumber("the first value"), f.value2 = anyNumber("the second value");
            }
            else if (k.text == "markercount") f.markerCount = int32_t(integer("the marker count", INT32_MIN, 0));
            else if (k.text == "eventcount") f.eventCount = int32_t(integer("the event count", INT32_MIN, 0));
            else failAt(k, "expected a timeline field (timeline, start, end, markers, bpm, header, note, values) or "
                           "'event', found " + describe(k));
            endOfLine();
        }
        if (!haveEnd) failAt(peek(), "expected the timeline's 'end SECONDS'");
        // The real number of events replaces whatever an eventcount line gave, so that line has a
        // lasting effect only in a timeline without events.
        if (!f.events.empty()) f.eventCount = int32_t(f.events.size());
    }

private:
    // Looking past the end gives the End token again, so lookahead such as peek(1) needs no bounds
    // check.
    const Tok& peek(size_t ahead = 0) const { return tokens[std::min(cursor + ahead, tokens.size() - 1)]; }
    // Returns the token just passed and never moves beyond End. The reference stays good after the
    // cursor moves, which is why callers can keep a token from peek() and still use it in a later
    // message.
    const Tok& next() { const Tok& t = peek(); if (cursor < tokens.size() - 1) cursor++; return t; }
    static bool isWord(const Tok& t, const char* w) { return t.kind == Tok::Word && t.text == w; }
    bool isPunct(const char* p) const { return peek().kind == Tok::Punct && peek().text == p; }
    void skipNewlines() { while (peek().kind == Tok::Newline) next(); }

    void expectPunct(const char* p, const std::string& where) {
        if (!isPunct(p)) failAt(peek(), std::string("expected '") + p + "' " + where + ", found " + describe(peek()));
        next();
    }
    void endOfLine() {
        const Tok& t = peek();
        // End is accepted as well, so the last line needs no line break. The line end is not
        // consumed here; skipNewlines() does that at the top of the caller's loop.
        if (t.kind != Tok::Newline && t.kind != Tok::End) failAt(t, "expected the end of the line, found " + describe(t));
    }
    static void once(std::vector<std::string>& seen, const Tok& k, const char* owner) {
        for (const auto& s : seen)
            if (s == k.text) failAt(k, "'" + k.text + "' is given twice for " + owner);
        seen.push_back(k.text);
    }

    std::string str(const std::string& what) {
        const Tok& t = peek();
        if (t.kind != Tok::String) failAt(t, "expected a string for " + what + ", found " + describe(t));
        return next().text;
    }
    // A number the player computes with: finite, and for a time within the ticks it can count.
    double number(const std::string& what, SeqNumberUse use = SeqNumberUse::Value) {
        const Tok& t = peek();
        // Checks with the token taken before reading, so that the message points at the number and
        // not at what follows it.
        return checked(t, what, anyNumber(what), use);
    }
    double anyNumber(const std::string& what) {
        const Tok& t = peek();
        double v = 0;
        // The 18 characters are 0x and 16 hex digits: the bit pattern of a double, so
        // 0x3FF0000000000000 reads as 1.0. This form carries any value exactly, including a
        // particular NaN.
        if (t.kind == Tok::Word && t.text.size() == 18 && t.text.compare(0, 2, "0x") == 0) {
            uint64_t bits = 0;
            auto [p, ec] = std::from_chars(t.text.data() + 2, t.text.data() + 18, bits, 16);
            if (ec == std::errc() && p == t.text.data() + 18) {
                std::memcpy(&v, &bits, 8);
                next();
                return v;
            }
        }
        if (t.kind == Tok::Word) {
            const char* b = t.text.data();
            const char* e = b + t.text.size();
            if (*b == '+') b++;
            // The sign is noted from the text because a NaN is rebuilt below with the sign that
            // was written.
            bool negative = *b == '-';
            auto [p, ec] = std::from_chars(b, e, v);
            // The whole word must be used up, so 12abc is refused rather than read as 12. A number
            // out of a double's range fails here too.
            if (ec == std::errc() && p == e) {
                if (v != v) v = negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
                next();
                return v;
            }
        }
        failAt(t, "expected a number for " + what + ", found " + describe(t));
    }
    int64_t integer(const std::string& what, int64_t lo, int64_t hi) {
        const Tok& t = peek();
        int64_t v = 0;
        if (t.kind == Tok::Word) {
            // The whole word has to be digits with an optional minus: 3.5 stops at the dot and
            // gets the "whole number" message, as does a leading plus, which from_chars does not
            // take.
            auto [p, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
            if (ec == std::errc() && p == t.text.data() + t.text.size()) {
                if (v < lo || v > hi)
                    failAt(t, what + " must be from " + std::to_string(lo) + " to " + std::to_string(hi));
                next();
                return v;
            }
        }
        failAt(t, "expected a whole number for " + what + ", found " + describe(t));
    }

    // bpm N [offset SECONDS]: the tempo, kept in the two header values the player ignores.
    void bpm(SeqFile& f, const std::vector<std::string>& seen, const Tok& k) {
        for (const auto& s : seen)
            if (s == "values") failAt(k, "'values' and 'bpm' both set the stored values; give one of them");
        // Kept so that a refused tempo is reported at its number, even when the offset after it is
        // the part at fault.
        const Tok& at = peek();
        // The tempo is kept in the stored values the player ignores: seqTempoValid judges them.
        SeqTempo t{anyNumber("the tempo in beats per minute"), 0};
        if (isWord(peek(), "offset")) next(), t.offset = anyNumber("the offset of bar 1 in seconds");
        if (!seqTempoValid(t))
            failAt(at, "the tempo must be above 0 and at most " + std::to_string(int(SEQ_MAX_BPM)) +
                           " beats per minute, with a finite offset");
        // Stored only after it passed the test, so a bpm above 0 here always means a usable tempo.
        // It applies to the lines read after this one, which is why needTempo() asks for bpm to
        // come first.
        tempo = t;
        f.value1 = t.bpm;
        f.value2 = t.offset;
    }
    void needTempo(const Tok& t) {
        if (tempo.bpm <= 0) failAt(t, "bars and beats need the timeline's 'bpm N' before them");
    }

    // A point in time: seconds, or bar:beat (from 1:1) once the timeline has a tempo.
    double position(const std::string& what, SeqNumberUse use) {
        const Tok& t = peek();
        // Only a word directly followed by a colon is bar:beat; anything else goes to number() as
        // seconds. With 120 bpm and offset 1, 3:2 is 8 + 1 = 9 beats, so 1 + 4.5 = 5.5 seconds.
        if (t.kind != Tok::Word || peek(1).kind != Tok::Punct || peek(1).text != ":") return number(what, use);
        needTempo(t);
        int64_t bar = integer("the bar of " + what, 1, 1000000);
        next();  // ':'
        const Tok& beatTok = peek();
        double beat = number("the beat of " + what);
        // Fractions are allowed, so 4.99 passes and 5 does not. Written as a negated range so that
        // a NaN would fail as well.
        if (!(beat >= 1 && beat < SEQ_BEATS_PER_BAR + 1))
            failAt(beatTok, "the beat must be from 1 to below " + std::to_string(SEQ_BEATS_PER_BAR + 1));
        // The computed seconds are checked again, as a valid bar and beat may still land on a time
        // outside the allowed range. The message points at the bar.
        return checked(t, what, seqTempoBarBeatSeconds(tempo, bar, beat), use);
    }
    double checked(const Tok& t, const std::string& what, double v, SeqNumberUse use) {
        const std::string problem = seqNumberProblem(v, use);
        if (!problem.empty()) failAt(t, what + " " + problem);
        return v;
    }
    // A span of time: seconds, or beats and bars ("4beats", "2bars") once the timeline has a tempo.
    double duration(const std::string& what) {
        const Tok& t = peek();
        double beats = 0;
        // A plain number such as 8 has no beat or bar suffix, so it falls through to seconds. At
        // 120 bpm, 2bars is 8 beats, or 4 seconds.
        if (t.kind != Tok::Word || !seqTempoDurationWord(t.text, beats)) return number(what, SeqNumberUse::Time);
        needTempo(t);
        next();
        return checked(t, what, seqTempoBeatsSeconds(tempo, beats), SeqNumberUse::Time);
    }

    void markers(SeqFile& f) {
        while (peek().kind == Tok::Word) f.markers.push_back(position("a marker time", SeqNumberUse::Any));
        f.markerCount = int32_t(f.markers.size());
    }

    // Reads the event line, then fields and commands in any order until the next event word, which
    // is left for file() to consume. Nothing is added to the file until the required fields are
    // found and the sine periods are resolved.
    void event(SeqFile& f) {
        const Tok& head = next();  // "event"
        SeqFileEvent e;
        SeqTextEventPlaces places;
        places.event = {head.line, head.column};
        if (peek().kind == Tok::String) e.label = next().text;
        endOfLine();
        std::vector<std::string> seen;
        while (true) {
            skipNewlines();
            const Tok& k = peek();
            if (k.kind == Tok::End || isWord(k, "event")) break;
            // Only an unquoted word counts as a field. A command kind spelled like a field can
            // still be given in quotes, which makes it a String token and sends it to the command
            // branch.
            if (k.kind == Tok::Word && eventField(k.text)) {
                once(seen, k, "this event");
                next();
                // The cursor now stands on the first token of the value, so spanSince() can cover
                // all of it, including the three tokens of a bar:beat start.
                const size_t valueAt = cursor;
                if (k.text == "layer") e.layer = uint8_t(integer("the layer", 0, 255));
                else if (k.text == "start") e.start = position("the event start", SeqNumberUse::Time), places.start = spanSince(valueAt);
                else if (k.text == "length") e.length = duration("the event length"), places.length = spanSince(valueAt);
                else if (k.text == "offset") e.offset = duration("the event offset");
                else if (k.text == "speed") e.speed = number("the event speed");
                else if (k.text == "id") e.id = int32_t(integer("the event id", INT32_MIN, INT32_MAX));
                else if (k.text == "reserved") {
                    e.reserved1 = uint8_t(integer("the first reserved byte", 0, 255));
                    e.reserved2 = uint8_t(integer("the second reserved byte", 0, 255));
                }
            } else if (isWord(k, "end") || isWord(k, "timeline") || isWord(k, "markers")) {
                failAt(k, "'" + k.text + "' belongs to the timeline fields, before the first event");
            } else {
                // Tested before reading, so that the message points at the first command over the
                // limit.
                if (e.commands.size() == SEQ_MAX_COUNT) failAt(k, "an event holds at most " + std::to_string(SEQ_MAX_COUNT) + " commands");
                places.commands.emplace_back();
                // command() adds its periods to this list, so those of the previous command have
                // to go first or they would be attached to this one.
                commandPeriods.clear();
                e.commands.push_back(command(places.commands.back()));
                for (PendingPeriod pp : commandPeriods) {
                    // command() knows only the parameter's index. The command's own index exists
                    // once it has been added: the third command of the event gets 2.
                    pp.command = e.commands.size() - 1;
                    eventPeriods.push_back(pp);
                }
            }
            endOfLine();
        }
        for (const char* required : {"layer", "start", "length"}) {
            bool given = false;
            for (const auto& s : seen) given = given || s == required;
            // Reported at the event's own line, since a field that is absent has no place in the
            // text.
            if (!given) failAt(head, std::string("this event has no '") + required + "'");
        }
        // Periods become frequencies once the event's length is known (it may follow its commands).
        for (const PendingPeriod& pp : eventPeriods) {
            // The length is rounded to whole ticks, 60 to the second, before the frequency is
            // worked out. A length of 8 is 480 ticks, and a period of 2 seconds is 120, so the
            // frequency is 2 x 241 / 120 = 4.017.
            const double frequency = seqSinePeriodFrequency(pp.ticks, nearest(e.length * 60.0));
            if (!seqNumberProblem(frequency, SeqNumberUse::Value).empty())
                failAt(pp.line, pp.column, "the period gives the sine a frequency of " + std::to_string(frequency) +
                                               " over this event, beyond what the player computes with");
            e.commands[pp.command].params[pp.param].frequency = frequency;
        }
        // The entries index into this event's commands; left in place, they would be applied to
        // the next event's.
        eventPeriods.clear();
        f.events.push_back(std::move(e));
        // Added together with the event, so entry i of the places belongs to event i of the file.
        if (lines) lines->push_back(std::move(places));
    }
    static bool eventField(const std::string& w) {
        for (const char* f : {"layer", "start", "length", "offset", "speed", "id", "reserved"})
            if (w == f) return true;
        return false;
    }

    // Quotes allow names that a word cannot hold, such as one with a space or one that is empty.
    std::string nameToken(const char* what) {
        const Tok& t = peek();
        if (t.kind != Tok::Word && t.kind != Tok::String)
            failAt(t, std::string("expected ") + what + ", found " + describe(t));
        return next().text;
    }

    SeqFileCommand command(SeqTextCommandPlaces& places) {
        SeqFileCommand c;
        places.command = {peek().line, peek().column};
        c.kind = nameToken("an event field or a command kind (GL, SPRITE, MOVELIST, SCENE3D)");
        c.action = nameToken("the command's action");
        // Parameters run on until something that is neither a word nor a string, normally the line
        // end. Line ends inside brackets were already dropped by the lexer, so a long key list
        // does not cut the command short.
        while (peek().kind == Tok::Word || peek().kind == Tok::String) {
            if (c.params.size() == SEQ_MAX_COUNT)
                failAt(peek(), "a command holds at most " + std::to_string(SEQ_MAX_COUNT) + " parameters");
            places.params.push_back({peek().line, peek().column});
            // Every parameter gets an entry, empty when it has no keys, so that keys and params
            // share the same index.
            places.keys.emplace_back();
            // Points into a vector that grows with the next parameter, so it is valid for this one
            // only and is cleared right after param() returns.
            keySpans = &places.keys.back();
            pendingPeriod = PendingPeriod{};
            c.params.push_back(param());
            keySpans = nullptr;
            // sinePeriod() accepts only periods above 0, so ticks of 0 means that this parameter
            // gave none.
            if (pendingPeriod.ticks > 0) {
                pendingPeriod.param = c.params.size() - 1;
                commandPeriods.push_back(pendingPeriod);
            }
        }
        return c;
    }

    SeqFileParam param() {
        SeqFileParam p;
        p.minimum = kSeqDefaultMinimum;
        p.maximum = kSeqDefaultMaximum;
        const Tok& nameTok = peek();
        p.name = nameToken("a parameter name");
        expectPunct("=", "after the parameter name " + nameTok.text);
        bool countGiven = false;
        // Kept for the key messages below, which are raised only after the value and its brackets
        // have been read.
        const Tok& valueTok = peek();
        value(p);
        if (isPunct("[")) countGiven = extras(p);
        // Without a written count, the number of keys is used; the limit is tested before the
        // cast, which would otherwise cut the number down to a byte.
        if (!countGiven) {
            if (p.keys.size() > SEQ_MAX_COUNT)
                failAt(valueTok, "a parameter holds at most " + std::to_string(SEQ_MAX_COUNT) + " keys");
            p.keyCount = uint8_t(p.keys.size());
        }
        checkKeys(p, valueTok);
        return p;
    }

    void value(SeqFileParam& p) {
        const Tok& t = peek();
        if (t.kind == Tok::String) { p.text = next().text; return; }
        // The opening bracket is part of the test: linear without one falls through and is
        // reported as a bad number, as is an unknown name before a bracket.
        if (t.kind == Tok::Word && peek(1).kind == Tok::Punct && peek(1).text == "(") {
            if (t.text == "linear" || t.text == "spline") {
                p.mode = uint8_t(t.text == "linear" ? ParamMode::Linear : ParamMode::Spline);
                // Only the name is passed; keys() expects the opening bracket itself, so that it
                // also serves the keys= field in the extras.
                next();
                keys(p);
                return;
            }
            if (t.text == "sine") {
                p.mode = uint8_t(ParamMode::Sine);
                // Set before the arguments are read, so sine() is a plain sine of frequency 1 and
                // amplitude 1, and each argument replaces just its own value.
                p.frequency = p.amplitude = 1;
                next();
                sine(p);
                return;
            }
            if (t.text == "mode") {
                // Two steps, over the word and over the bracket already seen by peek(1). Any byte
                // can be stored this way; the mode's other values then come from the brackets
                // after it, such as const=.
                next();
                next();
                p.mode = uint8_t(integer("the mode", 0, 255));
                expectPunct(")", "after the mode");
                return;
            }
        }
        if (t.kind != Tok::Word)
            failAt(t, "expected a value (a number, a string, linear(...), spline(...) or sine(...)), found " + describe(t));
        p.constant = number("the parameter value");
    }

    // (position:value, ...) with positions 0 ... 1 over the event.
    void keys(SeqFileParam& p) {
        expectPunct("(", "to open the key list");
        // keys= in the brackets may follow a linear(...) or spline(...) list and replaces it. The
        // spans are cleared with it so that both lists keep the same length.
        p.keys.clear();
        if (keySpans) keySpans->clear();
        // Tested before every key, so an empty list and a comma after the last key are both
        // accepted.
        while (!isPunct(")")) {
            SeqFileKey k;
            SeqTextKeySpans spans;
            size_t at = cursor;
            // Read with number() and not position(), because the colon here separates a key's
            // position from its value: 0:1 would otherwise be taken as a bar and a beat.
            k.position = number("a key position");
            spans.position = spanSince(at);
            expectPunct(":", "between a key's position and value");
            at = cursor;
            k.value = number("a key value");
            spans.value = spanSince(at);
            p.keys.push_back(k);
            if (keySpans) keySpans->push_back(spans);
            if (!isPunct(",")) break;
            next();
        }
        expectPunct(")", "to close the key list");
    }

    void sine(SeqFileParam& p) {
        expectPunct("(", "to open the sine");
        std::vector<std::string> seen;
        while (!isPunct(")")) {
            const Tok& k = peek();
            if (!(isWord(k, "freq") || isWord(k, "amp") || isWord(k, "offset") || isWord(k, "phase") ||
                  isWord(k, "period")))
                failAt(k, "expected freq, period, amp, offset or phase in the sine, found " + describe(k));
            once(seen, k, "the sine");
            // The current name is in the list by now, but it only clashes with the other of the
            // pair, so a lone freq or period passes.
            for (const auto& s : seen)
                if ((k.text == "freq" && s == "period") || (k.text == "period" && s == "freq"))
                    failAt(k, "give the sine a freq or a period, not both");
            next();
            expectPunct("=", "after " + k.text);
            // A period takes its own path because it may be a duration word, which number() would
            // refuse. The frequency stays at its default until event() replaces it.
            if (k.text == "period") {
                sinePeriod();
                if (!isPunct(",")) break;
                next();
                continue;
            }
            double v = number(k.text);
            if (k.text == "freq") p.frequency = v;
            else if (k.text == "amp") p.amplitude = v;
            else if (k.text == "offset") p.offset = v;
            else p.phaseDegrees = v;
            if (!isPunct(",")) break;
            next();
        }
        expectPunct(")", "to close the sine");
    }

    // period=SECONDS or period=1beat: the sine's frequency is worked out from the event's length
    // when the event is complete.
    void sinePeriod() {
        const Tok& t = peek();
        double beats = 0;
        bool musical = t.kind == Tok::Word && seqTempoDurationWord(t.text, beats);
        if (musical) needTempo(t), next();
        // Both forms end in ticks at 60 to the second: 1beat at 120 bpm is 0.5 seconds, or 30
        // ticks, the same as period=0.5.
        double ticks = musical ? seqTempoBeatsSeconds(tempo, beats) * 60.0 : number("the period") * 60.0;
        if (!(ticks > 0) || !std::isfinite(ticks)) failAt(t, "the period must be above 0");
        // The two zeros are the command and parameter indices, filled in later by event() and
        // command().
        pendingPeriod = PendingPeriod{0, 0, ticks, t.line, t.column};
    }

    // [min=..., max=..., ...]: clamps and the stored fields the value's own form does not set.
    // Returns whether a key count was given.
    bool extras(SeqFileParam& p) {
        expectPunct("[", "");
        std::vector<std::string> seen;
        bool countGiven = false;
        while (!isPunct("]")) {
            const Tok& k = peek();
            if (k.kind != Tok::Word) failAt(k, "expected min, max or another stored field, found " + describe(k));
            // This list is separate from the one in sine(), so a field named inside the sine may
            // be given again here, and the value in the brackets then wins.
            once(seen, k, "this parameter");
            next();
            expectPunct("=", "after " + k.text);
            if (k.text == "min") p.minimum = number("min");
            else if (k.text == "max") p.maximum = number("max");
            else if (k.text == "const") p.constant = number("const");
            else if (k.text == "freq") p.frequency = number("freq");
            else if (k.text == "amp") p.amplitude = number("amp");
            else if (k.text == "offset") p.offset = number("offset");
            else if (k.text == "phase") p.phaseDegrees = number("phase");
            else if (k.text == "text") p.text = str("text");
            else if (k.text == "keys") keys(p);
            else if (k.text == "count") p.keyCount = uint8_t(integer("count", 0, 255)), countGiven = true;
            else failAt(k, "expected min, max, const, freq, amp, offset, phase, text, keys or count, found " + describe(k));
            if (!isPunct(",")) break;
            next();
        }
        expectPunct("]", "to close the parameter's fields");
        // When false, param() sets the count from the keys. When true, the written count stands
        // and checkKeys() compares it with the list.
        return countGiven;
    }

    // The player stops reading keys after one beyond 0.999 and otherwise reads as many as the
    // count says, so the keys must be laid out the way it will read them.
    static void checkKeys(const SeqFileParam& p, const Tok& at) {
        // Writing i + 1 < size leaves out the last key, which may lie above 0.999, and also avoids
        // the wrap that size() - 1 would give for an empty list.
        for (size_t i = 0; i + 1 < p.keys.size(); i++)
            if (p.keys[i].position > 0.999)
                failAt(at, "a key at a position above 0.999 must be the last key (the player reads no keys after it)");
        if (p.keyCount < p.keys.size()) failAt(at, "count is smaller than the number of keys");
        // A larger count is harmless only if the last key stops the reading: two keys ending at 1
        // may have count 5, while two keys ending at 0.5 may not have count 3.
        if (p.keyCount > p.keys.size() && (p.keys.empty() || !(p.keys.back().position > 0.999)))
            failAt(at, "count is larger than the number of keys, and no key above 0.999 ends the list");
    }

    // From the token at first to the end of the last token read (words lie on one line).
    SeqTextSpan spanSince(size_t first) const {
        const Tok& a = tokens[std::min(first, tokens.size() - 1)];
        // The cursor is one past the last token read. If nothing was read, the span covers the
        // token at first instead of the one before it.
        const Tok& b = tokens[cursor > first ? cursor - 1 : first];
        // The end column is exclusive: 12.5 written at column 11 gives 11 to 15. This needs a
        // token whose text is exactly what was written, which holds for words but not for strings
        // with quotes or escapes.
        return {{a.line, a.column}, {b.line, b.column + int(b.text.size())}};
    }

    // A sine period waiting for its event's length. It holds indices and not pointers, because the
    // command and parameter lists still grow and move while the event is read.
    struct PendingPeriod {
        size_t command = 0, param = 0;
        double ticks = 0;
        int line = 0, column = 0;  // where the period was written
    };
    SeqTempo tempo;                // from the timeline's bpm line; bpm 0 until then
    PendingPeriod pendingPeriod;   // of the parameter being read; ticks 0 for none
    std::vector<PendingPeriod> commandPeriods;
    std::vector<PendingPeriod> eventPeriods;
    // Not changed after construction; the token references held throughout the parser depend on
    // that.
    std::vector<Tok> tokens;
    size_t cursor = 0;  // the next token
    SeqTextLines* lines = nullptr;  // where each element was written, when asked for
    std::vector<SeqTextKeySpans>* keySpans = nullptr;  // the keys of the parameter being read
};

}  // namespace

bool seqTextParse(std::string_view text, SeqFile& file, SeqTextError& error, SeqTextLines* lines) {
    // Cleared up front, so that a failed parse leaves no places from an earlier one; it may still
    // hold the events completed before the failure.
    if (lines) lines->clear();
    try {
        // The whole text is split first, so a bad character or an unclosed string near the end is
        // reported ahead of a grammar error on an earlier line.
        Parser parser(Lexer(text).run(), lines);
        // Fills the caller's file directly. If it throws, the file keeps whatever was read up to
        // then, so its content counts only when the result is true.
        parser.file(file);
        return true;
    } catch (const ParseFailure& f) {
        error = f.error;
        return false;
    }
}
