// The command line: options in any order, values where they belong, every mistake a usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// Puts the program's name in front as argv[0], as on a real command line. The pointers come from
// the strings in words, which lives until parse returns, so they stay valid during the call.
ParsedCommandLine parse(std::vector<std::string> words) {
    words.insert(words.begin(), "brackenmoor");
    std::vector<const char*> argv;
    for (const auto& word : words) argv.push_back(word.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// A short account of what was read, to compare in one string.
std::string summary(const ParsedCommandLine& p) {
    // Error, help and version are checked in that order, and each one hides every option, so a row
    // that expects "help" shows nothing else.
    if (p.error) return "error: " + *p.error;
    if (p.help) return "help";
    if (p.version) return "version";
    const Options& o = p.options;
    std::string s;
    // Each flag that is on adds its name and a space; the final space is cut off on return.
    const auto flag = [&](bool on, const char* name) {
        if (on) s += std::string(name) + " ";
    };
    // Names are added in a fixed order, whatever order the command line used, so rows with
    // reordered words expect one and the same string.
    flag(o.terminal, "terminal");
    flag(o.screen, "screen");
    flag(o.verbose, "verbose");
    flag(o.newGame, "new");
    flag(o.window, "window");
    flag(o.reveal, "reveal");
    flag(o.watch, "watch");
    flag(o.exactColours, "exact");
    flag(o.speak, "speak");
    // The default colour choice adds nothing, so only always and never show up.
    if (o.colour == ColourChoice::ALWAYS) s += "colour=always ";
    if (o.colour == ColourChoice::NEVER) s += "colour=never ";
    // The seed is dereferenced only when present, so --seed 0 still shows as seed=0.
    if (o.seed) s += "seed=" + std::to_string(*o.seed) + " ";
    if (o.script) s += "script=" + *o.script + " ";
    if (o.logFile) s += "log=" + *o.logFile + " ";
    if (o.storyFile) s += "story=" + *o.storyFile + " ";
    // --check and --map may come without a file; value_or shows (default) in place of the missing
    // one.
    if (o.check) s += "check=" + o.checkFile.value_or("(default)") + " ";
    if (o.mapOut) s += "map=" + *o.mapOut + "," + o.mapFile.value_or("(default)") + " ";
    // An empty summary means that no option changed anything, which the table writes as
    // "(window)".
    return s.empty() ? "(window)" : s.substr(0, s.size() - 1);
}

TEST(CommandLine, OptionsInAnyOrderAndEveryMistakeAnError) {
    struct Case {
        std::vector<std::string> words;
        std::string expected;
    };
    // Each pair of rows with the same words in different orders must give the same summary. Every
    // error row expects the exact message, including the value it quotes back.
    const Case cases[] = {
        {{}, "(window)"},
        {{"--help"}, "help"},
        {{"--version"}, "version"},
        {{"--script", "x.txt", "--seed", "7", "--screen"}, "screen seed=7 script=x.txt"},
        {{"--screen", "--seed", "7", "--script", "x.txt"}, "screen seed=7 script=x.txt"},
        {{"--terminal", "--reveal", "--new", "--color=never"}, "terminal new reveal colour=never"},
        {{"--color", "--terminal"}, "terminal colour=always"},
        {{"--colour", "always", "--terminal"}, "terminal colour=always"},
        {{"--exact-colours"}, "exact"},
        {{"--exact-colors", "--window", "--watch"}, "window watch exact"},
        {{"--speak", "--new"}, "new speak"},
        {{"-v", "--log", "out.log"}, "verbose log=out.log"},
        // --check and --map take their files only when one follows, never an option.
        {{"--check"}, "check=(default)"},
        {{"--check", "story.json"}, "check=story.json"},
        {{"--check", "-v"}, "verbose check=(default)"},
        {{"--check", "--log", "c.log"}, "log=c.log check=(default)"},
        {{"-v", "--check", "s.json", "--log", "c.log"}, "verbose log=c.log check=s.json"},
        {{"--map", "out.svg"}, "map=out.svg,(default)"},
        {{"--map", "out.svg", "s.json", "-v"}, "verbose map=out.svg,s.json"},
        {{"--story", "mine.json", "--terminal"}, "terminal story=mine.json"},
        // Mistakes.
        {{"--bogus"}, "error: unknown option or word: --bogus"},
        {{"--map", "out.svg", "--bogus"}, "error: unknown option or word: --bogus"},
        {{"--script", "x.txt", "stray"}, "error: unknown option or word: stray"},
        {{"--map"}, "error: --map needs the file to draw the map in"},
        {{"--seed"}, "error: --seed needs a whole number from 0 to 4294967295"},
        {{"--terminal", "--script"}, "error: --script needs a file of commands (or -)"},
        {{"--log"}, "error: --log needs the file to write the log to"},
        {{"--story"}, "error: --story needs the story file"},
        {{"--seed", "x"}, "error: --seed needs a whole number from 0 to 4294967295, not 'x'"},
        {{"--seed", "4294967296"},
         "error: --seed needs a whole number from 0 to 4294967295, not '4294967296'"},
        {{"--seed", "1", "--seed", "2"}, "error: --seed is given more than once"},
        {{"--color=sometimes"}, "error: --color takes auto, always or never, not 'sometimes'"},
        {{"--screen"}, "error: --screen works only with --script"},
        {{"--terminal", "--script", "x"}, "error: choose either --terminal or --script"},
        {{"--script", "x", "--new"}, "error: --new works only with the window or --terminal"},
        {{"--window", "--terminal"}, "error: --window cannot go with --terminal or --script"},
        {{"--reveal"}, "error: --reveal works only with --terminal"},
        {{"--watch", "--script", "x"}, "error: --watch works only in the window or with --terminal"},
        {{"--check", "--map", "o.svg"},
         "error: --check cannot go with --map, --script, --terminal or --window"},
        {{"--map", "o.svg", "--terminal"}, "error: --map cannot go with --script, --terminal or --window"},
    };
    for (const Case& c : cases) {
        std::string line;
        // The words, joined by spaces, name the failing row in the output.
        for (const auto& w : c.words) line += w + " ";
        EXPECT_EQ(summary(parse(c.words)), c.expected) << line;
    }
}

}  // namespace
