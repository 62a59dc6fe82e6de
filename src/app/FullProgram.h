// The game's private files — the full program and the window's shared object — and handing a
// mode over to the full program.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Where the private file `name` may be: beside the running program (a build folder), then in
// the private folder chosen at configure time, relative to the program's folder (an installed
// game; by default ../lib/brackenmoor). Empty, with `error` set, when the
// running program cannot find its own folder.
std::vector<std::filesystem::path> privateFileCandidates(const std::string& name, std::string& error);

// Runs brackenmoor-full in place of this process with the same options. argv[0] is kept when it
// names a folder, else it becomes this program's own path, so that the full program looks for the
// story where this one would. Returns only when it cannot: the message is on standard error and
// the result is the exit status.
int runFullProgram(char** argv);
