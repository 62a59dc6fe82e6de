// The frame: update first (game over or input, then the reveal), then the screen.
#include "main/FrameLoop.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <spdlog/spdlog.h>

#include "components/ActionLogComponent.h"
#include "main/GameState.h"
#include "main/InputHandling.h"
#include "main/LogLayout.h"
#include "main/SaveFile.h"
#include "main/TextRenderer.h"

namespace {

int textAnimFrameCounter = 0;
Vector2 finalTextDrawOffsets{0, 0};
platform::ScrollPanelState scrollPanelState;
bool keepLayouts = true;
// The space bar has been held since the narration was playing: its key repeat is not typing.
bool spaceHeldSinceNarration = false;
LogLayoutCache historyLayout;
LogLayoutCache actionLogLayout;

int revealedCharacters() { return textAnimFrameCounter / TEXT_ANIM_SLOW_FACTOR; }

// The loop needs a narration entry at the reveal index; content that leaves none gets an empty one.
void ensureNarrationEntry() {
    auto& narration = currentLocation.narrativeInDynamicStrings;
    if (narration.empty()) {
        SPDLOG_ERROR("Location {} has no narration line to show; showing an empty one.", currentLocation.id);
        narration.emplace_back();
    }
    if (currentLocation.currentAnimatedStringIndex >= narration.size()) {
        currentLocation.currentAnimatedStringIndex = narration.size() - 1;
    }
}

void advanceNarration(bool spaceDown) {
    const auto& narration = currentLocation.narrativeInDynamicStrings;
    auto& index = currentLocation.currentAnimatedStringIndex;
    if (revealedCharacters() >= static_cast<int>(narration[index].text.size()) && index + 1 < narration.size() &&
        spaceDown) {
        ++index;
        textAnimFrameCounter = 0;
    }
    textAnimFrameCounter += spaceDown ? 11 : 5;
}

bool narrationComplete() {
    const auto& narration = currentLocation.narrativeInDynamicStrings;
    const auto index = currentLocation.currentAnimatedStringIndex;
    return index + 1 == narration.size() && revealedCharacters() >= static_cast<int>(narration[index].text.size());
}

void drawInputArea(const FrameInput& input) {
    switch (currentInputState) {
        case DIALOGUE_IN_PROGRESS:
            if (textCanvas != nullptr && font != nullptr) {
                textCanvas->drawText(*font, "Press SPACE to continue", {textInputRec.x, textInputRec.y}, FONT_SIZE, 1,
                                     GREEN);
            }
            break;
        case AWAITING_USER_INPUT: {
            std::string typed = input.typed;
            if (spaceHeldSinceNarration) typed.erase(std::remove(typed.begin(), typed.end(), ' '), typed.end());
            editTextInput(typed, input.backspaces);
            if (textCanvas != nullptr && font != nullptr) platform::textBox(*textCanvas, *font, textInputRec, textInput.data());
            break;
        }
        default:
            SPDLOG_ERROR("Invalid input state.");
            break;
    }
}

// Lays out (and draws, with a canvas) the history, the narration and, once it is complete, the
// action log, from the panel's scroll position down; leaves textY just below the last text.
// With kept layouts only the entries that meet the visible rectangle are drawn; the pixels are
// the same as when everything is laid out and drawn afresh.
void layOutText(const Rectangle& view) {
    const bool laidOut = font != nullptr;
    const int textTop = static_cast<int>(static_cast<float>(static_cast<int>(panelRec.y)) + panelScroll.y +
                                         static_cast<float>(static_cast<int>(textPos.y)));
    textY = textTop;
    Rectangle drawRect{static_cast<float>(static_cast<int>(panelRec.x)) + panelScroll.x +
                           static_cast<float>(static_cast<int>(textPos.x)),
                       static_cast<float>(textY), view.width - 4, view.height * 1000000000.0f};
    const int viewTop = static_cast<int>(view.y);
    const int viewBottom = static_cast<int>(view.y + view.height);
    auto drawAt = [&](const DynamicString& entry, int top) {
        drawRect.y = static_cast<float>(top);
        drawTextNextLine(entry, drawRect, finalTextDrawOffsets);
    };
    auto drawInFull = [&](const DynamicString& entry) {
        if (!laidOut) return;
        if (keepLayouts && textY >= viewBottom) {
            // Below the view: only its height is needed.
            finalTextDrawOffsets = {0, static_cast<float>(measureEntryHeight(entry, drawRect.width))};
        } else {
            drawAt(entry, textY);  // one lay-out that also draws; what lies above the view is clipped
        }
        textY = static_cast<int>(static_cast<float>(textY) + finalTextDrawOffsets.y);
    };
    // A log that only grows: its kept heights give every entry's place at once.
    auto drawKeptLog = [&](const std::vector<DynamicString>& log, LogLayoutCache& cache, std::uint64_t generation) {
        if (!laidOut) return;
        if (!keepLayouts) {
            for (const auto& entry : log) drawInFull(entry);
            return;
        }
        cache.update(log, generation, drawRect.width);
        if (textCanvas != nullptr) {
            for (std::size_t i = cache.firstEndingBelow(viewTop - textY); i < log.size() && textY + cache.top(i) < viewBottom; ++i) {
                drawAt(log[i], textY + cache.top(i));
            }
        }
        textY += cache.totalHeight();
    };

    drawKeptLog(totalLog, historyLayout, totalLogGeneration);
    const auto& narration = currentLocation.narrativeInDynamicStrings;
    const auto index = currentLocation.currentAnimatedStringIndex;
    for (std::size_t i = 0; i < index; ++i) drawInFull(narration[i]);
    const DynamicString stringAtCurrentIndex = narration[index];
    if (narrationComplete()) {
        drawInFull(stringAtCurrentIndex);
        currentInputState = AWAITING_USER_INPUT;
        drawKeptLog(playerActionLog(), actionLogLayout, actionLogGeneration);
    } else if (laidOut) {
        drawRect.y = static_cast<float>(textY);
        drawTextNextLineSubStr(stringAtCurrentIndex, drawRect, finalTextDrawOffsets, 0, revealedCharacters());
        textY = static_cast<int>(static_cast<float>(textY) + finalTextDrawOffsets.y);
    }

    if (laidOut) {
        // The content follows the text: tall enough for all of it plus the scroll that hides earlier
        // text, and never more, so it cannot grow without bound.
        const float textHeight = static_cast<float>(textY - textTop);
        panelContentRec.height = std::max(PANEL_CONTENT_START_HEIGHT,
                                          textHeight + panelRec.height + 2 * (panelRec.y + textPos.y) + 22);
    }
}

}  // namespace

