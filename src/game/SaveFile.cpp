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
#include <cstring>
#include <random>
#include <system_error>

#include "content/ContentCheck.h"
#include "content/ContentLoader.h"
#include "game/Game.h"

namespace fs = std::filesystem;

namespace {

std::string errorText(int error) {
    return std::strerror(error);
}

// The file a path names once symbolic links are followed (as far as they lead: the last link of a
// dangling chain gives the path of the file it would name).
fs::path followLinks(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n =
            ::pwrite(fd, text.data() + written, text.size() - written, static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

fs::path folderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The names temporary save files get: "save.json.tmp-" and ten random letters or digits (and
// "save.json.tmp", the fixed name of earlier versions).
std::string temporaryPrefix(const fs::path& target) {
    return target.filename().string() + ".tmp";
}

// Creates a temporary file beside `target` under a fresh unique name, exclusively and never
// through a link; returns its descriptor (-1 and `why` on failure).
int createTemporaryBeside(const fs::path& target, fs::path& temporary, std::string& why) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryPrefix(target) + "-";
        for (int i = 0; i < 10; ++i) name += LETTERS[random() % (sizeof(LETTERS) - 1)];
        temporary = folderOf(target) / name;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            why = errorText(errno);
            return -1;
        }
    }
    why = "no unused temporary name was found";
    return -1;
}

// The atomic way: a new file beside the target, renamed over it. False with `why` when it failed
// (nothing is left behind then).
bool replaceAtomically(const fs::path& target, const std::string& text, std::string& why) {
    fs::path temporary;
    const int fd = createTemporaryBeside(target, temporary, why);
    if (fd < 0) return false;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Keep the file as it was: its owner and group where allowed, and its permissions.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            SPDLOG_DEBUG("Save file owner not kept: {}", errorText(errno));
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            SPDLOG_WARN("Save file mode not kept: {}", errorText(errno));
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        why = errorText(error);
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// The fallback: the target itself rewritten from its start, cut to the new length and flushed.
bool rewriteInPlace(const fs::path& target, const std::string& text, std::string& why) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errorText(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok) why = "not a regular file";
    if (ok &&
        !(writeAll(fd, text) && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fsync(fd) == 0)) {
        ok = false;
        why = errorText(errno);
    }
    ::close(fd);
    return ok;
}

// Moves an unreadable save file out of the way under a name that does not exist yet.
bool setAsideUnreadableSaveFile(const fs::path& path) {
    std::error_code ec;
    fs::path aside = path;
    aside += ".unreadable";
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = path;
        aside += fmt::format(".unreadable.{}", n);
    }
    fs::rename(path, aside, ec);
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

// Removes the temporary files a game killed while saving left beside the target (only while the
// lock is held, so none of them belongs to a save in progress).
void removeStaleTemporaryFiles(const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != prefix && name.rfind(prefix + "-", 0) != 0) continue;
        const auto status = it->symlink_status(ec);
        if (ec || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
        if (::unlink(it->path().c_str()) == 0)
            SPDLOG_INFO("Removed a temporary save file left by an earlier game: {}", it->path().string());
    }
}

// An exclusive lock held while it lives: on "<save file>.lock", or on the save file itself when
// no lock file can be made (a folder that cannot be written); without one the record is written
// unlocked.
class SaveFileLock {
   public:
    explicit SaveFileLock(const fs::path& target) {
        fs::path lockPath = target;
        lockPath += ".lock";
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd_ < 0) fd_ = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) release();
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) release();
        }
        if (fd_ < 0)
            SPDLOG_WARN("Can't lock the save file {}; it is written without a lock.", target.string());
    }
    ~SaveFileLock() { release(); }
    SaveFileLock(const SaveFileLock&) = delete;
    SaveFileLock& operator=(const SaveFileLock&) = delete;
    bool held() const { return fd_ >= 0; }

   private:
    void release() {
        if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
        fd_ = -1;
    }
    int fd_ = -1;
};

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

SaveFileContents readSaveFile(const fs::path& path) {
    SaveFileContents result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.kind = errno == ENOENT ? SaveFileContents::MISSING : SaveFileContents::UNREADABLE;
        result.problem = errorText(errno);
        return result;
    }
    result.kind = SaveFileContents::UNREADABLE;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.problem = "not a regular file";
        return result;
    }
    std::string text;
    char buffer[65536];
    ssize_t n = 0;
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
    game.saveRecord = freshEndingsRecord(game.data);
}

std::string formatSaveRecord(const nlohmann::json& record) {
    return record.dump(4) + "\n";
}

SaveWrite writeSaveFile(const fs::path& path, const nlohmann::json& record) {
    const fs::path target = followLinks(path);
    const std::string text = formatSaveRecord(record);
    std::string whyNotAtomic;
    if (replaceAtomically(target, text, whyNotAtomic)) {
        SPDLOG_INFO("Saved the endings record to {} (a new file renamed over the old one).", target.string());
        return SaveWrite::REPLACED;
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

RecordedEndings recordEndings(const fs::path& path, const nlohmann::json& content,
                              const std::set<std::string>& endings) {
    const fs::path target = followLinks(path);
    const SaveFileLock lock(target);
    SaveFileContents now = readSaveFile(target);
    RecordedEndings result;
    bool mayWrite = true;
    if (now.kind == SaveFileContents::RECORD) {
        result.record = std::move(now.record);
    } else {
        if (now.kind == SaveFileContents::UNREADABLE) {
            SPDLOG_ERROR("Can't read save file: {}: {}", target.string(), now.problem);
            mayWrite = setAsideUnreadableSaveFile(target);
        } else {
            SPDLOG_INFO("No save file at {}; a new record of the story's endings is started.",
                        target.string());
        }
        result.record = freshEndingsRecord(content);
    }
    for (const std::string& ending : endings) {
        if (!result.record.contains(ending)) continue;
        result.record[ending] = true;
        SPDLOG_DEBUG("Setting ending type {} to true", ending);
    }
    SPDLOG_DEBUG("Saving json: {}", result.record.dump());
    if (!mayWrite) return result;
    if (lock.held()) removeStaleTemporaryFiles(target);
    result.saved = writeSaveFile(target, result.record) != SaveWrite::FAILED;
    return result;
}

void runGameOverStep(Game& game) {
    SPDLOG_DEBUG("Found [force_ending_display_stats] value in current location.");
    game.shouldSetGameOver = false;
    const auto& variables = game.globalVariablesMapFromJSON;
    if (const auto endingType = variables.find(ENDING_VARIABLE); endingType != variables.end()) {
        game.unsavedEndings.insert(endingType->second);
    } else {
        SPDLOG_ERROR(
            "Game over, but the variable {} was never set: no ending is marked, the endings "
            "already recorded are reported.",
            ENDING_VARIABLE);
    }
    RecordedEndings recorded = recordEndings(game.files.save, game.data, game.unsavedEndings);
    game.saveRecord = std::move(recorded.record);
    if (recorded.saved) game.unsavedEndings.clear();
    int endings = 0;
    int total = 0;
    for (const auto& [name, value] : game.saveRecord.items()) {
        ++total;
        if (value.is_boolean() && value.get<bool>()) ++endings;
    }
    auto& narration = game.currentLocation.narrativeInDynamicStrings;
    narration.emplace_back(gameOverLine(endings, total));
    if (!recorded.saved) {
        narration.emplace_back(
            "(text-colour:0xFF0000)[The record of endings reached could not be saved;] the log says why.");
    }
}
