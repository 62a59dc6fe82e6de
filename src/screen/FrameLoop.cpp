// The frame: update first (the keys in their order, the game's step, the reveal, the layout, the
// scroll and the selection), then draw from what the update left.
#include "screen/FrameLoop.h"

#include <algorithm>
#include <cmath>

#include "game/Game.h"
#include "game/Play.h"

namespace {

Rectangle entryRect(const Screen& screen, int top) {
    return {screen.textLeft(), static_cast<float>(top), screen.textWidth(), 1e30f};
}

int revealedHeight(const Game& game, const Screen& screen) {
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    const auto index = game.currentLocation.currentAnimatedStringIndex;
    if (game.narrationComplete() || index >= narration.size()) return 0;
    return measureEntryHeight(screen.pen(), narration[index], screen.textWidth(), game.revealedCharacters());
}

// Lays out the text (kept heights for the logs, the narration afresh) and records its heights.
void layOutText(const Game& game, Screen& screen) {
    if (screen.font == nullptr) return;
    if (!screen.keepLayouts) {
        screen.historyLayout = {};
        screen.actionLogLayout = {};
    }
    const float width = screen.textWidth();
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
        screen.panelScroll.y = -static_cast<float>(screen.historyHeight);
    }
    const int textBottom = screen.textTop() + screen.textHeight;
    if (static_cast<float>(textBottom) > screen.panelRec.height &&
        (screen.followToBottom || game.currentInputState == DIALOGUE_IN_PROGRESS)) {
        screen.panelScroll.y -= std::fabs(static_cast<float>(textBottom) - screen.panelRec.height);
        screen.followToBottom = false;
    }
}

// Hands the box's line to the game, as the Enter key does.
void submitLine(Game& game, Screen& screen) {
    const std::string line = screen.inputBox.line();
    screen.followToBottom = true;
    stepGame(game, &line);
    screen.history.record(line);
    screen.inputBox.clear();
}

// One key, in its turn: Enter hands the line over (during narration too, when the box is empty),
// Ctrl+C copies the panel's selection, and the other keys edit the box while it is shown.
void handleKey(Game& game, Screen& screen, const platform::InputEvent& key) {
    const EditCommand command = editCommandFor(key);
    if (command == EditCommand::SUBMIT) {
        submitLine(game, screen);
    } else if (command == EditCommand::COPY) {
        const std::string text = selectedText(game, screen);
        if (!text.empty() && screen.clipboard.write) screen.clipboard.write(text);
    } else if (game.currentInputState == AWAITING_USER_INPUT) {
        std::string pasted;
        if (command == EditCommand::PASTE && screen.clipboard.read) pasted = screen.clipboard.read();
        const std::string& text = command == EditCommand::PASTE ? pasted : key.text;
        if (!screen.inputBox.apply(command, text, screen.history))
            screen.refusedFrames = REFUSED_FLASH_FRAMES;
    }
}

// Lays out the box: the caret's place in the text, and the scroll that keeps the caret in view
// (the view moves only when the caret would leave it, and shows no room past the text's end
// while text is hidden at the left).
void layOutInputBox(Screen& screen) {
    if (screen.font == nullptr) return;
    const auto size = static_cast<float>(screen.font->baseSize);
    const std::string_view text = screen.inputBox.text();
    platform::TextBoxView& view = screen.inputView;
    view.caretX = platform::measureText(*screen.font, text.substr(0, screen.inputBox.caret()), size, 1);
    // Room for the caret at the right edge.
    const float width = screen.textInputRec.width - 2 * platform::TEXT_BOX_PADDING - 3;
    const float textEnd = platform::measureText(*screen.font, text, size, 1);
    view.scrollX = std::clamp(view.scrollX, view.caretX - width, view.caretX);
    view.scrollX = std::clamp(view.scrollX, 0.0f, std::max(0.0f, textEnd - width));
    view.refused = screen.refusedFrames > 0;
}

}  // namespace

std::size_t wholeNarrationEntries(const Game& game) {
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    const auto index = std::min(game.currentLocation.currentAnimatedStringIndex, narration.size());
    return game.narrationComplete() ? narration.size() : index;
}

bool actionLogShown(const Game& game) {
    return game.narrationComplete();
}

int Screen::textTop() const {
    return static_cast<int>(static_cast<float>(static_cast<int>(panelRec.y)) + panelScroll.y +
                            static_cast<float>(static_cast<int>(textPos.y)));
}

float Screen::textLeft() const {
    return static_cast<float>(static_cast<int>(panelRec.x)) + panelScroll.x +
           static_cast<float>(static_cast<int>(textPos.x));
}

float Screen::textWidth() const {
    // The content is always taller than the panel, so the panel always has its scroll bar.
    return panelRec.width - 2 * platform::SCROLL_PANEL_BORDER - platform::SCROLL_BAR_WIDTH - 4;
}

