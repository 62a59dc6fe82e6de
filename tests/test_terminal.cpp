// Terminal play without a terminal: wrapping the story's lines to a width, and the command
// history file (kept lines, broken files, the size limit, atomic replacement).
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "app/History.h"
#include "app/TerminalMode.h"

namespace {

struct WrapCase {
    const char* name;
    std::string line;
    int columns;
    std::vector<std::string> rows;
};

TEST(TerminalWrap, BreaksAtSpacesAndNeverInsideAWordThatFits) {
    const std::string green = "\x1b[38;2;0;228;48m";
    const std::string reset = "\x1b[0m";
    const std::vector<WrapCase> cases{
        {"fits", "a small flame", 40, {"a small flame"}},
        {"exactly the width", "abcd efgh", 9, {"abcd efgh"}},
        {"break at the last space that fits",
         "Scratched into the wall at the height of a sitting man: a ring of seven strokes, and under it a "
         "small "
         "flame.",
         40,
         {"Scratched into the wall at the height of", "a sitting man: a ring of seven strokes,",
          "and under it a small flame."}},
        {"no wrapping without a width", "one two three", 0, {"one two three"}},
        {"a word wider than a row is cut", "ab abcdefghij cd", 4, {"ab", "abcd", "efgh", "ij", "cd"}},
        {"a trailing blank that does not fit is dropped",
         "a) Lamp b) Iron key ",
         19,
         {"a) Lamp b) Iron key"}},
        {"a trailing blank that fits stays", "a) Lamp ", 10, {"a) Lamp "}},
        {"two spaces inside a row stay", "a  b", 10, {"a  b"}},
        {"a leading space stays", " indented line", 20, {" indented line"}},
        {"colour codes take no room",
         "You wake in a " + green + "cold" + reset + " cave.",
         18,
         {"You wake in a " + green + "cold" + reset, "cave."}},
        {"a coloured word that fits whole",
         green + ">look around" + reset,
         12,
         {green + ">look around" + reset}},
        {"several UTF-8 bytes are one column", "café café café", 9, {"café café", "café"}},
        {"wide characters take two columns",
         "\xe6\xb0\xb4\xe6\xb0\xb4 ab",
         5,
         {"\xe6\xb0\xb4\xe6\xb0\xb4", "ab"}},
        {"combining marks take none", "e\xcc\x81te ab", 5, {"e\xcc\x81te", "ab"}},
        {"an empty line is one empty row", "", 10, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrapToColumns(c.line, c.columns), c.rows) << c.name;
}

// Points the state folder at a temporary folder while it lives.
class StateFolderAt {
   public:
    explicit StateFolderAt(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("XDG_STATE_HOME")) previous_ = old;
        setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
    ~StateFolderAt() {
        if (previous_) {
            setenv("XDG_STATE_HOME", previous_->c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
    }

   private:
    std::optional<std::string> previous_;
};

TEST(CommandHistory, StateFolderFollowsXdgStateHomeThenHome) {
    TempDir dir;
    {
        const StateFolderAt state(dir.path());
        EXPECT_EQ(historyFile(), dir.path() / "brackenmoor" / "history");
    }
    const StateFolderAt relative("not/absolute");  // ignored, as the base directory rules say
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(stateFolder(), std::filesystem::path(home) / ".local" / "state" / "brackenmoor");
}

struct LoadCase {
    const char* name;
    std::string fileText;
    std::vector<std::string> lines;
};

TEST(CommandHistory, ReadsOnlyLinesThatCanBeTypedAgain) {
    const std::vector<LoadCase> cases{
        {"plain lines, oldest first", "look\nnorth\ni a\n", {"look", "north", "i a"}},
        {"no line feed at the end", "look\nnorth", {"look", "north"}},
        {"empty lines left out", "look\n\n\nnorth\n", {"look", "north"}},
        {"UTF-8 kept", "regarder là\n", {"regarder là"}},
        {"invalid UTF-8 left out", "lo\xffok\nlook\n", {"look"}},
        {"control characters left out", "lo\x1b[31mok\nlo\tok\nnorth\n", {"north"}},
        {"a file with CR LF line ends", "look\r\nnorth\r\n", {"look", "north"}},
        {"binary junk gives nothing", std::string("\0\x01\x02\x03", 4), {}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.path() / "history", c.fileText);
        EXPECT_EQ(loadHistory(dir.path() / "history"), c.lines) << c.name;
    }
    TempDir dir;
    EXPECT_TRUE(loadHistory(dir.path() / "missing").empty());
    EXPECT_TRUE(loadHistory(dir.path()).empty()) << "a folder where the file should be";
}

TEST(CommandHistory, KeepsTheLastLinesAndReplacesTheFileWhole) {
    TempDir dir;
    const auto path = dir.path() / "state" / "brackenmoor" / "history";
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < HISTORY_LIMIT + 50; ++i) lines.push_back("line " + std::to_string(i));
    std::string error;
    ASSERT_TRUE(saveHistory(path, lines, error)) << error;  // the folders are made
    const std::vector<std::string> kept = loadHistory(path);
    ASSERT_EQ(kept.size(), HISTORY_LIMIT);
    EXPECT_EQ(kept.front(), "line 50");
    EXPECT_EQ(kept.back(), "line " + std::to_string(HISTORY_LIMIT + 49));

    ASSERT_TRUE(saveHistory(path, {"look"}, error)) << error;
    EXPECT_EQ(readFile(path), "look\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file left behind";

    const auto blocked = dir.path() / "file-not-folder";
    writeFile(blocked, "x");
    EXPECT_FALSE(saveHistory(blocked / "history", {"look"}, error));
    EXPECT_NE(error.find("cannot"), std::string::npos) << error;
}

}  // namespace
