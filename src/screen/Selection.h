// Selecting the panel's text with the mouse, and the selected text as the clipboard takes it.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Platform.h"

class Game;
struct Screen;

// A place in the panel's text: an entry, counted in screen order over the history, the narration
// shown and the action log shown, and a byte offset into its text.
struct TextPoint {
    std::size_t entry = 0;
    int byte = 0;
    auto operator<=>(const TextPoint&) const = default;
};

// What the panel's entries were when a selection was made; when it changes (the story moved on,
// entries moved between the stores) the entries' numbers no longer name the same text.
struct PanelEntriesKey {
    std::uint64_t historyGeneration = 0, actionGeneration = 0, placesEntered = 0;
    std::size_t historySize = 0, narrationSize = 0;
    bool actionLogShown = false;
    bool operator==(const PanelEntriesKey&) const = default;
};

// The text selected in the panel: from the anchor (where the mouse went down) to the extent
// (where it is now, or was let go).
struct PanelSelection {
    TextPoint anchor, extent;
    bool dragging = false;  // the left button went down on the text and is held
    PanelEntriesKey madeOn;
    bool empty() const { return anchor == extent; }
    TextPoint start() const { return anchor < extent ? anchor : extent; }
    TextPoint end() const { return anchor < extent ? extent : anchor; }
    bool operator==(const PanelSelection&) const = default;
};

// The number of entries the panel shows, in the order entry numbers count them.
std::size_t panelEntryCount(const Game& game);

// The bytes of entry `entry` that are selected, [from, to); from == to when none are.
struct ByteRange {
    int from = 0, to = 0;
};
ByteRange selectedBytes(const PanelSelection& selection, std::size_t entry, std::size_t entryLength);

// The place in the text under the screen point `at` (after the text's end when below it, at its
// start when above it), as laid out in the last update.
TextPoint textPointAt(const Game& game, const Screen& screen, Vector2 at);

// Follows the mouse over the text as the last update laid it out: a press on the panel's text
// starts a selection there (a double click selects the word, a triple click the whole entry),
// dragging moves its extent. `view` is the panel's visible part: presses elsewhere (the scroll
// bar) do not select.
void updateSelection(const Game& game, Screen& screen, const platform::ScrollPanelInput& mouse,
                     Rectangle view);

// Drops a selection made on other entries than the panel now shows.
void dropStaleSelection(const Game& game, PanelSelection& selection);

// The selected text as plain text: the selected part of each entry, one line per entry (an empty
// entry, which takes no room on the panel, gives none).
std::string selectedText(const Game& game, const Screen& screen);
