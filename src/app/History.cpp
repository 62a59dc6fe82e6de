// The command history's file.
#include "app/History.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <system_error>

#include "screen/InputBox.h"
#include "util/AtomicFile.h"
#include "util/UserDirs.h"
#include "util/Utf8.h"

namespace {

// A history file larger than this is not a history the game wrote.
constexpr std::uintmax_t MAX_HISTORY_FILE_BYTES = 1 << 20;

// Splits the file's text into its lines; false when a line holds anything but printable UTF-8.
bool splitLines(const std::string& text, std::vector<std::string>& lines) {
    // Walks the text one line feed at a time; the last line needs no line feed, and blank lines
    // are dropped, so "a\n\nb\n" gives two lines.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // A CR LF ending loses its carriage return before the check, which would otherwise refuse
        // the line for a control character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // printableText drops what is not printable UTF-8, so a line it changes held such bytes,
        // and the whole file is refused.
        if (printableText(line) != line) return false;
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> historyFilePath(const char* xdgStateHome, const char* home) {
    const auto folder = userDir(xdgStateHome, home, std::filesystem::path(".local") / "state");
    if (!folder) return std::nullopt;
    return *folder / "history";
}

std::optional<std::filesystem::path> historyFilePath() {
    return historyFilePath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

std::vector<std::string> HistoryFile::read() {
    std::vector<std::string> lines;
    std::string text;
    std::string why;
    // Never blocks: a FIFO or a device at the history's place is set aside like a broken file.
    const FileRead read = readRegularFile(path_, text, why, MAX_HISTORY_FILE_BYTES);
    // A missing file is a first run, not a broken history: nothing is set aside.
    if (read == FileRead::MISSING) return {};
    if (read != FileRead::READ || !splitLines(text, lines)) {
        SPDLOG_ERROR("The command history {} cannot be read ({}); starting with an empty history.",
                     path_.string(), read == FileRead::READ ? "a line that is not printable text" : why);
        // The next write then moves this file aside before writing, so its contents are not
        // overwritten.
        setAsideFirst_ = true;
        return {};
    }
    // With HISTORY_LINES_KEPT plus three lines, the three oldest are erased.
    if (lines.size() > HISTORY_LINES_KEPT)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(HISTORY_LINES_KEPT));
    return lines;
}

std::string historyLine(const std::string& line) {
    std::string clean = printableText(line);
    if (clean.size() <= TEXT_INPUT_MAX_TEXT) return clean;
    std::size_t end = TEXT_INPUT_MAX_TEXT;
    while (end > 0 && (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) --end;  // a whole character
    clean.resize(end);
    return clean;
}

bool HistoryFile::write(const std::vector<std::string>& lines) {
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    std::string error;
    if (setAsideFirst_) {
        const auto aside = setFileAside(path_, error);
        // When the broken file cannot be moved, nothing is written and setAsideFirst_ stays set,
        // so the next write tries again.
        if (!aside) {
            SPDLOG_ERROR(
                "The command history {} could not be read nor moved aside ({}); it is left as it is.",
                path_.string(), error);
            return false;
        }
        SPDLOG_ERROR("The command history {} could not be read; it was moved aside to {}.", path_.string(),
                     aside->string());
        setAsideFirst_ = false;
    }
    std::string text;
    // With three more lines than HISTORY_LINES_KEPT, writing starts at index 3; otherwise it
    // starts at 0.
    const std::size_t first = lines.size() > HISTORY_LINES_KEPT ? lines.size() - HISTORY_LINES_KEPT : 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string line = historyLine(lines[i]);
        if (!line.empty()) text += line + "\n";
    }
    if (writeFileAtomically(path_, text, error)) return true;
    SPDLOG_ERROR("Can't write the command history {}: {}", path_.string(), error);
    return false;
}
