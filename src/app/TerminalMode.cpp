// The terminal session: libedit reads the lines, a wrapping (and, with the reveal, pacing) output
// writes the story, and the text modes' frames play it.
#include "app/TerminalMode.h"

#include <histedit.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <ostream>
#include <streambuf>
#include <utility>

#include "app/Headless.h"
#include "app/History.h"
#include "app/StoryWatcher.h"
#include "screen/InputBox.h"
#include "util/Utf8.h"

namespace {

// Set by the quit signals (Ctrl+C, a hang-up, a polite kill): the session then ends at the next
// prompt, and a reveal in progress shows the rest at once.
volatile std::sig_atomic_t quitRequested = 0;

extern "C" void requestQuit(int) {
    quitRequested = 1;
}

// Installs the quit handlers for the life of the session. Without SA_RESTART a read that waits
// for a key returns, so the session can end cleanly: the terminal restored, the log flushed.
class QuitSignals {
   public:
    QuitSignals() {
        quitRequested = 0;
        struct sigaction action {};
        action.sa_handler = requestQuit;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < SIGNALS.size(); ++i) sigaction(SIGNALS[i], &action, &previous_[i]);
    }
    ~QuitSignals() {
        for (std::size_t i = 0; i < SIGNALS.size(); ++i) sigaction(SIGNALS[i], &previous_[i], nullptr);
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

   private:
    static constexpr std::array<int, 3> SIGNALS{SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, SIGNALS.size()> previous_{};
};

// The keyboard between prompts: keys typed while the story is printed wait, unechoed, for the
// next prompt (libedit then shows them in the line being edited), instead of being echoed into
// the story's text; and a Ctrl+D typed ahead stays a key, where line mode would turn it into an
// end of input that libedit never sees. Ctrl+C still interrupts. The terminal's own mode comes
// back with the object.
class KeyboardMode {
   public:
    KeyboardMode() : active_(tcgetattr(STDIN_FILENO, &original_) == 0) {}
    ~KeyboardMode() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &original_);
    }
    KeyboardMode(const KeyboardMode&) = delete;
    KeyboardMode& operator=(const KeyboardMode&) = delete;

    // Keys wait for the next prompt (libedit leaves the terminal in line mode after each line).
    // The first time, what was typed in line mode before (while the game started) is taken into
    // `typedAhead`, a Ctrl+D on an empty line as the key itself: leaving line mode would turn it
    // into a NUL byte.
    void holdKeys(std::string& typedAhead) {
        if (!active_) return;
        if (!drained_) {
            drained_ = true;
            drainLineMode(typedAhead);
        }
        termios held = original_;
        held.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        held.c_cc[VMIN] = 1;
        held.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &held);
    }

   private:
    static void drainLineMode(std::string& typedAhead) {
        for (int lines = 0; lines < 64; ++lines) {
            pollfd keyboard{STDIN_FILENO, POLLIN, 0};
            if (poll(&keyboard, 1, 0) <= 0 || (keyboard.revents & POLLIN) == 0) return;
            std::array<char, 256> keys{};
            const ssize_t n = ::read(STDIN_FILENO, keys.data(), keys.size());
            if (n < 0) return;
            if (n == 0) {
                typedAhead += '\x04';
            } else {
                typedAhead.append(keys.data(), static_cast<std::size_t>(n));
            }
        }
    }

    termios original_{};
    bool active_;
    bool drained_ = false;
};

// The columns a character takes on a terminal: none for combining marks and zero-width
// characters, two for the wide East Asian ranges and emoji, one for the rest.
int columnsOf(int codepoint) {
    const auto in = [codepoint](int first, int last) { return codepoint >= first && codepoint <= last; };
    if (in(0x0300, 0x036F) || in(0x200B, 0x200F) || in(0x20D0, 0x20FF) || in(0xFE00, 0xFE0F)) return 0;
    if (in(0x1100, 0x115F) || in(0x2E80, 0x303E) || in(0x3041, 0x33FF) || in(0x3400, 0x4DBF) ||
        in(0x4E00, 0x9FFF) || in(0xA000, 0xA4CF) || in(0xAC00, 0xD7A3) || in(0xF900, 0xFAFF) ||
        in(0xFE30, 0xFE4F) || in(0xFF00, 0xFF60) || in(0xFFE0, 0xFFE6) || in(0x1F300, 0x1F64F) ||
        in(0x1F900, 0x1F9FF) || in(0x20000, 0x3FFFD)) {
        return 2;
    }
    return 1;
}

