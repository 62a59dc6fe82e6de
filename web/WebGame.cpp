// The page's side of the engine: one game, started on the story files the page has put in the
// in-memory file system, stepped one frame at a time by the page, and what the page shows,
// handed over as JSON. The page owns the session object; nothing here is process-wide.
// The page calls plain C functions (see the end of the file): strings go in as UTF-8 and come
// back as the session's reply, which the page reads before its next call.
#include <emscripten/console.h>
#include <emscripten/em_macros.h>
#ifdef BRACKENMOOR_WEB_LOG
#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>
#endif

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/ContentLoader.h"
#include "game/Game.h"
#include "game/Progress.h"
#include "game/Replay.h"
#include "game/Session.h"
#include "game/Transcript.h"
#include "screen/InputBox.h"
#include "util/DynamicString.h"

namespace {

// What a frame did, for the page: bit 0 says the input box changed, bit 1 that the endings
// record was written, bit 2 that a line went to the game (the game in progress was written).
// page.js names the same bits.
constexpr int BOX_CHANGED = 1;
constexpr int RECORD_WRITTEN = 2;
constexpr int LINE_TAKEN = 4;
// What a key did to the input box: bit 0 says the box took the key (the browser must not act on
// it too), bit 1 that something typed or pasted was refused for want of room.
constexpr int KEY_TAKEN = 1;
constexpr int KEY_REFUSED = 2;

// The window's key for a key named as the browser names it; nothing for keys the box leaves to
// the browser.
std::optional<platform::InputKey> inputKeyNamed(const std::string& name) {
    using platform::InputKey;
    static const std::pair<const char*, InputKey> keys[] = {
        {"Backspace", InputKey::BACKSPACE}, {"Delete", InputKey::DELETE},  {"ArrowLeft", InputKey::LEFT},
        {"ArrowRight", InputKey::RIGHT},    {"Home", InputKey::HOME},      {"End", InputKey::END},
        {"ArrowUp", InputKey::UP},          {"ArrowDown", InputKey::DOWN}, {"Insert", InputKey::INSERT}};
    for (const auto& [browserName, key] : keys)
        if (name == browserName) return key;
    return std::nullopt;
}

// The first `length` bytes of `text`, cut back to the start of a UTF-8 character.
std::size_t characterBoundary(const std::string& text, std::size_t length) {
    if (length >= text.size()) return text.size();
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

// An entry as the page draws it: runs of text, each with its colour (0xRRGGBB) or null for the
// text colour, up to `shown` bytes.
nlohmann::json runsOf(const DynamicString& entry, std::size_t shown) {
    const std::string& text = entry.text;
    const std::size_t end = characterBoundary(text, shown);
    nlohmann::json runs = nlohmann::json::array();
    auto add = [&](std::size_t from, std::size_t to, const nlohmann::json& colour) {
        to = std::min(to, end);
        if (from < to) runs.push_back({text.substr(from, to - from), colour});
    };
    const TextEffectData* effect = findColourEffect(entry);
    if (effect == nullptr || effect->effectRange <= 0) {
        add(0, end, nullptr);
        return runs;
    }
    const std::size_t start = characterBoundary(text, static_cast<std::size_t>(std::max(effect->textPos, 0)));
    const std::size_t stop = characterBoundary(text, static_cast<std::size_t>(std::max(effect->textPos, 0)) +
                                                         static_cast<std::size_t>(effect->effectRange));
    add(0, start, nullptr);
    add(start, stop, static_cast<std::uint32_t>(effect->colorValue) & 0xFFFFFFu);
    add(stop, text.size(), nullptr);
    return runs;
}

class WebSession {
   public:
    // Starts the game of the story at `content`, with its endings record at `save` and the game
    // in progress at `progress`: that game given back when there is one for this story, else a
    // new game (its random source seeded with `seed` when it is not negative). Returns an empty
    // string, or why the story cannot be played.
    std::string start(const std::string& content, const std::string& save, const std::string& progress,
                      double seed) {
#ifdef BRACKENMOOR_WEB_LOG
        // A page built with the log library: only warnings and errors reach the browser's
        // console, as writing the detailed log there is slow and a game given back would wait on it.
        for (const auto& sink : spdlog::default_logger()->sinks()) sink->set_level(spdlog::level::warn);
#endif
        StoryFiles files = StoryFiles::inFolder(std::filesystem::path(content).parent_path());
        files.content = content;
        files.save = save;
        files.progress = progress;
        std::optional<std::uint32_t> chosen;
        if (seed >= 0) chosen = static_cast<std::uint32_t>(seed);
        try {
            session_ = std::make_unique<Session>(
                startOrResumeGame(files, Console::discard(), chosen, ProgressStart::RESUME));
            session_->setFrontEnd(FrontEnd::PAGE);
        } catch (const std::exception& e) {
            session_.reset();
            return describeContentException(e, files.content);
        }
        return {};
    }

    // One step of the session, as the window's frame runs it: a pending game over (which
    // discards the line being typed) or, when Enter was pressed, the box's line handed to the
    // game (during narration too; there, with nothing typed, Enter moves the narration on as the
    // space bar does and enters no line), then `seconds` of the reveal (the time since the last step,
    // also a time the page slept). Returns BOX_CHANGED, RECORD_WRITTEN and LINE_TAKEN bits.
    int frame(bool enterPressed, bool spaceDown, double seconds) {
        if (!session_) return 0;
        int result = 0;
        try {
            if (session_->runPendingGameOver()) {
                box_.clear();
                result |= BOX_CHANGED | RECORD_WRITTEN;
            } else if (enterPressed && !session_->enterMovesNarrationOn(box_.line())) {
                const std::string line = box_.line();
                history_.record(line);
                box_.clear();
                result |= BOX_CHANGED | LINE_TAKEN;
                session_->enterLine(line);
            }
            const bool boxWasOpen = session_->game().currentInputState == AWAITING_USER_INPUT;
            session_->advance(seconds, spaceDown);
            // The box opens on what was typed ahead, with the caret at its end.
            if (!boxWasOpen && session_->game().currentInputState == AWAITING_USER_INPUT) {
                box_.end();
                result |= BOX_CHANGED;
            }
        } catch (const std::exception& e) {
            // The page keeps no log: what went wrong goes to the browser's console.
            emscripten_console_error(describeContentException(e, session_->game().files.content).c_str());
        }
        return result;
    }

    // What is on screen, for a page that already shows the first `historyKnown` history entries
    // of the history numbered `generationKnown`: the history entries it lacks (all of them when
    // the history was emptied since), the narration revealed so far, the action log once the
    // narration is complete, and the state of the input.
    std::string view(int historyKnown, double generationKnown) const {
        if (!session_) return "null";
        const Game& game = session_->game();
        nlohmann::json out;
        const auto generation = static_cast<double>(game.totalLog.generation());
        std::size_t from = static_cast<std::size_t>(std::max(historyKnown, 0));
        if (generation != generationKnown || from > game.totalLog.size()) from = 0;
        out["generation"] = generation;
        out["historyFrom"] = from;
        nlohmann::json history = nlohmann::json::array();
        for (std::size_t i = from; i < game.totalLog.size(); ++i)
            history.push_back(runsOf(game.totalLog[i], std::string::npos));
        out["history"] = std::move(history);

        // The entries after the history, the one being revealed as far as it is shown.
        nlohmann::json tail = nlohmann::json::array();
        const TranscriptView transcript(game);
        transcript.visit(
            [&tail](const DynamicString& entry, std::size_t shown, TranscriptPart, std::size_t) {
                tail.push_back(runsOf(entry, shown));
                return false;
            },
            game.totalLog.size());
        const bool revealing = transcript.revealing() != nullptr;
        out["tail"] = std::move(tail);
        // The last entry of the narration is still being revealed (the page keeps it from
        // screen readers until it is whole).
        out["revealing"] = revealing;
        // Something on screen changes with no input at all: the page keeps running frames.
        out["moving"] = revealing || game.shouldSetGameOver;
        out["awaitingInput"] = game.currentInputState == AWAITING_USER_INPUT;
        out["placesEntered"] = static_cast<double>(game.placesEntered);
        // The player answered yes to quit's question: the page shows that the game is kept.
        out["left"] = session_->leaveRequested();
        // The history entries before the current place's text: the view scrolls them away.
        out["historyBeforePlace"] = game.historyBeforePlace;
        return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    // The input box. The page's text field shows the box's text and caret; the box decides what
    // the window's editing keys and typed or pasted text do to them.

    // Takes the field's text and caret (in characters) after an edit the browser made itself.
    void setBox(const std::string& text, int caretCharacters) {
        box_.setText(text);
        box_.home();
        for (int i = 0; i < caretCharacters; ++i) box_.right();
    }
    // A key pressed in the box: `key` as the browser names it ("text" for typed text, "paste" for
    // pasted text, in `text`), with Ctrl and Shift. Returns KEY_TAKEN and KEY_REFUSED bits.
    int editKey(const std::string& key, const std::string& text, bool ctrl, bool shift) {
        if (key == "paste") return KEY_TAKEN | (box_.paste(text) ? 0 : KEY_REFUSED);
        platform::InputEvent event;
        event.ctrl = ctrl;
        event.shift = shift;
        event.text = text;
        if (key == "text") {
            event.key = platform::InputKey::TEXT;
        } else if (ctrl && key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
            event.key = platform::InputKey::LETTER;
            event.letter = key[0];
        } else if (const auto named = inputKeyNamed(key)) {
            event.key = *named;
        } else {
            return 0;
        }
        // Copying and pasting go through the browser's own clipboard events.
        const EditCommand command = editCommandFor(event);
        if (command == EditCommand::NONE || command == EditCommand::COPY || command == EditCommand::PASTE ||
            command == EditCommand::SUBMIT)
            return 0;
        return KEY_TAKEN | (box_.apply(command, text, history_) ? 0 : KEY_REFUSED);
    }
    std::string boxText() const {
        return box_.text();
    }
    // The caret's place in characters (code points), as the page counts them.
    int boxCaret() const {
        int characters = 0;
        for (std::size_t i = 0; i < box_.caret(); ++i)
            if ((static_cast<unsigned char>(box_.text()[i]) & 0xC0) != 0x80) ++characters;
        return characters;
    }

    // The lines entered before, oldest first, as a JSON array: the page keeps them.
    std::string historyLines() const {
        return nlohmann::json(history_.lines()).dump();
    }
    void setHistoryLines(const std::string& lines) {
        std::string error;
        const auto parsed = parseJsonText(lines, error);
        std::vector<std::string> kept;
        if (parsed && parsed->is_array())
            for (const auto& line : *parsed)
                if (line.is_string()) kept.push_back(line.get<std::string>());
        history_ = CommandHistory(std::move(kept));
    }

    // The story's identity: the fingerprint of the bytes of the file at `path`.
    static std::string fingerprint(const std::string& path) {
        return storyHashOf(path);
    }

    // Keeps `text` as the reply to the page's last call and returns it as a C string, valid until
    // the next reply.
    const char* reply(std::string text) {
        reply_ = std::move(text);
        return reply_.c_str();
    }

   private:
    std::unique_ptr<Session> session_;
    InputBox box_;
    CommandHistory history_;
    std::string reply_;
};

}  // namespace

// The page's calls. Each takes the session the page made with sessionNew; flags come as 0 or 1.
extern "C" {

EMSCRIPTEN_KEEPALIVE WebSession* sessionNew() {
    return new WebSession();
}

EMSCRIPTEN_KEEPALIVE const char* sessionStart(WebSession* session, const char* content, const char* save,
                                              const char* progress, double seed) {
    return session->reply(session->start(content, save, progress, seed));
}

EMSCRIPTEN_KEEPALIVE int sessionFrame(WebSession* session, int enterPressed, int spaceDown, double seconds) {
    return session->frame(enterPressed != 0, spaceDown != 0, seconds);
}

EMSCRIPTEN_KEEPALIVE const char* sessionView(WebSession* session, int historyKnown, double generationKnown) {
    return session->reply(session->view(historyKnown, generationKnown));
}

EMSCRIPTEN_KEEPALIVE void sessionSetBox(WebSession* session, const char* text, int caretCharacters) {
    session->setBox(text, caretCharacters);
}

EMSCRIPTEN_KEEPALIVE int sessionEditKey(WebSession* session, const char* key, const char* text, int ctrl,
                                        int shift) {
    return session->editKey(key, text, ctrl != 0, shift != 0);
}

EMSCRIPTEN_KEEPALIVE const char* sessionBoxText(WebSession* session) {
    return session->reply(session->boxText());
}

EMSCRIPTEN_KEEPALIVE int sessionBoxCaret(WebSession* session) {
    return session->boxCaret();
}

EMSCRIPTEN_KEEPALIVE const char* sessionHistoryLines(WebSession* session) {
    return session->reply(session->historyLines());
}

EMSCRIPTEN_KEEPALIVE void sessionSetHistoryLines(WebSession* session, const char* lines) {
    session->setHistoryLines(lines);
}

EMSCRIPTEN_KEEPALIVE const char* sessionFingerprint(WebSession* session, const char* path) {
    return session->reply(WebSession::fingerprint(path));
}

}  // extern "C"