void updateFrame(Game& game, Screen& screen, const FrameInput& input) {
    if (screen.refusedFrames > 0) --screen.refusedFrames;
    // The mouse selects what the last frame showed, before this frame's keys (Ctrl+C among them)
    // change anything.
    if (screen.font != nullptr) updateSelection(game, screen, input.mouse, screen.panelView);
    if (game.shouldSetGameOver) {
        // The game-over step takes the frame; a line being typed is discarded.
        stepGame(game, nullptr);
        screen.inputBox.clear();
    } else {
        for (const auto& key : input.keys) {
            if (game.shouldSetGameOver) break;  // a line ended the game: the keys after it are dropped
            handleKey(game, screen, key);
        }
    }
    advanceNarration(game, input.spaceDown);

    layOutText(game, screen);
    layOutInputBox(screen);
    screen.mouse = input.mouse.mouse;
    screen.panelView = platform::updateScrollPanel(screen.panelRec, screen.panelContentRec,
                                                   screen.panelScroll, input.mouse, screen.scrollPanelState);
    dropStaleSelection(game, screen.selection);
    scrollToNewText(game, screen);
}

void drawFrame(const Game& game, const Screen& screen, platform::Canvas& canvas) {
    canvas.clear(RAYWHITE);
    const Rectangle view =
        platform::drawScrollPanel(canvas, screen.panelRec, screen.panelContentRec, screen.panelScroll,
                                  screen.mouse, screen.scrollPanelState);
    if (screen.font == nullptr) return;
    if (game.currentInputState == AWAITING_USER_INPUT) {
        platform::textBox(canvas, *screen.font, screen.textInputRec, screen.inputBox.text(),
                          screen.inputView);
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
    // Draws entry number `number` (its first `shown` bytes) with its top at `top`, the selected part
    // on the selection's background.
    auto drawEntry = [&](const DynamicString& entry, std::size_t number, int top, int shown) {
        const ByteRange selected = selectedBytes(screen.selection, number, entry.text.size());
        if (selected.from < selected.to) {
            drawTextNextLineSelected(pen, entry, entryRect(screen, top), offsets, shown, selected.from,
                                     selected.to, SELECTION_BACKGROUND);
        } else {
            drawTextNextLineSubStr(pen, entry, entryRect(screen, top), offsets, 0, shown);
        }
    };
    // Draws an entry at y when it can meet the view, and moves y below it.
    auto drawInFull = [&](const DynamicString& entry, std::size_t number) {
        if (y >= viewBottom) {
            y += measureEntryHeight(pen, entry, screen.textWidth());
            return;
        }
        drawEntry(entry, number, y, static_cast<int>(entry.text.size()));
        y += static_cast<int>(offsets.y);
    };
    // A log with kept heights: only the entries that meet the view are drawn.
    auto drawKeptLog = [&](const std::vector<DynamicString>& log, const LogLayoutCache& layout,
                           std::size_t firstNumber) {
        if (!screen.keepLayouts) {
            for (std::size_t i = 0; i < log.size(); ++i) drawInFull(log[i], firstNumber + i);
            return;
        }
        for (std::size_t i = layout.firstEndingBelow(viewTop - y);
             i < log.size() && y + layout.top(i) < viewBottom; ++i) {
            drawEntry(log[i], firstNumber + i, y + layout.top(i), static_cast<int>(log[i].text.size()));
        }
        y += layout.totalHeight();
    };

    drawKeptLog(game.totalLog, screen.historyLayout, 0);
    std::size_t number = game.totalLog.size();
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    for (std::size_t i = 0; i < wholeNarrationEntries(game); ++i) drawInFull(narration[i], number++);
    const auto index = game.currentLocation.currentAnimatedStringIndex;
    if (!game.narrationComplete() && index < narration.size()) {
        drawEntry(narration[index], number++, y, game.revealedCharacters());
    }
    if (actionLogShown(game)) drawKeptLog(game.playerActionLog(), screen.actionLogLayout, number);
    canvas.endScissor();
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
            screen.inputBox.caret(),
            screen.panelScroll.x,
            screen.panelScroll.y,
            screen.panelContentRec.height,
            screen.inputView.scrollX,
            screen.scrollPanelState.dragging,
            game.shouldSetGameOver,
            screen.inputView.refused,
            screen.selection};
}

bool changesByItself(const Game& game, const Screen& screen) {
    if (game.shouldSetGameOver || screen.refusedFrames > 0) return true;
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    const auto index = game.currentLocation.currentAnimatedStringIndex;
    return index < narration.size() &&
           game.revealedCharacters() < static_cast<int>(narration[index].text.size());
}

bool FrameSkipper::wouldLookTheSame(const Game& game, const Screen& screen, const FrameInput& input) {
    const bool idle = input.keys.empty() && !input.spaceDown && input.mouse.wheel == 0 &&
                      !input.mouse.mousePressed && !input.mouse.mouseDown &&
                      input.mouse.mouse.x == lastMouse_.x && input.mouse.mouse.y == lastMouse_.y;
    lastMouse_ = input.mouse.mouse;
    if (!idle || !lastDrawn_) return false;
    return screenStateOf(game, screen) == *lastDrawn_;
}
