// The check mode.
#include "app/CheckMode.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "content/ContentCheck.h"
#include "content/ContentLoader.h"
#include "game/Game.h"

std::optional<std::filesystem::path> storyFileToRead(const std::optional<std::string>& file,
                                                     const char* executable) {
    if (file) return std::filesystem::path(*file);
    std::string whereLooked;
    const auto assetsDir = findAssetsDir(executable, whereLooked);
    if (!assetsDir) {
        std::cerr << "brackenmoor: no assets folder with raw.json found; looked in " << whereLooked
                  << std::endl;
        return std::nullopt;
    }
    return StoryFiles::inFolder(*assetsDir).content;
}

// Checks a story file and the save file beside it; prints every problem and a summary line.
int runCheck(const std::optional<std::string>& file, const char* executable) {
    const auto storyPath = storyFileToRead(file, executable);
    if (!storyPath) return 1;
    const std::filesystem::path& path = *storyPath;
    std::vector<Problem> problems;
    std::vector<std::string> lines;
    nlohmann::json content;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cout << path.string() << ": error: cannot open the file\n1 error, 0 warnings" << std::endl;
        return 1;
    }
    try {
        content = nlohmann::json::parse(in, nullptr, true, false);
    } catch (const nlohmann::json::parse_error& e) {
        std::cout << path.string() << ": error: not valid JSON: " << jsonErrorText(e)
                  << "\n1 error, 0 warnings" << std::endl;
        return 1;
    }
    for (const Problem& problem : checkContent(content)) {
        lines.push_back(formatProblem(path.string(), problem));
        problems.push_back(problem);
    }
    const auto savePath = path.parent_path() / "save.json";
    std::ifstream saveIn(savePath, std::ios::binary);
    if (saveIn) {
        try {
            const nlohmann::json save = nlohmann::json::parse(saveIn, nullptr, true, false);
            for (const Problem& problem : checkSaveRecord(save, content)) {
                lines.push_back(formatProblem(savePath.string(), problem));
                problems.push_back(problem);
            }
        } catch (const nlohmann::json::parse_error& e) {
            lines.push_back(savePath.string() +
                            ": error: not valid JSON; the game keeps it aside and starts a new record");
            problems.push_back({Severity::ERROR, "", ""});
        }
    }
    for (const auto& line : lines) std::cout << line << "\n";
    const std::size_t errors = countErrors(problems);
    const std::size_t warnings = problems.size() - errors;
    std::cout << errors << (errors == 1 ? " error, " : " errors, ") << warnings
              << (warnings == 1 ? " warning" : " warnings") << std::endl;
    return errors == 0 ? 0 : 1;
}
