// The progress file: its place, reading it, keeping it line by line in a journal beside it and
// rewriting it whole now and then, the lock that keeps it to one game, keeping it aside.
#include "game/Progress.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <random>

#include "content/ContentLoader.h"
#include "game/Game.h"
#include "game/MetaCommands.h"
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

// A progress file larger than this is not one the game wrote (20,000 lines take about 200 KB).
constexpr std::size_t MAX_PROGRESS_FILE_BYTES = std::size_t{256} << 20;

// The journal holds at least this many lines, or as many as the whole file, before the file is
// rewritten with them: each line costs the same however long the game, and a rewrite is rare.
constexpr std::size_t MIN_JOURNAL_LINES = 1000;

// Appended lines are flushed to the disk at most this often (a process killed loses none of
// them; a machine losing power loses at most the lines of this last stretch).
constexpr auto JOURNAL_SYNC_INTERVAL = std::chrono::seconds(2);

std::filesystem::path withSuffix(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path result = file;
    result += suffix;
    return result;
}

std::string errorText(int error) {
    return std::strerror(error);
}

// What this program knows of one progress file it keeps: the lock it holds on it, the journal
// it appends to, and what the file holds now.
struct ProgressKeeper {
    enum class Lock { NOT_TRIED, HELD, HELD_ELSEWHERE, NONE } lock = Lock::NOT_TRIED;
    int lockFd = -1;
    int journalFd = -1;
    bool written = false;   // the file holds the game described below
    std::string storyHash;  // of the game written
    std::uint32_t seed = 0;
    std::size_t lines = 0;      // lines in the file and journal together
    std::size_t baseLines = 0;  // lines in the file itself
    std::string lastLine;       // the last line written, to tell the same game going on
    dev_t fileDevice = 0;       // the file written, to notice it replaced or removed behind us
    ino_t fileInode = 0;
    std::chrono::steady_clock::time_point lastSync;
    bool told = false;  // the player was told that the game in progress cannot be kept

    ~ProgressKeeper() {
        closeJournal();
        if (lockFd >= 0) ::close(lockFd);
    }
    void closeJournal() {
        if (journalFd < 0) return;
        ::fdatasync(journalFd);  // at exit, the lines appended since the last flush
        ::close(journalFd);
        journalFd = -1;
    }
};

// The keepers of this program's progress files, by path: one lock and one journal per file
// however many games (undo, restart, a reloaded story) follow one another on it.
ProgressKeeper& keeperOf(const std::filesystem::path& file) {
    static std::map<std::filesystem::path, ProgressKeeper> keepers;
    return keepers[file];
}

std::uint64_t freshJournalId() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Appends to `lines` the lines of the journal beside `file` that belongs to the file's version
// `journalId`; a last line cut short (a game killed while writing it) and everything after a
// broken line are left out.
void readJournal(const std::filesystem::path& file, std::uint64_t journalId, LineList& lines) {
    std::string text;
    std::string why;
    const FileRead read = readRegularFile(withSuffix(file, ".lines"), text, why, MAX_PROGRESS_FILE_BYTES);
    if (read != FileRead::READ) {
        if (read != FileRead::MISSING)
            SPDLOG_WARN("The journal of {} cannot be read ({}); its last lines are lost.", file.string(),
                        why);
        return;
    }
    bool header = true;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string ignored;
        const json entry = parseJsonText(text.substr(start, end - start), ignored).value_or(json());
        if (header) {
            const auto id = entry.is_object() ? entry.find("journal") : entry.end();
            if (!entry.is_object() || id == entry.end() || !id->is_number_unsigned() ||
                id->get<std::uint64_t>() != journalId)
                return;  // the journal of an earlier version of the file, whose lines it holds
            header = false;
            continue;
        }
        if (!isStoredLine(entry)) {
            SPDLOG_WARN("The journal of {} breaks off at byte {}; the lines after it are lost.",
                        file.string(), start);
            return;
        }
        lines.push_back(lineFromJSON(entry));
    }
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
    std::string text;
    std::string why;
    switch (readRegularFile(file, text, why, MAX_PROGRESS_FILE_BYTES)) {
        case FileRead::MISSING:
            return result;
        case FileRead::READ:
            break;
        default:
            result.status = ProgressRead::UNREADABLE;
            result.problem = "it cannot be read: " + why;
            return result;
    }
    result.status = ProgressRead::UNREADABLE;
    std::string error;
    // Never an exception: a number too large for a double is a broken file like any other.
    std::optional<json> parsed = parseJsonText(text, error);
    if (!parsed) {
        result.problem = "it is not valid JSON: " + error;
        return result;
    }
    const json& record = *parsed;
    const auto member = [&](const char* name) -> const json* {
        return record.is_object() && record.contains(name) ? &record.at(name) : nullptr;
    };
    const json* hash = member("storyHash");
    const json* seed = member("seed");
    const json* lines = member("lines");
    const json* journal = member("journal");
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
    if (journal != nullptr && journal->is_number_unsigned())
        readJournal(file, journal->get<std::uint64_t>(), result.progress.lines);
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

