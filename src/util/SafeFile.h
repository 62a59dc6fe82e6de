// Writing a file so that a reader always finds either the old or the new version, and keeping a
// file that could not be read out of the way instead of overwriting it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Writes `text` to `path` atomically: a temporary file beside it (`path` + ".tmp") is written and
// flushed to disk, then renamed over the old file. Returns false with the reason in `error` when
// the write failed; the old file is then untouched and the temporary file removed.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view text, std::string& error);

// Renames `path` to the first of `path`.unreadable, `path`.unreadable.1, … that does not exist.
// Returns the new name, or nothing with the reason in `error`.
std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& path, std::string& error);
