// The settings file: where it is, reading it forgivingly, writing it atomically.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "TestSupport.h"
#include "app/History.h"
#include "app/Settings.h"
#include "screen/InputBox.h"

namespace {

// Builds a WindowPlacement with all five fields set, so a case can state a whole expected window
// in one expression.
platform::WindowPlacement placed(int x, int y, int width, int height, bool maximised) {
    platform::WindowPlacement window;
    window.x = x;
    window.y = y;
    window.width = width;
    window.height = height;
    window.maximised = maximised;
    return window;
}

// One settings file and the text size and window that readSettings should give for it; a file of
// "" is written as an empty file, while no file leaves the path absent.
struct ReadCase {
    const char* name;
    std::optional<std::string> file;  // none: no file at all
    int textSize;
    platform::WindowPlacement window;
};

// The expected values show the rules: 18 lies between two steps and becomes 17, 500 is held to 48,
// and 19.5 or a string falls back to 15. A window narrower than the smallest is dropped whole, and
// a position with only x keeps the size but takes the centred x and y.
TEST(SettingsFile, ReadsWhatItCanAndDefaultsTheRest) {
    // A default-constructed placement is the centred window, expected whenever the file gives no
    // usable one.
    const platform::WindowPlacement centred;
    const std::vector<ReadCase> cases{
        {"no file", std::nullopt, 15, centred},
        {"an empty file", "", 15, centred},
        {"not JSON", "textSize = 19", 15, centred},
        {"not an object", "[19]", 15, centred},
        {"a text size", R"({"textSize": 19})", 19, centred},
        {"a text size between two steps", R"({"textSize": 18})", 17, centred},
        {"a text size past the largest", R"({"textSize": 500})", 48, centred},
        {"a text size of the wrong type", R"({"textSize": "large"})", 15, centred},
        {"a fractional text size", R"({"textSize": 19.5})", 15, centred},
        {"a whole window",
         R"({"textSize": 13, "window": {"x": 10, "y": -20, "width": 1000, "height": 700, "maximised": true}})",
         13, placed(10, -20, 1000, 700, true)},
        {"a window smaller than the smallest", R"({"window": {"width": 100, "height": 700}})", 15, centred},
        {"half a position", R"({"window": {"x": 10, "width": 640, "height": 480}})", 15,
         placed(centred.x, centred.y, 640, 480, false)},
        {"a position far off", R"({"window": {"x": 99999999, "y": 0}})", 15, centred},
        {"a window that is not an object", R"({"textSize": 21, "window": "wide"})", 21, centred},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir.path() / "settings.json";
        // Only a case with a value writes a file; an empty string still makes an empty file, which
        // reads differently from no file at all.
        if (c.file) writeFile(path, *c.file);
        const Settings read = readSettings(path);
        Settings expected;
        expected.textSize = c.textSize;
        expected.window = c.window;
        // Compared with == rather than EXPECT_EQ, so the failure message prints the fields that
        // were read.
        EXPECT_TRUE(read == expected)
            << c.name << ": text size " << read.textSize << ", window " << read.window.x << ", "
            << read.window.y << ", " << read.window.width << " x " << read.window.height
            << (read.window.maximised ? " maximised" : "");
    }
}

TEST(SettingsFile, WrittenAtomicallyAndReadBack) {
    TempDir dir;
    // Neither parent folder exists yet, so writeSettings must create both before it writes.
    const auto path = dir.path() / "config" / "brackenmoor" / "settings.json";
    Settings settings;
    settings.textSize = 24;
    settings.theme = "dark";
    settings.speech = true;
    settings.window = placed(40, 50, 900, 640, false);
    ASSERT_TRUE(writeSettings(path, settings)) << "the folder is created";
    EXPECT_TRUE(readSettings(path) == settings);
    // The atomic write renames its temporary file into place, so none may remain beside the
    // settings.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    // With the default placement, no "x" key is written, yet reading back still gives an equal
    // Settings.
    settings.window = platform::WindowPlacement();  // centred: no position is written
    ASSERT_TRUE(writeSettings(path, settings));
    EXPECT_EQ(readFile(path).find("\"x\""), std::string::npos);
    EXPECT_TRUE(readSettings(path) == settings);

    // A folder that cannot be made: the write fails, nothing throws, the game goes on.
    writeFile(dir.path() / "file", "");
    // The parent "file" is a regular file, so the folders below it cannot be made and the write
    // must return false rather than throw.
    EXPECT_FALSE(writeSettings(dir.path() / "file" / "brackenmoor" / "settings.json", settings));
    EXPECT_FALSE(writeSettings({}, settings));
}

// Sets or unsets an environment variable while it lives.
class ScopedEnv {
   public:
    // The old value is copied before the variable changes, so the destructor can restore it; a
    // null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Copying is deleted so that only one destructor restores the variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

