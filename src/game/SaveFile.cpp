// Save file: reading at start-up, the game-over step, and safe writing.
#include "game/SaveFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "game/Game.h"

void readSaveRecord(Game& game) {
    auto& saveRecord = game.saveRecord;
    game.saveFileNeedsSetAside = false;
    const auto& path = game.files.save;
    try {
        std::ifstream stream;
        stream.exceptions(std::ifstream::failbit | std::ifstream::badbit);
        stream.open(path);
        saveRecord = nlohmann::json::parse(stream);
    } catch (const std::exception& e) {
        SPDLOG_ERROR("Can't read save file: {}", e.what());
        std::error_code ec;
        game.saveFileNeedsSetAside = std::filesystem::exists(path, ec);
        return;
    }
    if (!saveRecord.is_null() && !saveRecord.is_object()) {
        SPDLOG_ERROR(
            "Save file {} does not hold an object of endings; it will be kept aside and a new one started.",
            path.string());
        saveRecord = nullptr;
        game.saveFileNeedsSetAside = true;
    }
}

std::string formatSaveRecord(const nlohmann::json& record) {
    return record.dump(4) + "\n";
}

namespace {

// Moves an unreadable save file out of the way under a name that does not exist yet.
bool setAsideUnreadableSaveFile(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path aside = path;
    aside += ".unreadable";
    for (int n = 1; std::filesystem::exists(aside, ec); ++n) {
        aside = path;
        aside += fmt::format(".unreadable.{}", n);
    }
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        SPDLOG_ERROR(
            "Save file {} could not be read and could not be moved aside ({}); it is left as it is and "
            "no new save file is written.",
            path.string(), ec.message());
        return false;
    }
    SPDLOG_ERROR("Save file {} could not be read; it was moved aside to {} and a new one is written.",
                 path.string(), aside.string());
    return true;
}

// The line that ends a game: all endings found once every ending of the record (three in a
// story written for the game) is reached, otherwise how many of how many.
std::string gameOverLine(int endings, int total) {
    if (total >= 3 && endings == total) {
        const std::string count = total == 3 ? "three" : std::to_string(total);
        return "(text-colour:0x00FF00)[Game over]. You have found all the secrets and reached all " + count +
               " possible endings. Great job!";
    }
    return fmt::format(
        "(text-colour:0x00FF00)[Game over]. You have reached {} out of {} possible endings. Try and "
        "get all of them!",
        endings, total);
}

}  // namespace

bool writeSaveFileAtomically(const std::filesystem::path& path, const nlohmann::json& record) {
    const std::string text = formatSaveRecord(record);
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SPDLOG_ERROR("Can't write save file {}: {}", temporary.string(), std::strerror(errno));
        return false;
    }
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    const int writeErrno = errno;
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        SPDLOG_ERROR("Can't write save file {}: {}; the previous file is unchanged.", path.string(),
                     std::strerror(errno ? errno : writeErrno));
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd =
        ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void runGameOverStep(Game& game) {
    SPDLOG_DEBUG("Found [force_ending_display_stats] value in current location.");
    game.shouldSetGameOver = false;
    int endings = 0;
    int total = 0;
    const auto& variables = game.globalVariablesMapFromJSON;
    const auto endingType = variables.find(ENDING_VARIABLE);
    if (endingType == variables.end()) {
        SPDLOG_ERROR(
            "Game over, but the variable {} was never set: no ending is marked, the endings "
            "already recorded are reported.",
            ENDING_VARIABLE);
    }
    for (auto& [name, value] : game.saveRecord.items()) {
        ++total;
        if (endingType != variables.end() && name == endingType->second) {
            value = true;
            SPDLOG_DEBUG("Setting ending type {} to true", name);
        }
        if (value.is_boolean() && value.get<bool>()) ++endings;
    }
    game.currentLocation.narrativeInDynamicStrings.emplace_back(gameOverLine(endings, total));

    // A replayed game over was recorded when it was first reached.
    if (game.replaying) return;
    const auto& path = game.files.save;
    SPDLOG_DEBUG("Saving json: {}", game.saveRecord.dump());
    bool mayWrite = true;
    if (game.saveFileNeedsSetAside) {
        mayWrite = setAsideUnreadableSaveFile(path);
        if (mayWrite) game.saveFileNeedsSetAside = false;
    }
    if (mayWrite) writeSaveFileAtomically(path, game.saveRecord);
}
