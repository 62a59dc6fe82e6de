// The window reading the story aloud: which entries are said, once each, and when.
#include "screen/ReadAloud.h"

#include <spdlog/spdlog.h>

#include "game/Game.h"
#include "game/MetaCommands.h"
#include "game/Session.h"
#include "game/Transcript.h"

bool ReadAloud::turnOn(Game& game) {
    if (on()) return true;
    std::string why;
    // With no opener the speaker stays null and `why` empty, which becomes "no speaker".
    speaker_ = open_ ? open_(why) : nullptr;
    if (speaker_ == nullptr) {
        if (why.empty()) why = "no speaker";
        SPDLOG_WARN("Speech is not available: {}", why);
        appendEngineNote(game, "Speech is not available: " + why + ".");
        return false;
    }
    // The next follow() sees fresh_ and so catches up with sayLast false: the narration is then
    // said as it shows.
    fresh_ = true;
    say("Speech on.");
    noteLost(game);
    // If "Speech on." could not be said, say() dropped the speaker and noteLost() told the player,
    // so this returns false.
    return on();
}

void ReadAloud::turnOff() {
    if (!on()) return;
    speaker_->stop();
    speaker_.reset();
    said_.clear();
}

void ReadAloud::toggle(Game& game) {
    switched_ = true;
    // Recorded before switching, so it holds what the press asked for even when turnOn() fails.
    chosenOn_ = !on();
    if (on()) {
        turnOff();
    } else {
        turnOn(game);
    }
}

void ReadAloud::stop() {
    // saying_ limits this to one stop() on the speaker after each time something was said.
    if (!on() || !saying_) return;
    speaker_->stop();
    saying_ = false;
}

void ReadAloud::lineEntered(const Game& game) {
    // Marking the echo's serial as said keeps sayNew() from reading it back.
    if (on()) said_.insert(game.lastEchoSerial);
}

void ReadAloud::follow(Session& session) {
    // Reports a loss from an earlier say(), such as in sayBox(); the call at the end reports a
    // loss during this follow.
    noteLost(session.game());
    if (!on()) return;
    const Game& game = session.game();
    if (fresh_ || session.gameNumber() != gameShown_) {
        const GameChange why = session.lastChange();
        // Only a game change after undo or reload says its last entry; a fresh start leaves the
        // narration to be said as it reveals.
        const bool sayLast = !fresh_ && (why == GameChange::UNDONE || why == GameChange::RELOADED);
        fresh_ = false;
        gameShown_ = session.gameNumber();
        catchUp(game, sayLast);
    }
    sayNew(game);
    noteLost(session.game());
}

void ReadAloud::sayBox(Game& game, std::string_view typed) {
    if (!on()) return;
    stop();
    if (game.currentInputState != AWAITING_USER_INPUT) {
        say("Press SPACE to continue.");
    } else if (typed.empty()) {
        say("Nothing typed.");
    } else {
        say(std::string(typed));
    }
    noteLost(game);
}

void ReadAloud::catchUp(const Game& game, bool sayLast) {
    said_.clear();
    const TranscriptView view(game);
    const DynamicString* last = nullptr;
    view.visit([&](const DynamicString& entry, std::size_t, TranscriptPart part, std::size_t i) {
        // Without sayLast, narration serials stay out of said_, so sayNew() says them as they
        // show.
        if (sayLast || part != TranscriptPart::NARRATION) said_.insert(view.list(part).serial(i));
        last = &entry;
        return false;
    });
    // Records the history already shown, so sayNew() visits the history only from this size on.
    historyGeneration_ = game.totalLog.generation();
    historySeen_ = game.totalLog.size();
    if (sayLast && last != nullptr) say(last->text);
}

void ReadAloud::sayNew(const Game& game) {
    // A new generation or a shorter log restarts the history count at 0; said_ still keeps already
    // said serials from repeating.
    if (game.totalLog.generation() != historyGeneration_ || game.totalLog.size() < historySeen_) {
        historyGeneration_ = game.totalLog.generation();
        historySeen_ = 0;
    }
    const TranscriptView view(game);
    view.visit(
        [&](const DynamicString& entry, std::size_t, TranscriptPart part, std::size_t i) {
            // insert() reports a new serial only once, so each entry is said at most once.
            if (said_.insert(view.list(part).serial(i)).second) say(entry.text);
            return false;
        },
        historySeen_);
    historySeen_ = game.totalLog.size();
}

void ReadAloud::say(const std::string& text) {
    // An empty entry is a blank line on screen: nothing to say.
    if (text.empty() || !on()) return;
    if (speaker_->say(text)) {
        saying_ = true;
        return;
    }
    speaker_.reset();  // nothing more can be said through it
    // lost_ makes the next noteLost() tell the player, once, that speech stopped.
    said_.clear();
    lost_ = true;
}

void ReadAloud::noteLost(Game& game) {
    if (!lost_) return;
    // Cleared before the note is appended, so each loss is reported a single time.
    lost_ = false;
    appendEngineNote(game, "Speech stopped: speech-dispatcher cannot be reached (F3 tries again).");
}
