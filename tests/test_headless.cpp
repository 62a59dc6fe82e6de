// The terminal and script modes: the transcript never drives the terminal, shows typed text as it
// was typed, and prints each entry once however long the play.
#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.h"
#include "app/Headless.h"

using nlohmann::json;

namespace {

// Plays `commands` on `story` in script mode (with colours when `colour`); returns the transcript.
std::string transcript(const json& story, const std::string& commands, bool colour = false) {
    TempDir dir;
    writeFile(dir.path() / "assets" / "raw.json", story.dump());
    writeFile(dir.path() / "assets" / "save.json", "{\"FREE\": false, \"STAY\": false}");
    std::istringstream in(commands);
    std::ostringstream out;
    HeadlessOptions options;
    options.colour = colour ? ColourDepth::TRUE_COLOUR : ColourDepth::NONE;
    options.seed = 1;
    EXPECT_EQ(runHeadless(StoryFiles::inFolder(dir.path() / "assets"), options, in, out, Console::discard()),
              0);
    return out.str();
}

// The first byte sequence of `text` that is a control character other than a line feed: a C0
// byte, DEL or a C1 control in UTF-8 (or a stray byte in their range); empty when there is none.
std::string firstControl(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return text.substr(i, 1);
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return text.substr(i, 2);
    }
    return "";
}

// `text` without the colour codes the game itself writes.
std::string withoutOwnColourCodes(std::string text) {
    for (std::size_t at; (at = text.find("\x1b[")) != std::string::npos;) {
        const std::size_t end = text.find('m', at);
        const std::string code = text.substr(at, end - at + 1);
        if (code != "\x1b[0m" && code.rfind("\x1b[38;2;", 0) != 0) break;  // not one of ours: keep it
        text.erase(at, end - at + 1);
    }
    return text;
}

TEST(Headless, StoryAndTypedTextNeverDriveTheTerminal) {
    json story = loadFixture("story.json");
    auto& cave = story["locations"]["locationArray"][0];
    cave["narrative_first_visit"] =
        "You wake\u001b]0;owned\u0007 in a \u009b2Jcold cave.\nA bell\u0007 rings.";
    cave["location-specific-commands"][0]["result_message"] = "(text-colour:0xFF0000)[Drips\u001b[5m] fall.";
    const std::string commands = "look\nlo\xC3\x1b[31mok\n\x1b]0;x\x07\n";
    for (const bool colour : {false, true}) {
        const std::string out = transcript(story, commands, colour);
        const std::string checked = colour ? withoutOwnColourCodes(out) : out;
        EXPECT_EQ(firstControl(checked), "") << (colour ? "with colours:\n" : "plain:\n") << out;
        EXPECT_NE(out.find("Drips"), std::string::npos);
    }
    EXPECT_EQ(transcript(story, "look\n"),
              "You wake\xEF\xBF\xBD]0;owned\xEF\xBF\xBD in a \xEF\xBF\xBD"
              "2Jcold cave.\n"
              "A bell\xEF\xBF\xBD rings.\n"
              ">look\n"
              "Drips\xEF\xBF\xBD[5m fall.\n");
}

TEST(Headless, TypedTextIsEchoedAsTyped) {
    const std::string out =
        transcript(loadFixture("story.json"), "(shake-text:9)[y]\n(text-colour:0x0000FF)[look]\n");
    EXPECT_NE(out.find("\n>(shake-text:9)[y]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n>(text-colour:0x0000ff)[look]\n"), std::string::npos) << out;
}

TEST(Headless, EveryEntryOfALongPlayIsPrintedOnce) {
    // Many commands in one place, then moves back and forth: each reply once, in order.
    std::string commands;
    for (int i = 0; i < 3000; ++i) commands += "look\n";
    for (int i = 0; i < 200; ++i) commands += "north\nsouth\n";
    const std::string out = transcript(loadFixture("story.json"), commands);
    auto count = [&out](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = out.find(line, at)) != std::string::npos; at += line.size()) ++n;
        return n;
    };
    EXPECT_EQ(count(">look\nDrips fall from the roof.\n"), 3000u);
    EXPECT_EQ(count(">north\n"), 200u);
    EXPECT_EQ(count(">south\nYou wake in a cold cave.\nLight comes from the north.\n"), 200u);
    EXPECT_EQ(count("You wake in a cold cave.\n"), 201u);
}

}  // namespace
