// The story file's watcher: a change counts once it has settled, whichever way an editor saves,
// and nothing else in the folder counts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "TestSupport.h"
#include "app/StoryWatcher.h"

namespace {

using namespace std::chrono_literals;
using Clock = StoryWatcher::Clock;

// A moment far from the clock's start; the watcher is told the time, so no test waits.
const Clock::time_point T0 = Clock::time_point{} + 1h;

TEST(StoryWatcher, ReportsAChangeOnceItHasSettledAndThenNoMore) {
    TempDir dir;
    const auto story = dir.path() / "raw.json";
    writeFile(story, "{}");
    StoryWatcher watcher(story);
    ASSERT_GE(watcher.descriptor(), 0);
    EXPECT_FALSE(watcher.takeChange(T0));
    EXPECT_EQ(watcher.millisecondsToWait(T0), -1);

    writeFile(story, "{\"a\": 1}");
    EXPECT_FALSE(watcher.takeChange(T0));
    EXPECT_EQ(watcher.millisecondsToWait(T0 + 50ms), 150);
    // A second write while the first settles starts the wait again.
    writeFile(story, "{\"a\": 2}");
    EXPECT_FALSE(watcher.takeChange(T0 + 150ms));
    EXPECT_FALSE(watcher.takeChange(T0 + 300ms));
    EXPECT_TRUE(watcher.takeChange(T0 + 350ms));
    EXPECT_FALSE(watcher.takeChange(T0 + 10s));
    EXPECT_EQ(watcher.millisecondsToWait(T0 + 10s), -1);
}

TEST(StoryWatcher, FollowsTheFileWhenAnEditorReplacesItAndIgnoresItsNeighbours) {
    TempDir dir;
    const auto story = dir.path() / "raw.json";
    writeFile(story, "{}");
    StoryWatcher watcher(story);

    // The editor's new copy and the other files of the folder are not the story.
    writeFile(dir.path() / "raw.json.new", "{\"a\": 1}");
    writeFile(dir.path() / "save.json", "{}");
    EXPECT_FALSE(watcher.takeChange(T0));
    EXPECT_FALSE(watcher.takeChange(T0 + 1s));

    // Renamed over the story: a change, and the watch goes on after it (a watch on the file
    // itself would have stayed with the replaced one).
    ASSERT_EQ(std::rename((dir.path() / "raw.json.new").c_str(), story.c_str()), 0);
    EXPECT_FALSE(watcher.takeChange(T0 + 2s));
    EXPECT_TRUE(watcher.takeChange(T0 + 2s + StoryWatcher::SETTLE));
    for (int save = 0; save < 2; ++save) {
        const auto at = T0 + 3s * (save + 1);
        writeFile(dir.path() / "raw.json.new", "{\"b\": 2}");
        ASSERT_EQ(std::rename((dir.path() / "raw.json.new").c_str(), story.c_str()), 0);
        EXPECT_FALSE(watcher.takeChange(at));
        EXPECT_TRUE(watcher.takeChange(at + StoryWatcher::SETTLE)) << "save " << save;
    }

    // Removed and written afresh.
    std::filesystem::remove(story);
    writeFile(story, "{}");
    EXPECT_FALSE(watcher.takeChange(T0 + 20s));
    EXPECT_TRUE(watcher.takeChange(T0 + 21s));
}

// A story that is a symbolic link into another folder: a change of the file it names counts, as
// does the link being pointed elsewhere; a neighbour of the target does not.
TEST(StoryWatcher, FollowsAStoryThatIsALinkIntoAnotherFolder) {
    TempDir dir;
    const auto target = dir.path() / "stories" / "mine.json";
    writeFile(target, "{}");
    writeFile(dir.path() / "game" / "save.json", "{}");
    const auto story = dir.path() / "game" / "raw.json";
    std::filesystem::create_symlink(target, story);
    StoryWatcher watcher(story);
    writeFile(dir.path() / "stories" / "other.json", "{}");
    EXPECT_FALSE(watcher.takeChange(T0 + 1s));
    writeFile(target, "{\"a\": 1}");
    EXPECT_FALSE(watcher.takeChange(T0 + 2s));
    EXPECT_TRUE(watcher.takeChange(T0 + 2s + StoryWatcher::SETTLE));
}

}  // namespace
