// Finding the assets and reading the content file; content errors name their place in the file.
#include "content/ContentLoader.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <fstream>

#include "content/ContentCheck.h"

using nlohmann::json;

std::optional<StoryFolder> findStoryFolder(const std::filesystem::path& executablePath,
                                           std::string& whereLooked) {
    std::error_code ec;
    std::vector<StoryFolder> candidates{{std::filesystem::current_path(ec) / "assets", false}};
    std::filesystem::path executable = executablePath;
    if (!executable.empty() && !executable.has_parent_path()) {
        // Started through PATH: argv[0] holds only the name, so ask the system where the program is.
        executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    }
    if (!executable.empty()) {
        const auto exeDir = std::filesystem::absolute(executable, ec).parent_path();
        candidates.push_back({exeDir / "assets", false});
        candidates.push_back(
            {exeDir.parent_path() / "assets", false});  // the build folder sits beside assets/
        candidates.push_back({exeDir.parent_path() / "share" / "brackenmoor", true});  // an installed game
    }
    whereLooked.clear();
    for (const auto& candidate : candidates) {
        if (std::filesystem::exists(candidate.path / "raw.json", ec)) return candidate;
        whereLooked += (whereLooked.empty() ? "" : ", ") + candidate.path.string();
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> findAssetsDir(const std::filesystem::path& executablePath,
                                                   std::string& whereLooked) {
    const auto folder = findStoryFolder(executablePath, whereLooked);
    if (!folder) return std::nullopt;
    return folder->path;
}

std::string jsonErrorText(const std::exception& e) {
    std::string message = e.what();
    if (const auto close = message.find("] ");
        message.rfind("[json.exception.", 0) == 0 && close != std::string::npos) {
        message = message.substr(close + 2);
    }
    return message;
}

std::string describeContentException(const std::exception& e, const std::filesystem::path& contentPath) {
    if (dynamic_cast<const ContentError*>(&e) != nullptr) return e.what();
    // With diagnostics on, the JSON library names the place as "(/pointer)" in its message.
    return fmt::format("{}: {}", contentPath.string(), jsonErrorText(e));
}

json loadContent(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw ContentError(fmt::format("{}: cannot open the content file", path.string()));
    }
    json content;
    try {
        content = json::parse(stream, nullptr, true, false);
    } catch (const json::parse_error& e) {
        throw ContentError(fmt::format("{}: not valid JSON: {}", path.string(), jsonErrorText(e)));
    }
    std::string errors;
    for (const Problem& problem : checkContent(content)) {
        const std::string line = formatProblem(path.string(), problem);
        if (problem.severity == Severity::ERROR) {
            errors += (errors.empty() ? "" : "\n") + line;
        } else {
            SPDLOG_WARN("{}", line);
        }
    }
    if (!errors.empty()) throw ContentError(errors);
    return content;
}
