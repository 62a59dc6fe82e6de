// The map of a story for its author: one box per location, an arrow per exit and per forced-choice
// option, drawn with Graphviz's library. Reads only the story document; a story with check errors
// is still drawn as far as its records can be read, so an author sees what is there.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

enum class MapFormat { DOT, SVG, PNG };

// The format named by a file's extension (.dot, .gv, .svg, .png; any case), or nothing.
std::optional<MapFormat> mapFormatFor(const std::filesystem::path& file);

// What the map shows, before any drawing: the locations placed on a grid, and the arrows.
struct StoryMapPlace {
    std::string id;
    std::string name;        // the display name, or the id when the record has none
    bool start = false;      // where every game starts
    bool ending = false;     // a game-ending narration is told here
    bool unreached = false;  // neither an exit nor a choice of another location leads here
    bool missing = false;    // named by an exit or a choice, but no record carries the id
    std::string monster;     // "moor adder, 50 %" when arriving may start a fight
    int x = 0;               // grid column, east is larger
    int y = 0;               // grid row, north is larger
};

struct StoryMapArrow {
    enum Kind { EXIT, LOCKED_EXIT, CHOICE };
    Kind kind = EXIT;
    std::string from;
    std::string to;
    std::string label;  // the exit's direction, or the option's letter, text, conditions and ending
    std::string item;   // a locked exit: the name of the item that opens the way
};

struct StoryMapModel {
    std::vector<StoryMapPlace> places;
    std::vector<StoryMapArrow> arrows;
};

// Reads the locations, their exits and choices. Each location is placed one grid step from the
// one that first leads to it, in the exit's direction (a choice leads north), on the nearest free
// cell when that one is taken; groups that the start does not reach are placed below.
StoryMapModel buildStoryMap(const nlohmann::json& story);

// The map in the requested format: DOT is the graph with every box pinned to its place (any
// Graphviz tool draws it as it is); SVG and PNG are drawn with Graphviz's neato layout.
// Throws std::runtime_error when Graphviz cannot draw.
// The most places a map is drawn with for SVG or PNG; a larger story is refused with a message
// (std::runtime_error) that names the .dot form, which is written for any size.
inline constexpr std::size_t MAX_DRAWN_PLACES = 400;
std::string drawStoryMap(const nlohmann::json& story, MapFormat format);

// The --map option: draws the story file (by default the one the game would play, found from
// `executable`) into `outFile`. Returns the exit status.
int runMap(const std::string& outFile, const std::optional<std::string>& storyFile, const char* executable);
