// Entry point: reads the options, finds the assets and starts the chosen mode. The program plays
// the text modes itself; the window, the map and the terminal's prompt are modules it loads only
// for their mode.
#include <fcntl.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "app/CheckMode.h"
#include "app/GameStart.h"
#include "app/Headless.h"
#include "app/LogSetup.h"
#include "app/Modules.h"
#include "app/Options.h"
#include "app/StoryLocation.h"
#include "app/TerminalMode.h"
#include "content/ContentLoader.h"
#include "util/AtomicFile.h"
#include "util/TerminalColours.h"

namespace {

constexpr const char* USAGE =
    "Usage: brackenmoor [OPTIONS]\n"
    "A text adventure. With no option it opens the game window (or, without a\n"
    "display, plays in the terminal it was started in).\n"
    "\n"
    "  --terminal       play in the terminal: the story on standard output, commands\n"
    "                   from standard input (at a terminal: a prompt with line\n"
    "                   editing and history)\n"
    "  --window         insist on the window: exit with an error when there is no\n"
    "                   display\n"
    "  --reveal         with --terminal at a terminal: reveal the narration letter\n"
    "                   by letter (any key shows the rest)\n"
    "  --watch          in the window or with --terminal: when the story file\n"
    "                   changes, check it; with errors show them and play on, else\n"
    "                   replay the lines typed so far on the changed story\n"
    "  --color=WHEN     colours in the terminal: auto (the default: when standard\n"
    "                   output is a terminal and NO_COLOR is not set), always or\n"
    "                   never; as many as the terminal shows: none for TERM=dumb,\n"
    "                   24-bit when COLORTERM is truecolor or 24bit, 256 for a TERM\n"
    "                   ending in 256color, else 16\n"
    "  --story FILE     play the story in FILE instead of the game's own; its\n"
    "                   endings record is kept in the data folder under the story's\n"
    "                   name (see below)\n"
    "  --script FILE    replay the commands in FILE (one per line, '-' for standard\n"
    "                   input) and print the transcript: the story as it appears,\n"
    "                   each command echoed\n"
    "  --screen         with --script: print, after the last command, all the text\n"
    "                   the window's panel then holds (scrolled back too) instead of\n"
    "                   the transcript\n"
    "  --check [FILE]   check a story file (default: the one the game plays) and the\n"
    "                   save.json beside it; prints every problem with its place,\n"
    "                   exit status 1 on errors\n"
    "  --map OUT [FILE] draw the map of a story (default: the one the game plays)\n"
    "                   into OUT; the format follows OUT's extension: .svg, .png or\n"
    "                   .dot\n"
    "  --new            start a new game; the game in progress is kept aside\n"
    "  --exact-colours  draw the story's and the game's colours as written, also\n"
    "                   where they stand out too little from the background to read\n"
    "                   easily\n"
    "  --speak          in the window: read the story aloud through\n"
    "                   speech-dispatcher (F3 turns speech on and off)\n"
    "  --seed N         seed the random source of a new game with N (0 to\n"
    "                   4294967295), for repeatable fights (a resumed game keeps its\n"
    "                   own seed)\n"
    "  -v, --verbose    the detailed log (below info) and the engine's console lines\n"
    "                   on standard error: with --script when standard error is not\n"
    "                   a terminal, and in the window instead of the log file\n"
    "  --log FILE       write the detailed log (and the engine's console lines) to\n"
    "                   FILE, emptied first, instead of the state folder's log file\n"
    "                   or standard error\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "\n"
    "\n"
    "An installed game reads its own story, wherever it is started from, and keeps\n"
    "the endings reached in $XDG_DATA_HOME/brackenmoor/save.json (by default\n"
    "~/.local/share/brackenmoor/save.json). Run from its build tree, the game reads\n"
    "assets/raw.json in the current folder, or beside the program, and keeps the\n"
    "endings in assets/save.json beside it. A story named with --story keeps them in\n"
    "$XDG_DATA_HOME/brackenmoor/stories/NAME/save.json, NAME the file's name without\n"
    ".json (for a raw.json, its folder's name, or the one above an assets folder).\n"
    "Without --log, the window and the terminal write the log to brackenmoor.log in\n"
    "the state folder ($XDG_STATE_HOME/brackenmoor, else ~/.local/state/brackenmoor;\n"
    "kept under 5 MiB, two older files beside it); a script or piped commands write\n"
    "it to standard error (info and above unless -v), or to that file when standard\n"
    "error is a terminal. The window and --terminal keep the game in progress in the\n"
    "state folder and resume it at the next start; --script never does.\n";

int usageError(const std::string& message) {
    std::cerr << "brackenmoor: " << message << "\nTry 'brackenmoor --help'.\n";
    return 2;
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
        setLogOnStandardError(true);
    }
    ~BufferedStandardError() {
        setLogOnStandardError(false);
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

// NO_COLOR set to anything but the empty string turns colours off unless --color=always.
bool noColourAsked() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && value[0] != '\0';
}

// Whether standard output was closed when the program started (it then holds /dev/null, so that
// no file the program opens takes its place and receives the story).
bool standardOutputClosed = false;

void guardClosedStandardOutput() {
    if (::fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF) return;
    standardOutputClosed = true;
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0 && fd != STDOUT_FILENO) ::close(fd);
}

