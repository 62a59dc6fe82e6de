// The command history kept between runs: where its file lives, reading it and writing it. The
// window keeps the lines typed into its input box here; any mode that reads typed lines may use
// the same file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The history file: $XDG_STATE_HOME/brackenmoor/history when that variable holds an absolute path,
// else $HOME/.local/state/brackenmoor/history; nothing when neither gives a place. The arguments
// are the two variables' values (null when unset).
std::optional<std::filesystem::path> historyFilePath(const char* xdgStateHome, const char* home);
// The same, from the environment.
std::optional<std::filesystem::path> historyFilePath();

// A line as the history keeps it: printable UTF-8 only (control characters and malformed bytes
// dropped), cut at a character boundary to the input box's TEXT_INPUT_MAX_TEXT bytes.
std::string historyLine(const std::string& line);

// The file holds one entered line per line, oldest first, in UTF-8.
class HistoryFile {
   public:
    explicit HistoryFile(std::filesystem::path path) : path_(std::move(path)) {}
    // The lines of the file, oldest first, at most the last HISTORY_LINES_KEPT. A missing file
    // gives none; so does a broken one (unreadable, too large, not UTF-8, control characters),
    // which is logged and moved aside at the first write instead of being overwritten.
    std::vector<std::string> read();
    // Writes the last HISTORY_LINES_KEPT of `lines` atomically, creating the folder, each as
    // historyLine makes it (a line left empty is not written), so that what is written always
    // reads back. Returns
    // false (logged) when the file could not be written; the game goes on without it.
    bool write(const std::vector<std::string>& lines);
    const std::filesystem::path& path() const { return path_; }

   private:
    std::filesystem::path path_;
    bool setAsideFirst_ = false;  // the file was broken: keep it under another name
};
