// The page's changes as replacements of the characters that hold each value in its source file.
#include "studio/studio_timeline.h"

#include "sequence/sequence_text.h"  // the parser's places

namespace {

// The span of the value a change names, or false with a message.
bool spanOf(const SeqTextLines& places, const StudioChange& c, SeqTextSpan& span, std::string& error) {
    // An event counts from 0 into the parser's places, so with 12 events the numbers 0 to 11 pass.
    // The sign is tested before the cast because size_t cannot hold a negative number.
    if (c.event < 0 || size_t(c.event) >= places.size()) {
        error = "the timeline has no event " + std::to_string(c.event);
        return false;
    }
    const SeqTextEventPlaces& e = places[size_t(c.event)];
    if (c.what == "start" || c.what == "length") {
        span = c.what == "start" ? e.start : e.length;
        return true;
    }
    if (c.what != "key position" && c.what != "key value") {
        error = "\"" + c.what + "\" is not a value the studio changes";
        return false;
    }
    // The order of these tests matters: each index is checked before the next one looks inside the
    // element it selects. An index left at -1 ends here.
    if (c.command < 0 || size_t(c.command) >= e.commands.size() || c.param < 0 ||
        size_t(c.param) >= e.commands[size_t(c.command)].keys.size() || c.key < 0 ||
        size_t(c.key) >= e.commands[size_t(c.command)].keys[size_t(c.param)].size()) {
        error = "that key is not in the timeline any more";
        return false;
    }
    const SeqTextKeySpans& k = e.commands[size_t(c.command)].keys[size_t(c.param)][size_t(c.key)];
    span = c.what == "key position" ? k.position : k.value;
    return true;
}

}  // namespace

// All changes are placed by one parse of the unedited text, so no offset allows for the changes
// before it. edits is only complete when this returns true; a change refused halfway leaves the
// earlier ones in it.
bool studioPlanChanges(const StudioJoinedTimeline& joined, const std::vector<StudioChange>& changes,
                       std::vector<StudioFileEdit>& edits, std::string& error) {
    edits.clear();
    SeqFile file;
    SeqTextError parseError;
    SeqTextLines places;
    if (!seqTextParse(joined.text, file, parseError, &places)) {
        error = "the timeline does not read as it is (line " + std::to_string(parseError.line) + " of the joined text: " +
                parseError.message + "); mend it first";
        return false;
    }
    for (const StudioChange& c : changes) {
        // Times keep the author's form: bar:beat for a start, beats or bars for a length.
        bool fits = studioNumberText(c.text) || (c.what == "start" && studioBarBeatText(c.text)) ||
                    (c.what == "length" && studioBeatsText(c.text));
        if (!fits) {
            error = "\"" + c.text.substr(0, 40) + "\" is not a number" + (c.what == "start" || c.what == "length" ? " or a musical time" : "");
            return false;
        }
        SeqTextSpan span;
        if (!spanOf(places, c, span, error)) return false;
        const StudioPart* part = nullptr;
        for (const StudioPart& p : joined.parts)
            if (span.from.line >= p.firstLine && span.from.line < p.firstLine + p.lines) part = &p;
        size_t from = studioOffsetOf(joined.text, span.from.line, span.from.column);
        size_t to = studioOffsetOf(joined.text, span.to.line, span.to.column);
        // The value must lie in one part, on one line, and take up at least one character, since a
        // replacement compares and swaps the characters it finds there.
        if (!part || span.to.line != span.from.line || from == std::string::npos || to == std::string::npos || to <= from) {
            error = "that value is not written where the studio can change it";
            return false;
        }
        // Offsets are counted from the start of the part: a value at 530 of the joined text, in a
        // part that begins at 500, is replaced at 30.
        size_t base = studioPartOffset(joined, *part);
        StudioReplacement r{from - base, joined.text.substr(from, to - from), c.text};
        StudioFileEdit* edit = nullptr;
        // Changes are gathered by source name, so one file gets one edit. The pointer is used only
        // within this pass, as a later emplace_back may move the elements.
        for (StudioFileEdit& e : edits)
            if (e.source == part->source) edit = &e;
        if (!edit) edit = &edits.emplace_back(StudioFileEdit{part->source, {}});
        edit->replacements.push_back(r);
    }
    return true;
}