// The length in bytes of what starts at byte `i` of `text`: a colour code (ESC [ … final byte),
// which takes no columns, or one character; `columns` receives its width.
std::size_t pieceAt(std::string_view text, std::size_t i, int& columns) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) ++end;
        columns = 0;
        return std::min(end + 1, text.size()) - i;
    }
    int bytes = 1;
    columns = columnsOf(decodeCodepoint(text, i, bytes));
    return static_cast<std::size_t>(bytes);
}

int columnsOf(std::string_view text) {
    int total = 0;
    for (std::size_t i = 0; i < text.size();) {
        int columns = 0;
        i += pieceAt(text, i, columns);
        total += columns;
    }
    return total;
}

// How long each character of the narration waits at the window's reveal rate (30 a second).
constexpr auto REVEAL_STEP = std::chrono::microseconds(1000000 / 30);

// The story's output on a terminal. Lines are collected until their line feed, then written
// wrapped to the terminal's width, asked afresh for every line so a resized terminal is followed.
// While narration is being told and the reveal is on, characters are written at the reveal rate;
// a key pressed meanwhile (read with the terminal out of line mode) shows the rest at once.
class TerminalOutput : public std::streambuf {
   public:
    // Keys pressed while the narration is paced go to `typedAhead`, for the next prompt.
    TerminalOutput(bool reveal, std::string& typedAhead) : reveal_(reveal), typedAhead_(typedAhead) {}
    ~TerminalOutput() override { setNarrating(false); }
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    void setNarrating(bool narrating) {
        const bool paced = narrating && reveal_ && isatty(STDIN_FILENO) != 0;
        if (paced == paced_) return;
        paced_ = paced;
        skipping_ = false;
        if (paced) {
            tcgetattr(STDIN_FILENO, &lineMode_);
            termios keys = lineMode_;
            keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            keys.c_cc[VMIN] = 0;
            keys.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &keys);
            nextCharacterAt_ = std::chrono::steady_clock::now();
        } else {
            tcsetattr(STDIN_FILENO, TCSANOW, &lineMode_);
        }
    }

   protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (traits_type::to_char_type(c) == '\n') {
            writeLine();
        } else {
            line_ += traits_type::to_char_type(c);
        }
        return c;
    }
    int sync() override {
        std::fflush(stdout);
        return 0;
    }

   private:
    void writeLine() {
        for (const std::string& row : wrapToColumns(line_, terminalColumns())) {
            writeRow(row);
            std::fputc('\n', stdout);
        }
        line_.clear();
        std::fflush(stdout);
    }
    void writeRow(std::string_view row) {
        if (!paced_ || skipping_) {
            std::fwrite(row.data(), 1, row.size(), stdout);
            return;
        }
        for (std::size_t i = 0; i < row.size();) {
            int columns = 0;
            const std::size_t length = pieceAt(row, i, columns);
            std::fwrite(row.data() + i, 1, length, stdout);
            i += length;
            if (columns > 0 && !skipping_) {
                std::fflush(stdout);
                waitForNextCharacter();
            }
        }
    }
    // Waits for the next character's turn; a key pressed (or a quit asked for) ends the wait and
    // the pacing of this narration. The keys are kept for the prompt, as typed ahead, except a
    // space or Enter pressed with nothing typed ahead: that key only shows the rest.
    void waitForNextCharacter() {
        using std::chrono::steady_clock;
        nextCharacterAt_ = std::max(nextCharacterAt_, steady_clock::now() - REVEAL_STEP) + REVEAL_STEP;
        while (!quitRequested) {
            const auto left = nextCharacterAt_ - steady_clock::now();
            if (left <= steady_clock::duration::zero()) return;
            pollfd keyboard{STDIN_FILENO, POLLIN, 0};
            const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            if (poll(&keyboard, 1, static_cast<int>(milliseconds)) > 0) {
                std::array<char, 64> keys{};
                for (ssize_t n; (n = ::read(STDIN_FILENO, keys.data(), keys.size())) > 0;) {
                    std::string_view typed(keys.data(), static_cast<std::size_t>(n));
                    if (typedAhead_.empty() && (typed[0] == ' ' || typed[0] == '\r' || typed[0] == '\n'))
                        typed.remove_prefix(1);
                    typedAhead_.append(typed);
                }
                break;
            }
        }
        skipping_ = true;
    }

    bool reveal_;
    std::string& typedAhead_;
    bool paced_ = false;
    bool skipping_ = false;
    termios lineMode_{};
    std::chrono::steady_clock::time_point nextCharacterAt_{};
    std::string line_;
};

