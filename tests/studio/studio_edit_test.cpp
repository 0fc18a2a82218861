// The studio's minimal-edit writer: replacements in place, their undo, and the checked write
// through a temporary file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "studio/studio_edit.h"

namespace fs = std::filesystem;

namespace {

const std::string kText = "event \"a\"\n  start 2\n  length 4   # four\n  GL X A=linear(0:0, 0.5:0.8)\n";

TEST(StudioEdit, OffsetsOfLinesAndColumns) {
    struct Case { int line, column; size_t offset; };
    const Case cases[] = {{1, 1, 0}, {2, 3, 12}, {2, 10, 19}, {4, 30, kText.size() - 1}, {5, 1, kText.size()}};
    for (const Case& c : cases) EXPECT_EQ(studioOffsetOf(kText, c.line, c.column), c.offset) << c.line << ":" << c.column;
    for (const Case& c : std::initializer_list<Case>{{2, 11, 0}, {6, 1, 0}, {0, 1, 0}, {1, 0, 0}})
        EXPECT_EQ(studioOffsetOf(kText, c.line, c.column), std::string::npos) << c.line << ":" << c.column;
}

// Offsets refer to the text as it was before any replacement, so the caller need not allow for the
// other edits. The applied list comes back sorted by offset, which the undo relies on.
TEST(StudioEdit, ReplacesOnlyTheValuesAndUndoGivesTheBytesBack) {
    std::string text = kText;
    std::string error;
    std::vector<StudioReplacement> applied;
    const size_t length = kText.find("4   #"), key = kText.find("0.8");
    // Given out of order, and one that grows the text before the other.
    ASSERT_TRUE(studioApply(text, {{key, "0.8", "1.25"}, {length, "4", "12.5"}}, error, &applied)) << error;
    EXPECT_EQ(text, "event \"a\"\n  start 2\n  length 12.5   # four\n  GL X A=linear(0:0, 0.5:1.25)\n");
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].offset, length);
    std::vector<StudioReplacement> undo = studioInverse(applied);
    // "12.5" is three bytes longer than "4", so in the edited text the key stands three bytes
    // further on, and the undo must look for it there.
    EXPECT_EQ(undo[1].offset, key + 3);  // moved by the longer length before it
    ASSERT_TRUE(studioApply(text, undo, error)) << error;
    EXPECT_EQ(text, kText);
}

// A replacement gives an offset, the text expected there and the new text. The expected text
// guards against an offset that no longer fits the file.
TEST(StudioEdit, RefusesReplacementsThatDoNotFit) {
    struct Case { std::vector<StudioReplacement> reps; const char* says; };
    const size_t start = kText.find("2\n");
    // In the second case only one newline is left at that offset. In the last one both expected
    // texts do match, so it is the shared place alone that refuses them.
    const Case cases[] = {
        {{{start, "3", "5"}}, "is not \"3\""},                             // the file holds something else there
        {{{kText.size() - 1, "\n\n", "x"}}, "is not"},                     // runs past the end
        {{{kText.size() + 5, "", "1"}}, "is not"},                         // starts past the end
        {{{start, "2", "5"}, {start, "2\n", "6\n"}}, "overlap"},            // two at one place
    };
    for (const Case& c : cases) {
        std::string text = kText, error;
        EXPECT_FALSE(studioApply(text, c.reps, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(text, kText);  // nothing half done
    }
}

TEST(StudioEdit, NumberTexts) {
    for (const char* yes : {"0", "-1", "+2.5", "12.", ".5", "1e-3", "2.5E+4", "0.0001"}) EXPECT_TRUE(studioNumberText(yes)) << yes;
    // Some of these, such as "0x10" and "nan", would be read by strtod, so the check has to go by
    // the form of the text. The last one is well formed and is refused for its length of 33
    // digits.
    for (const char* no : {"", "-", ".", "1e", "1.2.3", "0x10", "nan", "1 2", "5\n", "\"5\"", "1,2", "e5",
                           "123456789012345678901234567890123"})
        EXPECT_FALSE(studioNumberText(no)) << no;
}

class StudioWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tovexa-studio-write-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "show.txt").string();
        std::ofstream(path, std::ios::binary) << kText;
        // This is mode 0640, which differs from the usual 0644 of a new file, so a replacement
        // that did not copy the permissions would be noticed.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string read() {
        std::string text;
        EXPECT_TRUE(studioReadFile(path, text));
        return text;
    }
    fs::path dir;
    std::string path;
};

TEST_F(StudioWrite, WritesThroughARenameAndKeepsThePermissions) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::string error;
    // The version is made from the content and kText is what SetUp wrote, so it matches the file
    // on disk and the write may go ahead.
    EXPECT_EQ(studioWriteChecked(path, studioVersion(kText), "new text\n", error), StudioWriteResult::Written) << error;
    EXPECT_EQ(read(), "new text\n");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old one, never the old one rewritten
    // The mask leaves the permission bits and drops the file type.
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);  // no temporary file left beside it
}

TEST_F(StudioWrite, RefusesAFileThatChangedSinceItWasRead) {
    // Taken before the append, the version stands for what the studio had read, while the file has
    // moved on. The write must then leave the newer content alone and answer Changed, not Failed.
    const std::string version = studioVersion(kText);
    std::ofstream(path, std::ios::binary | std::ios::app) << "# the author's editor saved this\n";
    const std::string saved = read();
    std::string error;
    EXPECT_EQ(studioWriteChecked(path, version, "lost work\n", error), StudioWriteResult::Changed);
    EXPECT_EQ(read(), saved);
}

TEST_F(StudioWrite, FailsWithoutAFileOrAFolderToWriteIn) {
    std::string error;
    // Even the version of an empty text does not match a missing file: the write replaces files
    // and does not create them.
    EXPECT_EQ(studioWriteChecked((dir / "missing.txt").string(), studioVersion(""), "x", error), StudioWriteResult::Failed);
    EXPECT_FALSE(fs::exists(dir / "missing.txt"));
    if (::geteuid() != 0) {  // root writes anywhere
        // The file itself stays writable, but without write permission on the folder no temporary
        // file can be made in it, so the write fails before the old content is touched.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(studioWriteChecked(path, studioVersion(kText), "x", error), StudioWriteResult::Failed);
        // Given back at once, because TearDown could not delete the folder's content otherwise.
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(read(), kText);
    }
}

}  // namespace
