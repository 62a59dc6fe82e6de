// The progress file: its place, reading it, writing it atomically, keeping it aside.
#include "game/Progress.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <limits>

#include "content/ContentLoader.h"
#include "game/Game.h"
#include "game/Random.h"
#include "util/AtomicFile.h"
#include "util/Hash.h"
#include "util/Utf8.h"

using nlohmann::json;

namespace {

bool validUtf8(std::string_view text) {
    int bytes = 1;
    for (std::size_t i = 0; i < text.size(); i += static_cast<std::size_t>(bytes)) {
        if (decodeUtf8(text, i, bytes) < 0) return false;
    }
    return true;
}

// A line is kept as a string; a line that is not UTF-8 (bytes typed in the terminal), which a
// JSON string cannot hold, as the list of its byte values, so that its replay is exact.
json lineToJSON(const std::string& line) {
    if (validUtf8(line)) return line;
    json bytes = json::array();
    for (const char c : line) bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

bool isStoredLine(const json& line) {
    if (line.is_string()) return true;
    return line.is_array() && std::all_of(line.begin(), line.end(), [](const json& byte) {
               return byte.is_number_unsigned() && byte.get<std::uint64_t>() <= 0xFF;
           });
}

std::string lineFromJSON(const json& line) {
    if (line.is_string()) return line.get<std::string>();
    std::string bytes;
    for (const json& byte : line) bytes += static_cast<char>(byte.get<unsigned>());
    return bytes;
}

}  // namespace

std::filesystem::path progressFileFor(const std::filesystem::path& stateDir,
                                      const std::filesystem::path& contentPath) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(contentPath, ec);
    if (ec) absolute = contentPath;
    const std::string key = hex64(fnv1a64(absolute.lexically_normal().string()));
    return stateDir / ("story-" + key) / "progress.json";
}

std::string storyHashOf(const std::filesystem::path& contentPath) {
    std::string why;
    const std::optional<std::string> bytes = readStoryBytes(contentPath, why);
    // The dice's version is part of the game's identity: the same lines with other dice are
    // another game.
    return bytes ? "fnv1a64:" + hex64(fnv1a64(*bytes)) + ";dice" + std::to_string(DICE_VERSION) : "";
}

ProgressRead readProgress(const std::filesystem::path& file) {
    ProgressRead result;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) return result;
    result.status = ProgressRead::UNREADABLE;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        result.problem = "it cannot be opened";
        return result;
    }
    json record;
    try {
        record = json::parse(in, nullptr, true, false);
    } catch (const json::parse_error& e) {
        result.problem = "it is not valid JSON";
        return result;
    }
    const auto member = [&](const char* name) -> const json* {
        return record.is_object() && record.contains(name) ? &record.at(name) : nullptr;
    };
    const json* hash = member("storyHash");
    const json* seed = member("seed");
    const json* lines = member("lines");
    if (hash == nullptr || !hash->is_string()) {
        result.problem = "it names no story (\"storyHash\" is missing or not a string)";
        return result;
    }
    if (seed == nullptr || !seed->is_number_unsigned() ||
        seed->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        result.problem = "\"seed\" is missing or not a whole number from 0 to 4294967295";
        return result;
    }
    if (lines == nullptr || !lines->is_array() || !std::all_of(lines->begin(), lines->end(), isStoredLine)) {
        result.problem = "\"lines\" is missing or not a list of lines";
        return result;
    }
    result.status = ProgressRead::READ;
    result.progress.storyHash = hash->get<std::string>();
    result.progress.seed = seed->get<std::uint32_t>();
    for (const json& line : *lines) result.progress.lines.push_back(lineFromJSON(line));
    return result;
}

json progressToJSON(const GameProgress& progress, const std::filesystem::path& storyPath) {
    json lines = json::array();
    for (const auto line : progress.lines) lines.push_back(lineToJSON(std::string(line)));
    return {
        {"story", validUtf8(storyPath.string()) ? json(storyPath.string()) : lineToJSON(storyPath.string())},
        {"storyHash", progress.storyHash},
        {"seed", progress.seed},
        {"lines", lines}};
}

bool writeProgress(const std::filesystem::path& file, const GameProgress& progress,
                   const std::filesystem::path& storyPath) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        SPDLOG_ERROR("Can't make the folder {} for the game in progress: {}", file.parent_path().string(),
                     ec.message());
        return false;
    }
    std::string error;
    if (!writeFileAtomically(file, progressToJSON(progress, storyPath).dump(4) + "\n", error)) {
        SPDLOG_ERROR("Can't write the game in progress to {}: {}", file.string(), error);
        return false;
    }
    return true;
}

GameProgress progressOf(const Game& game) {
    return {game.storyHash, game.random.seed(), game.enteredLines};
}

void keepProgress(const Game& game) {
    if (game.replaying || game.files.progress.empty()) return;
    writeProgress(game.files.progress, progressOf(game), game.files.content);
}