// The UTF-8 character type for libedit: the player's own locale when it is UTF-8, else C.UTF-8
// (the story is UTF-8 whatever the locale says). Used through uselocale, so the rest of the
// program keeps the C locale's byte rules.
locale_t utf8Locale() {
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user != nullptr && std::strcmp(nl_langinfo_l(CODESET, user), "UTF-8") == 0) return user;
    if (user != nullptr) freelocale(user);
    return newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
}

// Runs `body` with the UTF-8 locale as this thread's locale.
template <typename Body>
auto withLocale(locale_t locale, Body body) {
    const locale_t previous = locale != nullptr ? uselocale(locale) : nullptr;
    struct Restore {
        locale_t previous;
        ~Restore() {
            if (previous != nullptr) uselocale(previous);
        }
    } restore{previous};
    return body();
}

// The prompt: "> ", green when colours are on (\1 encloses bytes that take no room; libedit
// drops such a stretch at the very end of a prompt, so the colour ends before the space).
std::string promptFor(ColourDepth colour, bool exactColours) {
    if (colour == ColourDepth::NONE) return "> ";
    const std::uint32_t green =
        exactColours ? 0x00E430 : readableInTerminal(0x00E430, std::getenv("COLORFGBG"));
    return "\1" + foregroundCode(green, colour) + "\1>\1" + COLOUR_RESET + "\1 ";
}

// Reading lines with libedit: emacs-style editing (arrows, Home/End, Ctrl+A/E/U/W/K), history
// walking with Up/Down and Ctrl+R search, the player's ~/.editrc read last. Entered lines are kept
// in the history file. With a story watcher, a change of the story file ends the read, keeping
// what was typed for the next prompt.
class LineEditor {
   public:
    // Keys in `typedAhead` are read before the terminal's.
    LineEditor(ColourDepth colour, bool exactColours, std::optional<std::filesystem::path> historyPath,
               StoryWatcher* watcher, std::string& typedAhead)
        : prompt_(promptFor(colour, exactColours)),
          locale_(utf8Locale()),
          watcher_(watcher),
          typedAhead_(typedAhead) {
        if (historyPath) {
            historyFile_.emplace(*historyPath);
            lines_ = historyFile_->read();
        }
        withLocale(locale_, [this] {
            HistEvent event;
            history_ = history_init();
            history(history_, &event, H_SETSIZE, static_cast<int>(HISTORY_LINES_KEPT));
            history(history_, &event, H_SETUNIQUE, 1);
            for (const std::string& line : lines_) history(history_, &event, H_ENTER, line.c_str());
            editLine_ = el_init("brackenmoor", stdin, stdout, stderr);
            el_set(editLine_, EL_CLIENTDATA, this);
            el_set(editLine_, EL_EDITOR, "emacs");
            el_set(editLine_, EL_SIGNAL, 1);
            el_set(editLine_, EL_PROMPT_ESC, &LineEditor::prompt, '\1');
            el_set(editLine_, EL_HIST, history, history_);
            el_set(editLine_, EL_GETCFN, &LineEditor::readCharacter);
            for (const auto& [keys, action] : BINDINGS) el_set(editLine_, EL_BIND, keys, action, nullptr);
            // The wide form keeps the two names as given; the narrow one copies them and libedit
            // never frees the copies.
            el_wset(editLine_, EL_ADDFN, L"brackenmoor-enter", L"Enter the line as the game reads it",
                    &LineEditor::enterLowerCased);
            el_set(editLine_, EL_BIND, "^M", "brackenmoor-enter", nullptr);
            el_set(editLine_, EL_BIND, "^J", "brackenmoor-enter", nullptr);
            el_set(editLine_, EL_BIND, ENTER_SEQUENCE, "ed-newline", nullptr);
            el_source(editLine_, nullptr);
            return 0;
        });
    }
    ~LineEditor() {
        withLocale(locale_, [this] {
            el_end(editLine_);
            history_end(history_);
            return 0;
        });
        if (locale_ != nullptr) freelocale(locale_);
    }
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // The next line entered, without its line feed; nothing at Ctrl+D on an empty line, Ctrl+C,
    // the end of the input, or a change of the story file (see storyChanged).
    std::optional<std::string> read() {
        return withLocale(locale_, [this]() -> std::optional<std::string> {
            if (!unfinished_.empty()) el_push(editLine_, unfinished_.c_str());
            unfinished_.clear();
            int count = 0;
            const char* line = el_gets(editLine_, &count);
            if (storyChanged_) {
                const LineInfo* typed = el_line(editLine_);
                unfinished_.assign(typed->buffer, typed->lastchar);
                std::fputc('\n', stdout);
                return std::nullopt;
            }
            if (line == nullptr || count <= 0 || quitRequested) return std::nullopt;
            std::string text(line, static_cast<std::size_t>(count));
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            return text;
        });
    }

