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
#include "util/Color.h"
#include "util/DynamicString.h"

StoryWatcher::StoryWatcher(const std::filesystem::path& file) : name_(file.filename().string()) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        SPDLOG_ERROR("Cannot watch {}: {}", file.string(), std::strerror(errno));
        return;
    }
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    if (inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
        SPDLOG_ERROR("Cannot watch the folder {}: {}", folder.string(), std::strerror(errno));
        close(fd_);
        fd_ = -1;
        return;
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
    while ((n = read(fd_, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if (event->len > 0 && name_ == event->name) lastChange_ = now;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (!lastChange_ || now - *lastChange_ < SETTLE) return false;
    lastChange_.reset();
    return true;
}

int StoryWatcher::millisecondsToWait(Clock::time_point now) const {
    if (!lastChange_) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*lastChange_ + SETTLE - now).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

StoryReload reloadStory(const Game& game) {
    StoryReload reload;
    reload.errors = storyFileErrors(game.files.content);
    if (!reload.errors.empty()) {
        SPDLOG_INFO("The changed story {} has {} errors; the game goes on.", game.files.content.string(),
                    reload.errors.size());
        return reload;
    }
    const std::size_t lines = game.enteredLines.size();
    try {
        reload.game = replayGame(game.files, game.console, game.random.seed(), game.enteredLines);
    } catch (const std::exception& e) {  // what the check lets through but the start-up stops on
        reload.errors.push_back(describeContentException(e, game.files.content));
        return reload;
    }
    appendEngineNote(*reload.game, "The story file changed: replayed " + std::to_string(lines) +
                                       (lines == 1 ? " line." : " lines."));
    keepProgress(*reload.game);  // the game in progress now belongs to the changed story
    return reload;
}

void showReloadErrors(Game& game, const std::vector<std::string>& errors) {
    game.playerActionLog().push_back(plainTextIn(
        "The story file changed, but it has errors; this game goes on with the story as it was:", RED));
    for (const std::string& error : errors) game.playerActionLog().push_back(plainTextIn(error, RED));
}