ProgressClaim claimProgress(const std::filesystem::path& file) {
    ProgressKeeper& keeper = keeperOf(file);
    // A game starting: its first keeping rewrites the file whole, whatever was written before.
    keeper.closeJournal();
    keeper.written = false;
    using Lock = ProgressKeeper::Lock;
    if (keeper.lock == Lock::NOT_TRIED || keeper.lock == Lock::HELD_ELSEWHERE) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        const std::filesystem::path lockPath = withSuffix(file, ".lock");
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        int result = fd < 0 ? -1 : ::flock(fd, LOCK_EX | LOCK_NB);
        while (result != 0 && fd >= 0 && errno == EINTR) result = ::flock(fd, LOCK_EX | LOCK_NB);
        if (result == 0) {
            keeper.lock = Lock::HELD;
            keeper.lockFd = fd;
        } else if (fd >= 0 && errno == EWOULDBLOCK) {
            keeper.lock = Lock::HELD_ELSEWHERE;
            ::close(fd);
        } else {
            // No lock to be had (a state folder that cannot be written): the writes will tell.
            SPDLOG_WARN("Can't lock the game in progress {}: {}", lockPath.string(), errorText(errno));
            keeper.lock = Lock::NONE;
            if (fd >= 0) ::close(fd);
        }
    }
    return keeper.lock == Lock::HELD_ELSEWHERE ? ProgressClaim::HELD_BY_ANOTHER_GAME : ProgressClaim::CLAIMED;
}

std::optional<std::filesystem::path> setProgressAside(const std::filesystem::path& file, std::string& error,
                                                      const std::string& reason) {
    // The lines of its journal go with the file: it is rewritten with them first.
    const ProgressRead read = readProgress(file);
    ProgressKeeper& keeper = keeperOf(file);
    std::string text;
    std::string why;
    if (read.status == ProgressRead::READ &&
        readRegularFile(file, text, why, MAX_PROGRESS_FILE_BYTES) == FileRead::READ) {
        std::string ignored;
        std::optional<json> whole = parseJsonText(text, ignored);
        if (whole && whole->contains("journal") && whole->at("lines").size() < read.progress.lines.size()) {
            (*whole)["lines"] = progressToJSON(read.progress, "")["lines"];
            whole->erase("journal");
            if (!writeFileAtomically(file, whole->dump(4) + "\n", why))
                SPDLOG_WARN("The journal of {} could not be joined to it ({}); it is kept aside without it.",
                            file.string(), why);
        }
    }
    keeper.closeJournal();
    keeper.written = false;
    return setFileAside(file, error, reason);
}

GameProgress progressOf(const Game& game) {
    return {game.storyHash, game.random.seed(), game.enteredLines};
}

