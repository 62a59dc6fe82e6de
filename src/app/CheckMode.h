// The check mode: every problem of a story file and the save file beside it, for authors.
#pragma once

#include <optional>
#include <string>

// Checks a story file (by default the one in the assets folder found from `executable`) and the
// save.json beside it; prints every problem and a summary line. Returns the exit status: 1 when
// there are errors.
int runCheck(const std::optional<std::string>& file, const char* executable);
