// Writing a file so that it is either the old file or the whole new one, never a part.
#pragma once

#include <filesystem>
#include <string>

// Writes `text` to `path` atomically: a temporary file beside it is written and flushed to disk,
// then renamed over the old file, and the rename is made durable. Returns false with the
// system's reason in `error` when the write failed; the old file is then untouched.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& error);
