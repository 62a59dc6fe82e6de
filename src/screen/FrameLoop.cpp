// The frame: update first (the game's step, the input box, the reveal, the layout and the
// scroll), then draw from what the update left.
#include "screen/FrameLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/Game.h"
#include "game/Play.h"
#include "game/Replay.h"

namespace {

// The entries of the narration laid out in full: all before the one being revealed, and that
// one too once it is shown whole.
std::size_t wholeNarrationEntries(const Game& game) {
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    const auto index = std::min(game.currentLocation.currentAnimatedStringIndex, narration.size());
    return game.narrationComplete() ? narration.size() : index;
}

// Whether the action log is on screen: once the narration is complete.
bool actionLogShown(const Game& game) {
    return game.narrationComplete();
}

// The width text is laid out at inside the panel.
float textWidth(const Screen& screen) {
    // The content is always taller than the panel, so the panel always has its scroll bar.
    return screen.panelRec.width - 2 * platform::SCROLL_PANEL_BORDER - platform::SCROLL_BAR_WIDTH - 4;
}

Rectangle entryRect(const Screen& screen, int top) {
    return {static_cast<float>(static_cast<int>(screen.panelRec.x)) + screen.panelScroll.x +
                static_cast<float>(static_cast<int>(screen.textPos.x)),
            static_cast<float>(top), textWidth(screen), 1e30f};
}

int revealedHeight(const Game& game, const Screen& screen) {
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    const auto index = game.currentLocation.currentAnimatedStringIndex;
    if (game.narrationComplete() || index >= narration.size()) return 0;
    Vector2 offsets;
    drawTextNextLineSubStr(screen.pen(), narration[index], {0, 0, textWidth(screen), 1e30f}, offsets, 0,
                           game.revealedCharacters());
    return static_cast<int>(offsets.y);
}

// Lays out the text (kept heights for the logs, the narration afresh) and records its heights.
void layOutText(const Game& game, Screen& screen) {
    if (screen.font == nullptr) return;
    if (!screen.keepLayouts) {
        screen.historyLayout = {};
        screen.actionLogLayout = {};
    }
    const float width = textWidth(screen);
    const TextPen pen = screen.pen();
    screen.historyLayout.update(pen, game.totalLog, game.totalLogGeneration, width);
    screen.historyHeight = screen.historyLayout.totalHeight();
    int height = screen.historyHeight;
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    for (std::size_t i = 0; i < wholeNarrationEntries(game); ++i)
        height += measureEntryHeight(pen, narration[i], width);
    height += revealedHeight(game, screen);
    if (actionLogShown(game)) {
        screen.actionLogLayout.update(pen, game.playerActionLog(), game.actionLogGeneration, width);
        height += screen.actionLogLayout.totalHeight();
    }
    screen.textHeight = height;
    // The content follows the text: tall enough for all of it plus the scroll that hides earlier
    // text, and never more, so it cannot grow without bound.
    screen.panelContentRec.height =
        std::max(PANEL_CONTENT_START_HEIGHT, static_cast<float>(height) + screen.panelRec.height +
                                                 2 * (screen.panelRec.y + screen.textPos.y) + 22);
}

// Moves the view after a move to a new place (its text starts at the top, the earlier text
// above the view) and, while narration plays or after a command, down to the newest text.
void scrollToNewText(const Game& game, Screen& screen) {
    if (screen.font == nullptr) return;
    if (game.placesEntered != screen.placesSeen) {
        screen.placesSeen = game.placesEntered;
        const std::size_t hidden = std::min(game.historyBeforePlace, game.totalLog.size());
        screen.panelScroll.y = -static_cast<float>(screen.historyLayout.top(hidden));
    }
    const int textBottom = screen.textTop() + screen.textHeight;
    if (static_cast<float>(textBottom) > screen.panelRec.height &&
        (screen.followToBottom || game.currentInputState == DIALOGUE_IN_PROGRESS)) {
        screen.panelScroll.y -= std::fabs(static_cast<float>(textBottom) - screen.panelRec.height);
        screen.followToBottom = false;
    }
}

}  // namespace

int Screen::textTop() const {
    return static_cast<int>(static_cast<float>(static_cast<int>(panelRec.y)) + panelScroll.y +
                            static_cast<float>(static_cast<int>(textPos.y)));
}

void updateFrame(Game& game, Screen& screen, const FrameInput& input) {
    std::optional<std::string> entered;
    if (input.enterPressed && !game.shouldSetGameOver) {
        entered = screen.inputBox.text();
        screen.followToBottom = true;
    }
    if (stepGame(game, entered ? &*entered : nullptr)) screen.inputBox.clear();
    if (entered) screen.inputBox.clear();

    if (!input.spaceDown) {
        screen.spaceHeldSinceNarration = false;
    } else if (game.currentInputState == DIALOGUE_IN_PROGRESS) {
        screen.spaceHeldSinceNarration = true;
    }
    if (game.currentInputState == AWAITING_USER_INPUT) {
        std::string typed = input.typed;
        if (screen.spaceHeldSinceNarration)
            typed.erase(std::remove(typed.begin(), typed.end(), ' '), typed.end());
        screen.inputBox.edit(typed, input.backspaces);
    }
    advanceNarration(game, input.spaceDown);

    layOutText(game, screen);
    screen.mouse = input.mouse.mouse;
    platform::updateScrollPanel(screen.panelRec, screen.panelContentRec, screen.panelScroll, input.mouse,
                                screen.scrollPanelState);
    scrollToNewText(game, screen);
}

