// Finding the assets and reading the content file; content errors name their place in the file.
#include "content/ContentLoader.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <system_error>
#include <type_traits>

#include "content/ContentCheck.h"
#include "util/InstallPaths.h"

using nlohmann::json;

std::optional<StoryFolder> findStoryFolder(const std::filesystem::path& executablePath,
                                           std::string& whereLooked) {
    std::error_code ec;
    std::vector<StoryFolder> candidates;
    std::filesystem::path executable = executablePath;
    if (!executable.empty() && !executable.has_parent_path()) {
        // Started through PATH: argv[0] holds only the name, so ask the system where the program is.
        executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    }
    // An installed game plays its installed story wherever it is started from; the current
    // folder's assets/ counts only for a game run from its build tree. Started through a symbolic
    // link (one in ~/bin, say), the program's files lie beside the program, not beside the link.
    std::filesystem::path exeDir;
    if (!executable.empty()) {
        const auto real = std::filesystem::canonical(executable, ec);
        if (!ec) executable = real;
        exeDir = std::filesystem::absolute(executable, ec).parent_path();
    }
    if (!exeDir.empty())
        candidates.push_back({(exeDir / BRACKENMOOR_STORY_FROM_PROGRAM).lexically_normal(), true});
    candidates.push_back({std::filesystem::current_path(ec) / "assets", false});
    if (!exeDir.empty()) {
        candidates.push_back({exeDir / "assets", false});
        candidates.push_back(
            {exeDir.parent_path() / "assets", false});  // the build folder sits beside assets/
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

namespace {

// The library's own document builder, but a failure is remembered with the byte it happened at
// instead of thrown: a number too large for a double is reported through here without a place.
class LocatingParser : public nlohmann::detail::json_sax_dom_parser<json> {
   public:
    explicit LocatingParser(json& result) : json_sax_dom_parser(result, false) {}
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& /*lastToken*/, const Exception& e) {
        failed = true;
        bytePosition = position;
        message = jsonErrorText(e);
        withPlace = std::is_base_of_v<json::parse_error, Exception>;  // says "at line L, column C"
        return false;
    }
    bool failed = false;
    bool withPlace = false;
    std::size_t bytePosition = 0;
    std::string message;
};

}  // namespace

std::optional<json> parseJsonText(const std::string& text, std::string& error) {
    json result;
    LocatingParser parser(result);
    try {
        json::sax_parse(text, &parser, json::input_format_t::json, true, false);
    } catch (const std::exception& e) {  // the builder's own failures, such as running out of memory
        error = jsonErrorText(e);
        return std::nullopt;
    }
    if (!parser.failed) return result;
    error = parser.message;
    if (!parser.withPlace) {
        // The place as the library gives it for syntax errors: the line, and the bytes read of it.
        const auto end =
            text.begin() + static_cast<std::ptrdiff_t>(std::min(parser.bytePosition, text.size()));
        const auto line = 1 + std::count(text.begin(), end, '\n');
        const auto lineStart = std::find(std::make_reverse_iterator(end), text.rend(), '\n').base();
        error += fmt::format(" at line {}, column {}", line, end - lineStart);
    }
    return std::nullopt;
}

std::string describeContentException(const std::exception& e, const std::filesystem::path& contentPath) {
    if (dynamic_cast<const ContentError*>(&e) != nullptr) return e.what();
    // With diagnostics on, the JSON library names the place as "(/pointer)" in its message.
    return fmt::format("{}: {}", contentPath.string(), jsonErrorText(e));
}

std::optional<std::string> readStoryBytes(const std::filesystem::path& path, std::string& why) {
    std::error_code ec;
    // A folder opens for reading but reads as nothing, which would pass for an empty file.
    if (std::filesystem::is_directory(path, ec)) {
        why = "it is a folder";
        return std::nullopt;
    }
    // Read with the system's calls rather than a file stream: the browser build then links none
    // of the stream and locale library.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::generic_category().message(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            why = std::generic_category().message(errno);
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

json loadContent(const std::filesystem::path& path) {
    std::string why;
    const std::optional<std::string> text = readStoryBytes(path, why);
    if (!text) throw ContentError(fmt::format("{}: cannot open the content file: {}", path.string(), why));
    std::string error;
    std::optional<json> parsed = parseJsonText(*text, error);
    if (!parsed) throw ContentError(fmt::format("{}: not valid JSON: {}", path.string(), error));
    json content = std::move(*parsed);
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
