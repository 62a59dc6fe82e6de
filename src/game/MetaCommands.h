// The engine's own commands, answered before the story's vocabulary: undo (take back the last
// line), restart and quit (each with its y/n question). They change no game state themselves: they
// ask the game's owner (OwnerRequest) to put a replayed or a new game in its place (Replay.h), or
// to end play (Session::leaveRequested).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/EntryLog.h"

class Game;

// Handles a lower-cased entered line when it is the answer to restart's or quit's question, or
// undo, restart, quit or q where the story leaves the word to the engine. Returns whether it did; the line is
// then no part of the game in progress.
bool handleMetaCommand(Game& game, const std::string& input);

// Whether the story leaves `word` to the engine (no trigger of its vocabulary is that word).
bool engineOwnsWord(const Game& game, std::string_view word);

// Help's lines for the engine's own commands the story leaves to it, ending with how to leave
// where the game is played (the keys of its front end) and whether the game is kept.
void appendMetaCommandHelp(const Game& game, EntryLog& log);

// Appends a line of the engine's own (not the story's) to the player's action log, in grey.
void appendEngineNote(Game& game, const std::string& text);

// The lines shown after an undo: the echo of "undo", then what was taken back and where the
// player now is.
void appendUndoLines(Game& game, const std::string& takenBack);