void drawFrame(const Game& game, const Screen& screen, platform::Canvas& canvas) {
    canvas.clear(RAYWHITE);
    const Rectangle view =
        platform::drawScrollPanel(canvas, screen.panelRec, screen.panelContentRec, screen.panelScroll,
                                  screen.mouse, screen.scrollPanelState);
    if (screen.font == nullptr) return;
    if (game.currentInputState == AWAITING_USER_INPUT) {
        platform::textBox(canvas, *screen.font, screen.textInputRec, screen.inputBox.textInput.data());
    } else {
        canvas.drawText(*screen.font, "Press SPACE to continue",
                        {screen.textInputRec.x, screen.textInputRec.y}, FONT_SIZE, 1, GREEN);
    }

    canvas.beginScissor(static_cast<int>(view.x), static_cast<int>(view.y), static_cast<int>(view.width),
                        static_cast<int>(view.height));
    const TextPen pen = screen.pen(&canvas);
    const int viewTop = static_cast<int>(view.y);
    const int viewBottom = static_cast<int>(view.y + view.height);
    int y = screen.textTop();
    Vector2 offsets;
    // Draws an entry at y when it can meet the view, and moves y below it.
    auto drawInFull = [&](const DynamicString& entry) {
        if (y >= viewBottom) {
            y += measureEntryHeight(pen, entry, textWidth(screen));
            return;
        }
        drawTextNextLine(pen, entry, entryRect(screen, y), offsets);
        y += static_cast<int>(offsets.y);
    };
    // A log with kept heights: only the entries that meet the view are drawn.
    auto drawKeptLog = [&](const std::vector<DynamicString>& log, const LogLayoutCache& layout) {
        if (!screen.keepLayouts) {
            for (const auto& entry : log) drawInFull(entry);
            return;
        }
        for (std::size_t i = layout.firstEndingBelow(viewTop - y);
             i < log.size() && y + layout.top(i) < viewBottom; ++i) {
            drawTextNextLine(pen, log[i], entryRect(screen, y + layout.top(i)), offsets);
        }
        y += layout.totalHeight();
    };

    drawKeptLog(game.totalLog, screen.historyLayout);
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    for (std::size_t i = 0; i < wholeNarrationEntries(game); ++i) drawInFull(narration[i]);
    const auto index = game.currentLocation.currentAnimatedStringIndex;
    if (!game.narrationComplete() && index < narration.size()) {
        drawTextNextLineSubStr(pen, narration[index], entryRect(screen, y), offsets, 0,
                               game.revealedCharacters());
    }
    if (actionLogShown(game)) drawKeptLog(game.playerActionLog(), screen.actionLogLayout);
    canvas.endScissor();
}

bool replaceGameIfAsked(std::unique_ptr<Game>& game, Screen& screen, const FrameInput& input) {
    auto replacement = answerOwnerRequest(*game);
    if (replacement == nullptr) return false;
    game = std::move(replacement);
    screen.placesSeen = std::numeric_limits<std::uint64_t>::max();  // whatever it counts, a new place
    screen.followToBottom = true;
    screen.inputBox.clear();
    // The frame's keys and wheel were spent on the game replaced; only the mouse stays where it is.
    FrameInput settled;
    settled.spaceDown = input.spaceDown;
    settled.mouse.mouse = input.mouse.mouse;
    updateFrame(*game, screen, settled);
    return true;
}

void runFrame(Game& game, Screen& screen, const FrameInput& input, platform::Canvas* canvas) {
    updateFrame(game, screen, input);
    if (canvas != nullptr) drawFrame(game, screen, *canvas);
}

ScreenState screenStateOf(const Game& game, const Screen& screen) {
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    const auto index = game.currentLocation.currentAnimatedStringIndex;
    const int length = index < narration.size() ? static_cast<int>(narration[index].text.size()) : 0;
    return {game.currentInputState,
            game.totalLogGeneration,
            game.actionLogGeneration,
            game.totalLog.size(),
            game.playerEntity == world::NO_ENTITY ? 0 : game.playerActionLog().size(),
            narration.size(),
            index,
            std::min(game.revealedCharacters(), length),
            game.currentLocation.id,
            screen.inputBox.text(),
            screen.panelScroll.x,
            screen.panelScroll.y,
            screen.panelContentRec.height,
            screen.scrollPanelState.dragging,
            game.shouldSetGameOver};
}

bool changesByItself(const Game& game) {
    if (game.shouldSetGameOver) return true;
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    const auto index = game.currentLocation.currentAnimatedStringIndex;
    return index < narration.size() &&
           game.revealedCharacters() < static_cast<int>(narration[index].text.size());
}

bool FrameSkipper::wouldLookTheSame(const Game& game, const Screen& screen, const FrameInput& input) {
    const bool idle = !input.enterPressed && !input.spaceDown && input.typed.empty() &&
                      input.backspaces == 0 && input.mouse.wheel == 0 && !input.mouse.mousePressed &&
                      !input.mouse.mouseDown && input.mouse.mouse.x == lastMouse_.x &&
                      input.mouse.mouse.y == lastMouse_.y;
    lastMouse_ = input.mouse.mouse;
    if (!idle || !lastDrawn_) return false;
    return screenStateOf(game, screen) == *lastDrawn_;
}