    // Whether the last read ended because the story file changed; asking takes the answer.
    bool storyChanged() { return std::exchange(storyChanged_, false); }

    // Adds an entered line to the history and writes the history file.
    void remember(const std::string& line) {
        if (line.find_first_not_of(' ') == std::string::npos) return;
        withLocale(locale_, [&] {
            HistEvent event;
            return history(history_, &event, H_ENTER, line.c_str());
        });
        if (!lines_.empty() && lines_.back() == line) return;
        lines_.push_back(line);
        if (lines_.size() > HISTORY_LINES_KEPT) lines_.erase(lines_.begin());
        if (historyFile_) historyFile_->write(lines_);
    }

   private:
    // What Enter pushes to enter the line (see enterLowerCased).
    static constexpr const char* ENTER_SEQUENCE = "\x1b[9999~";
    static constexpr std::array<std::pair<const char*, const char*>, 13> BINDINGS{{
        {"^R", "em-inc-search-prev"},
        {"^W", "ed-delete-prev-word"},
        {"\\e[H", "ed-move-to-beg"},
        {"\\e[F", "ed-move-to-end"},
        {"\\eOH", "ed-move-to-beg"},
        {"\\eOF", "ed-move-to-end"},
        {"\\e[1~", "ed-move-to-beg"},
        {"\\e[4~", "ed-move-to-end"},
        {"\\e[7~", "ed-move-to-beg"},
        {"\\e[8~", "ed-move-to-end"},
        {"\\e[3~", "ed-delete-next-char"},
        {"\\e[1;5D", "ed-prev-word"},
        {"\\e[1;5C", "em-next-word"},
    }};

    // Enter: the line on screen becomes the line as the game reads and echoes it, lower-cased;
    // then libedit's own newline enters it. The newline is pushed as a key sequence no terminal
    // sends, so that libedit first redraws the changed line in place.
    static unsigned char enterLowerCased(EditLine* editLine, int) {
        const LineInfoW* line = el_wline(editLine);
        std::wstring text(line->buffer, line->lastchar);
        bool changed = false;
        for (wchar_t& c : text) {
            if (c >= L'A' && c <= L'Z') {
                c = static_cast<wchar_t>(c - L'A' + L'a');
                changed = true;
            }
        }
        el_cursor(editLine, static_cast<int>(line->lastchar - line->cursor));
        if (changed) {
            el_wdeletestr(editLine, static_cast<int>(text.size()));
            el_winsertstr(editLine, text.c_str());
        }
        el_push(editLine, ENTER_SEQUENCE);
        return CC_REFRESH;
    }

    static char* prompt(EditLine* editLine) {
        LineEditor* self = nullptr;
        el_get(editLine, EL_CLIENTDATA, &self);
        static char plain[] = "> ";
        return self != nullptr ? self->prompt_.data() : plain;
    }

    // Waits for a key or, with a watcher, a settled change of the story file (then false, with
    // storyChanged_ set). An interruption returns true: the read that follows tells it.
    bool waitForKey() {
        if (watcher_ == nullptr) return true;
        while (!quitRequested) {
            std::array<pollfd, 2> ready{{{STDIN_FILENO, POLLIN, 0}, {watcher_->descriptor(), POLLIN, 0}}};
            const int n = poll(ready.data(), ready.size(), watcher_->millisecondsToWait());
            if (n < 0) return true;
            if (watcher_->takeChange()) {
                storyChanged_ = true;
                return false;
            }
            if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return true;
        }
        return true;
    }

    // Reads one character for libedit. Unlike libedit's own reader it gives up at once when a
    // quit signal arrives (libedit's reader reads again after the first interruption); other
    // interruptions (a resized terminal, a resumed job) redraw the line and read on.
    static int readCharacter(EditLine* editLine, wchar_t* character) {
        LineEditor* self = nullptr;
        el_get(editLine, EL_CLIENTDATA, &self);
        std::mbstate_t state{};
        while (!quitRequested) {
            char byte = 0;
            ssize_t n = 1;
            if (!self->typedAhead_.empty()) {  // keys pressed before the prompt, in their order
                byte = self->typedAhead_.front();
                self->typedAhead_.erase(0, 1);
            } else {
                if (!self->waitForKey()) return 0;
                n = ::read(STDIN_FILENO, &byte, 1);
            }
            if (n == 0) return 0;
            if (n < 0) {
                if (errno != EINTR) return -1;
                if (!quitRequested) el_set(editLine, EL_REFRESH);
                continue;
            }
            const std::size_t used = std::mbrtowc(character, &byte, 1, &state);
            if (used == static_cast<std::size_t>(-2)) continue;  // more bytes of this character
            if (used == static_cast<std::size_t>(-1)) {          // not UTF-8: dropped
                state = {};
                continue;
            }
            return 1;
        }
        return 0;
    }

