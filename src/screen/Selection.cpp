// Selecting the panel's text: finding the character under the mouse in the kept layouts, and
// collecting the selected text.
#include "screen/Selection.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "game/Game.h"
#include "game/Transcript.h"
#include "screen/FrameLoop.h"
#include "util/Utf8.h"

namespace {

// One entry on the panel: its text and how many of its bytes are shown (fewer while it is being
// revealed).
struct ShownEntry {
    const DynamicString* text = nullptr;
    int shownBytes = 0;
};

// The narration's entries on the panel: the whole ones and the one being revealed.
std::size_t narrationEntriesShown(const TranscriptView& view) {
    return view.wholeNarration() + (view.revealing() != nullptr ? 1 : 0);
}

ShownEntry shownEntry(const Game& game, std::size_t i) {
    auto whole = [](const DynamicString& entry) {
        return ShownEntry{&entry, static_cast<int>(entry.text.size())};
    };
    const TranscriptView view(game);
    if (i < view.history().size()) return whole(view.history()[i]);
    i -= view.history().size();
    if (i < view.wholeNarration()) return whole(view.narration()[i]);
    if (i == view.wholeNarration() && view.revealing() != nullptr)
        return {view.revealing(), static_cast<int>(view.revealedBytes())};
    i -= narrationEntriesShown(view);
    return whole(view.replies()[i]);
}

PanelEntriesKey entriesKey(const Game& game) {
    return {game.totalLog.generation(),
            game.playerActionLog().generation(),
            game.placesEntered,
            game.totalLog.size(),
            game.currentLocation.narrativeInDynamicStrings.size(),
            TranscriptView(game).repliesShown()};
}

// The kept layout of entry `i` as the last update laid it out, or null when it holds none.
const TextLayout* keptLayout(const Game& game, const Screen& screen, std::size_t i) {
    auto from = [](const LogLayoutCache& cache, std::size_t j) {
        return j < cache.size() ? &cache.layout(j) : nullptr;
    };
    const TranscriptView view(game);
    if (i < view.history().size()) return from(screen.historyLayout, i);
    i -= view.history().size();
    if (i < view.wholeNarration()) return from(screen.narrationLayout, i);
    if (i == view.wholeNarration() && view.revealing() != nullptr)
        return screen.revealLayout.has() ? &screen.revealLayout.layout() : nullptr;
    return from(screen.actionLogLayout, i - narrationEntriesShown(view));
}

// The layout of shown entry `i`: its kept layout, or, when the last update did not lay it out as
// it shows now (the game changed between frames), one made into `fresh`.
const TextLayout& layoutOf(const Game& game, const Screen& screen, std::size_t i, TextLayout& fresh) {
    const ShownEntry entry = shownEntry(game, i);
    const TextLayout* kept = keptLayout(game, screen, i);
    if (kept != nullptr && kept->madeFor(screen.font, screen.fontSize, screen.textWidth()) &&
        kept->length() == static_cast<int>(laidOutText(*entry.text, entry.shownBytes).size()))
        return *kept;
    fresh = TextLayout(*screen.font, screen.fontSize, *entry.text, screen.textWidth(), entry.shownBytes);
    return fresh;
}

// The entry at `y` pixels below the text's top, and the entry's top; nothing when `y` lies below
// the last entry.
struct EntryHit {
    std::size_t entry = 0;
    int top = 0;
};
std::optional<EntryHit> entryAt(const Game& game, const Screen& screen, int y) {
    const std::size_t history = game.totalLog.size();
    if (y < screen.historyHeight) {
        const std::size_t i = std::min(screen.historyLayout.firstEndingBelow(y), history - 1);
        return EntryHit{i, screen.historyLayout.top(i)};
    }
    int top = screen.historyHeight;
    const TranscriptView view(game);
    const std::size_t narration = narrationEntriesShown(view);
    for (std::size_t j = 0; j < narration; ++j) {
        TextLayout fresh;
        const int height = layoutOf(game, screen, history + j, fresh).height();
        if (y < top + height) return EntryHit{history + j, top};
        top += height;
    }
    if (!view.repliesShown() || y >= screen.textHeight) return std::nullopt;
    const int actionTop = screen.textHeight - screen.actionLogLayout.totalHeight();
    const std::size_t j = screen.actionLogLayout.firstEndingBelow(y - actionTop);
    if (j >= view.replies().size()) return std::nullopt;
    return EntryHit{history + narration + j, actionTop + screen.actionLogLayout.top(j)};
}

// The byte of entry `i` under the point (x, y), relative to the entry's top-left corner: the
// character whose left half holds x, or the end of the line when x lies past the middle of its
// last character.
int byteAt(const Game& game, const Screen& screen, std::size_t i, float x, float y) {
    const ShownEntry entry = shownEntry(game, i);
    TextLayout fresh;
    const std::vector<PlacedGlyph> glyphs = layoutOf(game, screen, i, fresh).placedGlyphs(*entry.text);
    if (glyphs.empty()) return 0;
    float lineTop = glyphs.front().y;
    for (const PlacedGlyph& glyph : glyphs) {
        if (glyph.y <= y) lineTop = glyph.y;
    }
    const PlacedGlyph* last = nullptr;
    for (const PlacedGlyph& glyph : glyphs) {
        if (glyph.y != lineTop) continue;
        if (x < glyph.x + glyph.width / 2) return glyph.byte;
        last = &glyph;
    }
    int length = 1;
    decodeCodepoint(entry.text->text, static_cast<std::size_t>(last->byte), length);
    return std::min(last->byte + length, entry.shownBytes);
}

bool isWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) != 0 || c == '\'' || c == '-' || c == '_';
}

}  // namespace

