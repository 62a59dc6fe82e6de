// Save file: reading without blocking, the game-over step, recording endings under a lock, and
// writing that never loses the old file.
#include "game/SaveFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "content/ContentCheck.h"
#include "content/ContentLoader.h"
#include "game/Game.h"
#include "game/Voice.h"
#include "util/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

// The message text for an errno value; it goes into the problem strings and log lines, never with
// the path.
std::string errorText(int error) {
    return std::strerror(error);
}

// Moves an unreadable save file out of the way under a name that does not exist yet; returns
// that name, or nothing when it could not be moved.
std::optional<fs::path> setAsideUnreadableSaveFile(const fs::path& path) {
    std::string error;
    // The file is renamed to a fresh name rather than deleted, so the unreadable record stays on
    // disk for inspection.
    auto aside = setFileAside(path, error);
    if (!aside) {
        SPDLOG_ERROR(
            "Save file {} could not be read and could not be moved aside ({}); it is left as it is and "
            "no new save file is written.",
            path.string(), error);
        // An empty result leaves recordEndings with mayWrite false, so a record that could not be
        // moved is never overwritten.
        return std::nullopt;
    }
    SPDLOG_ERROR("Save file {} could not be read; it was moved aside to {} and a new one is written.",
                 path.string(), aside->string());
    return aside;
}

// An exclusive lock held while it lives: on "<save file>.lock", or on the save file itself when
// no lock file can be made (a folder that cannot be written); without one the record is written
// unlocked. A lock another game holds is waited for at most `wait`, with a warning logged when the
// wait begins; after that the lock is not held and timedOut() tells.
class SaveFileLock {
   public:
    SaveFileLock(const fs::path& target, std::chrono::milliseconds wait) {
        fs::path lockPath = target;
        lockPath += ".lock";
        // O_NOFOLLOW refuses a symbolic link at the lock path, and O_NONBLOCK keeps a FIFO placed
        // there from hanging the open; the mode is further narrowed by the process umask.
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        // flock works on a read-only descriptor, so the save file itself can serve as the lock
        // when no lock file can be created beside it.
        if (fd_ < 0) fd_ = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        // A lock path that is a FIFO, device or other non-regular file is dropped, and the record
        // is then written unlocked.
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) release();
        // The deadline is taken once on the monotonic clock, so changes to the wall clock neither
        // lengthen nor cut the wait.
        const auto giveUp = std::chrono::steady_clock::now() + wait;
        bool warned = false;
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // An interrupted call is retried at once and does not count as a failure.
            if (errno == EINTR) continue;
            // Any error other than a held lock (for example a filesystem without flock) gives up
            // locking, and the record is written unlocked.
            if (errno != EWOULDBLOCK) {
                release();
                break;
            }
            if (std::chrono::steady_clock::now() >= giveUp) {
                SPDLOG_ERROR(
                    "Another game held the lock on the save file {} for too long; the endings are "
                    "not saved now.",
                    target.string());
                release();
                // Both a timeout and no lock at all leave held() false; this flag lets
                // recordEndings tell them apart and skip the write only after a timeout.
                timedOut_ = true;
                return;
            }
            // std::exchange returns the old value, so only the first busy try logs the warning.
            if (!std::exchange(warned, true))
                SPDLOG_WARN("Another game is writing the save file {}; waiting for it (at most {} ms).",
                            target.string(), wait.count());
            // Polls every 20 ms; with the default 5000 ms wait, that is about 250 tries.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Reached only when no lock could be had at all, because a timeout has already returned.
        if (fd_ < 0)
            SPDLOG_WARN("Can't lock the save file {}; it is written without a lock.", target.string());
    }
    ~SaveFileLock() { release(); }
    SaveFileLock(const SaveFileLock&) = delete;
    SaveFileLock& operator=(const SaveFileLock&) = delete;
    bool held() const { return fd_ >= 0; }
    bool timedOut() const { return timedOut_; }

   private:
    void release() {
        if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
        fd_ = -1;
    }
    int fd_ = -1;
    bool timedOut_ = false;
};

// The line that ends a game: all endings found once every ending of the record (three in a
// story written for the game) is reached, otherwise how many of how many.
std::string gameOverLine(Game& game, int endings, int total) {
    // The all-found line needs at least three endings. For example, 3 of 3 gives the word "three",
    // 4 of 4 gives "4", and 2 of 2 falls through to the plain count line.
    if (total >= 3 && endings == total) {
        return sentence(game, Message::GAME_OVER_ALL,
                        {{"reached", std::to_string(endings)},
                         {"total", total == 3 ? "three" : std::to_string(total), std::to_string(total)}});
    }
    return sentence(game, Message::GAME_OVER,
                    {{"reached", std::to_string(endings)}, {"total", std::to_string(total)}});
}

}  // namespace

