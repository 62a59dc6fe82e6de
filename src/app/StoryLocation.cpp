// Finding the story and the endings record of a run, in the source tree or in an installation.
#include "app/StoryLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <system_error>

#include "content/ContentLoader.h"
#include "util/UserDirs.h"

// userDir gives nothing when neither variable yields a folder; value_or turns that into an empty
// path, which the callers read as no data folder.
std::filesystem::path playerDataFolder(const char* xdgDataHome, const char* home) {
    return userDir(xdgDataHome, home, std::filesystem::path(".local") / "share")
        .value_or(std::filesystem::path());
}

std::optional<StoryFiles> locateStoryFiles(const std::filesystem::path& executable, std::string& whereLooked,
                                           const std::filesystem::path& dataFolder) {
    const auto folder = findStoryFolder(executable, whereLooked);
    if (!folder) return std::nullopt;
    StoryFiles files = StoryFiles::inFolder(folder->path);
    // A story found in the source tree keeps its endings record beside it. Only an installed story
    // has its record redirected to the data folder.
    if (!folder->installed) return files;

    // The shipped save.json is remembered before files.save is redirected, because it is the
    // source of the first copy.
    const std::filesystem::path shipped = files.save;
    files.save = dataFolder / "save.json";
    std::error_code ec;
    if (dataFolder.empty()) {
        files.save.clear();
        std::cerr << "brackenmoor: no data folder for the endings record (neither XDG_DATA_HOME nor HOME is "
                     "set); the endings reached are not kept"
                  << std::endl;
    } else if (!std::filesystem::exists(files.save, ec)) {
        // The copy happens only when no record exists yet, so a record the player already has is
        // never replaced. Any error from creating the folder or copying is reported, and play goes
        // on.
        std::filesystem::create_directories(dataFolder, ec);
        if (!ec) std::filesystem::copy_file(shipped, files.save, ec);
        if (ec) {
            std::cerr << "brackenmoor: cannot start the endings record " << files.save.string() << " from "
                      << shipped.string() << ": " << ec.message() << std::endl;
        }
    }
    return files;
}

std::filesystem::path playerDataFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the home folder listed for the current user in the
    // password database.
    if (home == nullptr || *home == '\0') {
        const passwd* user = getpwuid(getuid());
        if (user != nullptr) home = user->pw_dir;
    }
    return playerDataFolder(std::getenv("XDG_DATA_HOME"), home);
}

std::optional<StoryFiles> locateStoryFiles(const std::filesystem::path& executable,
                                           std::string& whereLooked) {
    return locateStoryFiles(executable, whereLooked, playerDataFolder());
}

std::string storyName(const std::filesystem::path& storyFile) {
    std::error_code ec;
    // The path is made absolute and normalised first, so a relative "raw.json", or one reached
    // through "..", still has a real parent folder to be named by.
    std::filesystem::path file = std::filesystem::absolute(storyFile, ec).lexically_normal();
    if (file.stem() != "raw") return file.stem().string();
    std::filesystem::path folder = file.parent_path();
    // For example, /games/moor/assets/raw.json gives "moor", and so does /games/moor/raw.json. An
    // assets folder directly under the root stays "assets".
    if (folder.filename() == "assets" && folder.has_parent_path() &&
        folder.parent_path() != folder.root_path())
        folder = folder.parent_path();
    // A raw.json at the root has a parent with no name, so it falls back to "raw".
    return folder.filename().empty() ? std::string("raw") : folder.filename().string();
}

StoryFiles storyFileFiles(const std::filesystem::path& storyFile, const std::filesystem::path& dataFolder) {
    StoryFiles files = StoryFiles::inFolder(storyFile.parent_path());
    files.content = storyFile;
    files.save.clear();
    if (dataFolder.empty()) {
        std::cerr << "brackenmoor: no data folder for the endings record (neither XDG_DATA_HOME nor HOME is "
                     "set); the endings reached are not kept"
                  << std::endl;
        return files;
    }
    // For example, /x/tale.json keeps its record in dataFolder/stories/tale/save.json.
    const std::filesystem::path folder = dataFolder / "stories" / storyName(storyFile);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A failure here is only reported; files.save is still set to the path below.
    if (ec) {
        std::cerr << "brackenmoor: cannot make the folder for the endings record " << folder.string() << ": "
                  << ec.message() << std::endl;
    }
    files.save = folder / "save.json";
    return files;
}