    std::string prompt_;
    std::optional<HistoryFile> historyFile_;
    locale_t locale_;
    std::vector<std::string> lines_;
    EditLine* editLine_ = nullptr;
    History* history_ = nullptr;
    StoryWatcher* watcher_;
    bool storyChanged_ = false;
    std::string& typedAhead_;
    std::string unfinished_;  // typed at the prompt a change of the story file ended
};

}  // namespace

int terminalColumns() {
    if (isatty(STDOUT_FILENO) == 0) return 0;
    if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
        int value = 0;
        const char* end = columns + std::strlen(columns);
        if (std::from_chars(columns, end, value).ptr == end && value > 0) return value;
    }
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 0;
}

std::vector<std::string> wrapToColumns(std::string_view line, int columns) {
    if (columns < 1) return {std::string(line)};
    std::vector<std::string> rows(1);
    int used = 0;  // columns taken in the last row
    bool firstWord = true;
    for (std::size_t start = 0; start <= line.size();) {
        const std::size_t space = std::min(line.find(' ', start), line.size());
        const std::string_view word = line.substr(start, space - start);
        start = space + 1;
        const int width = columnsOf(word);
        if (!firstWord) {
            if (used + 1 + width <= columns) {
                rows.back() += ' ';
                ++used;
            } else if (word.empty()) {
                continue;  // a space at the break is dropped
            } else {
                rows.emplace_back();
                used = 0;
            }
        }
        for (std::size_t i = 0; i < word.size();) {
            int pieceColumns = 0;
            const std::size_t length = pieceAt(word, i, pieceColumns);
            if (used > 0 && used + pieceColumns > columns) {  // a word wider than a row is cut
                rows.emplace_back();
                used = 0;
            }
            rows.back().append(word.substr(i, length));
            used += pieceColumns;
            i += length;
        }
        firstWord = false;
    }
    return rows;
}

int runTerminal(const StoryFiles& files, const TerminalOptions& options, Console console) {
    const QuitSignals quitSignals;
    KeyboardMode keyboard;
    std::string typedAhead;  // keys pressed before a prompt was ready, for the next prompt
    TerminalOutput output(options.reveal, typedAhead);
    std::ostream out(&output);
    const std::optional<std::filesystem::path> historyPath = historyFilePath();
    std::optional<StoryWatcher> watcher;
    if (options.watch) watcher.emplace(files.content);
    LineEditor editor(options.colour, options.exactColours, historyPath, watcher ? &*watcher : nullptr,
                      typedAhead);  // sees the terminal's own mode
    keyboard.holdKeys(typedAhead);
    SPDLOG_INFO("Playing at a terminal: {} columns, colours {}, reveal {}, history in {}", terminalColumns(),
                colourDepthName(options.colour), options.reveal ? "on" : "off",
                historyPath ? historyPath->string() : "(not kept)");

    HeadlessOptions headless;
    headless.colour = options.colour;
    headless.exactColours = options.exactColours;
    headless.echoTyped = false;
    headless.frontEnd = FrontEnd::TERMINAL;
    headless.seed = options.seed;
    headless.progressStart = options.progressStart;
    headless.narrating = [&output](bool narrating) { output.setNarrating(narrating); };
    bool storyChanged = false;
    headless.storyChanged = [&] { return std::exchange(storyChanged, false); };
    const LineSource nextLine = [&]() -> std::optional<std::string> {
        spdlog::default_logger()->flush();
        std::optional<std::string> line = quitRequested ? std::nullopt : editor.read();
        if (!line && editor.storyChanged()) {  // play goes on once the changed story is looked at
            keyboard.holdKeys(typedAhead);
            storyChanged = true;
            return std::nullopt;
        }
        if (!line) {
            std::fputc('\n', stdout);  // the shell's prompt starts on a line of its own
            std::fflush(stdout);
            SPDLOG_INFO("The player left the terminal session ({}).",
                        quitRequested ? "a quit signal" : "end of input");
            return std::nullopt;
        }
        keyboard.holdKeys(typedAhead);
        editor.remember(*line);
        return line;
    };
    const int status = runHeadless(files, headless, nextLine, out, console);
    out.flush();
    return status;
}