SaveFileContents readSaveFile(const fs::path& path) {
    SaveFileContents result;
    // The path is opened through symbolic links; O_NONBLOCK keeps a FIFO at the path from blocking
    // the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing path counts as MISSING; every other open failure, such as a permission
        // error, is UNREADABLE.
        result.kind = errno == ENOENT ? SaveFileContents::MISSING : SaveFileContents::UNREADABLE;
        result.problem = errorText(errno);
        return result;
    }
    // From here on, every early return reports UNREADABLE; only a parsed object turns it into
    // RECORD.
    result.kind = SaveFileContents::UNREADABLE;
    struct stat info {};
    // Non-regular files are rejected before any read, so a device or FIFO is never read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.problem = "not a regular file";
        return result;
    }
    std::string text;
    char buffer[65536];
    ssize_t n = 0;
    // Reads in 64 KiB chunks until read returns 0 at end of file.
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.problem = errorText(errno);
            ::close(fd);
            return result;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::string error;
    std::optional<nlohmann::json> parsed = parseJsonText(text, error);
    if (!parsed) {
        result.problem = "not valid JSON: " + error;
    } else if (const auto deep = placeNestedTooDeep(*parsed)) {
        result.problem = fmt::format("nested deeper than {} levels at {}", MAX_NESTING_DEPTH, *deep);
    } else if (!parsed->is_object()) {
        result.problem = fmt::format("does not hold an object of endings (found {})", describeValue(*parsed));
    } else {
        result.kind = SaveFileContents::RECORD;
        result.record = std::move(*parsed);
    }
    return result;
}

// Nothing is written here. An unreadable file is only moved aside later, by recordEndings at a
// game over.
void readSaveRecord(Game& game) {
    SaveFileContents contents = readSaveFile(game.files.save);
    if (contents.kind == SaveFileContents::RECORD) {
        game.saveRecord = std::move(contents.record);
        return;
    }
    SPDLOG_ERROR("Can't read save file: {}: {}", game.files.save.string(), contents.problem);
    if (contents.kind == SaveFileContents::UNREADABLE) {
        SPDLOG_ERROR("The save file will be kept aside at the first game over; a new record is started.");
    }
    // Both MISSING and UNREADABLE start from the story's fresh record.
    game.saveRecord = game.story->freshEndingsRecord();
}

std::string formatSaveRecord(const nlohmann::json& record) {
    // nlohmann::json keeps object members in a sorted map, so the text is stable for the same
    // record.
    return record.dump(4) + "\n";
}

SaveWrite writeSaveFile(const fs::path& path, const nlohmann::json& record) {
    // Resolving links first means the file a link names is replaced, not the link itself.
    const fs::path target = followLinks(path);
    const std::string text = formatSaveRecord(record);
    std::string whyNotAtomic;
    bool folderRefused = false;
    if (replaceAtomically(target, text, whyNotAtomic, &folderRefused)) {
        SPDLOG_INFO("Saved the endings record to {} (a new file renamed over the old one).", target.string());
        return SaveWrite::REPLACED;
    }
    // Rewriting in place is only for a folder that refuses new files: on a full disk it would
    // risk the old record for nothing.
    if (!folderRefused) {
        SPDLOG_ERROR(
            "Can't write save file {}: {}; the old record is kept as it was and the endings are not saved.",
            target.string(), whyNotAtomic);
        return SaveWrite::FAILED;
    }
    std::string whyNotInPlace;
    if (rewriteInPlace(target, text, whyNotInPlace)) {
        SPDLOG_WARN(
            "Saved the endings record to {} by rewriting it in place: no new file could be made "
            "beside it ({}).",
            target.string(), whyNotAtomic);
        return SaveWrite::REWRITTEN_IN_PLACE;
    }
    SPDLOG_ERROR(
        "Can't write save file {}: no new file could be made beside it ({}) and it could not be "
        "rewritten in place ({}); the endings record is not saved.",
        target.string(), whyNotAtomic, whyNotInPlace);
    return SaveWrite::FAILED;
}

