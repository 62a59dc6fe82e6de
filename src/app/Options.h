// The command line, read once into one struct: options in any order, each at most once; an
// unknown option or a stray word anywhere is an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ColourChoice { AUTO, ALWAYS, NEVER };

struct Options {
    bool terminal = false;
    bool screen = false;
    bool verbose = false;
    bool newGame = false;
    bool window = false;
    bool reveal = false;
    bool watch = false;
    bool exactColours = false;
    bool speak = false;
    ColourChoice colour = ColourChoice::AUTO;
    std::optional<std::uint32_t> seed;
    std::optional<std::string> script;
    std::optional<std::string> logFile;
    std::optional<std::string> storyFile;
    // --check [FILE]: checked is set, with the file when one was named.
    bool check = false;
    std::optional<std::string> checkFile;
    // --map OUT [FILE]
    std::optional<std::string> mapOut;
    std::optional<std::string> mapFile;
};

// What reading the command line came to: the options, or the help or the version to print, or a
// usage error (one line, for standard error; exit status 2).
struct ParsedCommandLine {
    Options options;
    bool help = false;
    bool version = false;
    std::optional<std::string> error;
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);
