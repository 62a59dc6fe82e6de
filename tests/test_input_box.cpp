// The input box's line editing, the keys that drive it, the history walk and the history file.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "app/History.h"
#include "screen/InputBox.h"

using platform::InputEvent;
using platform::InputKey;

namespace {

// A key press in a table: the event, and what the clipboard holds when it pastes.
struct Step {
    InputEvent key;
    std::string clipboard;
};

// Text arrives as one TEXT event with no letter and both flags clear, so a whole string, such as
// 78 x's, goes into the box with a single apply call.
Step typed(const std::string& text) {
    return {{InputKey::TEXT, text, 0, false, false}, {}};
}
// A bare key with no text, no letter and neither flag set.
Step press(InputKey key) {
    return {{key, {}, 0, false, false}, {}};
}
// A letter with the first flag set, the form the key table below names Ctrl plus a letter; the
// letter is always given in lower case, as 'a', 'e', 'u' and 'w'.
Step ctrl(char letter) {
    return {{InputKey::LETTER, {}, letter, true, false}, {}};
}
// A key that is not a letter, with the same flag set; the rows use it for Ctrl+Backspace and
// Ctrl+Insert.
Step ctrlKey(InputKey key) {
    return {{key, {}, 0, true, false}, {}};
}
// Ctrl+V together with the clipboard's contents. editCommandFor turns the event into PASTE, and
// the table's loop then hands the clipboard to apply, so no real clipboard is needed.
Step pasteOf(const std::string& clipboard) {
    return {{InputKey::LETTER, {}, 'v', true, false}, clipboard};
}
// n copies of one step, e.g. times(30, typed(" ")) gives thirty presses of a single space.
std::vector<Step> times(int n, const Step& step) {
    return std::vector<Step>(static_cast<std::size_t>(n), step);
}
// Joins step lists so that a row can mix repeated steps with single ones; a is taken by value and
// then extended, so neither argument is changed.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The box's text with a '|' at the caret.
std::string withCaret(const InputBox& box) {
    // Works on a copy, so the box itself is left as it is. std::string::insert counts bytes, so
    // caret() must be a byte offset from 0 to the text's length: text "ab" with caret 0 shows
    // "|ab".
    std::string shown = box.text();
    return shown.insert(box.caret(), "|");
}

// One row of the editing table: the history the box can walk, the keys pressed, and three outcomes
// checked after the last key.
struct EditCase {
    const char* name;
    std::vector<std::string> history;  // lines entered before, oldest first
    std::vector<Step> steps;
    std::string expected;  // the text with '|' at the caret
    // line() is the text trimmed of whitespace at both ends, so it can differ from what is shown:
    // "  look  " gives "look".
    std::string line;      // what Enter would hand to the game
    bool refused = false;  // some character was refused for want of room
};

// x78 leaves one byte free under the 79-byte limit, so a 2-byte character is refused while a
// 1-byte 'y' still fits; x79 fills the box completely.
const std::string x78(78, 'x');
const std::string x79(79, 'x');

TEST(InputBoxTest, EditingTable) {
    // Every row starts from an empty box. History rows list their lines oldest first, so the first
    // Up recalls the last line of the list.
    const EditCase cases[] = {
        // Whitespace never changes a command.
        {"spaces at both ends are trimmed from the line",
         {},
         {typed("look"), press(InputKey::HOME), typed("  "), press(InputKey::END), typed(" \t ")},
         "  look  |",
         "look"},
        {"a space typed into an empty box is not added",
         {},
         times(30, typed(" ")) + std::vector{typed("look")},
         "look|",
         "look"},
        {"spaces typed after text are kept",
         {},
         {typed("go"), typed(" "), typed("north")},
         "go north|",
         "go north"},
        {"a line of spaces is empty",
         {},
         {typed("a"), typed("   "), press(InputKey::HOME), press(InputKey::DELETE)},
         "|   ",
         ""},
        // The caret moves by whole characters.
        {"left steps over 1- to 4-byte characters",
         {},
         {typed("h\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9Ex"), press(InputKey::LEFT), press(InputKey::LEFT),
          typed("-")},
         "h\xC3\xA9\xE2\x82\xAC-|\xF0\x9D\x84\x9Ex",
         "h\xC3\xA9\xE2\x82\xAC-\xF0\x9D\x84\x9Ex"},
        {"right steps over a character and stops at the end",
         {},
         {typed("\xC3\xA9\xE2\x82\xAC"), press(InputKey::HOME), press(InputKey::RIGHT), typed("-"),
          press(InputKey::RIGHT), press(InputKey::RIGHT)},
         "\xC3\xA9-\xE2\x82\xAC|",
         "\xC3\xA9-\xE2\x82\xAC"},
        {"left stops at the start",
         {},
         std::vector{typed("ab")} + times(5, press(InputKey::LEFT)) + std::vector{typed("c")},
         "c|ab",
         "cab"},
        {"Ctrl+A and Ctrl+E go to the start and the end",
         {},
         {typed("look"), ctrl('a'), typed("x"), ctrl('e'), typed("y")},
         "xlooky|",
         "xlooky"},
        {"Home and End",
         {},
         {typed("look"), press(InputKey::HOME), typed("x"), press(InputKey::END)},
         "xlook|",
         "xlook"},
        // Deleting at the caret.
        {"Backspace removes the whole character before the caret",
         {},
         {typed("h\xC3\xA9\xE2\x82\xAC"), press(InputKey::LEFT), press(InputKey::BACKSPACE)},
         "h|\xE2\x82\xAC",
         "h\xE2\x82\xAC"},
        {"Backspace at the start does nothing",
         {},
         {typed("ab"), press(InputKey::HOME), press(InputKey::BACKSPACE)},
         "|ab",
         "ab"},
        {"Delete removes the whole character after the caret",
         {},
         {typed("h\xC3\xA9\xE2\x82\xAC"), press(InputKey::HOME), press(InputKey::RIGHT),
          press(InputKey::DELETE)},
         "h|\xE2\x82\xAC",
         "h\xE2\x82\xAC"},
        {"Delete at the end does nothing", {}, {typed("ab"), press(InputKey::DELETE)}, "ab|", "ab"},
        {"Ctrl+U clears the line wherever the caret is",
         {},
         {typed("go north"), press(InputKey::LEFT), ctrl('u')},
         "|",
         ""},
        {"Ctrl+W deletes the word before the caret and the spaces after it",
         {},
         {typed("take the lamp  "), ctrl('w')},
         "take the |",
         "take the"},
        {"Ctrl+W in a word deletes its part before the caret",
         {},
         {typed("take lamp"), press(InputKey::LEFT), press(InputKey::LEFT), ctrl('w')},
         "take |mp",
         "take mp"},
        {"Ctrl+Backspace deletes a word too",
         {},
         {typed("go north"), ctrlKey(InputKey::BACKSPACE)},
         "go |",
         "go"},
        {"Ctrl+W at the start does nothing",
         {},
         {typed("look"), press(InputKey::HOME), ctrl('w')},
         "|look",
         "look"},
        // The 79-byte limit.
        {"a character that does not fit whole is refused, a smaller one still fits",
         {},
         {typed(x78), typed("\xC3\xA9"), typed("y")},
         x78 + "y|",
         x78 + "y",
         true},
        {"a full box refuses text at the caret",
         {},
         {typed(x79), press(InputKey::HOME), typed("a")},
         "|" + x79,
         x79,
         true},
        {"control characters never enter", {}, {typed("lo\x01o\x7Fk\xC2\x85")}, "look|", "look"},
        // Pasting.
        {"paste takes the clipboard's first line",
         {},
         {pasteOf("go north\r\nthen east")},
         "go north|",
         "go north"},
        {"paste removes control characters and malformed bytes",
         {},
         {pasteOf("lo\tok\x1B at\xFF me\xC2\x9B")},
         "look at me|",
         "look at me"},
        {"paste goes in at the caret",
         {},
         {typed("go"), press(InputKey::HOME), pasteOf("let's ")},
         "let's |go",
         "let's go"},
        {"paste is cut to the box's limit",
         {},
         {typed("ab"), pasteOf(std::string(100, 'z'))},
         "ab" + std::string(77, 'z') + "|",
         "ab" + std::string(77, 'z'),
         true},
        {"spaces pasted into an empty box are not added", {}, {pasteOf("   look ")}, "look |", "look"},
        {"an empty clipboard pastes nothing", {}, {typed("a"), pasteOf("")}, "a|", "a"},
        // Walking the history.
        {"Up recalls the newest line, then older ones, and stops at the oldest",
         {"look", "i", "north"},
         {press(InputKey::UP)},
         "north|",
         "north"},
        {"Up three times", {"look", "i", "north"}, times(3, press(InputKey::UP)), "look|", "look"},
        {"Up past the oldest stays there", {"look", "i"}, times(5, press(InputKey::UP)), "look|", "look"},
        {"Down after the newest brings back the line in progress",
         {"look", "i"},
         {typed("ta"), press(InputKey::LEFT), press(InputKey::UP), press(InputKey::UP), press(InputKey::DOWN),
          press(InputKey::DOWN)},
         "ta|",
         "ta"},
        {"Down walks to newer lines",
         {"look", "i"},
         {press(InputKey::UP), press(InputKey::UP), press(InputKey::DOWN)},
         "i|",
         "i"},
        {"Down without a walk leaves the line", {"look"}, {typed("x"), press(InputKey::DOWN)}, "x|", "x"},
        {"Up with no history leaves the line", {}, {typed("x"), press(InputKey::UP)}, "x|", "x"},
        {"a recalled line can be edited",
         {"go north"},
         {press(InputKey::UP), ctrl('w'), typed("south")},
         "go south|",
         "go south"},
    };
    // A fresh box and a fresh history for each row keep the rows independent of one another.
    for (const auto& c : cases) {
        InputBox box;
        CommandHistory history(c.history);
        bool allFitted = true;
        for (const auto& step : c.steps) {
            // Keys go through the same mapping the program uses, so each row also checks that its
            // keys reach the intended command.
            const EditCommand command = editCommandFor(step.key);
            // Only PASTE reads the clipboard; every other command gets the event's own text, which
            // is empty for every key except typed text.
            const std::string& text = command == EditCommand::PASTE ? step.clipboard : step.key.text;
            // apply comes first in the && so that it runs for every step even after a refusal.
            // Once one step returns false, allFitted stays false for the rest of the row.
            allFitted = box.apply(command, text, history) && allFitted;
        }
        EXPECT_EQ(withCaret(box), c.expected) << c.name;
        EXPECT_EQ(box.line(), c.line) << c.name;
        // The row's flag is checked against whether any step was refused, not against which step
        // it was.
        EXPECT_EQ(!allFitted, c.refused) << c.name;
    }
}

// Checks the key mapping alone, with no input box: which event becomes which EditCommand, and that
// keys with no use map to NONE.
TEST(InputBoxTest, KeysAndTheirCommands) {
    struct KeyCase {
        const char* name;
        InputEvent key;
        EditCommand expected;
    };
    // Ctrl+Shift+C, Ctrl+Shift+V and Shift+Insert are built by hand, because none of the helpers
    // sets the second flag.
    const KeyCase cases[] = {
        {"typed text", typed("a").key, EditCommand::INSERT},
        {"Enter (and keypad Enter)", press(InputKey::ENTER).key, EditCommand::SUBMIT},
        {"Ctrl+C", ctrl('c').key, EditCommand::COPY},
        {"Ctrl+Shift+C", {InputKey::LETTER, {}, 'c', true, true}, EditCommand::COPY},
        {"Ctrl+Insert", ctrlKey(InputKey::INSERT).key, EditCommand::COPY},
        {"Ctrl+V", ctrl('v').key, EditCommand::PASTE},
        {"Ctrl+Shift+V", {InputKey::LETTER, {}, 'v', true, true}, EditCommand::PASTE},
        {"Shift+Insert", {InputKey::INSERT, {}, 0, false, true}, EditCommand::PASTE},
        {"the middle button", press(InputKey::MIDDLE_BUTTON).key, EditCommand::PASTE_SELECTION},
        {"Insert alone", press(InputKey::INSERT).key, EditCommand::NONE},
        {"a Ctrl letter with no use", ctrl('q').key, EditCommand::NONE},
        {"Up", press(InputKey::UP).key, EditCommand::OLDER},
        {"Down", press(InputKey::DOWN).key, EditCommand::NEWER},
    };
    // The row's name goes out with any failure, since all rows share one loop.
    for (const auto& c : cases) EXPECT_EQ(editCommandFor(c.key), c.expected) << c.name;
}

// One history is taken through an empty line, repeats, an older duplicate and an overflow; then a
// history built from a vector is checked against the same cap.
TEST(CommandHistoryTest, KeepsTheLast200DistinctNonEmptyLines) {
    CommandHistory history;
    history.record("");
    EXPECT_TRUE(history.lines().empty()) << "an empty line is not kept";
    EXPECT_EQ(history.changes(), 0u);
    // Two records of the same line in a row keep a single copy, while a repeat that comes after
    // another line is kept, as the next check shows.
    history.record("look");
    history.record("look");
    EXPECT_EQ(history.lines(), std::vector<std::string>{"look"})
        << "a repeat of the newest line is kept once";
    history.record("i");
    history.record("look");
    EXPECT_EQ(history.lines(), (std::vector<std::string>{"look", "i", "look"}));
    for (int i = 0; i < 300; ++i) history.record("line " + std::to_string(i));
    ASSERT_EQ(history.lines().size(), HISTORY_LINES_KEPT);
    EXPECT_EQ(history.lines().front(), "line 100");
    EXPECT_EQ(history.lines().back(), "line 299");

    std::vector<std::string> many;
    for (int i = 0; i < 250; ++i) many.push_back(std::to_string(i));
    // A history built from 250 lines also keeps only the newest 200: 250 - 200 = 50, so its front
    // is "50".
    const CommandHistory loaded(many);
    ASSERT_EQ(loaded.lines().size(), HISTORY_LINES_KEPT);
    EXPECT_EQ(loaded.lines().front(), "50");
}

TEST(CommandHistoryTest, EnteringALineEndsTheWalk) {
    CommandHistory history({"look", "i"});
    // older() takes the line in progress, here "draft", and returns the newest line first; the
    // next older() steps back one more line.
    EXPECT_EQ(history.older("draft"), "i");
    EXPECT_EQ(history.older("i"), "look");
    // Recording a line during a walk ends that walk, so newer() then has nowhere to go and returns
    // nullopt.
    history.record("north");
    EXPECT_EQ(history.newer(), std::nullopt);
    // A new walk starts from the empty line passed here, and that is the line newer() brings back.
    EXPECT_EQ(history.older(""), "north");
    EXPECT_EQ(history.newer(), "") << "the line in progress of the new walk, not the old draft";
}

// ---- The history file ----

TEST(HistoryFileTest, PathFollowsTheStateFolder) {
    // Each row gives XDG_STATE_HOME and HOME as C strings, with nullptr for a variable that is
    // unset; nullopt is expected when no folder can be found.
    struct PathCase {
        const char* xdgStateHome;
        const char* home;
        std::optional<std::filesystem::path> expected;
    };
    // An absolute XDG_STATE_HOME is used as it is. A relative or empty one falls back to HOME's
    // .local/state. With neither usable, including an empty HOME, no path comes back.
    const PathCase cases[] = {
        {"/x/state", "/home/u", "/x/state/brackenmoor/history"},
        {"relative/state", "/home/u", "/home/u/.local/state/brackenmoor/history"},
        {"", "/home/u", "/home/u/.local/state/brackenmoor/history"},
        {nullptr, "/home/u", "/home/u/.local/state/brackenmoor/history"},
        {"/x/state", nullptr, "/x/state/brackenmoor/history"},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The optional is compared as a whole, so both the missing path and the exact folder are
        // checked.
        EXPECT_EQ(historyFilePath(c.xdgStateHome, c.home), c.expected)
            << (c.xdgStateHome ? c.xdgStateHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// The history sits two folders deep inside an empty TempDir, so the write also has to create those
// folders.
TEST(HistoryFileTest, WritesTheLast200LinesAndReadsThemBack) {
    TempDir dir;
    const auto path = dir.path() / "state" / "brackenmoor" / "history";
    HistoryFile file(path);
    // Reading a file that does not exist gives an empty list, not a failure.
    EXPECT_TRUE(file.read().empty()) << "no file yet";
    std::vector<std::string> lines;
    // 250 lines, each with a multibyte character, to show that the bytes pass through unchanged.
    for (int i = 0; i < 250; ++i) lines.push_back("look " + std::to_string(i) + " \xC3\xA9");
    ASSERT_TRUE(file.write(lines)) << "the folders are created";
    std::string expected;
    for (int i = 50; i < 250; ++i) expected += "look " + std::to_string(i) + " \xC3\xA9\n";
    EXPECT_EQ(readFile(path), expected);
    // No .tmp file may be left beside the history once write returns.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    // A second HistoryFile object reads the file back, so the result cannot come from state held
    // in the first one.
    const std::vector<std::string> read = HistoryFile(path).read();
    EXPECT_EQ(read, std::vector<std::string>(lines.begin() + 50, lines.end()));
}

TEST(HistoryFileTest, AFileOfAnotherSystemReads) {
    TempDir dir;
    const auto path = dir.path() / "history";
    // CRLF endings, blank lines and a last line with no newline: the read drops the \r, skips the
    // empty lines and keeps the last line.
    writeFile(path, "look\r\n\r\n\ngo north\r\ni");
    EXPECT_EQ(HistoryFile(path).read(), (std::vector<std::string>{"look", "go north", "i"}));
}

// Each row is a file the read refuses. The history then comes back empty, and the next write keeps
// the old bytes as .unreadable before writing the new file.
TEST(HistoryFileTest, ABrokenFileIsAnEmptyHistoryAndIsKeptAside) {
    struct BrokenCase {
        const char* name;
        std::string contents;
    };
    // The zero-byte row gives the length 11 explicitly, so the \0 stays inside the string; the
    // last row is 2 << 20 bytes, that is 2 MiB.
    const BrokenCase cases[] = {
        {"not UTF-8", "look\n\xFF\xFEgo\n"},
        {"a zero byte", std::string("look\0north\n", 11)},
        {"control characters", "look\n\x1B[31mred\n"},
        {"far too large", std::string(2 << 20, 'a')},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir.path() / "history";
        writeFile(path, c.contents);
        HistoryFile file(path);
        LogCapture log;
        EXPECT_TRUE(file.read().empty()) << c.name;
        // The first write after a refused read is the one that moves the broken file aside.
        ASSERT_TRUE(file.write({"look"})) << c.name;
        EXPECT_EQ(readFile(path), "look\n") << c.name;
        EXPECT_EQ(readFile(path.string() + ".unreadable"), c.contents)
            << c.name << ": kept aside, not overwritten";
        // A second write must not set anything aside again, because the broken file was already
        // moved; so no .unreadable.1 appears.
        ASSERT_TRUE(file.write({"look", "i"})) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".unreadable.1"))
            << c.name << ": set aside once";
    }
}

// An ordinary file stands where a folder is needed, so creating the history's folders has to fail.
TEST(HistoryFileTest, AnUnwritablePlaceIsReportedNotThrown) {
    TempDir dir;
    writeFile(dir.path() / "file", "");
    HistoryFile file(dir.path() / "file" / "brackenmoor" / "history");
    LogCapture log;
    EXPECT_TRUE(file.read().empty());
    // The failure comes back as false from write instead of as an exception.
    EXPECT_FALSE(file.write({"look"}));
    bool reported = false;
    // rfind at position 0 tests whether a log line starts with the prefix.
    for (const auto& l : log.lines()) reported |= l.rfind("[error] Can't write the command history", 0) == 0;
    EXPECT_TRUE(reported);
}

}  // namespace
