// The page's side of the engine: one game, started on the story files the page has put in the
// in-memory file system, stepped one frame at a time by the page, and what the page shows,
// handed over as JSON. The page owns the session object; nothing here is process-wide.
#include <emscripten/bind.h>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/ContentLoader.h"
#include "game/Game.h"
#include "game/Play.h"
#include "screen/InputBox.h"
#include "util/DynamicString.h"

namespace {

// What a frame did, for the page: bit 0 says the input box changed, bit 1 that the endings
// record was written, bit 2 that a line went to the game (it is part of the game in progress).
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

// Enough frames to reveal any narration with the space bar held; a guard, not a limit in play.
constexpr int MAX_FRAMES_PER_LINE = 1000000;

// Frames with the space bar held until the game awaits the player's next line.
void runUntilAwaitingInput(Game& game) {
    for (int i = 0; i < MAX_FRAMES_PER_LINE; ++i) {
        if (game.currentInputState == AWAITING_USER_INPUT && !game.shouldSetGameOver) return;
        stepGame(game, nullptr);
        advanceNarration(game, true);
    }
    SPDLOG_ERROR("The narration did not complete; going on with the next line.");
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
    // Starts a game on the story at `content`, with its endings record at `save`. A negative
    // seed lets the random source pick one. `lines` (a JSON array of strings) are the lines of a
    // game in progress: each is played into the new game once the narration before it has run
    // to its end, which gives that game back, since a seed and the lines decide everything.
    // Returns an empty string, or why the story cannot be played.
    std::string start(const std::string& content, const std::string& save, double seed,
                      const std::string& lines) {
        StoryFiles files = StoryFiles::inFolder(std::filesystem::path(content).parent_path());
        files.content = content;
        files.save = save;
        game_ = std::make_unique<Game>(files, Console::discard());
        if (seed >= 0) game_->random.reseed(static_cast<std::uint32_t>(seed));
        try {
            initGame(*game_);
            // Start-up logs every step; from here on only warnings and errors reach the
            // browser's console (writing to it is slow: a game given back would wait on it).
            spdlog::set_level(spdlog::level::warn);
            const auto played = nlohmann::json::parse(lines, nullptr, false);
            if (played.is_array() && !played.empty()) {
                runUntilAwaitingInput(*game_);
                for (const auto& line : played) {
                    if (!line.is_string()) continue;
                    stepGame(*game_, &line.get_ref<const std::string&>());
                    advanceNarration(*game_, true);
                    runUntilAwaitingInput(*game_);
                }
            }
        } catch (const std::exception& e) {
            const std::string message = describeContentException(e, game_->files.content);
            game_.reset();
            return message;
        }
        return {};
    }

    // One frame of the game, as the window runs it: a pending game over (which discards the
    // line being typed) or, when Enter was pressed, the box's line handed to the game (during
    // narration too), then the reveal. Returns BOX_CHANGED, RECORD_WRITTEN and LINE_TAKEN bits.
    int frame(bool enterPressed, bool spaceDown) {
        if (!game_) return 0;
        int result = 0;
        try {
            if (game_->shouldSetGameOver) {
                stepGame(*game_, nullptr);
                box_.clear();
                result |= BOX_CHANGED | RECORD_WRITTEN;
            } else if (enterPressed) {
                takenLine_ = box_.line();
                stepGame(*game_, &takenLine_);
                history_.record(takenLine_);
                box_.clear();
                result |= BOX_CHANGED | LINE_TAKEN;
            }
            advanceNarration(*game_, spaceDown);
        } catch (const std::exception& e) {
            SPDLOG_ERROR("{}", describeContentException(e, game_->files.content));
        }
        return result;
    }

    // What is on screen, for a page that already shows the first `historyKnown` history entries
    // of the history numbered `generationKnown`: the history entries it lacks (all of them when
    // the history was emptied since), the narration revealed so far, the action log once the
    // narration is complete, and the state of the input.
    std::string view(int historyKnown, double generationKnown) const {
        if (!game_) return "null";
        const Game& game = *game_;
        nlohmann::json out;
        const auto generation = static_cast<double>(game.totalLogGeneration);
        std::size_t from = static_cast<std::size_t>(std::max(historyKnown, 0));
        if (generation != generationKnown || from > game.totalLog.size()) from = 0;
        out["generation"] = generation;
        out["historyFrom"] = from;
        nlohmann::json history = nlohmann::json::array();
        for (std::size_t i = from; i < game.totalLog.size(); ++i)
            history.push_back(runsOf(game.totalLog[i], std::string::npos));
        out["history"] = std::move(history);

        nlohmann::json tail = nlohmann::json::array();
        const auto& narration = game.currentLocation.narrativeInDynamicStrings;
        const auto index = std::min(game.currentLocation.currentAnimatedStringIndex, narration.size());
        for (std::size_t i = 0; i < index; ++i) tail.push_back(runsOf(narration[i], std::string::npos));
        bool revealing = false;
        if (index < narration.size()) {
            const auto shown = static_cast<std::size_t>(std::max(game.revealedCharacters(), 0));
            tail.push_back(runsOf(narration[index], shown));
            revealing = shown < narration[index].text.size();
        }
        if (game.narrationComplete()) {
            for (const auto& entry : game.playerActionLog()) tail.push_back(runsOf(entry, std::string::npos));
        }
        out["tail"] = std::move(tail);
        // The last entry of the narration is still being revealed (the page keeps it from
        // screen readers until it is whole).
        out["revealing"] = revealing;
        // Something on screen changes with no input at all: the page keeps running frames.
        out["moving"] = revealing || game.shouldSetGameOver;
        out["awaitingInput"] = game.currentInputState == AWAITING_USER_INPUT;
        out["placesEntered"] = static_cast<double>(game.placesEntered);
        // The history, narration and action log entries: a move puts the echo of the line that
        // moved at this index of the history.
        out["entries"] = game.totalLog.size() + game.currentLocation.narrativeInDynamicStrings.size() +
                         game.playerActionLog().size();
        return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    // The line the last frame handed to the game.
    std::string takenLine() const { return takenLine_; }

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
    std::string boxText() const { return box_.text(); }
    // The caret's place in characters (code points), as the page counts them.
    int boxCaret() const {
        int characters = 0;
        for (std::size_t i = 0; i < box_.caret(); ++i)
            if ((static_cast<unsigned char>(box_.text()[i]) & 0xC0) != 0x80) ++characters;
        return characters;
    }

    // The lines entered before, oldest first, as a JSON array: the page keeps them.
    std::string historyLines() const { return nlohmann::json(history_.lines()).dump(); }
    void setHistoryLines(const std::string& lines) {
        const auto parsed = nlohmann::json::parse(lines, nullptr, false);
        std::vector<std::string> kept;
        if (parsed.is_array())
            for (const auto& line : parsed)
                if (line.is_string()) kept.push_back(line.get<std::string>());
        history_ = CommandHistory(std::move(kept));
    }

    // The seed of the game's random source.
    double seed() const { return game_ ? game_->random.seed() : 0; }

    // The story's identity: an FNV-1a fingerprint of the bytes of `path`, as 16 hex digits.
    static std::string fingerprint(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::uint64_t hash = 14695981039346656037ull;
        for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
            hash ^= static_cast<unsigned char>(*it);
            hash *= 1099511628211ull;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        return hex;
    }

   private:
    std::unique_ptr<Game> game_;
    InputBox box_;
    CommandHistory history_;
    std::string takenLine_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(brackenmoor) {
    emscripten::constant("BOX_CHANGED", BOX_CHANGED);
    emscripten::constant("KEY_TAKEN", KEY_TAKEN);
    emscripten::constant("KEY_REFUSED", KEY_REFUSED);
    emscripten::constant("RECORD_WRITTEN", RECORD_WRITTEN);
    emscripten::constant("LINE_TAKEN", LINE_TAKEN);
    emscripten::class_<WebSession>("Session")
        .constructor<>()
        .function("start", &WebSession::start)
        .function("frame", &WebSession::frame)
        .function("view", &WebSession::view)
        .function("seed", &WebSession::seed)
        .function("takenLine", &WebSession::takenLine)
        .function("setBox", &WebSession::setBox)
        .function("editKey", &WebSession::editKey)
        .function("boxText", &WebSession::boxText)
        .function("boxCaret", &WebSession::boxCaret)
        .function("historyLines", &WebSession::historyLines)
        .function("setHistoryLines", &WebSession::setHistoryLines)
        .class_function("fingerprint", &WebSession::fingerprint);
}
