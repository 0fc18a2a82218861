// The studio's model of a timeline joined from its parts, and the page's changes as replacements
// of the characters that hold each value in the part's own file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "studio/studio_timeline.h"

using nlohmann::json;

namespace {

const std::string kHeader = "timeline \"Test\"\nend 20\nmarkers 4 12\n";
const std::string kShow =
    "# events\n"
    "event \"flash\"\n"
    "  layer 1\n"
    "  start 2      # seconds\n"
    "  length 4\n"
    "  GL FULLSCREENPOLY R=1 G=0.5 B=0 A=linear(0:0,\n"
    "      0.5:0.8,   # the peak\n"
    "      1:0)\n"
    "\n"
    "# --- the next event\n"
    "\n"
    "event\n"
    "  layer 1\n"
    "  start 5\n"
    "  length 6\n"
    "  GL FULLSCREENPOLY R=1 G=1 B=1 A=sine(freq=4, amp=0.3)\n"
    "  SPRITE RENDER NAME=\"LOGO\"\n";

// Joined as the player joins the parts: each after a comment naming it.
StudioJoinedTimeline join(const std::vector<std::pair<std::string, std::string>>& parts) {
    StudioJoinedTimeline j;
    // Counts from 1 in the joined text, and is moved past the naming comment before a part is
    // recorded, so a part's entry holds the line where its own text starts.
    int line = 1;
    for (const auto& [source, text] : parts) {
        j.text += "# ---- " + source + "\n";
        line++;
        // A last line without a newline still counts, and an empty part has no lines: "a\nb" and
        // "a\nb\n" both give 2.
        int lines = int(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() == '\n' ? 0 : 1);
        j.parts.push_back({source, line, lines});
        j.text += text + "\n";
        // The newline added after a part makes a blank line only if the text was empty or already
        // ended in one; otherwise it just ends the last line. For the header this gives 2 + 3 + 1
        // = 6, the line of the next naming comment.
        line += lines + (text.empty() || text.back() == '\n' ? 1 : 0);
    }
    return j;
}

const StudioJoinedTimeline kJoined = join({{"timeline/00-header.txt", kHeader}, {"timeline/10-show.txt", kShow}});

// Edits its own copy, so kShow stays intact for the next case. A failed apply is recorded as a
// test failure, but the text is still returned.
std::string applyTo(std::string text, const StudioFileEdit& edit) {
    std::string error;
    EXPECT_TRUE(studioApply(text, edit.replacements, error)) << error;
    return text;
}

TEST(StudioChanges, EachValueIsReplacedInItsOwnFileAndNothingElseMoves) {
    // A change names the event, the value, then command, parameter and key, counted from 0, with
    // -1 where they do not apply. So 0, 3, 1 is the first command's fourth parameter, A, and its
    // second key, 0.5:0.8.
    struct Case { StudioChange change; std::string before, after; };
    const Case cases[] = {
        {{0, "length", -1, -1, -1, "5"}, "  length 4\n", "  length 5\n"},
        {{0, "start", -1, -1, -1, "2.5"}, "  start 2      # seconds", "  start 2.5      # seconds"},
        {{1, "length", -1, -1, -1, "6.25"}, "  length 6\n", "  length 6.25\n"},
        // Keys on a continued line, with a comment after them.
        {{0, "key value", 0, 3, 1, "0.95"}, "      0.5:0.8,   # the peak", "      0.5:0.95,   # the peak"},
        {{0, "key position", 0, 3, 1, "0.4"}, "      0.5:0.8,", "      0.4:0.8,"},
        {{0, "key position", 0, 3, 2, "1"}, "      1:0)", "      1:0)"},
    };
    for (const Case& c : cases) {
        std::vector<StudioFileEdit> edits;
        std::string error;
        ASSERT_TRUE(studioPlanChanges(kJoined, {c.change}, edits, error)) << error;
        // Holds for the last case too, which writes 1 over 1: it still gives an edit, and applying
        // it leaves the text as it was.
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_EQ(edits[0].source, "timeline/10-show.txt");
        std::string expected = kShow;
        ASSERT_NE(expected.find(c.before), std::string::npos) << c.before;
        // Only the first match is swapped, and the whole file is compared, so a lost space or
        // comment elsewhere fails the case as well.
        expected.replace(expected.find(c.before), c.before.size(), c.after);
        EXPECT_EQ(applyTo(kShow, edits[0]), expected) << c.change.what << " " << c.change.text;
    }
}

TEST(StudioChanges, AnEventsStartAndLengthTogether) {
    std::vector<StudioFileEdit> edits;
    std::string error;
    ASSERT_TRUE(studioPlanChanges(kJoined, {{0, "start", -1, -1, -1, "3"}, {0, "length", -1, -1, -1, "3"}}, edits, error));
    // Both values lie in the same file, so the two changes come back as one edit with two
    // replacements.
    ASSERT_EQ(edits.size(), 1u);
    ASSERT_EQ(edits[0].replacements.size(), 2u);
    std::string text = applyTo(kShow, edits[0]);
    EXPECT_NE(text.find("  start 3      # seconds\n  length 3\n"), std::string::npos) << text;
}

TEST(StudioChanges, TimesInBarsAndBeatsKeepTheirForm) {
    const StudioJoinedTimeline joined = join({{"timeline/00-header.txt", "end 20\nbpm 120\n"},
                                              {"timeline/10-show.txt", "event\n  layer 0\n  start 2:1\n  length 2bars\n"}});
    struct Case { StudioChange change; std::string after; };
    const Case cases[] = {
        {{0, "start", -1, -1, -1, "3:2.5"}, "  start 3:2.5\n  length 2bars\n"},
        {{0, "start", -1, -1, -1, "1.5"}, "  start 1.5\n  length 2bars\n"},
        {{0, "length", -1, -1, -1, "6beats"}, "  start 2:1\n  length 6beats\n"},
    };
    for (const Case& c : cases) {
        std::vector<StudioFileEdit> edits;
        std::string error;
        ASSERT_TRUE(studioPlanChanges(joined, {c.change}, edits, error)) << error;
        EXPECT_EQ(applyTo("event\n  layer 0\n  start 2:1\n  length 2bars\n", edits[0]), "event\n  layer 0\n" + c.after);
    }
    // A start is a point and a length a span: each takes only its own musical form.
    for (const StudioChange& c : {StudioChange{0, "start", -1, -1, -1, "4beats"}, StudioChange{0, "length", -1, -1, -1, "3:1"},
                                  StudioChange{0, "start", -1, -1, -1, "3:-1"}, StudioChange{0, "start", -1, -1, -1, ":1"}}) {
        // Besides the swapped forms, a negative beat and a missing bar number are refused.
        std::vector<StudioFileEdit> edits;
        std::string error;
        EXPECT_FALSE(studioPlanChanges(joined, {c}, edits, error)) << c.text;
    }
    json m = json::parse(studioTimelineModel(joined, {"a", "b"}));
    EXPECT_EQ(m["bpm"], 120);
    EXPECT_EQ(m["events"][0]["startText"], "2:1");
    // Bars and beats count from 1, so 2:1 is four beats in. At 120 bpm a beat is 0.5 seconds,
    // which makes 2 seconds, or 120 ticks.
    EXPECT_EQ(m["events"][0]["startTick"], 120);
    EXPECT_EQ(m["events"][0]["lengthText"], "2bars");
}

TEST(StudioChanges, RefusesWhatTheTimelineDoesNotHave) {
    // The A curve of flash has keys 0 to 2, so key 3 is one past the end. New text goes into the
    // file as it stands, so a value with a line break would add a line to the timeline; it has to
    // be refused whole.
    struct Case { StudioChange change; const char* says; };
    const Case cases[] = {
        {{2, "length", -1, -1, -1, "5"}, "no event 2"},
        {{-1, "start", -1, -1, -1, "5"}, "no event"},
        {{0, "layer", -1, -1, -1, "5"}, "not a value the studio changes"},
        {{0, "key value", 0, 3, 3, "1"}, "not in the timeline"},
        {{0, "key value", 0, 0, 0, "1"}, "not in the timeline"},  // R is a constant
        {{1, "key value", 0, 3, 0, "1"}, "not in the timeline"},  // a sine has no keys
        {{0, "length", -1, -1, -1, "5\nevent"}, "not a number"},
        {{0, "length", -1, -1, -1, "linear(0:1)"}, "not a number"},
    };
    for (const Case& c : cases) {
        std::vector<StudioFileEdit> edits;
        std::string error;
        EXPECT_FALSE(studioPlanChanges(kJoined, {c.change}, edits, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // The added event has none of its settings, so the timeline as a whole is in error, and even a
    // change to the intact event 0 is refused.
    StudioJoinedTimeline broken = join({{"timeline/00-header.txt", kHeader}, {"timeline/10-show.txt", kShow + "event\n"}});
    std::vector<StudioFileEdit> edits;
    std::string error;
    EXPECT_FALSE(studioPlanChanges(broken, {{0, "length", -1, -1, -1, "5"}}, edits, error));
    EXPECT_NE(error.find("mend it first"), std::string::npos) << error;
}

TEST(StudioModel, EventsWithTheirSourcesCurvesAndWhoWins) {
    // The versions go with the parts by position, so v1 belongs to the show part.
    json m = json::parse(studioTimelineModel(kJoined, {"v0", "v1"}));
    ASSERT_FALSE(m.contains("error")) << m.dump();
    EXPECT_EQ(m["name"], "Test");
    EXPECT_EQ(m["endTick"], 1200);
    EXPECT_EQ(m["markers"], json({4, 12}));
    EXPECT_EQ(m["parts"][1], json({{"source", "timeline/10-show.txt"}, {"version", "v1"}}));
    ASSERT_EQ(m["events"].size(), 2u);
    const json& flash = m["events"][0];
    EXPECT_EQ(flash["label"], "flash");
    EXPECT_EQ(flash["place"], "timeline/10-show.txt:2");
    EXPECT_EQ(flash["startText"], "2");
    // Its lines run to the next event, without the blank and comment lines before it.
    EXPECT_EQ(flash["source"]["line"], 2);
    ASSERT_EQ(flash["source"]["lines"].size(), 7u);
    EXPECT_EQ(flash["source"]["lines"][6], "      1:0)");
    const json& a = flash["commands"][0]["params"][3];
    EXPECT_EQ(a["mode"], "linear");
    // localTick counts from the event's start: position 0.5 of 4 seconds is 2 seconds, or 120
    // ticks. The two texts hold the numbers as the file writes them.
    EXPECT_EQ(a["keys"][1], json({{"position", 0.5}, {"value", 0.8}, {"localTick", 120}, {"positionText", "0.5"},
                                  {"valueText", "0.8"}}));
    // Curve ticks are show time, unlike localTick: the event's 2 and 6 seconds give 120 and 360.
    EXPECT_EQ(a["curve"]["ticks"].front(), 120);
    EXPECT_EQ(a["curve"]["ticks"].back(), 360);
    EXPECT_FLOAT_EQ(a["curve"]["hi"].get<float>(), 0.8f);
    EXPECT_FALSE(flash["commands"][0]["params"][0].contains("curve"));  // R is constant
    // The unlabelled event is named by what it draws; the earlier event wins layer 1 to its end.
    const json& pulse = m["events"][1];
    // The first command is named and the rest are counted, here the one SPRITE.
    EXPECT_EQ(pulse["draws"], "GL FULLSCREENPOLY +1");
    // Both ends of a range are included. The second event starts at tick 300 but wins only from
    // 361, after flash ends, and holds the layer to 660, its 5 + 6 seconds.
    EXPECT_EQ(flash["wins"], json::parse("[[120, 360]]"));
    EXPECT_EQ(pulse["wins"], json::parse("[[361, 660]]"));
    EXPECT_EQ(pulse["commands"][0]["params"][3]["sine"]["freq"], 4);
}

TEST(StudioModel, APartThePageMayNotReadShowsNoLines) {
    // The empty version marks the part the page may not read. Its events stay in the model,
    // without their lines and not editable.
    json m = json::parse(studioTimelineModel(kJoined, {"v0", ""}));
    EXPECT_FALSE(m["events"][0]["editable"].get<bool>());
    EXPECT_FALSE(m["events"][0].contains("source"));
}

TEST(StudioModel, AnErrorNamesThePartsOwnLine) {
    StudioJoinedTimeline broken = join({{"timeline/00-header.txt", kHeader}, {"timeline/10-show.txt", "event\n  layer x\n"}});
    json m = json::parse(studioTimelineModel(broken, {"a", "b"}));
    // Line and column count from 1 within the part: two spaces, the word layer and a space put x
    // in column 9. The joined line would be 8.
    EXPECT_EQ(m["error"], "timeline/10-show.txt:2:9: expected a whole number for the layer, found 'x'");
    EXPECT_EQ(m["parts"].size(), 2u);
    EXPECT_FALSE(m.contains("events"));
}

}  // namespace
