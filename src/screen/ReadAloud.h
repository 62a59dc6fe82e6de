// The window reading the story aloud, when speech is on: each narration line as its reveal begins
// (so with the space bar held the lines are said one after another, whole), the replies to each
// command, a choice's options (lines of the narration), and what the input box holds when the
// player asks. What the player types is not said back, and typing stops what is being said.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/Speech.h"

class Game;
class Session;

// Opens a speaker when speech is turned on: null, with the reason for the player in `why`, when
// none can be had.
using SpeakerOpener = std::function<std::unique_ptr<platform::Speaker>(std::string& why)>;

// What the window says: it follows the session's transcript and says each entry once, by its
// serial, when it first shows.
class ReadAloud {
   public:
    explicit ReadAloud(SpeakerOpener open = platform::openSpeechDispatcher) : open_(std::move(open)) {}

    bool on() const { return speaker_ != nullptr; }
    // Whether the player turned speech on or off with its key during this run, and what the last
    // press asked for (on also when the speaker could not be opened or was lost since).
    bool switched() const { return switched_; }
    bool chosenOn() const { return chosenOn_; }

    // Turns speech on: opens the speaker and says so; the next follow() says the current place's
    // narration as it shows, and everything new after it. When no speaker can be opened, speech
    // stays off and one line in the game's replies tells the player why; returns false.
    bool turnOn(Game& game);
    // Stops what is being said and closes the speaker.
    void turnOff();
    // The speech key: off when on, else on (see turnOn).
    void toggle(Game& game);

    // The player typed: what is being said, and what waits to be said, is dropped (the speaker
    // is asked once after each time something was said).
    void stop();
    // A line was entered: its echo is not said (the player knows what was typed).
    void lineEntered(const Game& game);
    // Says each entry that shows for the first time, in the order shown: the entry whose reveal
    // has begun is said whole. When another game took the session's (undo, a reloaded story),
    // what it shows counts as said except its last entry, which says where the player now is.
    // When the speaker stopped taking lines (its server went away), speech turns off and one
    // line in the game's replies says so.
    void follow(Session& session);
    // Says, at once, what the input box holds, or that nothing is typed, or, while the narration
    // is told and the box is closed, how to move on.
    void sayBox(Game& game, std::string_view typed);

   private:
    // Counts what `game` shows as said, except the narration (said as it shows) or, with
    // `sayLast`, except its last shown entry, which is said now.
    void catchUp(const Game& game, bool sayLast);
    void sayNew(const Game& game);
    void say(const std::string& text);
    // Tells the player, once, that the speaker stopped taking lines.
    void noteLost(Game& game);

    SpeakerOpener open_;
    std::unique_ptr<platform::Speaker> speaker_;
    bool switched_ = false;
    bool chosenOn_ = false;
    bool saying_ = false;  // something was said since the speaker last stopped
    bool lost_ = false;    // the speaker stopped taking lines; the player is not told yet
    bool fresh_ = true;    // the next follow() starts on a game it has not followed
    std::uint64_t gameShown_ = 0;
    std::uint64_t historyGeneration_ = 0;
    std::size_t historySeen_ = 0;             // history entries said or passed
    std::unordered_set<std::uint64_t> said_;  // serials of the entries said or counted as said
};
