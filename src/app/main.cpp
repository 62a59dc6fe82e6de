// Entry point: reads the options, finds the assets and starts the chosen mode.
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <charconv>
#include <ext/stdio_filebuf.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "app/CheckMode.h"
#include "app/GameStart.h"
#include "app/Headless.h"
#include "app/WindowMode.h"
#include "content/ContentLoader.h"

namespace {

constexpr const char* USAGE =
    "Usage: brackenmoor [OPTIONS]\n"
    "A text adventure. With no option it opens the game window.\n"
    "\n"
    "  --terminal       play in the terminal: the story on standard output, commands from\n"
    "                   standard input, the log on standard error\n"
    "  --script FILE    replay the commands in FILE (one per line, '-' for standard input)\n"
    "                   and print the transcript: the story as it appears, each command echoed\n"
    "  --screen         with --script: print only what the window shows after the last command\n"
    "  --check [FILE]   check a story file (default: assets/raw.json) and the save.json beside\n"
    "                   it; prints every problem with its place, exit status 1 on errors\n"
    "  --new            start a new game; the game in progress is kept aside\n"
    "  --seed N         seed the random source of a new game with N (0 to 4294967295), for\n"
    "                   repeatable fights (a resumed game keeps its own seed)\n"
    "  -v, --verbose    with --script: keep the detailed log (below info) on standard error\n"
    "                   also when it is not a terminal\n"
    "  --log FILE       write the detailed log (and the engine's console lines) to FILE, emptied\n"
    "                   first, instead of standard output (window) or standard error (text modes)\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "\n"
    "The story is read from assets/raw.json in the current folder, or beside the program.\n"
    "The window and --terminal keep the game in progress in $XDG_STATE_HOME/brackenmoor\n"
    "(else ~/.local/state/brackenmoor) and resume it at the next start; --script never does.\n";

int usageError(const std::string& message) {
    std::cerr << "brackenmoor: " << message << "\nTry 'brackenmoor --help'.\n";
    return 2;
}

std::optional<std::uint32_t> parseSeed(const std::string& text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The text modes' log and console lines on standard error, through one buffer written out when
// full, at each error and at exit, instead of a write for every line. Standard error written
// directly (the error reports) first flushes this buffer, so the order on it stays.
class BufferedStandardError {
   public:
    explicit BufferedStandardError(spdlog::level::level_enum lowest)
        : buffer_(STDERR_FILENO, std::ios::out, 1 << 16), stream_(&buffer_) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(stream_);
        sink->set_level(lowest);  // the game sets its logger to trace: the sink decides
        auto logger = std::make_shared<spdlog::logger>("brackenmoor-log", sink);
        logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] [%s:%#] %v");
        logger->flush_on(spdlog::level::err);
        spdlog::set_default_logger(logger);
        std::cerr.tie(&stream_);
    }
    ~BufferedStandardError() {
        spdlog::default_logger()->flush();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("brackenmoor-log-off"));
        std::cerr.tie(nullptr);
        stream_.flush();
    }
    BufferedStandardError(const BufferedStandardError&) = delete;
    BufferedStandardError& operator=(const BufferedStandardError&) = delete;
    std::ostream& stream() { return stream_; }

   private:
    __gnu_cxx::stdio_filebuf<char> buffer_;
    std::ostream stream_;
};

}  // namespace

int main(int argc, char** argv) {
    bool terminal = false;
    bool screen = false;
    bool verbose = false;
    bool newGame = false;
    std::optional<std::uint32_t> seed;
    std::optional<std::string> script;
    std::optional<std::string> logFile;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::cout << USAGE;
            return 0;
        } else if (option == "--version") {
            std::cout << "brackenmoor " << BRACKENMOOR_VERSION << "\n";
            return 0;
        } else if (option == "--check") {
            std::optional<std::string> file;
            if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) file = argv[++i];
            return runCheck(file, argv[0]);
        } else if (option == "--terminal") {
            terminal = true;
        } else if (option == "--screen") {
            screen = true;
        } else if (option == "-v" || option == "--verbose") {
            verbose = true;
        } else if (option == "--new") {
            newGame = true;
        } else if (option == "--script" || option == "--seed" || option == "--log") {
            if (i + 1 >= argc) return usageError(option + " needs a value");
            const std::string value = argv[++i];
            if (option == "--script") {
                script = value;
            } else if (option == "--log") {
                logFile = value;
            } else {
                seed = parseSeed(value);
                if (!seed)
                    return usageError("--seed needs a whole number from 0 to 4294967295, not '" + value +
                                      "'");
            }
        } else {
            return usageError("unknown option '" + option + "'");
        }
    }
    if (screen && !script) return usageError("--screen works only with --script");
    if (terminal && script) return usageError("choose either --terminal or --script");
    if (newGame && script) return usageError("--new works only with the window or --terminal");

    std::ifstream scriptFile;
    if (script && *script != "-") {
        scriptFile.open(*script);
        if (!scriptFile) return usageError("cannot read the script file '" + *script + "'");
    }

    // With --log the detailed log and the console lines share one stream into the file, in the
    // order they were written.
    static std::ofstream logStream;  // outlives every line logged
    std::optional<Console> logConsole;
    if (logFile) {
        logStream.open(*logFile, std::ios::out | std::ios::trunc);
        if (!logStream) {
            std::cerr << "brackenmoor: cannot write the log file '" << *logFile << "'" << std::endl;
            return 1;
        }
        spdlog::set_default_logger(std::make_shared<spdlog::logger>(
            "", std::make_shared<spdlog::sinks::ostream_sink_mt>(logStream)));
        logConsole = Console(logStream);
    }

    std::string whereLooked;
    const auto assetsDir = findAssetsDir(argv[0], whereLooked);
    if (!assetsDir) {
        std::cerr << "brackenmoor: no assets folder with raw.json found; looked in " << whereLooked
                  << std::endl;
        return 1;
    }
    StoryFiles files = StoryFiles::inFolder(*assetsDir);
    const ProgressStart progressStart = newGame ? ProgressStart::NEW_GAME : ProgressStart::RESUME;
    if (!terminal && !script)
        return runWindow(withProgressKept(files), seed, logConsole.value_or(Console()), progressStart);

    // Without a window the story owns standard output: the log and the engine's own console
    // lines go to standard error (all of them into the log file with --log). A script whose
    // standard error is kept (not a terminal) keeps only info and above unless asked for the
    // detailed log.
    HeadlessOptions options;
    options.screenOnly = screen;
    options.colour = terminal && isatty(STDOUT_FILENO) != 0;
    options.seed = seed;
    options.progressStart = progressStart;
    // A script's transcript depends on nothing but the story, the seed and the script.
    if (terminal) files = withProgressKept(files);
    std::istream& commands = (script && *script != "-") ? static_cast<std::istream&>(scriptFile) : std::cin;
    if (logConsole) {
        spdlog::default_logger()->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] [%s:%#] %v");
        return runHeadless(files, options, commands, std::cout, *logConsole);
    }
    const bool detailed = verbose || terminal || isatty(STDERR_FILENO) != 0;
    BufferedStandardError standardError(detailed ? spdlog::level::trace : spdlog::level::info);
    return runHeadless(files, options, commands, std::cout, Console(standardError.stream()));
}
