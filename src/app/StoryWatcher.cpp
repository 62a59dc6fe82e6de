// The story file's watcher: inotify on its folder, filtered on its name.
#include "app/StoryWatcher.h"

#include <spdlog/spdlog.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "app/CheckMode.h"
#include "content/ContentLoader.h"
#include "game/MetaCommands.h"
#include "game/Progress.h"
#include "game/Replay.h"
#include "game/SaveFile.h"
#include "util/AtomicFile.h"
#include "util/Color.h"
#include "util/DynamicString.h"

// The story file and, when followLinks gives a different path, that path each get a watch on their
// folder; names_ pairs each watch descriptor with the file name looked for in it, so events for
// other files in the folder are ignored. Any failed watch closes the descriptor and sets fd_ back
// to -1, after which takeChange never reports a change.
StoryWatcher::StoryWatcher(const std::filesystem::path& file) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        SPDLOG_ERROR("Cannot watch {}: {}", file.string(), std::strerror(errno));
        return;
    }
    std::vector<std::filesystem::path> watchedFiles{file};
    if (const auto target = followLinks(file); target != file) watchedFiles.push_back(target);
    for (const auto& watched : watchedFiles) {
        const std::filesystem::path folder = folderOf(watched);
        // IN_CLOSE_WRITE catches a save written in place, IN_MOVED_TO a file renamed over the
        // name, and IN_CREATE a new file made under it.
        const int wd = inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
        if (wd < 0) {
            SPDLOG_ERROR("Cannot watch the folder {}: {}", folder.string(), std::strerror(errno));
            close(fd_);
            fd_ = -1;
            return;
        }
        names_.emplace_back(wd, watched.filename().string());
    }
    SPDLOG_INFO("Watching {} for changes.", file.string());
}

StoryWatcher::~StoryWatcher() {
    if (fd_ >= 0) close(fd_);
}

bool StoryWatcher::takeChange(Clock::time_point now) {
    if (fd_ < 0) return false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    ssize_t n = 0;
    // The descriptor is non-blocking, so this loop reads every queued event and stops once read
    // has nothing left. Each event is a fixed header followed by `len` bytes of name, which is why
    // the next one starts sizeof(inotify_event) + len further on.
    while ((n = read(fd_, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            for (const auto& [wd, name] : names_)
                if (event->len > 0 && event->wd == wd && name == event->name) lastChange_ = now;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (!lastChange_ || now - *lastChange_ < SETTLE) return false;
    // Clearing the pending change means it is reported only once.
    lastChange_.reset();
    return true;
}

int StoryWatcher::millisecondsToWait(Clock::time_point now) const {
    if (!lastChange_) return -1;
    // Rounding up keeps a caller from waking early: 0.3 ms left gives 1. Time already past gives
    // 0, so a poll returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*lastChange_ + SETTLE - now).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

StoryReload reloadStory(const Game& game) {
    StoryReload reload;
    reload.errors = storyFileErrors(game.files.content);
    // With errors nothing is replayed and reload.game stays empty.
    if (!reload.errors.empty()) {
        SPDLOG_INFO("The changed story {} has {} errors; the game goes on.", game.files.content.string(),
                    reload.errors.size());
        return reload;
    }
    // Counted before the replay, for the note that follows it.
    const std::size_t lines = game.enteredLines.size();
    try {
        reload.game = replayGame(game.files, game.console, game.random.seed(), game.enteredLines);
    } catch (const std::exception& e) {  // what the check lets through but the start-up stops on
        reload.errors.push_back(describeContentException(e, game.files.content));
        return reload;
    }
    appendEngineNote(*reload.game, "The story file changed: replayed " + std::to_string(lines) +
                                       (lines == 1 ? " line." : " lines."));
    carryUnsavedEndings(game, *reload.game);
    keepProgress(*reload.game);  // the game in progress now belongs to the changed story
    return reload;
}

void showReloadErrors(Game& game, const std::vector<std::string>& errors) {
    game.playerActionLog().push_back(plainTextIn(
        "The story file changed, but it has errors; this game goes on with the story as it was:", RED));
    for (const std::string& error : errors) game.playerActionLog().push_back(plainTextIn(error, RED));
}