// The lock is taken before the file is read, so the read, merge and write happen together while
// another game's recording waits.
RecordedEndings recordEndings(const fs::path& path, const nlohmann::json& freshRecord,
                              const std::set<std::string>& endings, std::chrono::milliseconds lockWait) {
    const fs::path target = followLinks(path);
    const SaveFileLock lock(target, lockWait);
    // The file is read even after a timeout, so the game-over count reflects what other games
    // saved.
    SaveFileContents now = readSaveFile(target);
    RecordedEndings result;
    // On timeout nothing is moved aside or written, and saved stays false, so the caller keeps
    // these endings for a later try.
    if (lock.timedOut()) {
        // The record as it is, with these endings marked, for the count; saved at a later try.
        result.record = now.kind == SaveFileContents::RECORD ? std::move(now.record) : freshRecord;
        for (const std::string& ending : endings)
            if (result.record.contains(ending)) result.record[ending] = true;
        return result;
    }
    bool mayWrite = true;
    if (now.kind == SaveFileContents::RECORD) {
        result.record = std::move(now.record);
    } else {
        if (now.kind == SaveFileContents::UNREADABLE) {
            SPDLOG_ERROR("Can't read save file: {}: {}", target.string(), now.problem);
            result.keptAside = setAsideUnreadableSaveFile(target);
            // If the unreadable file cannot be moved aside, the merged record is still returned
            // for counting but never written.
            mayWrite = result.keptAside.has_value();
        } else {
            SPDLOG_INFO("No save file at {}; a new record of the story's endings is started.",
                        target.string());
        }
        result.record = freshRecord;
    }
    for (const std::string& ending : endings) {
        // Names missing from the record are skipped, so the record never gains keys the story did
        // not list.
        if (!result.record.contains(ending)) continue;
        result.record[ending] = true;
        SPDLOG_DEBUG("Setting ending type {} to true", ending);
    }
    SPDLOG_DEBUG("Saving json: {}", result.record.dump());
    if (!mayWrite) return result;
    // Temporary files are removed only under a held lock, since another writer's file could
    // otherwise be deleted mid-save.
    if (lock.held()) {
        // Only while the lock is held: then none of them belongs to a save in progress.
        for (const fs::path& stale : removeStaleTemporaryFiles(target))
            SPDLOG_INFO("Removed a temporary save file left by an earlier game: {}", stale.string());
    }
    // A write in place counts as saved just as an atomic replacement does.
    result.saved = writeSaveFile(target, result.record) != SaveWrite::FAILED;
    return result;
}

void carryUnsavedEndings(const Game& from, Game& to) {
    // Returns early when carrying into the same game or when there is nothing to carry, without
    // touching the save file.
    if (&from == &to || from.unsavedEndings.empty()) return;
    to.unsavedEndings.insert(from.unsavedEndings.begin(), from.unsavedEndings.end());
    SPDLOG_INFO("Trying again to record {} ending(s) that could not be saved.", to.unsavedEndings.size());
    RecordedEndings recorded =
        recordEndings(to.files.save, to.story->freshEndingsRecord(), to.unsavedEndings);
    // On failure, `to` keeps its own record and the whole merged list, so the next game over tries
    // them again.
    if (!recorded.saved) return;
    to.saveRecord = std::move(recorded.record);
    to.unsavedEndings.clear();
}

void runGameOverStep(Game& game) {
    SPDLOG_DEBUG("Found [force_ending_display_stats] value in current location.");
    // The flag is cleared first, so one raised game over runs this step once.
    game.shouldSetGameOver = false;
    const auto& variables = game.globalVariablesMapFromJSON;
    const auto endingType = variables.find(ENDING_VARIABLE);
    // Without an ending, any endings left unsaved earlier are still recorded and the count is
    // still shown.
    if (endingType == variables.end()) {
        SPDLOG_ERROR(
            "Game over, but the variable {} was never set: no ending is marked, the endings "
            "already recorded are reported.",
            ENDING_VARIABLE);
    }
    bool saved = true;
    std::optional<fs::path> keptAside;
    // A replayed game touches no file, and saved stays true, so no failure line is told.
    if (game.replaying) {
        // A replayed game over was recorded when it was first reached: marked here only.
        if (endingType != variables.end() && game.saveRecord.contains(endingType->second))
            game.saveRecord[endingType->second] = true;
    } else {
        // The new ending joins the earlier unsaved ones, so they are all retried in one write.
        if (endingType != variables.end()) game.unsavedEndings.insert(endingType->second);
        RecordedEndings recorded =
            recordEndings(game.files.save, game.story->freshEndingsRecord(), game.unsavedEndings);
        game.saveRecord = std::move(recorded.record);
        saved = recorded.saved;
        if (saved) game.unsavedEndings.clear();
        keptAside = std::move(recorded.keptAside);
    }
    int endings = 0;
    int total = 0;
    // Every key counts toward the total, but only a boolean true counts as reached. For example,
    // {"a":true,"b":false,"c":"x"} gives 1 of 3.
    for (const auto& [name, value] : game.saveRecord.items()) {
        ++total;
        if (value.is_boolean() && value.get<bool>()) ++endings;
    }
    auto& narration = game.currentLocation.narrativeInDynamicStrings;
    // The kept-aside note comes before the count, because the fresh record it explains is why the
    // count may have dropped.
    if (keptAside) {
        const std::string told =
            "(text-colour:0xFF0000)[The record of endings reached could not be read;] "
            "it was kept aside as " +
            keptAside->filename().string() + ". A new record begins.";
        narration.emplace_back(told);
    }
    narration.emplace_back(gameOverLine(game, endings, total));
    if (!saved) {
        narration.emplace_back(
            "(text-colour:0xFF0000)[The record of endings reached could not be saved;] the log says why.");
    }
}
