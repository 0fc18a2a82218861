#pragma once
// Live editing: the player plays a show from its source folder (laid out like demo/), builds
// each archive member from its sources with the authoring tools' library code into a cache
// folder whose loose files override the members of 343.dat, and when a source changes rebuilds
// just that member and reloads the show, keeping the music's position. A source that does not
// build keeps the last good member; its message (file:line:col) goes to standard error and
// the overlay.
//
// Sources and the members they make (file names are matched without regard to case):
//   timeline/*.txt          the timeline's parts, joined in name order -> scripts/script.sqp
//   script/*.ini            the scene script's sections, joined in name order -> scripts/script.ini
//   textures/NAME.txt       a texture program -> textures/NAME.tex
//   models/NAME.scene       a scene description -> models/NAME.3ds
//   FOLDER/NAME.png         a picture in any other folder -> FOLDER/NAME.pic
//   quillomera.mp3          the soundtrack, in the folder or in music/ (else the data folder's)
#include <filesystem>
#include <string>
#include <vector>

#include "sequence/sequence_check.h"

// The folders (folders true) or plain files in dir. Never throws: an entry that cannot be told
// (a symbolic link loop, a link to nothing, a file gone meanwhile) is left out, and a folder that
// cannot be read gives nothing.
std::vector<std::filesystem::path> watchListFolder(const std::filesystem::path& dir, bool folders);

// The member a source file (relative to the source folder, "/" separated) makes, or empty.
std::string watchMemberOf(const std::string& source);
// Every member the source folder makes, sorted.
std::vector<std::string> watchMembers(const std::string& srcDir);
// Builds member from its sources into cacheDir (replacing the old file only on success). On
// failure returns false with the problems as "source:line:col: message" lines.
bool watchBuildMember(const std::string& srcDir, const std::string& member, const std::string& cacheDir,
                      std::vector<std::string>& problems);
// A member made of several sources (the timeline's parts, the script's sections) as one text,
// with where each source's lines went.
struct WatchJoinedPart {
    std::string source;  // relative to the source folder
    int firstLine = 1;   // its first line in the joined text
    int lines = 0;
};
struct WatchJoined {
    std::string text;
    std::vector<WatchJoinedPart> parts;
};
WatchJoined watchJoin(const std::string& srcDir, const std::string& member);
// The source and line that line of the joined text came from; false for a line of no part (the
// comment naming a timeline part).
bool watchJoinedPlace(const WatchJoined& joined, int line, std::string& source, int& sourceLine);
// The line of each "event" of a text timeline, in order.
std::vector<int> watchTimelineEventLines(const std::string& text);

// Player side. watchStart builds everything and makes the cache folder the working directory;
// false (with a message printed) when the source folder cannot be used.
bool watchStart(const std::string& srcDir, const std::string& cacheDir, const std::string& dataDir);
bool watchActive();
// The source folder being watched (empty when none).
std::string watchSourceDir();
// While watching: the timeline's names checked against the loaded show, reported at the lines of
// the timeline's source texts as tovexa-check reports them. False when not watching or when the
// texts no longer make the loaded timeline (the caller then checks the member itself).
bool watchCheckTimelineNames(const SequenceCheckNames& names);
// First frame: loads the show, falling back to the archive's script when the source's fails.
void watchLoadShow();
// Every frame: takes the changes inotify reports, rebuilds and reloads once they settle.
void watchPoll();
// Rebuilds the given members now and reloads (watchPoll's work, for tests).
void watchRebuild(const std::vector<std::string>& members);