int revealCounter() { return textAnimFrameCounter; }

namespace {

// Everything a drawn frame depends on, apart from the frame's own input.
struct ScreenState {
    InputState inputState;
    std::uint64_t historyGeneration, actionGeneration;
    std::size_t historySize, actionSize, narrationSize, narrationIndex;
    int revealed;
    std::string locationID, typed;
    float scrollX, scrollY, contentHeight;
    bool dragging, gameOver, hide, follow;
    bool operator==(const ScreenState&) const = default;
};

ScreenState currentScreenState() {
    const auto& narration = currentLocation.narrativeInDynamicStrings;
    const auto index = currentLocation.currentAnimatedStringIndex;
    const int length = index < narration.size() ? static_cast<int>(narration[index].text.size()) : 0;
    return {currentInputState,
            totalLogGeneration,
            actionLogGeneration,
            totalLog.size(),
            playerEntity == entt::null ? 0 : playerActionLog().size(),
            narration.size(),
            index,
            std::min(revealedCharacters(), length),
            currentLocation.id,
            std::string(textInput.data()),
            panelScroll.x,
            panelScroll.y,
            panelContentRec.height,
            scrollPanelState.dragging,
            shouldSetGameOver,
            updateScrollPositionToHidePreviousText,
            shouldScrollToBottom};
}

std::optional<ScreenState> lastDrawn;
Vector2 lastMouse{-1, -1};
// Whether the last frame's drawing steps left the state as they found it (no scroll, no new
// input state, no edit of the input box): only then does its picture match its final state.
bool lastFrameStable = false;

}  // namespace

bool frameWouldLookTheSame(const FrameInput& input) {
    const bool idle = !input.enterPressed && !input.spaceDown && input.typed.empty() && input.backspaces == 0 &&
                      input.mouse.wheel == 0 && !input.mouse.mousePressed && !input.mouse.mouseDown &&
                      input.mouse.mouse.x == lastMouse.x && input.mouse.mouse.y == lastMouse.y;
    lastMouse = input.mouse.mouse;
    if (!idle || !lastDrawn || currentInputState != AWAITING_USER_INPUT) return false;
    return currentScreenState() == *lastDrawn;
}

void noteFrameDrawn() {
    if (lastFrameStable) {
        lastDrawn = currentScreenState();
    } else {
        lastDrawn.reset();
    }
}

void setKeepLayouts(bool keep) { keepLayouts = keep; }

void resetFrameLoop() {
    lastDrawn.reset();
    lastMouse = {-1, -1};
    lastFrameStable = false;
    spaceHeldSinceNarration = false;
    historyLayout = {};
    actionLogLayout = {};
    textAnimFrameCounter = 0;
    finalTextDrawOffsets = {0, 0};
    scrollPanelState = {};
}

void runFrame(const FrameInput& input) {
    frameKeys.enterPressed = input.enterPressed;
    frameKeys.spaceDown = input.spaceDown;
    if (shouldSetGameOver) {
        runGameOverStep();
    } else {
        processInput();
    }

    ensureNarrationEntry();
    advanceNarration(input.spaceDown);
    if (!input.spaceDown) {
        spaceHeldSinceNarration = false;
    } else if (currentInputState == DIALOGUE_IN_PROGRESS) {
        spaceHeldSinceNarration = true;
    }
    const ScreenState atDrawStart = currentScreenState();

    if (textCanvas != nullptr) textCanvas->clear(RAYWHITE);
    const Rectangle view =
        platform::scrollPanel(textCanvas, panelRec, panelContentRec, panelScroll, input.mouse, scrollPanelState);
    if (updateScrollPositionToHidePreviousText) {
        panelScroll.y = -static_cast<float>(textY);
        updateScrollPositionToHidePreviousText = false;
    }
    drawInputArea(input);

    if (textCanvas != nullptr) {
        textCanvas->beginScissor(static_cast<int>(view.x), static_cast<int>(view.y), static_cast<int>(view.width),
                                 static_cast<int>(view.height));
    }
    layOutText(view);
    if (textCanvas != nullptr) textCanvas->endScissor();

    if (font != nullptr && static_cast<float>(textY) > panelRec.height &&
        (shouldScrollToBottom || currentInputState == DIALOGUE_IN_PROGRESS)) {
        panelScroll.y -= std::fabs(static_cast<float>(textY) - panelRec.height);
        shouldScrollToBottom = false;
    }
    lastFrameStable = currentScreenState() == atDrawStart;
}
