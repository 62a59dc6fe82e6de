// The settings file: where it is, reading it forgivingly, writing it atomically.
#include "app/Settings.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "screen/FrameLoop.h"
#include "util/AtomicFile.h"
#include "util/Palette.h"
#include "util/UserDirs.h"

namespace {

using nlohmann::json;

// A settings file larger than this is not one the game wrote.
constexpr std::size_t MAX_SETTINGS_FILE_BYTES = 1 << 16;

// Largest window side accepted from the file; anything larger is a broken value.
constexpr int MAX_WINDOW_SIDE = 16384;

// The integer at `key` of `object` when it is one within [low, high].
std::optional<int> intIn(const json& object, const char* key, int low, int high) {
    // Gives nothing when the key is absent or holds anything but an integer; a float such as 12.0
    // counts as absent. The value is read as a long long and range-checked before the cast, so
    // 5000000000 is refused rather than wrapped into range.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<long long>();
    if (value < low || value > high) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

// Equal only when every setting and all five window fields match.
bool Settings::operator==(const Settings& other) const {
    return textSize == other.textSize && theme == other.theme && exactColours == other.exactColours &&
           speech == other.speech && window.x == other.window.x && window.y == other.window.y &&
           window.width == other.window.width && window.height == other.window.height &&
           window.maximised == other.window.maximised;
}

// An empty path when userConfigDir gives nothing; readSettings and writeSettings both treat an
// empty path as no file.
std::filesystem::path settingsPath() {
    const auto folder = userConfigDir();
    return folder ? *folder / "settings.json" : std::filesystem::path();
}

Settings readSettings(const std::filesystem::path& path) {
    Settings settings;
    // An empty path means no settings location is known, so the defaults are returned without
    // touching the disk.
    if (path.empty()) return settings;
    std::string text;
    std::string why;
    // Never blocks: a FIFO or a device at the settings' place is set aside, as a folder is.
    const FileRead read = readRegularFile(path, text, why, MAX_SETTINGS_FILE_BYTES);
    if (read == FileRead::MISSING) return settings;  // no file yet: the defaults
    // A FIFO, a folder or an oversized file is moved aside and the defaults are used. The warning
    // says either where the file went or why it could not be moved.
    if (read == FileRead::NOT_REGULAR || read == FileRead::TOO_LARGE) {
        std::string error;
        const auto aside = setFileAside(path, error);
        SPDLOG_WARN(
            "The settings file {} cannot be read ({}); {}; using the default settings.", path.string(), why,
            aside ? "it was moved aside to " + aside->string() : "it could not be moved aside: " + error);
        return settings;
    }
    // Any other failed read leaves the file where it is; `why` carries the reason into the
    // warning.
    if (read != FileRead::READ) {
        SPDLOG_WARN("The settings file {} cannot be read ({}); using the default settings.", path.string(),
                    why);
        return settings;
    }
    json root;
    try {
        // With exceptions off, text that is not JSON gives a discarded value, which then fails the
        // is_object test below.
        root = json::parse(text, nullptr, false);
    } catch (const json::exception&) {  // a number too large for a double
        root = json();
    }
    if (!root.is_object()) {
        SPDLOG_WARN("The settings file {} is not a JSON object; using the default settings.", path.string());
        return settings;
    }
    // stepTextSize with a change of 0 takes a size that lies in range but between steps to the
    // nearest step.
    if (const auto size = intIn(root, "textSize", 1, 1000)) settings.textSize = stepTextSize(*size, 0);
    // Only a theme that themeNamed recognises is taken; an unknown name keeps the default.
    if (const auto theme = root.find("theme");
        theme != root.end() && theme->is_string() && themeNamed(theme->get<std::string>()) != nullptr)
        settings.theme = theme->get<std::string>();
    if (const auto exact = root.find("exactColours"); exact != root.end() && exact->is_boolean())
        settings.exactColours = exact->get<bool>();
    if (const auto speech = root.find("speech"); speech != root.end() && speech->is_boolean())
        settings.speech = speech->get<bool>();
    const auto window = root.find("window");
    // Without a window object the placement keeps its defaults, while the settings read above
    // still stand.
    if (window == root.end() || !window->is_object()) return settings;
    const auto x = intIn(*window, "x", -MAX_WINDOW_SIDE, MAX_WINDOW_SIDE);
    const auto y = intIn(*window, "y", -MAX_WINDOW_SIDE, MAX_WINDOW_SIDE);
    // x and y are taken only as a pair, so half a position never mixes with a default. Width and
    // height are handled the same way.
    if (x && y) {
        settings.window.x = *x;
        settings.window.y = *y;
    }
    // A width or height below the minimum screen size is refused, so a restored window is never
    // smaller than MIN_SCREEN_WIDTH by MIN_SCREEN_HEIGHT.
    const auto width = intIn(*window, "width", MIN_SCREEN_WIDTH, MAX_WINDOW_SIDE);
    const auto height = intIn(*window, "height", MIN_SCREEN_HEIGHT, MAX_WINDOW_SIDE);
    if (width && height) {
        settings.window.width = *width;
        settings.window.height = *height;
    }
    if (const auto maximised = window->find("maximised");
        maximised != window->end() && maximised->is_boolean())
        settings.window.maximised = maximised->get<bool>();
    return settings;
}

bool writeSettings(const std::filesystem::path& path, const Settings& settings) {
    if (path.empty()) return false;
    json window = {{"width", settings.window.width},
                   {"height", settings.window.height},
                   {"maximised", settings.window.maximised}};
    // A centred window is written without x and y; when it is read back, the missing pair leaves
    // the placement's default.
    if (settings.window.x != platform::WindowPlacement::WINDOW_CENTERED) {
        window["x"] = settings.window.x;
        window["y"] = settings.window.y;
    }
    const json root = {{"textSize", settings.textSize},
                       {"theme", settings.theme},
                       {"exactColours", settings.exactColours},
                       {"speech", settings.speech},
                       {"window", window}};
    std::error_code ec;
    // A failure to create the folder skips the write, and the folder error is what the warning
    // reports.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    // dump(4) indents by four spaces, and the added line feed ends the file with a newline.
    if (!ec && writeFileAtomically(path, root.dump(4) + "\n", error)) return true;
    SPDLOG_WARN("Can't write the settings file {}: {}", path.string(), ec ? ec.message() : error);
    return false;
}
