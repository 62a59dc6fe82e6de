// The check mode.
#include "app/CheckMode.h"

#include <filesystem>
#include <iostream>
#include <vector>

#include "content/ContentCheck.h"
#include "content/ContentLoader.h"
#include "game/Game.h"
#include "game/SaveFile.h"

namespace {

// The problems of the story file at `path`, each line as --check prints it.
void checkStoryFile(const std::filesystem::path& path, std::vector<std::string>& lines,
                    std::vector<Problem>& problems, nlohmann::json& content) {
    auto report = [&](const std::filesystem::path& file, const Problem& problem) {
        lines.push_back(formatProblem(file.string(), problem));
        problems.push_back(problem);
    };
    std::string why;
    const std::optional<std::string> text = readStoryBytes(path, why);
    if (!text) {
        report(path, {Severity::ERROR, "", "cannot open the file: " + why});
        return;
    }
    std::string error;
    std::optional<nlohmann::json> parsed = parseJsonText(*text, error);
    if (!parsed) {
        report(path, {Severity::ERROR, "", "not valid JSON: " + error});
        return;
    }
    content = std::move(*parsed);
    for (const Problem& problem : checkContent(content)) report(path, problem);

    const auto savePath = path.parent_path() / "save.json";
    SaveFileContents save = readSaveFile(savePath);
    if (save.kind == SaveFileContents::UNREADABLE) {
        report(savePath,
               {Severity::ERROR, "", save.problem + "; the game keeps it aside and starts a new record"});
    } else if (save.kind == SaveFileContents::RECORD) {
        for (const Problem& problem : checkSaveRecord(save.record, content)) report(savePath, problem);
    }
}

}  // namespace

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

namespace {

// Every problem of the story file at `path` and the save file beside it, with its printed line.
void checkStoryFile(const std::filesystem::path& path, std::vector<std::string>& lines,
                    std::vector<Problem>& problems) {
    nlohmann::json content;
    try {
        checkStoryFile(path, lines, problems, content);
    } catch (const std::exception& e) {  // the check met something it has no message for
        lines.push_back(formatProblem(path.string(),
                                      {Severity::ERROR, "", std::string("the check stopped: ") + e.what()}));
        problems.push_back({Severity::ERROR, "", ""});
    }
}

}  // namespace

std::vector<std::string> storyFileErrors(const std::filesystem::path& path) {
    std::vector<Problem> problems;
    std::vector<std::string> lines;
    checkStoryFile(path, lines, problems);
    std::vector<std::string> errors;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (problems[i].severity == Severity::ERROR) errors.push_back(lines[i]);
    return errors;
}

// Checks a story file and the save file beside it; prints every problem and a summary line.
int runCheck(const std::optional<std::string>& file, const char* executable) {
    const auto storyPath = storyFileToRead(file, executable);
    if (!storyPath) return 1;
    std::vector<Problem> problems;
    std::vector<std::string> lines;
    checkStoryFile(*storyPath, lines, problems);
    // Which files were checked (the story may have been found by looking in several places).
    std::cout << "Checking " << storyPath->string() << " and the endings record beside it\n";
    for (const auto& line : lines) std::cout << line << "\n";
    const std::size_t errors = countErrors(problems);
    const std::size_t warnings = problems.size() - errors;
    std::cout << errors << (errors == 1 ? " error, " : " errors, ") << warnings
              << (warnings == 1 ? " warning" : " warnings") << std::endl;
    return errors == 0 ? 0 : 1;
}
