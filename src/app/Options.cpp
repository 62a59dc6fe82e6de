/*
 * Turns the program's arguments into Options with CLI11 and reports the first problem as text.
 * parseCommandLine registers every flag and option, lets CLI11 parse, and on a parse error
 * rewrites the library's message into the game's wording and returns at once. Otherwise it
 * converts the raw strings (the colour choice, the seed and the optional values) into Options
 * fields, stopping at the first bad one. It then asks inconsistency for the first clash between
 * options. A request for help or the version skips both of those later steps.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <charconv>

namespace {

// from_chars takes only digits into an unsigned value: "-1", "+5" and " 5" fail, "4294967296"
// fails as out of range, and "12x" fails because end stops short of the text's end.
std::optional<std::uint32_t> parseSeed(const std::string& text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The checks between options, once all are read: the first that fails, or nothing.
std::optional<std::string> inconsistency(const Options& o) {
    // Counts how many of the five modes were asked for. The checks below are tried in order and
    // only the first failing message is returned, so --check with --script reports the --check
    // clash.
    const int modes = (o.check ? 1 : 0) + (o.mapOut ? 1 : 0) + (o.script ? 1 : 0) + (o.terminal ? 1 : 0) +
                      (o.window ? 1 : 0);
    if (o.check && modes > 1) return "--check cannot go with --map, --script, --terminal or --window";
    if (o.mapOut && modes > 1) return "--map cannot go with --script, --terminal or --window";
    if (o.screen && !o.script) return "--screen works only with --script";
    if (o.terminal && o.script) return "choose either --terminal or --script";
    if (o.newGame && o.script) return "--new works only with the window or --terminal";
    if (o.window && (o.terminal || o.script)) return "--window cannot go with --terminal or --script";
    if (o.reveal && !o.terminal) return "--reveal works only with --terminal";
    if (o.watch && o.script) return "--watch works only in the window or with --terminal";
    return std::nullopt;
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    Options& o = parsed.options;
    CLI::App app;
    // The program prints its own help and version (the usage text), and takes no words but options.
    app.set_help_flag();
    app.allow_extras(false);
    app.add_flag("--help", parsed.help);
    app.add_flag("--version", parsed.version);
    app.add_flag("--terminal", o.terminal);
    app.add_flag("--screen", o.screen);
    app.add_flag("-v,--verbose", o.verbose);
    app.add_flag("--new", o.newGame);
    app.add_flag("--window", o.window);
    app.add_flag("--reveal", o.reveal);
    app.add_flag("--watch", o.watch);
    app.add_flag("--exact-colours,--exact-colors", o.exactColours);
    app.add_flag("--speak", o.speak);
    std::string colour;
    // expected(0, 1) lets --color stand alone with colour left empty, which is read below as
    // always.
    CLI::Option* colourOption = app.add_option("--color,--colour", colour)->expected(0, 1);
    std::string seed;
    CLI::Option* seedOption = app.add_option("--seed", seed);
    std::string script, logFile, storyFile;
    CLI::Option* scriptOption = app.add_option("--script", script);
    CLI::Option* logOption = app.add_option("--log", logFile);
    CLI::Option* storyOption = app.add_option("--story", storyFile);
    std::vector<std::string> check;
    CLI::Option* checkOption = app.add_option("--check", check)->expected(0, 1);
    std::vector<std::string> map;
    CLI::Option* mapOption = app.add_option("--map", map)->expected(1, 2);
    // Any of these given twice is a parse error rather than one value silently winning.
    for (CLI::Option* option :
         {colourOption, seedOption, scriptOption, logOption, storyOption, checkOption, mapOption})
        option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::string message = e.what();
        for (const char* stray :
             {"The following arguments were not expected: ", "The following argument was not expected: "}) {
            const std::string prefix = stray;
            // A starts-with test: a stray word such as foo turns "The following argument was not
            // expected: foo" into "unknown option or word: foo".
            if (message.rfind(prefix, 0) == 0)
                message = "unknown option or word: " + message.substr(prefix.size());
        }
        // The text before the marker is kept, so a message "--seed: At Most 1 required ..."
        // becomes "--seed is given more than once".
        if (const auto at = message.find(": At Most 1 required"); at != std::string::npos)
            message = message.substr(0, at) + " is given more than once";
        // An option at the end of the line without its value: say what the value is.
        static const std::pair<const char*, const char*> VALUES[] = {
            {"--map", "the file to draw the map in"},
            {"--script", "a file of commands (or -)"},
            {"--log", "the file to write the log to"},
            {"--seed", "a whole number from 0 to 4294967295"},
            {"--story", "the story file"}};
        for (const auto& [option, value] : VALUES) {
            if (message.rfind(std::string(option) + ": ", 0) == 0 &&
                message.find(" required ") != std::string::npos &&
                message.find(" missing") != std::string::npos)
                message = std::string(option) + " needs " + value;
        }
        parsed.error = message;
        return parsed;
    }
    // Help and version are answered even beside options that would clash, since the conversions
    // and checks below are skipped.
    if (parsed.help || parsed.version) return parsed;
    if (colourOption->count() > 0) {
        if (colour.empty() || colour == "always") {
            o.colour = ColourChoice::ALWAYS;
        } else if (colour == "auto") {
            o.colour = ColourChoice::AUTO;
        } else if (colour == "never") {
            o.colour = ColourChoice::NEVER;
        } else {
            parsed.error = "--color takes auto, always or never, not '" + colour + "'";
            return parsed;
        }
    }
    if (seedOption->count() > 0) {
        o.seed = parseSeed(seed);
        if (!o.seed) {
            parsed.error = "--seed needs a whole number from 0 to 4294967295, not '" + seed + "'";
            return parsed;
        }
    }
    if (scriptOption->count() > 0) o.script = script;
    if (logOption->count() > 0) o.logFile = logFile;
    if (storyOption->count() > 0) o.storyFile = storyFile;
    if (checkOption->count() > 0) {
        o.check = true;
        // A bare --check and a --check with an empty value both leave checkFile unset.
        if (!check.empty() && !check.front().empty()) o.checkFile = check.front();
    }
    if (mapOption->count() > 0) {
        // expected(1, 2) gives map one or two values, so front() always exists here.
        o.mapOut = map.front();
        if (map.size() > 1) o.mapFile = map[1];
    }
    // Nothing when the options agree.
    parsed.error = inconsistency(o);
    return parsed;
}
