#pragma once
// The timeline as the studio page sees it: the text timeline joined from its parts, turned into
// the page's model (layers, events with their sources, curves, who wins where events overlap),
// and the page's changes turned into replacements of the characters that hold each value.
#include <string>
#include <vector>

#include "studio/studio_edit.h"

// A source file's place in the joined text: its lines are firstLine ... firstLine + lines - 1.
struct StudioPart {
    std::string source;  // relative to the source folder
    int firstLine = 1;
    int lines = 0;
};
struct StudioJoinedTimeline {
    std::string text;
    std::vector<StudioPart> parts;
};

// The page's model as JSON. versions holds the version of each part's file as read (empty for a
// part the page may not read; its events are shown but not their lines). A timeline that does
// not parse gives {"error": "source:line:col: message"} with the parts' versions.
std::string studioTimelineModel(const StudioJoinedTimeline& joined, const std::vector<std::string>& versions);

// One value of one event that the page changes: "start", "length", "key position" or "key value"
// (of key `key` of parameter `param` of command `command`), to the new text.
struct StudioChange {
    int event = -1;  // in the order of the joined text
    std::string what;
    int command = -1, param = -1, key = -1;
    std::string text;
};
// The replacements a part's file needs.
struct StudioFileEdit {
    std::string source;
    std::vector<StudioReplacement> replacements;
};
// Finds where each change's value is written and what replaces it, grouped by file (offsets
// within the file's own text). False with a message when a change names nothing the timeline
// has, its new text is not a number, or the timeline does not parse.
bool studioPlanChanges(const StudioJoinedTimeline& joined, const std::vector<StudioChange>& changes,
                       std::vector<StudioFileEdit>& edits, std::string& error);
// The byte offset in the joined text where the part's own text starts.
size_t studioPartOffset(const StudioJoinedTimeline& joined, const StudioPart& part);
