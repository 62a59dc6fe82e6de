/*
 * Test helpers that send the log to a null sink by default and let a LogCapture replace the
 * default logger with one that writes into a string stream while it lives. TempDir makes a
 * randomly named folder and removes it, permissions and all, when it goes. startGame writes the
 * story JSON (and an optional save) into the folder's assets subfolder, builds a Game from those
 * files and runs initGame. The texts and colourOf helpers turn log entries into plain strings and
 * colour values for comparisons, and testFont keeps one built-in font per size for the whole run.
 */
#include "TestSupport.h"

#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <map>
#include <random>

#include "game/Game.h"
#include "game/InputHandling.h"

void quietLog() {
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::null_sink_mt>()));
}

namespace {
// Tests read the log through LogCapture; otherwise it goes nowhere.
const bool quietByDefault = [] {
    // Runs during static initialisation, so even tests that never make a LogCapture print nothing.
    quietLog();
    return true;
}();
}  // namespace

// The sink writes into *stream_, and the pattern gives lines such as "[debug] message" that tests
// compare exactly. The trace level lets every level through.
LogCapture::LogCapture() : stream_(std::make_shared<std::ostringstream>()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(*stream_);
    auto logger = std::make_shared<spdlog::logger>("", sink);
    logger->set_pattern("[%l] %v");
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(logger);
}

LogCapture::~LogCapture() {
    // Always restores the null logger, not an earlier capture, so nested captures stop logging
    // once the inner one ends.
    quietLog();
}

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> result;
    std::istringstream in(stream_->str());
    std::string line;
    while (std::getline(in, line)) result.push_back(line);
    return result;
}

bool LogCapture::contains(const std::string& line) const {
    return count(line) > 0;
}

// Matches whole lines exactly; tests that need a prefix check use rfind(…, 0) on lines() instead.
std::size_t LogCapture::count(const std::string& line) const {
    std::size_t n = 0;
    for (const auto& l : lines()) n += (l == line) ? 1 : 0;
    return n;
}

void LogCapture::clear() {
    stream_->str("");
}

// Two random_device draws joined together make a name that concurrent test runs are unlikely to
// share.
TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("brackenmoor-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Write access is restored to the folder and its assets subfolder before removal, so tests
    // that made them read-only still clean up. The error_code keeps failures here from throwing
    // out of the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    if (std::filesystem::exists(path_ / "assets"))
        std::filesystem::permissions(path_ / "assets", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

nlohmann::json loadFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(FIXTURES_DIR) / name);
    // The path comes from FIXTURES_DIR; a missing or malformed fixture makes parse throw.
    return nlohmann::json::parse(in);
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Content is dumped with an indent of 2 and the save with 4. The save file is written only when
// `save` is not null, its default.
std::unique_ptr<Game> startGame(const TempDir& dir, const nlohmann::json& content,
                                const nlohmann::json& save) {
    const auto assets = dir.path() / "assets";
    writeFile(assets / "raw.json", content.dump(2));
    if (!save.is_null()) writeFile(assets / "save.json", save.dump(4));
    auto game = std::make_unique<Game>(StoryFiles::inFolder(assets), Console::discard());
    initGame(*game);
    // The level is raised after initGame, so log lines from every later step reach a LogCapture at
    // any level.
    spdlog::set_level(spdlog::level::trace);
    return game;
}

void typeLine(Game& game, const std::string& line) {
    processInput(game, line);
}

std::vector<std::string> texts(const EntryLog& log) {
    return texts(log.entries());
}

std::vector<std::string> texts(const std::vector<DynamicString>& log) {
    std::vector<std::string> result;
    for (const auto& entry : log) result.push_back(entry.text);
    return result;
}

platform::Font* testFont(int size) {
    // The cache lives for the whole run; platform::initialise runs only when a size is loaded for
    // the first time.
    static std::map<int, std::unique_ptr<platform::Font>> fonts;
    auto& font = fonts[size];
    if (font == nullptr) {
        std::string error;
        platform::initialise(false, error);
        font = platform::Font::loadBuiltIn(size);
    }
    return font.get();
}

int colourOf(const DynamicString& line) {
    const TextEffectData* effect = findColourEffect(line);
    return effect == nullptr ? -1 : effect->colorValue;
}
