// The story map: reading the locations into places and arrows, placing them on a grid by their
// directions, and drawing the result with Graphviz's cgraph and gvc libraries.
#include "app/StoryMap.h"

#include <fmt/format.h>
#include <gvc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "app/CheckMode.h"
#include "content/ContentLoader.h"
#include "game/Game.h"
#include "game/Letters.h"
#include "util/AtomicFile.h"
#include "util/DynamicString.h"

using nlohmann::json;

namespace {

// Grid steps in inches: wide enough for a box and an arrow label between two boxes.
constexpr double COLUMN_WIDTH = 3.1;
// Grid y is multiplied by this step, and y grows northward, which is up in Graphviz's coordinates.
constexpr double ROW_HEIGHT = 1.8;
// Labels are wrapped to lines of about this many characters.
constexpr std::size_t LABEL_WIDTH = 30;

// Null when `object` is not an object or lacks `key`, so callers can probe any JSON value without
// checking its type first.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Falls back to `otherwise` both when the key is missing and when it holds something other than a
// string.
std::string stringMember(const json& object, const char* key, const std::string& otherwise = "") {
    const json* value = member(object, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : otherwise;
}

// Returns story[outer][inner] when that is an array, else a shared empty array, so loops over a
// missing or mistyped section run zero times. The empty array is static, so the returned reference
// stays valid after the call.
const json& arrayAt(const json& story, const char* outer, const char* inner) {
    static const json EMPTY = json::array();
    const json* holder = member(story, outer);
    const json* array = holder != nullptr ? member(*holder, inner) : nullptr;
    return array != nullptr && array->is_array() ? *array : EMPTY;
}

// The text a player sees: markup tags replaced by their inner text.
std::string plainText(const std::string& text) {
    try {
        // Any exception from parsing the markup, not only a bad tag value, falls back to the raw
        // text.
        return DynamicString(text).text;
    } catch (const std::exception&) {
        return text;  // a tag with an unreadable value: show the text as written
    }
}

// Breaks `text` at blanks into lines of about LABEL_WIDTH characters.
std::vector<std::string> wrapText(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    // The <= lets the last word, which ends at text.size(), be read; start then passes the end and
    // the loop stops. Empty text gives no lines, and a word longer than LABEL_WIDTH gets a line of
    // its own, unbroken.
    while (start <= text.size()) {
        auto end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // A line is closed only when the next word would push it past LABEL_WIDTH. For example,
        // words of 20 and 15 letters need 36 characters, so they go on two lines.
        if (!line.empty() && line.size() + 1 + word.size() > LABEL_WIDTH) {
            lines.push_back(line);
            line.clear();
        }
        // Runs of blanks and line feeds give empty words, which are skipped, so they collapse into
        // single spaces and the text's own line breaks are not kept.
        if (!word.empty()) line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const auto& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    return joined;
}

// "if STONE_READ, not LANTERN_LIT" for a flag condition list, or "" when it always holds.
std::string conditionText(const json& option) {
    std::string text;
    const json* conditions = member(option, "conditionFlags");
    if (conditions == nullptr || !conditions->is_array()) return text;
    // Each condition object may hold several flags, and every key becomes one entry. Only a value
    // equal to false adds "not". For example, [{"A":true},{"B":false}] gives "if A, not B".
    for (const json& condition : *conditions) {
        if (!condition.is_object()) continue;
        for (const auto& [flag, value] : condition.items()) {
            text += (text.empty() ? "if " : ", ") + std::string(value == false ? "not " : "") + flag;
        }
    }
    return text;
}

// The name comes from the first entry of the story's monster list and the chance from the first
// encounter. A chance of 0.125 shows as "12.5 %" (rounded to tenths); no numeric chance shows as
// "always".
std::string monsterText(const json& story, const json& location) {
    const json* encounters = member(location, "monsterEncounter");
    if (encounters == nullptr || !encounters->is_array() || encounters->empty()) return "";
    const json& monsters = arrayAt(story, "monsters", "monsterArray");
    const std::string name = monsters.empty() ? "monster" : stringMember(monsters[0], "name", "monster");
    const json* chance = member((*encounters)[0], "chance");
    if (chance == nullptr || !chance->is_number()) return name + ", always";
    return fmt::format("{}, {:g} %", plainText(name), std::round(chance->get<double>() * 1000.0) / 10.0);
}

// The defaulted comparison orders cells by x, then y, so a Cell can key the placer's std::set.
struct Cell {
    int x;
    int y;
    auto operator<=>(const Cell&) const = default;
};

// Places locations on the grid, each near where the arrow that first reaches it points.
class GridPlacer {
   public:
    bool taken(Cell cell) const { return used_.count(cell) != 0; }
    void take(Cell cell) { used_.insert(cell); }

    // The free cell nearest `wanted`, preferring cells on the side of `from` that `step` points to.
    Cell nearestFree(Cell from, Cell step, Cell wanted) const {
        // Searches squares of growing radius around `wanted`. A cell scores its step distance from
        // `wanted`, plus 100 when it is not beyond `from` in the direction of `step`. A right-side
        // cell is returned at once; a wrong-side cell is accepted only from radius 3 on. Ties keep
        // the first cell found, scanning from the top row down and from left to right.
        if (!taken(wanted)) return wanted;
        for (int radius = 1;; ++radius) {
            std::optional<Cell> best;
            int bestScore = 0;
            for (int dy = radius; dy >= -radius; --dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    const Cell cell{wanted.x + dx, wanted.y + dy};
                    if (taken(cell)) continue;
                    const bool rightSide = (step.x == 0 || (cell.x - from.x) * step.x > 0) &&
                                           (step.y == 0 || (cell.y - from.y) * step.y > 0);
                    // Example: from (0,0) with step north, wanted (0,1) is taken. (0,2) scores 1
                    // and is found before the tied (−1,1) and (1,1), so the place goes one further
                    // north.
                    const int score = (rightSide ? 0 : 100) + std::abs(dx) + std::abs(dy);
                    if (!best || score < bestScore) {
                        best = cell;
                        bestScore = score;
                    }
                }
            }
            if (best && bestScore < 100) return *best;
            if (best && radius >= 3) return *best;
        }
    }

   private:
    // Every cell handed out so far; nearestFree never returns one of these.
    std::set<Cell> used_;
};

// Maps an exit direction to a grid step, with north up.
Cell stepFor(const std::string& direction) {
    if (direction == "NORTH") return {0, 1};
    if (direction == "SOUTH") return {0, -1};
    if (direction == "EAST") return {1, 0};
    if (direction == "WEST") return {-1, 0};
    return {1, -1};  // not a direction a player can type: off to one side
}

// One way out of a location, used for placing: where it leads, the grid step toward it, and a
// sideways shift.
struct Lead {
    std::string to;
    Cell step;
    int spread;  // sideways offset of a choice among its siblings
};

}  // namespace

std::optional<MapFormat> mapFormatFor(const std::filesystem::path& file) {
    // The extension is lowered first, so "Map.SVG" is drawn as SVG. A missing or other extension
    // gives nothing.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".dot" || extension == ".gv") return MapFormat::DOT;
    if (extension == ".svg") return MapFormat::SVG;
    if (extension == ".png") return MapFormat::PNG;
    return std::nullopt;
}

StoryMapModel buildStoryMap(const json& story) {
    // The record of each id (the last of several, as a move uses it), in order of first appearance.
    std::vector<std::string> order;
    std::map<std::string, const json*> records;
    for (const json& record : arrayAt(story, "locations", "locationArray")) {
        const std::string id = stringMember(record, "id");
        // Records without an id are left off the map entirely.
        if (id.empty()) continue;
        // Only the first appearance of an id adds to `order`; a later record replaces the pointer,
        // so the last record wins but keeps the first one's position in the order.
        if (records.count(id) == 0) order.push_back(id);
        records[id] = &record;
    }
    std::map<std::string, std::string> itemNames;
    for (const json& item : arrayAt(story, "items", "itemsArray")) {
        const std::string id = stringMember(item, "id");
        // An item keeps the first name listed for it, and a nameless item shows its id.
        if (!id.empty() && itemNames.count(id) == 0)
            itemNames[id] = plainText(stringMember(item, "name", id));
    }

    StoryMapModel model;
    std::map<std::string, std::vector<Lead>> leads;
    for (const std::string& id : order) {
        const json& record = *records[id];
        const json* exits = member(record, "directions");
        if (exits != nullptr && exits->is_array()) {
            for (const json& exit : *exits) {
                const std::string to = stringMember(exit, "destinationID");
                if (to.empty()) continue;
                const std::string direction = stringMember(exit, "id", "?");
                StoryMapArrow arrow{StoryMapArrow::EXIT, id, to, direction, ""};
                const auto destination = records.find(to);
                // Locking is read from the destination's record, so every exit into a restricted
                // location is drawn locked, from whichever side it comes.
                const json* restriction = destination == records.end()
                                              ? nullptr
                                              : member(*destination->second, "accessRestriction");
                if (restriction != nullptr && restriction->is_object()) {
                    const std::string item = stringMember(*restriction, "itemRequiredToAccess", "?");
                    arrow.kind = StoryMapArrow::LOCKED_EXIT;
                    // The required item is shown by its name when the story lists it, otherwise by
                    // its raw id, or "?" when none is given.
                    arrow.item = itemNames.count(item) ? itemNames[item] : item;
                }
                model.arrows.push_back(arrow);
                // Exits have a spread of 0, so they are placed straight along their direction.
                leads[id].push_back({to, stepFor(direction), 0});
            }
        }
        const json* choices = member(record, "force_branching_choices");
        if (choices != nullptr && choices->is_array()) {
            // The places the options lead to, side by side in a row two steps north.
            std::vector<std::string> targets;
            // Distinct targets, in order of first use; several options leading to one place share
            // one position in the row.
            for (const json& option : *choices) {
                const std::string to = stringMember(option, "force_move_to_location");
                if (!to.empty() && std::find(targets.begin(), targets.end(), to) == targets.end()) {
                    targets.push_back(to);
                }
            }
            const int count = static_cast<int>(choices->size());
            // k counts every option, including those without a target, so the letters match the
            // ones shown when every option is offered.
            for (int k = 0; k < count; ++k) {
                const json& option = (*choices)[static_cast<std::size_t>(k)];
                const std::string to = stringMember(option, "force_move_to_location");
                if (to.empty()) continue;
                std::vector<std::string> lines =
                    wrapText(fmt::format("{}) {}", letterLabel(static_cast<std::size_t>(k)),
                                         plainText(stringMember(option, "choice_text", "?"))));
                if (const std::string conditions = conditionText(option); !conditions.empty()) {
                    for (const auto& line : wrapText("[" + conditions + "]")) lines.push_back(line);
                }
                const std::string key = stringMember(option, "save_variable_key");
                const std::string value = stringMember(option, "save_variable_value");
                // An option that sets the ending variable is labelled with that ending. Any other
                // key with a value present shows as "key = value".
                if (key == ENDING_VARIABLE && !value.empty()) {
                    lines.push_back("ending " + value);
                } else if (!key.empty() && member(option, "save_variable_value") != nullptr) {
                    lines.push_back(key + " = " + value);
                }
                model.arrows.push_back({StoryMapArrow::CHOICE, id, to, joinLines(lines), ""});
                const auto target = std::find(targets.begin(), targets.end(), to) - targets.begin();
                // The spread centres the targets on the column. Three targets get offsets −1, 0
                // and 1; two get 0 and 1, since (2−1)/2 is 0.
                leads[id].push_back(
                    {to, {0, 2}, static_cast<int>(target) - (static_cast<int>(targets.size()) - 1) / 2});
            }
        }
    }

    // One place per location record, then one per id that arrows name but no record carries.
    std::map<std::string, std::size_t> index;
    // Stores the place's index so arrows and leads can find it. A place without a record is marked
    // missing and shown by its id, and any non-empty ending list marks it as an ending.
    auto addPlace = [&](const std::string& id, const json* record) {
        StoryMapPlace place;
        place.id = id;
        place.name = record != nullptr ? plainText(stringMember(*record, "name", id)) : id;
        place.missing = record == nullptr;
        place.start = id == START_LOCATION_ID;
        if (record != nullptr) {
            const json* endings = member(*record, "force_narrative_variable_based");
            place.ending = endings != nullptr && endings->is_array() && !endings->empty();
            place.monster = monsterText(story, *record);
        }
        index[id] = model.places.size();
        model.places.push_back(place);
    };
    for (const std::string& id : order) addPlace(id, records[id]);
    std::set<std::string> reached;
    // Places for targets that have no record are added here, after every recorded location.
    for (const StoryMapArrow& arrow : model.arrows) {
        if (index.count(arrow.to) == 0) addPlace(arrow.to, nullptr);
        // An arrow from a place to itself does not count, so a place whose only way in comes from
        // itself is still unreached.
        if (arrow.to != arrow.from) reached.insert(arrow.to);
    }
    // The start is never marked unreached.
    for (StoryMapPlace& place : model.places) place.unreached = !place.start && reached.count(place.id) == 0;

    // Breadth first from the start, then from each group the start does not reach: beside the
    // first placed location it leads to (as if coming back the other way), or below the rest.
    GridPlacer grid;
    std::set<std::string> placed;
    std::vector<std::string> roots;
    // The start goes first when it exists, then every place follows. Any group the start does not
    // reach therefore gets its own root; places already placed are skipped.
    if (index.count(START_LOCATION_ID)) roots.push_back(START_LOCATION_ID);
    for (const StoryMapPlace& place : model.places) roots.push_back(place.id);
    int lowestRow = 0;
    int nextColumn = 0;
    for (const std::string& root : roots) {
        if (placed.count(root)) continue;
        Cell rootCell{0, 0};
        // The first root sits at (0,0). Later roots must find a cell beside what is already
        // placed.
        if (!placed.empty()) {
            // A root with a way into an already placed location goes one step back along that way.
            // For example, a root whose exit goes NORTH to a place at (2,3) wants (2,2).
            const auto known = std::find_if(leads[root].begin(), leads[root].end(),
                                            [&](const Lead& lead) { return placed.count(lead.to) != 0; });
            if (known != leads[root].end()) {
                const StoryMapPlace& target = model.places[index[known->to]];
                const Cell back{-known->step.x, -known->step.y};
                rootCell = grid.nearestFree({target.x, target.y}, back,
                                            {target.x + back.x - known->spread, target.y + back.y});
            } else {
                // Otherwise the group starts two rows below the lowest row used so far, and each
                // such group goes two columns further right than the last.
                rootCell =
                    grid.nearestFree({nextColumn, lowestRow - 1}, {0, -1}, {nextColumn, lowestRow - 2});
                nextColumn += 2;
            }
        }
        // Each target is claimed in the grid and marked placed as soon as it is queued. A location
        // reached by several ways therefore keeps the cell from the first way found in
        // breadth-first order.
        std::deque<std::pair<std::string, Cell>> queue{{root, rootCell}};
        grid.take(rootCell);
        placed.insert(root);
        while (!queue.empty()) {
            const auto [id, cell] = queue.front();
            queue.pop_front();
            StoryMapPlace& place = model.places[index[id]];
            place.x = cell.x;
            place.y = cell.y;
            // Tracks the lowest row over every root so far, for placing the next unconnected
            // group.
            lowestRow = std::min(lowestRow, cell.y);
            for (const Lead& lead : leads[id]) {
                if (placed.count(lead.to)) continue;
                const Cell wanted{cell.x + lead.step.x + lead.spread, cell.y + lead.step.y};
                const Cell free = grid.nearestFree(cell, lead.step, wanted);
                grid.take(free);
                placed.insert(lead.to);
                queue.push_back({lead.to, free});
            }
        }
    }
    return model;
}

namespace {

// Text for a plain Graphviz label: backslashes kept literal, line feeds as centred line breaks.
std::string labelText(const std::string& text) {
    // Only backslash and line feed are escaped; Graphviz reads "\n" in a plain label as a centred
    // line break.
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Escapes the characters that would end or break an HTML-like label; all other characters pass
// through unchanged.
std::string htmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Lets a Graph close its cgraph graph with agclose when it goes out of scope, including on the
// exception paths in drawStoryMap.
struct GraphDeleter {
    void operator()(Agraph_t* graph) const { agclose(graph); }
};
using Graph = std::unique_ptr<Agraph_t, GraphDeleter>;

// agsafeset declares the attribute with an empty default when the graph lacks it, then sets it on
// this one object. The casts only satisfy its non-const char* parameters.
void set(void* object, const char* name, const std::string& value) {
    agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

void setHtml(Agraph_t* graph, void* object, const char* name, const std::string& html) {
    // agstrdup_html marks the string as HTML-like, so Graphviz parses its tags instead of printing
    // them. The duplicate is released with agstrfree once set.
    char* value = agstrdup_html(graph, const_cast<char*>(html.c_str()));
    agsafeset(object, const_cast<char*>(name), value, const_cast<char*>(""));
    agstrfree(graph, value);
}

std::string position(double x, double y) {
    // The trailing "!" tells neato to keep the node at this position. For example, cell (2,−1)
    // becomes "6.20,-1.80!".
    return fmt::format("{:.2f},{:.2f}!", x, y);
}

std::string placeLabel(const StoryMapPlace& place) {
    std::string label = "<B>" + htmlText(place.name) + "</B>";
    // The id is added in small type only when it differs from the shown name.
    if (place.name != place.id) label += "<BR/><FONT POINT-SIZE=\"9\">" + htmlText(place.id) + "</FONT>";
    if (place.missing) label += "<BR/><FONT COLOR=\"#b00000\">no such location</FONT>";
    if (place.unreached) label += "<BR/><FONT COLOR=\"#806000\">nothing leads here</FONT>";
    if (!place.monster.empty())
        label += "<BR/><FONT COLOR=\"#b00000\">fight: " + htmlText(place.monster) + "</FONT>";
    return label;
}

constexpr const char* LEGEND =
    "<TABLE BORDER=\"0\" CELLBORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"4\">"
    "<TR><TD BGCOLOR=\"#c8ecc0\">start</TD></TR>"
    "<TR><TD BGCOLOR=\"#f6dd8c\">ending (double border)</TD></TR>"
    "<TR><TD BGCOLOR=\"#f4e4e4\">nothing leads here</TD></TR>"
    "<TR><TD BGCOLOR=\"#ffb0b0\">named, but no such location</TD></TR>"
    "<TR><TD ALIGN=\"LEFT\">black arrow: exit, its direction written where it leaves<BR ALIGN=\"LEFT\"/>"
    "<FONT COLOR=\"#a02020\">dashed arrow: exit that needs an item</FONT><BR ALIGN=\"LEFT\"/>"
    "<FONT COLOR=\"#2050b0\">blue arrow: a forced choice's option</FONT><BR ALIGN=\"LEFT\"/>"
    "letters as when every option is offered<BR ALIGN=\"LEFT\"/></TD></TR>"
    "</TABLE>";

Graph buildGraph(const StoryMapModel& model) {
    Graph graph(agopen(const_cast<char*>("story"), Agdirected, nullptr));
    Agraph_t* g = graph.get();
    set(g, "layout", "neato");
    set(g, "splines", "true");
    set(g, "forcelabels", "true");
    set(g, "sep", "+12");
    set(g, "esep", "+6");
    set(g, "outputorder", "edgesfirst");
    set(g, "bgcolor", "white");
    set(g, "pad", "0.3");
    // agattr sets defaults for every node and edge of the graph, and the per-object set calls
    // below override them.
    agattr(g, AGNODE, const_cast<char*>("shape"), const_cast<char*>("box"));
    agattr(g, AGNODE, const_cast<char*>("style"), const_cast<char*>("rounded,filled"));
    agattr(g, AGNODE, const_cast<char*>("fillcolor"), const_cast<char*>("#f4f1ea"));
    agattr(g, AGNODE, const_cast<char*>("fontname"), const_cast<char*>("DejaVu Sans"));
    agattr(g, AGNODE, const_cast<char*>("fontsize"), const_cast<char*>("11"));
    agattr(g, AGEDGE, const_cast<char*>("fontname"), const_cast<char*>("DejaVu Sans"));
    agattr(g, AGEDGE, const_cast<char*>("fontsize"), const_cast<char*>("9"));
    agattr(g, AGEDGE, const_cast<char*>("arrowsize"), const_cast<char*>("0.7"));
    agattr(g, AGEDGE, const_cast<char*>("labelfontsize"), const_cast<char*>("9"));
    agattr(g, AGEDGE, const_cast<char*>("labeldistance"), const_cast<char*>("2.2"));

    // Both start at 0, so the legend sits left of the leftmost column and level with the top row,
    // or with row 0 when every row is lower.
    int minX = 0;
    int maxY = 0;
    std::map<std::string, Agnode_t*> nodes;
    for (const StoryMapPlace& place : model.places) {
        Agnode_t* node = agnode(g, const_cast<char*>(place.id.c_str()), 1);
        nodes[place.id] = node;
        setHtml(g, node, "label", placeLabel(place));
        set(node, "pos", position(place.x * COLUMN_WIDTH, place.y * ROW_HEIGHT));
        minX = std::min(minX, place.x);
        maxY = std::max(maxY, place.y);
        // The start, missing and unreached looks are mutually exclusive, and start is checked
        // first. An ending then overrides the fill colour of any of them and adds a second border.
        if (place.start) {
            set(node, "fillcolor", "#c8ecc0");
            set(node, "penwidth", "2");
        } else if (place.missing) {
            set(node, "fillcolor", "#ffb0b0");
            set(node, "color", "#b00000");
        } else if (place.unreached) {
            set(node, "fillcolor", "#f4e4e4");
            set(node, "style", "rounded,filled,dashed");
        }
        if (place.ending) {
            set(node, "fillcolor", "#f6dd8c");
            set(node, "peripheries", "2");
        }
    }
    for (const StoryMapArrow& arrow : model.arrows) {
        Agedge_t* edge = agedge(g, nodes[arrow.from], nodes[arrow.to], nullptr, 1);
        // A direction is written where the arrow leaves its place, so the two arrows between
        // neighbours (there and back) each carry their own word; an option's long text goes
        // beside its arrow.
        set(edge, arrow.kind == StoryMapArrow::CHOICE ? "xlabel" : "taillabel", labelText(arrow.label));
        // A locked exit's "needs" label goes beside the arrow, leaving the direction word at its
        // tail.
        if (!arrow.item.empty()) set(edge, "xlabel", labelText("needs " + arrow.item));
        switch (arrow.kind) {
            case StoryMapArrow::EXIT:
                set(edge, "color", "#303030");
                break;
            case StoryMapArrow::LOCKED_EXIT:
                set(edge, "style", "dashed");
                set(edge, "color", "#a02020");
                set(edge, "fontcolor", "#a02020");
                break;
            case StoryMapArrow::CHOICE:
                set(edge, "color", "#2050b0");
                set(edge, "fontcolor", "#2050b0");
                set(edge, "penwidth", "1.4");
                break;
        }
    }
    Agnode_t* legend = agnode(g, const_cast<char*>("legend"), 1);
    set(legend, "shape", "plain");
    set(legend, "style", "");
    setHtml(g, legend, "label", LEGEND);
    set(legend, "pos", position((minX - 1.2) * COLUMN_WIDTH, maxY * ROW_HEIGHT));
    return graph;
}

// Graphviz's text layout (the pango plugin) keeps a pointer into its context's font table from
// one drawing to the next, so a second context in the same process would read freed memory: one
// context serves every drawing and lives as long as the process.
GVC_t* graphvizContext() {
    // A function-local static is created on the first SVG or PNG drawing only, so .dot output
    // never creates a context.
    static GVC_t* const context = gvContext();
    return context;
}

std::string graphText(Agraph_t* graph) {
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream grows a malloc'd buffer as agwrite writes. After fclose, buffer and size hold
    // the whole text, which is copied before the buffer is freed.
    FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr) throw std::runtime_error("cannot write the graph");
    agwrite(graph, stream);
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

}  // namespace

std::string drawStoryMap(const json& story, MapFormat format) {
    StoryMapModel model = buildStoryMap(story);
    // The layout's time and memory grow much faster than the places: a map past this size is
    // refused with the way to draw it, instead of running for minutes.
    if (format != MapFormat::DOT && model.places.size() > MAX_DRAWN_PLACES) {
        throw std::runtime_error(fmt::format(
            "the story has {} places; a map drawn as SVG or PNG holds at most {}. Write it as .dot "
            "and lay it out with Graphviz's own tools (sfdp scales to large graphs).",
            model.places.size(), MAX_DRAWN_PLACES));
    }
    const Graph graph = buildGraph(std::move(model));
    // DOT output is the graph text with the pinned positions and no layout run, so the place limit
    // above does not apply to it.
    if (format == MapFormat::DOT) return graphText(graph.get());

    GVC_t* const context = graphvizContext();
    // A layout must exist before rendering and is released by gvFreeLayout afterwards, on success
    // and on a failed render alike.
    if (gvLayout(context, graph.get(), "neato") != 0)
        throw std::runtime_error("Graphviz could not lay out the map");
    char* data = nullptr;
    unsigned int length = 0;
    const char* formatName = format == MapFormat::SVG ? "svg" : "png";
    const int failed = gvRenderData(context, graph.get(), formatName, &data, &length);
    // The bytes are copied using the given length, since PNG data may contain zero bytes, and
    // before gvFreeRenderData releases Graphviz's buffer.
    std::string drawing = failed == 0 && data != nullptr ? std::string(data, length) : std::string();
    if (data != nullptr) gvFreeRenderData(data);
    gvFreeLayout(context, graph.get());
    if (failed != 0 || drawing.empty()) {
        throw std::runtime_error(fmt::format("Graphviz could not draw the map as {}", formatName));
    }
    return drawing;
}

// Returns 2 for an output name with an unknown extension, 1 for any failure to find, read, draw or
// write, and 0 when the map is written.
int runMap(const std::string& outFile, const std::optional<std::string>& storyFile, const char* executable) {
    const auto format = mapFormatFor(outFile);
    if (!format) {
        std::cerr << "brackenmoor: --map writes .svg, .png or .dot files, not '" << outFile << "'"
                  << std::endl;
        return 2;
    }
    const auto storyPath = storyFileToRead(storyFile, executable);
    if (!storyPath) return 1;
    const std::filesystem::path& path = *storyPath;
    const auto why = whyNotReadable(path, true);
    std::ifstream in;
    // The story is opened only when whyNotReadable gives no reason against it.
    if (!why) in.open(path, std::ios::binary);
    if (why || !in) {
        std::cerr << "brackenmoor: cannot read the story file '" << path.string() << "'"
                  << (why ? ": " + *why : std::string()) << std::endl;
        return 1;
    }
    std::string drawing;
    try {
        // Exceptions are on here, so a syntax error reaches the parse_error handler. A story too
        // large to draw reaches the general handler with its advice.
        drawing = drawStoryMap(json::parse(in, nullptr, true, false), *format);
    } catch (const json::parse_error& e) {
        std::cerr << "brackenmoor: " << path.string() << ": not valid JSON: " << jsonErrorText(e)
                  << std::endl;
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "brackenmoor: " << e.what() << std::endl;
        return 1;
    }
    std::error_code same;
    // This check runs after drawing. When outFile does not exist yet, equivalent sets `same` and
    // gives false, so a new file passes.
    if (std::filesystem::equivalent(outFile, path, same)) {
        std::cerr << "brackenmoor: --map would write over the story file '" << path.string()
                  << "'; name another file to draw into" << std::endl;
        return 1;
    }
    // The drawing is written directly rather than atomically; a failed open or write shows in the
    // stream's state after close.
    std::ofstream out(outFile, std::ios::binary);
    out << drawing;
    out.close();
    if (!out) {
        std::cerr << "brackenmoor: cannot write the map to '" << outFile << "'" << std::endl;
        return 1;
    }
    return 0;
}