   private:
    // Only the pointer is kept, so the name must outlive the object; every case here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

struct PathCase {
    const char* configHome;  // null: unset
    const char* home;
    const char* expected;
};

// From the cases: XDG_CONFIG_HOME is used only when it is set, non-empty and absolute; otherwise
// HOME/.config is used, and with neither variable the path is empty.
TEST(SettingsFile, LivesInTheUsersConfigurationFolder) {
    const std::vector<PathCase> cases{
        {"/cfg", "/home/p", "/cfg/brackenmoor/settings.json"},
        {nullptr, "/home/p", "/home/p/.config/brackenmoor/settings.json"},
        {"", "/home/p", "/home/p/.config/brackenmoor/settings.json"},
        {"relative/cfg", "/home/p", "/home/p/.config/brackenmoor/settings.json"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // Both objects are destroyed at the end of each pass, in reverse order, so every case
        // starts from the environment the test began with.
        const ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(settingsPath().string(), c.expected) << (c.configHome ? c.configHome : "(unset)");
    }
}

}  // namespace

// A FIFO where a user file should be never hangs the start: it is set aside, the defaults used.
TEST(UserFiles, AFifoAtTheirPlaceIsSetAsideWithoutBlocking) {
    TempDir dir;
    const auto settings = dir.path() / "settings.json";
    const auto history = dir.path() / "history";
    // Opening a FIFO for reading would block until a writer came, so reading must move it aside
    // without waiting on it.
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(history.c_str(), 0600), 0);
    EXPECT_EQ(readSettings(settings), Settings{});
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(settings)));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "settings.json.unreadable"));
    HistoryFile file(history);
    EXPECT_TRUE(file.read().empty());
    // The write succeeds with a new regular file, and by then the FIFO has been renamed to
    // history.unreadable.
    EXPECT_TRUE(file.write({"look"}));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "history.unreadable"));
    EXPECT_EQ(HistoryFile(history).read(), std::vector<std::string>{"look"});
}

// A line with control characters or of a megabyte is cleaned and cut to the input box's limit
// before it is written, so the history reads back at the next start.
TEST(UserFiles, HistoryLinesAreCleanedAndCutBeforeTheyAreWritten) {
    TempDir dir;
    const auto path = dir.path() / "history";
    const std::string huge(1 << 20, 'x');
    // The two-byte é would be split by a cut at TEXT_INPUT_MAX_TEXT, so the expected line drops it
    // whole and keeps only the MAX - 1 letters.
    const std::string accented = std::string(TEXT_INPUT_MAX_TEXT - 1, 'a') + "\xC3\xA9";  // é across the cut
    // ESC and BEL are removed but "[31m" stays, and "\x01\x02" becomes empty and is not read back
    // as a line.
    EXPECT_TRUE(HistoryFile(path).write({"go\x1b[31m north\x07", huge, accented, "\x01\x02", "look"}));
    EXPECT_EQ(HistoryFile(path).read(),
              (std::vector<std::string>{"go[31m north", std::string(TEXT_INPUT_MAX_TEXT, 'x'),
                                        std::string(TEXT_INPUT_MAX_TEXT - 1, 'a'), "look"}));
}