std::size_t panelEntryCount(const Game& game) {
    const TranscriptView view(game);
    return view.history().size() + view.entriesAfterHistory();
}

ByteRange selectedBytes(const PanelSelection& selection, std::size_t entry, std::size_t entryLength) {
    const TextPoint start = selection.start();
    const TextPoint end = selection.end();
    if (selection.empty() || entry < start.entry || entry > end.entry) return {};
    const int length = static_cast<int>(entryLength);
    const int from = entry == start.entry ? std::min(start.byte, length) : 0;
    const int to = entry == end.entry ? std::min(end.byte, length) : length;
    return {from, std::max(from, to)};
}

TextPoint textPointAt(const Game& game, const Screen& screen, Vector2 at) {
    const std::size_t count = panelEntryCount(game);
    if (count == 0 || screen.font == nullptr) return {};
    const int y = static_cast<int>(at.y) - screen.textTop();
    if (y < 0) return {};
    const auto hit = entryAt(game, screen, y);
    if (!hit) return {count - 1, shownEntry(game, count - 1).shownBytes};
    return {hit->entry,
            byteAt(game, screen, hit->entry, at.x - screen.textLeft(), static_cast<float>(y - hit->top))};
}

void updateSelection(const Game& game, Screen& screen, const platform::ScrollPanelInput& mouse,
                     Rectangle view) {
    PanelSelection& selection = screen.selection;
    dropStaleSelection(game, selection);
    const Vector2 p = mouse.pressedAt;
    if (mouse.mousePressed && p.x >= view.x && p.x < view.x + view.width && p.y >= view.y &&
        p.y < view.y + view.height) {
        const TextPoint at = textPointAt(game, screen, p);
        selection.anchor = selection.extent = at;
        selection.dragging = mouse.clicks < 2;
        if (at.entry < panelEntryCount(game) && mouse.clicks >= 2) {
            const ShownEntry entry = shownEntry(game, at.entry);
            const std::string_view text =
                std::string_view(entry.text->text).substr(0, static_cast<std::size_t>(entry.shownBytes));
            if (mouse.clicks == 2) {
                int from = at.byte, to = at.byte;
                while (from > 0 && isWordByte(text[static_cast<std::size_t>(from - 1)])) --from;
                while (to < entry.shownBytes && isWordByte(text[static_cast<std::size_t>(to)])) ++to;
                selection.anchor.byte = from;
                selection.extent.byte = to;
            } else {
                selection.anchor.byte = 0;
                selection.extent.byte = entry.shownBytes;
            }
        }
    }
    if (selection.dragging) {
        selection.extent = textPointAt(game, screen, mouse.mouse);
        selection.dragging = mouse.mouseDown;
    }
}

void dropStaleSelection(const Game& game, PanelSelection& selection) {
    const PanelEntriesKey key = entriesKey(game);
    if (selection.madeOn != key) {
        selection = {};
        selection.madeOn = key;
    }
}

std::string selectedText(const Game& game, const Screen& screen) {
    const PanelSelection& selection = screen.selection;
    std::string text;
    if (selection.empty()) return text;
    const std::size_t last = std::min(selection.end().entry, panelEntryCount(game) - 1);
    bool first = true;
    for (std::size_t i = selection.start().entry; i <= last; ++i) {
        const ShownEntry entry = shownEntry(game, i);
        if (entry.text->text.empty()) continue;  // an empty entry takes no room on the panel
        const ByteRange range = selectedBytes(selection, i, static_cast<std::size_t>(entry.shownBytes));
        const bool inside = i > selection.start().entry && i < selection.end().entry;
        if (range.from == range.to && !inside) continue;
        if (!first) text += '\n';
        first = false;
        text.append(entry.text->text, static_cast<std::size_t>(range.from),
                    static_cast<std::size_t>(range.to - range.from));
    }
    return text;
}
