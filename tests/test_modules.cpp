// Loading the game's modules: a file that is no module of this game, or one of another version, is
// refused with a message that says which and why.
#include <gtest/gtest.h>

#include <string>

#include "app/Modules.h"

TEST(ModulesTest, OnlyAModuleOfThisVersionIsTaken) {
    struct Case {
        const char* file;
        const char* table;
        const char* what;
        std::string expected;  // a part of the message
    };
    const std::string other = OTHER_VERSION_MODULE;
    const Case cases[] = {
        {OTHER_VERSION_MODULE, WINDOW_MODULE_TABLE, "window",
         "module " + other + " is of version 0.0.1-other (interface " + std::to_string(MODULE_INTERFACE + 1) +
             "), this program of version " + BRACKENMOOR_VERSION + " (interface " +
             std::to_string(MODULE_INTERFACE) + "): install the game's files together"},
        {OTHER_VERSION_MODULE, MAP_MODULE_TABLE, "map",
         "the map's module " + other + " is not one of this game's"},
        {FIXTURES_DIR "/story.json", MAP_MODULE_TABLE, "map", "cannot load the map's module"},
        {FIXTURES_DIR "/no-such-module.so", WINDOW_MODULE_TABLE, "window", "cannot load the window's module"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(loadModuleFile(c.file, c.table, c.what, error), nullptr) << c.file;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
