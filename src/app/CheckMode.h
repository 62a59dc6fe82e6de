// The check mode: every problem of a story file and the save file beside it, for authors.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Checks a story file (by default the one in the assets folder found from `executable`) and the
// save.json beside it; prints every problem and a summary line. Returns the exit status: 1 when
// there are errors.
int runCheck(const std::optional<std::string>& file, const char* executable);

// The story file an author names, or by default the one in the assets folder found from
// `executable`; nothing (with a message on standard error) when there is none.
std::optional<std::filesystem::path> storyFileToRead(const std::optional<std::string>& file,
                                                     const char* executable);

// The errors of the story file at `path` and the save.json beside it, each line as --check prints
// it (warnings left out); none when the story can be played.
std::vector<std::string> storyFileErrors(const std::filesystem::path& path);
