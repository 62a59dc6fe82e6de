// Finding the assets and reading the content file; content errors name their place in the file.
#include "content/ContentLoader.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <fstream>

#include "content/ContentCheck.h"

using nlohmann::json;

std::optional<std::filesystem::path> findAssetsDir(const std::filesystem::path& executablePath,
                                                   std::string& whereLooked) {
    std::error_code ec;
    std::vector<std::filesystem::path> candidates{std::filesystem::current_path(ec) / "assets"};
    if (!executablePath.empty()) {
        const auto exeDir = std::filesystem::absolute(executablePath, ec).parent_path();
        candidates.push_back(exeDir / "assets");
        candidates.push_back(exeDir.parent_path() / "assets");  // the build folder sits beside assets/
    }
    whereLooked.clear();
    for (const auto& candidate : candidates) {
        if (std::filesystem::exists(candidate / "raw.json", ec)) return candidate;
        whereLooked += (whereLooked.empty() ? "" : ", ") + candidate.string();
    }
    return std::nullopt;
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
