// The state folder and the command history file.
#include "app/History.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "util/Utf8.h"

namespace {

// Whether `line` can go back into the input: whole UTF-8 characters and no control characters.
bool isUsableLine(const std::string& line) {
    if (line.empty()) return false;
    for (std::size_t i = 0; i < line.size();) {
        int bytes = 1;
        const int codepoint = decodeCodepoint(line, i, bytes);
        if (codepoint == '?' && line[i] != '?') return false;
        if (codepoint < 0x20 || codepoint == 0x7F || (codepoint >= 0x80 && codepoint < 0xA0)) return false;
        i += static_cast<std::size_t>(bytes);
    }
    return true;
}

}  // namespace

std::filesystem::path stateFolder() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "brackenmoor";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::filesystem::path(home) / ".local" / "state" / "brackenmoor";
    return {};
}

std::filesystem::path historyFile() {
    const std::filesystem::path folder = stateFolder();
    return folder.empty() ? folder : folder / "history";
}

std::vector<std::string> loadHistory(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (isUsableLine(line)) lines.push_back(line);
    }
    if (lines.size() > HISTORY_LIMIT)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(HISTORY_LIMIT));
    return lines;
}

bool saveHistory(const std::filesystem::path& path, const std::vector<std::string>& lines,
                 std::string& error) {
    if (path.empty()) {
        error = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string text;
    const std::size_t first = lines.size() > HISTORY_LIMIT ? lines.size() - HISTORY_LIMIT : 0;
    for (std::size_t i = first; i < lines.size(); ++i) text += lines[i] + "\n";

    // A unique temporary name beside the file, created afresh, so two games saving at once
    // never write into one temporary file and a planted link is never followed.
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot create a file in " + path.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    bool written = true;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    if (written) written = ::fsync(fd) == 0;
    const int writeErrno = errno;
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