// The exit status of a text mode once the story is written out: an error (1, with a message)
// when standard output could not take it (a full disk, a closed output), else `status`.
int storyWritten(int status) {
    std::cout.flush();
    if (!standardOutputClosed && std::cout.good() && std::fflush(stdout) == 0) return status;
    std::cerr << "brackenmoor: the story could not be written to standard output"
              << (standardOutputClosed ? " (it is closed)" : "") << std::endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    guardClosedStandardOutput();
    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (parsed.error) return usageError(*parsed.error);
    if (parsed.help) {
        std::cout << USAGE;
        return 0;
    }
    if (parsed.version) {
        std::cout << "brackenmoor " << BRACKENMOOR_VERSION << "\n";
        return 0;
    }
    const Options& given = parsed.options;
    bool terminal = given.terminal;  // also when there is no display to open a window on
    const bool screen = given.screen;
    const bool verbose = given.verbose;
    const bool newGame = given.newGame;
    const bool insistOnWindow = given.window;
    const bool reveal = given.reveal;
    const bool watch = given.watch;
    const bool exactColours = given.exactColours;
    const ColourChoice colourChoice = given.colour;
    const std::optional<std::uint32_t> seed = given.seed;
    const std::optional<std::string>& script = given.script;
    const std::optional<std::string>& logFile = given.logFile;
    const std::optional<std::string>& storyFile = given.storyFile;
    if (given.check || given.mapOut) {
        std::string logError;
        if (logFile && !logToFile(*logFile, false, logError)) {
            std::cerr << "brackenmoor: cannot write the log file '" << *logFile << "': " << logError
                      << std::endl;
            return 1;
        }
        const std::optional<std::string> file = given.check ? given.checkFile : given.mapFile;
        if (given.check) return runCheck(file ? file : storyFile, argv[0]);
        std::string error;
        const MapModuleTable* map = loadMapModule(error);
        if (map == nullptr) {
            std::cerr << "brackenmoor: cannot draw the map: " << error << std::endl;
            return 1;
        }
        return map->runMap(*given.mapOut, file ? file : storyFile, argv[0]);
    }
    const bool keyboardInput = isatty(STDIN_FILENO) != 0;

    std::ifstream scriptFile;
    if (script && *script != "-") {
        // A script may come through a pipe (a shell's <(...)); a story must be a file.
        if (const auto why = whyNotReadable(*script, false))
            return usageError("cannot read the script file '" + *script + "': " + *why);
        scriptFile.open(*script);
        if (!scriptFile) return usageError("cannot read the script file '" + *script + "'");
    }

    std::string whereLooked;
    std::optional<StoryFiles> found;
    if (storyFile) {
        if (const auto why = whyNotReadable(*storyFile, true))
            return usageError("cannot read the story file '" + *storyFile + "': " + *why);
        found = storyFileFiles(*storyFile, playerDataFolder());
    } else {
        found = locateStoryFiles(argv[0], whereLooked);
    }
    if (!found) {
        std::cerr << "brackenmoor: no assets folder with raw.json found; looked in " << whereLooked
                  << std::endl;
        return 1;
    }
    // A script's transcript depends on nothing but the story, the seed and the script: only the
    // window and --terminal keep the game in progress.
    const StoryFiles files = script ? *found : withProgressKept(*found);
    const ProgressStart progressStart = newGame ? ProgressStart::NEW_GAME : ProgressStart::RESUME;
    // The window's module, and with it SDL, is loaded only when a window may open: with a display
    // named, or when the window is insisted on (it then reports what is missing).
    const WindowModuleTable* window = nullptr;
    std::string noDisplay;
    if (!terminal && !script) {
        const bool ready = (insistOnWindow || displayNamed(noDisplay)) &&
                           (window = loadWindowModule(noDisplay)) != nullptr &&
                           (insistOnWindow || window->startDisplay(noDisplay));
        if (!ready && insistOnWindow) {
            std::cerr << "brackenmoor: cannot open the window: " << noDisplay << std::endl;
            return 1;
        }
        // Without a display the window would never be seen: say so, and play in the terminal
        // when someone sits at one.
        if (!ready) {
            if (!keyboardInput) {
                std::cerr << "brackenmoor: cannot open the window: " << noDisplay
                          << "; to play in a terminal, start it there or use --terminal" << std::endl;
                return 1;
            }
            std::cerr << "brackenmoor: " << noDisplay << "; playing in the terminal instead" << std::endl;
            terminal = true;
        }
    }

    std::string logError;
    if (logFile && !logToFile(*logFile, false, logError)) {
        std::cerr << "brackenmoor: cannot write the log file '" << *logFile << "': " << logError << std::endl;
        return 1;
    }
    LogLineStream consoleToLog;  // the engine's console lines, as debug lines of the log
    // The window keeps its log off every screen and out of the journal: in the state folder's log
    // file, as the terminal does, or with -v on standard error with the console lines.
    if (!terminal && !script) {
        if (verbose && !logFile) {
            auto logger = std::make_shared<spdlog::logger>(
                "brackenmoor-log", std::make_shared<spdlog::sinks::ostream_sink_mt>(std::cerr));
            logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] [%s:%#] %v");
            logger->flush_on(spdlog::level::trace);
            spdlog::set_default_logger(logger);
            setLogOnStandardError(true);
            return window->runWindow(files, seed, Console(std::cerr), progressStart, watch, exactColours,
                                     given.speak);
        }
        if (!logFile && !logToFile(defaultLogFile(), true, logError))
            std::cerr << "brackenmoor: the log is not kept: " << logError << std::endl;
        return window->runWindow(files, seed, Console(consoleToLog), progressStart, watch, exactColours,
                                 given.speak);
    }

    // Without a window the story owns standard output: the log and the engine's own console
    // lines go to standard error, or, when that is the player's screen too, to the log file. A
    // script or piped commands whose standard error is kept keep only info and above unless asked
    // for the detailed log.
    std::optional<BufferedStandardError> standardError;
    const bool logInFile = logFile.has_value() || isatty(STDERR_FILENO) != 0;
    if (!logFile && logInFile && !logToFile(defaultLogFile(), true, logError))
        std::cerr << "brackenmoor: the log is not kept: " << logError << std::endl;
    if (!logInFile) standardError.emplace(verbose ? spdlog::level::trace : spdlog::level::info);
    // The engine's console lines are debug lines of the log; with -v and the log on standard
    // error, they are written there as they are.
    const Console console = !logInFile && verbose ? Console(standardError->stream()) : Console(consoleToLog);
    // The depth follows the terminal (TERM, COLORTERM); --color=always on a terminal that claims
    // none still gets the 16 basic colours.
    ColourDepth colour = ColourDepth::NONE;
    if (colourChoice == ColourChoice::ALWAYS) {
        colour = std::max(environmentColourDepth(), ColourDepth::BASIC_16);
    } else if (colourChoice == ColourChoice::AUTO && terminal && isatty(STDOUT_FILENO) != 0 &&
               !noColourAsked()) {
        colour = environmentColourDepth();
    }
    if (!noDisplay.empty()) SPDLOG_INFO("No window: {}; playing in the terminal.", noDisplay);
    // A player at a terminal gets the prompt and line editing; with the story going to a file or
    // a pipe, the transcript form is what is wanted.
    const bool atTerminal = terminal && keyboardInput && isatty(STDOUT_FILENO) != 0;
    if (atTerminal) {
        TerminalOptions options;
        options.colour = colour;
        options.reveal = reveal;
        options.watch = watch;
        options.exactColours = exactColours;
        options.seed = seed;
        options.progressStart = progressStart;
        std::string error;
        if (const PromptModuleTable* prompt = loadPromptModule(error))
            return storyWritten(prompt->runTerminal(files, options, console));
        // Without the prompt's module the lines are read as they come, without editing or history.
        std::cerr << "brackenmoor: no line editing: " << error << std::endl;
        SPDLOG_WARN("No line editing: {}", error);
    }
    HeadlessOptions options;
    if (atTerminal) {  // the typed line is on the screen already
        options.echoTyped = false;
        options.frontEnd = FrontEnd::TERMINAL;
    }
    options.screenOnly = screen;
    options.colour = colour;
    options.exactColours = exactColours;
    options.seed = seed;
    options.progressStart = progressStart;
    std::istream& commands = (script && *script != "-") ? static_cast<std::istream&>(scriptFile) : std::cin;
    const int status = runHeadless(files, options, commands, std::cout, console);
    return storyWritten(status);
}
