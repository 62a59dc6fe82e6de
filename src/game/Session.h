// The session: the one step of play every front end drives. The window, the terminal, the
// script, the page and the replay of a kept game hand it what the player did (a line entered,
// the space bar held or not, the time that passed) and read the game it keeps through the
// transcript (Transcript.h). It runs the game-over step, answers undo and restart by putting a
// replayed or a new game in place, and owns the reveal of the narration.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/Game.h"
#include "game/Replay.h"

// Called after each step of the reveal, to see the game as it changes (the text modes print new
// entries).
using FrameObserver = std::function<void(const Game&)>;

// The reveal moves at a fixed rate per frame of 1/60 second, whatever a front end's own frame
// rate: the counter advances 5 a frame (11 with the space bar held).
inline constexpr double REVEAL_STEPS_PER_SECOND = 60.0;
inline constexpr double REVEAL_STEP_SECONDS = 1.0 / REVEAL_STEPS_PER_SECOND;

// Why another game took the session's game's place.
enum class GameChange { NONE, UNDONE, RESTARTED, RELOADED };

class Session {
   public:
    explicit Session(std::unique_ptr<Game> game);

    Game& game() { return *game_; }
    const Game& game() const { return *game_; }
    // Counts the games the session has played: changes whenever another game takes the place of
    // the one played (undo, restart, a reloaded story); lastChange() says why.
    std::uint64_t gameNumber() const { return gameNumber_; }
    GameChange lastChange() const { return lastChange_; }

    // The start of a step: the game-over step, when the last line raised one. Returns whether it
    // ran: the step's keys are then dropped and the line being typed is discarded.
    bool runPendingGameOver();
    // Whether a line just entered ended the game: the keys after it in the same step are dropped.
    bool gameOverPending() const { return game_->shouldSetGameOver; }
    // The Enter key: the line goes to the game, then whatever the game asked of its owner (undo,
    // restart) is answered, so that the next line goes to the game that takes its place.
    void enterLine(const std::string& line);
    // Time passed: the reveal moves on as the frames of that time would have moved it, also while
    // a front end slept. `spaceDown` holds for the whole time.
    void advance(double seconds, bool spaceDown);
    // Enter or a click with nothing typed while the narration is told, as a press of the space
    // bar: the entry being revealed shows whole, or, when it already does, the next one begins.
    void revealOrMoveOn();
    // Enter pressed with `typed` in the box. While the narration is told with nothing typed, Enter
    // moves it on as the space bar does (revealOrMoveOn) and never enters an empty line: true. Else
    // false, and the front end takes the line out of its box and enters it (enterLine).
    bool enterMovesNarrationOn(const std::string& typed);
    // Whether the player answered yes to quit's question: the front end then ends play (the game
    // in progress is kept, as after every line).
    bool leaveRequested() const { return leaveRequested_; }

    // One step of the reveal (a frame's worth).
    void advanceOneStep(bool spaceDown) { advance(REVEAL_STEP_SECONDS, spaceDown); }

    // The text modes' pace: steps with the space bar held until the game awaits the next line
    // and no game over is pending. Returns false (with an error logged) when that never happened
    // within a generous number of steps.
    bool finishNarration(const FrameObserver& afterStep = {});
    // A line entered, one step of the reveal without the space bar, then finishNarration: a line
    // as the text modes play it.
    void playLine(const std::string& line, const FrameObserver& afterStep = {});

    // Where the session is played: every game it plays learns it (help's keys for leaving).
    void setFrontEnd(FrontEnd frontEnd);

    // Hands the game over (to a caller that goes on without the session).
    std::unique_ptr<Game> takeGame() { return std::move(game_); }

    // Another game (the story reloaded) takes the place of the one played.
    void replaceGame(std::unique_ptr<Game> game, GameChange why);

   private:
    std::unique_ptr<Game> game_;
    GameSnapshots snapshots_;  // states of the game kept for undo
    std::uint64_t gameNumber_ = 1;
    GameChange lastChange_ = GameChange::NONE;
    bool leaveRequested_ = false;
    FrontEnd frontEnd_ = FrontEnd::WINDOW;
    double stepsOwed_ = 0;  // a fraction of a step of the reveal, carried to the next advance
};

// The game-level steps the session is made of, for replaying lines into a game that no session
// holds yet (resume): a line handed over, one frame of the reveal, the reveal run to its end.
void enterLineInto(Game& game, const std::string& line);
void advanceRevealOneStep(Game& game, bool spaceDown);
bool revealUntilAwaitingInput(Game& game, const FrameObserver& afterStep = {});
