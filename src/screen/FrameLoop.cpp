// The frame: update first (the keys in their order, the game's step, the reveal, the layout, the
// scroll and the selection), then draw from what the update left.
#include "screen/FrameLoop.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/Game.h"
#include "game/Session.h"
#include "game/Transcript.h"

namespace {

// Lays out what the panel shows, keeping what was laid out before: the history, the narration's
// whole entries and the action log once per entry, the entry being revealed as it grows. Records
// the text's heights.
void layOutText(const Game& game, Screen& screen) {
    if (screen.font == nullptr) return;
    if (!screen.keepLayouts) screen.dropLayouts();
    const float width = screen.textWidth();
    const TextPen pen = screen.pen();
    const TranscriptView view(game);
    screen.historyLayout.update(pen, game.totalLog, width);
    screen.historyHeight = screen.historyLayout.totalHeight();
    screen.narrationLayout.update(pen, view.narration(), width, view.wholeNarration(), &screen.revealLayout);
    int height = screen.historyHeight + screen.narrationLayout.totalHeight();
    if (view.revealing() != nullptr) {
        screen.revealLayout.update(pen, view.narration(), view.wholeNarration(),
                                   static_cast<int>(view.revealedBytes()), width);
        height += screen.revealLayout.height();
    } else {
        screen.revealLayout.clear();
    }
    if (view.repliesShown()) {
        screen.actionLogLayout.update(pen, game.playerActionLog(), width);
        height += screen.actionLogLayout.totalHeight();
    }
    screen.textHeight = height;
    screen.hiddenEntries = std::min(screen.hiddenEntries, game.totalLog.size());
    screen.hiddenHeight = screen.historyLayout.top(screen.hiddenEntries);
    screen.laidOutWidth = width;
    screen.laidOutSize = screen.fontSize;
}

// A place in the text that outlives laying it out anew: an entry, counted through the
// history, the narration and the action log in the order they are shown, and how far down into
// it, as a fraction of its height.
struct TextPlace {
    std::size_t entry = 0;
    float fraction = 0;
    bool known = false;  // whether this is a place at all
};

// Calls `visit` with the height of each entry shown after the history, in order, until it
// returns true: the narration's entries (the one being revealed as far as it is), then the
// action log's.
template <typename Visit>
void visitEntriesAfterHistory(const Game& game, const Screen& screen, Visit visit) {
    const TranscriptView view(game);
    auto visitLog = [&](const LogLayoutCache& layout, std::size_t count) {
        for (std::size_t i = 0; i < std::min(count, layout.size()); ++i) {
            if (visit(layout.top(i + 1) - layout.top(i))) return true;
        }
        return false;
    };
    if (visitLog(screen.narrationLayout, view.wholeNarration())) return;
    if (view.revealing() != nullptr && visit(screen.revealLayout.height())) return;
    visitLog(screen.actionLogLayout, view.replies().size());
}

// The place at `offset` from the text's top, in the layout of the last update.
TextPlace placeAt(const Game& game, const Screen& screen, int offset) {
    const LogLayoutCache& history = screen.historyLayout;
    auto fraction = [](int into, int height) {
        return height > 0 ? static_cast<float>(into) / static_cast<float>(height) : 0.0f;
    };
    if (offset < screen.historyHeight) {
        const std::size_t i = history.firstEndingBelow(std::max(offset, 0));
        return {i, fraction(std::max(offset, 0) - history.top(i), history.top(i + 1) - history.top(i)), true};
    }
    TextPlace place{game.totalLog.size(), 0, true};
    int top = screen.historyHeight;
    visitEntriesAfterHistory(game, screen, [&](int height) {
        if (offset < top + height) {
            place.fraction = fraction(offset - top, height);
            return true;
        }
        top += height;
        ++place.entry;
        return false;
    });
    return place;
}

// The offset of `place` from the text's top in the current layout, at the top of a line.
int offsetOf(const Game& game, const Screen& screen, TextPlace place) {
    const LogLayoutCache& history = screen.historyLayout;
    int top = 0;
    int height = 0;
    if (place.entry < game.totalLog.size()) {
        top = history.top(place.entry);
        height = history.top(place.entry + 1) - top;
    } else {
        std::size_t entry = game.totalLog.size();
        top = screen.historyHeight;
        visitEntriesAfterHistory(game, screen, [&](int entryHeight) {
            if (entry++ == place.entry) {
                height = entryHeight;
                return true;
            }
            top += entryHeight;
            return false;
        });
    }
    const float line = screen.lineHeight();
    return top + static_cast<int>(std::round(place.fraction * static_cast<float>(height) / line) * line);
}

// Switches to the text size the zoom keys and Ctrl+wheel ask for, when a font of that size can
// be had.
void changeTextSize(Screen& screen, const FrameInput& input) {
    const int size = static_cast<int>(std::lround(screen.fontSize));
    int wanted = size;
    for (const platform::ViewKey key : input.viewKeys) {
        if (key == platform::ViewKey::THEME)
            screen.palette.theme = screen.palette.theme == &DARK_THEME ? &LIGHT_THEME : &DARK_THEME;
        if (key == platform::ViewKey::TEXT_LARGER) wanted = stepTextSize(wanted, 1);
        if (key == platform::ViewKey::TEXT_SMALLER) wanted = stepTextSize(wanted, -1);
        if (key == platform::ViewKey::TEXT_DEFAULT) wanted = static_cast<int>(FONT_SIZE);
    }
    // A touchpad turns the wheel in fractions of a notch: whole notches count.
    screen.zoomWheelPending += input.zoomWheel;
    const auto notches = static_cast<int>(screen.zoomWheelPending);
    screen.zoomWheelPending -= static_cast<float>(notches);
    if (notches != 0) wanted = stepTextSize(wanted, notches);
    if (wanted == size || !screen.fontAtSize) return;
    if (const platform::Font* font = screen.fontAtSize(wanted)) {
        screen.font = font;
        screen.fontSize = static_cast<float>(wanted);
    }
}

// Moves the view: after a move, to the new place's text (the command's echo at the top, the
// earlier text above the view); when the game is shown afresh (the window opened, a game resumed,
// undone or restarted), to its newest text with the places before its own scrolled away; after
// a new width or text size, to where it was; then by the
// wheel, the scroll bar and the paging keys; and, when text was added, down to show it, but
// never past the first line of what was added, so a reply taller than the panel is read from its
// start. The view stays between the text's top and the lowest scroll.
void scrollView(const Game& game, Screen& screen, const FrameInput& input, bool lineEntered, int heightBefore,
                bool wasAtBottom, TextPlace viewTop) {
    if (screen.font == nullptr) return;
    if (viewTop.known) {
        screen.panelScroll.y =
            wasAtBottom ? screen.lowestScroll() : -static_cast<float>(offsetOf(game, screen, viewTop));
        heightBefore = screen.textHeight;  // the same text, laid out anew: nothing was added
        screen.shownTo = screen.followFrom = screen.textHeight;
    }
    if (game.placesEntered != screen.placesSeen) {
        screen.placesSeen = game.placesEntered;
        screen.hiddenEntries = std::min(game.historyBeforePlace, game.totalLog.size());
        screen.hiddenHeight = screen.historyLayout.top(screen.hiddenEntries);
        screen.panelScroll.y = -static_cast<float>(screen.hiddenHeight);
        heightBefore = screen.shownTo = screen.followFrom = screen.hiddenHeight;
    }
    if (screen.opening) {
        screen.opening = false;
        screen.panelScroll.y = screen.lowestScroll();
        heightBefore = screen.shownTo = screen.followFrom = screen.textHeight;
    }

    const float lowest = screen.lowestScroll();
    const float viewHeight = screen.panelRec.height - 2 * platform::SCROLL_PANEL_BORDER;
    // The content is as tall as the view plus the scroll range, so the scroll bar shows where
    // the view is in the text; it is always a little taller, so the bar is always there.
    screen.panelContentRec.height = viewHeight + std::max(1.0f, -lowest);
    screen.panelView =
        platform::updateScrollPanel(screen.panelRec, screen.panelContentRec, screen.panelScroll, input.mouse,
                                    screen.scrollPanelState, WHEEL_LINES * screen.lineHeight());
    const float page = viewHeight - screen.lineHeight();
    for (const platform::ViewKey key : input.viewKeys) {
        if (key == platform::ViewKey::PAGE_UP) screen.panelScroll.y += page;
        if (key == platform::ViewKey::PAGE_DOWN) screen.panelScroll.y -= page;
        if (key == platform::ViewKey::TOP) screen.panelScroll.y = 0;
        if (key == platform::ViewKey::BOTTOM) screen.panelScroll.y = lowest;
        screen.panelScroll.y = std::clamp(screen.panelScroll.y, lowest, 0.0f);
    }

    if (screen.textHeight > heightBefore) {
        // New text starts a new stretch to follow once the last one was shown to its end, or when
        // the player has entered a line (which moves on from it).
        if (lineEntered || screen.shownTo >= heightBefore) screen.followFrom = heightBefore;
        const float target = std::max(screen.bottomScroll(), -static_cast<float>(screen.followFrom));
        if (target < screen.panelScroll.y) screen.panelScroll.y = target;
    }
    screen.panelScroll.y = std::clamp(screen.panelScroll.y, lowest, 0.0f);
    const int viewBottom = static_cast<int>(screen.panelRec.y + screen.panelRec.height) - screen.textTop();
    screen.shownTo = std::max(screen.shownTo, std::min(viewBottom, screen.textHeight));
}

// Hands the box's line to the game, as the Enter key does.
void submitLine(Session& session, Screen& screen) {
    const std::string line = screen.inputBox.line();
    screen.history.record(line);
    screen.inputBox.clear();
    session.enterLine(line);
}

// One key, in its turn. Enter hands the line over; while the narration is told with nothing
// typed it acts as the space bar (the narration moves on) and never enters an empty line. Ctrl+C
// copies the panel's selection. The other keys edit the box, also while the narration is told:
// what is typed ahead waits, hidden, for the box to open. True when a line was handed over.
bool handleKey(Session& session, Screen& screen, const platform::InputEvent& key) {
    const EditCommand command = editCommandFor(key);
    const Game& game = session.game();
    if (command == EditCommand::SUBMIT) {
        if (session.enterMovesNarrationOn(screen.inputBox.line())) return false;
        // What is still being said gives way to the reply.
        screen.speech.stop();
        submitLine(session, screen);
        screen.speech.lineEntered(session.game());
        return true;
    }
    if (command == EditCommand::COPY) {
        const std::string text = selectedText(game, screen);
        if (!text.empty() && screen.clipboard.write) screen.clipboard.write(text);
        return false;
    }
    std::string pasted;
    if (command == EditCommand::PASTE && screen.clipboard.read) pasted = screen.clipboard.read();
    if (command == EditCommand::PASTE_SELECTION && screen.clipboard.readSelection)
        pasted = screen.clipboard.readSelection();
    const bool pasting = command == EditCommand::PASTE || command == EditCommand::PASTE_SELECTION;
    const std::string& text = pasting ? pasted : key.text;
    const std::string before = screen.speech.on() ? std::string(screen.inputBox.text()) : std::string();
    if (!screen.inputBox.apply(command, text, screen.history)) screen.refusedFrames = REFUSED_FLASH_FRAMES;
    // Typing stops the speech: a key that changed what the box holds (the held space bar, with
    // nothing typed, changes nothing).
    if (screen.speech.on() && screen.inputBox.text() != before) screen.speech.stop();
    return false;
}

// F3 turns speech on or off; F4 says what the box holds.
void answerSpeechKeys(Session& session, Screen& screen, const FrameInput& input) {
    for (const platform::ViewKey key : input.viewKeys) {
        if (key == platform::ViewKey::SPEECH) screen.speech.toggle(session.game());
        if (key == platform::ViewKey::SAY_BOX) screen.speech.sayBox(session.game(), screen.inputBox.text());
    }
}

// A click on the panel while the narration is told acts as the space bar: the narration moves on.
void clickOnNarration(Session& session, const Screen& screen, const FrameInput& input) {
    if (!input.mouse.mousePressed || session.game().currentInputState == AWAITING_USER_INPUT) return;
    const Vector2 at = input.mouse.pressedAt;
    const Rectangle& panel = screen.panelRec;
    // The scroll bar keeps its own use.
    const float textRight = panel.x + panel.width - platform::SCROLL_BAR_WIDTH;
    if (at.x >= panel.x && at.x < textRight && at.y >= panel.y && at.y < panel.y + panel.height)
        session.revealOrMoveOn();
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

int stepTextSize(int size, int steps) {
    const int count = static_cast<int>(std::size(TEXT_SIZES));
    int index = 0;
    if (steps > 0) {
        // The first step above the size, then further steps.
        while (index < count - 1 && TEXT_SIZES[index] <= size) ++index;
        if (TEXT_SIZES[index] > size) --steps;
    } else if (steps < 0) {
        index = count - 1;
        while (index > 0 && TEXT_SIZES[index] >= size) --index;
        if (TEXT_SIZES[index] < size) ++steps;
    } else {
        for (int i = 1; i < count; ++i) {
            if (std::abs(TEXT_SIZES[i] - size) < std::abs(TEXT_SIZES[index] - size)) index = i;
        }
    }
    return TEXT_SIZES[std::clamp(index + steps, 0, count - 1)];
}

void layOutScreen(Screen& screen, Vector2 windowSize) {
    screen.windowSize = windowSize;
    const float width = std::max(windowSize.x, static_cast<float>(MIN_SCREEN_WIDTH));
    const float height = std::max(windowSize.y, static_cast<float>(MIN_SCREEN_HEIGHT));
    // The box holds one line with 4 pixels above and below it: 30 pixels at the default size.
    const float boxHeight = std::floor(screen.lineHeight()) + 8;
    screen.textInputRec = {10, height - 20 - boxHeight, width - 20, boxHeight};
    screen.panelRec = {20, 20, width - 40, screen.textInputRec.y - 40};
    screen.panelContentRec.x = screen.panelRec.x;
    screen.panelContentRec.y = screen.panelRec.y;
    screen.panelContentRec.width = screen.panelRec.width - 15;
}

void Screen::dropLayouts() {
    historyLayout.clear();
    narrationLayout.clear();
    revealLayout.clear();
    actionLogLayout.clear();
}

float Screen::lineHeight() const {
    return font == nullptr ? 22.0f : lineHeightOf(*font, fontSize);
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
    // The content is always taller than the panel, so the panel always has its scroll bar: the
    // text starts textPos.x in and ends 4 pixels before the bar, never under it.
    return panelRec.width - 2 * platform::SCROLL_PANEL_BORDER - platform::SCROLL_BAR_WIDTH -
           static_cast<float>(static_cast<int>(textPos.x)) - 4;
}

float Screen::bottomScroll() const {
    // Where following new text has always left the view: the text's bottom at the panel's height
    // (510 in the 800 x 600 window) on the canvas, which leaves a margin under the last line.
    return panelRec.height - static_cast<float>(textHeight) -
           static_cast<float>(static_cast<int>(panelRec.y) + static_cast<int>(textPos.y));
}

float Screen::lowestScroll() const {
    return std::min({0.0f, bottomScroll(), -static_cast<float>(hiddenHeight)});
}

void updateFrame(Session& session, Screen& screen, const FrameInput& input) {
    const std::uint64_t gameShown = session.gameNumber();
    if (screen.refusedFrames > 0) --screen.refusedFrames;
    // The mouse selects what the last frame showed, before this frame's keys (Ctrl+C among them)
    // change anything.
    if (screen.font != nullptr) updateSelection(session.game(), screen, input.mouse, screen.panelView);
    // A new window size or text size lays the text out anew: the view then keeps its bottom, or
    // the line at its top.
    const bool wasAtBottom = screen.panelScroll.y <= screen.lowestScroll() + 0.5f;
    const Vector2 windowSize =
        input.windowSize.x > 0 && input.windowSize.y > 0 ? input.windowSize : screen.windowSize;
    TextPlace viewTop;
    const bool mayLayOutAnew = windowSize.x != screen.windowSize.x || windowSize.y != screen.windowSize.y ||
                               !input.viewKeys.empty() || input.zoomWheel != 0;
    if (mayLayOutAnew && screen.font != nullptr && screen.laidOutWidth > 0)
        viewTop = placeAt(session.game(), screen, -static_cast<int>(screen.panelScroll.y));
    changeTextSize(screen, input);
    layOutScreen(screen, windowSize);

    bool lineEntered = false;
    const bool boxWasOpen = session.game().currentInputState == AWAITING_USER_INPUT;
    if (session.runPendingGameOver()) {
        // The game-over step takes the frame; a line being typed is discarded.
        screen.inputBox.clear();
    } else {
        for (const auto& key : input.keys) {
            if (session.gameOverPending()) break;  // a line ended the game: the keys after it are dropped
            lineEntered = handleKey(session, screen, key) || lineEntered;
        }
    }
    if (session.gameNumber() != gameShown) {
        // Another game took this one's place (undo, restart): it is shown afresh, at its newest
        // text, with an empty box.
        showAfresh(screen);
        screen.inputBox.clear();
        screen.selection = {};
    }
    if (!session.gameOverPending()) clickOnNarration(session, screen, input);
    answerSpeechKeys(session, screen, input);
    session.advance(input.elapsedSeconds, input.spaceDown);
    // Before the layout: what is said may add a line (speech lost) that this frame must show.
    screen.speech.follow(session);
    Game& game = session.game();
    // The box opens on what was typed ahead, with the caret at its end.
    if (!boxWasOpen && game.currentInputState == AWAITING_USER_INPUT) screen.inputBox.end();

    const int heightBefore = screen.textHeight;
    const float widthBefore = screen.laidOutWidth;
    const float sizeBefore = screen.laidOutSize;
    layOutText(game, screen);
    if (screen.laidOutWidth == widthBefore && screen.laidOutSize == sizeBefore) {
        viewTop.known = false;
    } else {
        SPDLOG_DEBUG("The text is laid out at width {} and size {}.", screen.laidOutWidth,
                     screen.laidOutSize);
    }
    layOutInputBox(screen);
    screen.mouse = input.mouse.mouse;
    scrollView(game, screen, input, lineEntered, heightBefore, wasAtBottom, viewTop);
    dropStaleSelection(game, screen.selection);
}

void applyTheme(const Palette& palette) {
    using namespace platform;
    const Theme& theme = *palette.theme;
    // The box's text and caret, and the scroll bar's thumb while dragged, in the box's colour made
    // readable; the scroll bar's thumb at rest, and on hover.
    const Color typed = palette.exactColours ? theme.boxText : readableOn(theme.boxText, theme.boxBackground);
    const Color hover =
        palette.exactColours ? Color{108, 155, 188, 255} : readableOn({108, 155, 188, 255}, theme.panel, 3);
    const Color thumb =
        palette.exactColours && palette.theme == &LIGHT_THEME ? Color{181, 193, 194, 255} : theme.scrollBar;
    const std::pair<int, Color> style[] = {
        {BACKGROUND_COLOR, theme.panel},
        {BORDER_COLOR_NORMAL, theme.panel},
        {BASE_COLOR_NORMAL, theme.panel},
        {TEXT_COLOR_NORMAL, {104, 104, 104, 255}},
        {BORDER_COLOR_FOCUSED, {0, 0, 0, 0}},
        {BASE_COLOR_FOCUSED, theme.panel},
        {TEXT_COLOR_FOCUSED, hover},
        {BORDER_COLOR_PRESSED, {0, 0, 0, 0}},
        {BASE_COLOR_PRESSED, theme.boxBackground},
        {TEXT_COLOR_PRESSED, typed},
        {BORDER_COLOR_DISABLED, thumb},
        {BASE_COLOR_DISABLED, theme.scrollTrack},
        {TEXT_COLOR_DISABLED, {174, 183, 184, 255}},
    };
    for (const auto& [property, colour] : style) setGuiStyle(GUI_DEFAULT, property, packColor(colour));
}

void drawFrame(const Game& game, const Screen& screen, platform::Canvas& canvas) {
    const Theme& theme = *screen.palette.theme;
    canvas.clear(theme.window);
    applyTheme(screen.palette);
    const Rectangle view =
        platform::drawScrollPanel(canvas, screen.panelRec, screen.panelContentRec, screen.panelScroll,
                                  screen.mouse, screen.scrollPanelState);
    if (screen.font == nullptr) return;
    if (game.currentInputState == AWAITING_USER_INPUT) {
        platform::textBox(canvas, *screen.font, screen.textInputRec, screen.inputBox.text(),
                          screen.inputView);
    } else {
        canvas.drawText(*screen.font, "Press SPACE to continue",
                        {screen.textInputRec.x, screen.textInputRec.y}, screen.fontSize, 1,
                        screen.palette.exactColours ? GREEN : readableOn(GREEN, theme.window));
    }

    // Text is clipped to the view less its top margin: a line that rests at the top of the view
    // (after a move, or at the start of a long reply) shows nothing of the line above it, whose
    // descenders would otherwise reach into the margin.
    const int viewTop = static_cast<int>(screen.panelRec.y) + static_cast<int>(screen.textPos.y);
    canvas.beginScissor(static_cast<int>(view.x), viewTop, static_cast<int>(view.width),
                        static_cast<int>(view.y + view.height) - viewTop);
    const TextPen pen = screen.pen(&canvas);
    const int viewBottom = static_cast<int>(view.y + view.height);
    int y = screen.textTop();
    // Draws entry number `number` from its kept layout with its top at `top`, the selected part
    // on the selection's background.
    auto drawEntry = [&](const TextLayout& layout, const DynamicString& entry, std::size_t number, int top) {
        const ByteRange selected = selectedBytes(screen.selection, number, entry.text.size());
        drawLayout(pen, layout, entry, {screen.textLeft(), static_cast<float>(top)},
                   {selected.from, selected.to, theme.selection});
    };
    // Draws the entries of a log that meet the view, and moves y below the log.
    auto drawKeptLog = [&](const EntryLog& log, const LogLayoutCache& layout, std::size_t firstNumber) {
        const std::size_t count = std::min(log.size(), layout.size());
        for (std::size_t i = layout.firstEndingBelow(viewTop - y);
             i < count && y + layout.top(i) < viewBottom; ++i) {
            drawEntry(layout.layout(i), log[i], firstNumber + i, y + layout.top(i));
        }
        y += layout.totalHeight();
    };

    const TranscriptView transcript(game);
    drawKeptLog(game.totalLog, screen.historyLayout, 0);
    drawKeptLog(transcript.narration(), screen.narrationLayout, game.totalLog.size());
    std::size_t number = game.totalLog.size() + transcript.wholeNarration();
    if (transcript.revealing() != nullptr) {
        if (screen.revealLayout.has())
            drawEntry(screen.revealLayout.layout(), *transcript.revealing(), number, y);
        y += screen.revealLayout.height();
        ++number;
    }
    if (transcript.repliesShown()) drawKeptLog(transcript.replies(), screen.actionLogLayout, number);
    canvas.endScissor();
}

void showAfresh(Screen& screen) {
    // Another game's entries may share their logs' generations with this one's (both copied from
    // the same start): nothing laid out for this one is kept.
    screen.dropLayouts();
    screen.placesSeen = std::numeric_limits<std::uint64_t>::max();  // whatever it counts, a new place
    screen.opening = true;
}

void runFrame(Session& session, Screen& screen, const FrameInput& input, platform::Canvas* canvas) {
    updateFrame(session, screen, input);
    if (canvas != nullptr) drawFrame(session.game(), screen, *canvas);
}

ScreenState screenStateOf(const Game& game, const Screen& screen) {
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    const auto index = game.currentLocation.currentAnimatedStringIndex;
    const int length = index < narration.size() ? static_cast<int>(narration[index].text.size()) : 0;
    return {game.currentInputState,
            game.totalLog.generation(),
            game.playerEntity == world::NO_ENTITY ? 0 : game.playerActionLog().generation(),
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
            screen.fontSize,
            screen.windowSize.x,
            screen.windowSize.y,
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
                      input.zoomWheel == 0 && input.viewKeys.empty() && !input.mouse.mousePressed &&
                      !input.mouse.mouseDown && input.mouse.mouse.x == lastMouse_.x &&
                      input.mouse.mouse.y == lastMouse_.y;
    lastMouse_ = input.mouse.mouse;
    if (!idle || !lastDrawn_) return false;
    return screenStateOf(game, screen) == *lastDrawn_;
}
