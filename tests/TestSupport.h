// Helpers shared by the tests: a captured log, a game started on a content fixture in a
// temporary folder, typing a line, and reading logs back as text.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game/Game.h"
#include "platform/Platform.h"
#include "util/DynamicString.h"

// Sends the log nowhere (the default in tests; LogCapture captures it while it lives).
void quietLog();

// Captures every log line ("[level] message") while it lives.
class LogCapture {
   public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;
    std::size_t count(const std::string& line) const;
    void clear();

   private:
    std::shared_ptr<std::ostringstream> stream_;
};

// A fresh temporary folder, removed with the object.
class TempDir {
   public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

   private:
    std::filesystem::path path_;
};

nlohmann::json loadFixture(const std::string& name);
void writeFile(const std::filesystem::path& path, const std::string& text);
std::string readFile(const std::filesystem::path& path);

// Writes `content` (and `save`, unless null) into `dir`/assets and starts a new game on it, its
// console lines discarded. Start-up errors throw.
std::unique_ptr<Game> startGame(const TempDir& dir, const nlohmann::json& content,
                                const nlohmann::json& save = nullptr);

// Enters `line` as the player would from the input box.
void typeLine(Game& game, const std::string& line);

// The built-in font at `size`, loaded once per size (the font library started, no display
// needed).
platform::Font* testFont(int size = 15);

std::vector<std::string> texts(const std::vector<DynamicString>& log);
std::vector<std::string> texts(const EntryLog& log);

// The colour of a line's colour effect as 0xRRGGBB, or -1 when it has none.
int colourOf(const DynamicString& line);
