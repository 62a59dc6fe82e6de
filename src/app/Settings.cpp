// The settings file: where it is, reading it forgivingly, writing it atomically.
#include "app/Settings.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "screen/FrameLoop.h"
#include "util/AtomicFile.h"
#include "util/UserDirs.h"

namespace {

using nlohmann::json;

// Largest window side accepted from the file; anything larger is a broken value.
constexpr int MAX_WINDOW_SIDE = 16384;

// The integer at `key` of `object` when it is one within [low, high].
std::optional<int> intIn(const json& object, const char* key, int low, int high) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<long long>();
    if (value < low || value > high) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

bool Settings::operator==(const Settings& other) const {
    return textSize == other.textSize && window.x == other.window.x && window.y == other.window.y &&
           window.width == other.window.width && window.height == other.window.height &&
           window.maximised == other.window.maximised;
}

std::filesystem::path settingsPath() {
    const auto folder = userConfigDir();
    return folder ? *folder / "settings.json" : std::filesystem::path();
}

Settings readSettings(const std::filesystem::path& path) {
    Settings settings;
    if (path.empty()) return settings;
    std::ifstream stream(path);
    if (!stream) return settings;  // no file yet: the defaults
    const json root = json::parse(stream, nullptr, false);
    if (!root.is_object()) {
        SPDLOG_WARN("The settings file {} is not a JSON object; using the default settings.", path.string());
        return settings;
    }
    if (const auto size = intIn(root, "textSize", 1, 1000)) settings.textSize = stepTextSize(*size, 0);
    const auto window = root.find("window");
    if (window == root.end() || !window->is_object()) return settings;
    const auto x = intIn(*window, "x", -MAX_WINDOW_SIDE, MAX_WINDOW_SIDE);
    const auto y = intIn(*window, "y", -MAX_WINDOW_SIDE, MAX_WINDOW_SIDE);
    if (x && y) {
        settings.window.x = *x;
        settings.window.y = *y;
    }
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
    if (settings.window.x != platform::WindowPlacement::WINDOW_CENTERED) {
        window["x"] = settings.window.x;
        window["y"] = settings.window.y;
    }
    const json root = {{"textSize", settings.textSize}, {"window", window}};
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    if (!ec && writeFileAtomically(path, root.dump(4) + "\n", error)) return true;
    SPDLOG_WARN("Can't write the settings file {}: {}", path.string(), ec ? ec.message() : error);
    return false;
}