namespace {

// Rewrites the whole progress file with a fresh journal id and starts its journal. False (logged)
// when it could not.
bool rewriteProgress(ProgressKeeper& keeper, const Game& game) {
    const std::filesystem::path& file = game.files.progress;
    keeper.closeJournal();
    keeper.written = false;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (keeper.lock == ProgressKeeper::Lock::HELD) {
        // Only under the lock: then no write of this file is under way.
        for (const auto& stale : removeStaleTemporaryFiles(file))
            SPDLOG_INFO("Removed a temporary progress file left by an earlier game: {}", stale.string());
    }
    const std::uint64_t id = freshJournalId();
    json whole = progressToJSON(progressOf(game), game.files.content);
    whole["journal"] = id;
    std::string error;
    const std::filesystem::path journal = withSuffix(file, ".lines");
    // The file first: until the journal is replaced, the old journal names another id and is
    // not read with it.
    if (!writeFileAtomically(file, whole.dump(4) + "\n", error) ||
        !writeFileAtomically(journal, json{{"journal", id}}.dump() + "\n", error)) {
        SPDLOG_ERROR("Can't write the game in progress to {}: {}", file.string(), error);
        return false;
    }
    keeper.journalFd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (keeper.journalFd < 0)
        SPDLOG_WARN("Can't open the journal {}: {}", journal.string(), errorText(errno));
    struct stat info {};
    if (::stat(followLinks(file).c_str(), &info) == 0) {
        keeper.fileDevice = info.st_dev;
        keeper.fileInode = info.st_ino;
    }
    keeper.written = true;
    keeper.storyHash = game.storyHash;
    keeper.seed = game.random.seed();
    keeper.lines = keeper.baseLines = game.enteredLines.size();
    keeper.lastLine = game.enteredLines.empty() ? "" : std::string(game.enteredLines.back());
    keeper.lastSync = std::chrono::steady_clock::now();
    return true;
}

// Appends the game's lines after those the file holds to the journal; false when the game is not
// the one written with one more line or more, or the journal could not take them.
bool appendProgress(ProgressKeeper& keeper, const Game& game) {
    const LineList& lines = game.enteredLines;
    if (!keeper.written || keeper.journalFd < 0 || keeper.storyHash != game.storyHash ||
        keeper.seed != game.random.seed() || lines.size() <= keeper.lines ||
        (keeper.lines > 0 && lines[keeper.lines - 1] != keeper.lastLine))
        return false;
    if (lines.size() - keeper.baseLines > std::max(MIN_JOURNAL_LINES, keeper.baseLines)) return false;
    // The file and its journal must still be the ones written (not removed or replaced since).
    struct stat file {};
    struct stat journal {};
    if (::stat(followLinks(game.files.progress).c_str(), &file) != 0 || file.st_dev != keeper.fileDevice ||
        file.st_ino != keeper.fileInode || ::fstat(keeper.journalFd, &journal) != 0 || journal.st_nlink == 0)
        return false;
    std::string text;
    for (std::size_t i = keeper.lines; i < lines.size(); ++i)
        text += lineToJSON(std::string(lines[i])).dump() + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(keeper.journalFd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SPDLOG_WARN("Can't add to the journal of {}: {}; it is rewritten whole.",
                        game.files.progress.string(), errorText(errno));
            return false;  // the rewrite that follows starts a new journal
        }
        written += static_cast<std::size_t>(n);
    }
    keeper.lines = lines.size();
    keeper.lastLine = std::string(lines.back());
    if (const auto now = std::chrono::steady_clock::now(); now - keeper.lastSync >= JOURNAL_SYNC_INTERVAL) {
        ::fdatasync(keeper.journalFd);
        keeper.lastSync = now;
    }
    return true;
}

}  // namespace

bool progressKept(const Game& game) {
    if (game.files.progress.empty()) return false;
    const ProgressKeeper& keeper = keeperOf(game.files.progress);
    return !keeper.told && keeper.lock != ProgressKeeper::Lock::HELD_ELSEWHERE;
}

void keepProgress(Game& game) {
    if (game.replaying || game.files.progress.empty()) return;
    ProgressKeeper& keeper = keeperOf(game.files.progress);
    if (keeper.lock == ProgressKeeper::Lock::HELD_ELSEWHERE) return;
    if (appendProgress(keeper, game) || rewriteProgress(keeper, game)) return;
    if (std::exchange(keeper.told, true)) return;
    appendEngineNote(game,
                     "Your place in this game cannot be kept (the log says why); play goes on, but it will "
                     "not resume where you leave it.");
}
