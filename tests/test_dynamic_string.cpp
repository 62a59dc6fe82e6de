// Markup: tags stripped, effect records, the tag finder against std::regex, bad numbers.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "TestSupport.h"
#include "util/DynamicString.h"

namespace {

// One row of the table. The test asserts exactly two records, the colour one at index 0 and the
// shake one at index 1. EMPTY_TEXT_EFFECT marks a slot where no tag was recorded.
struct MarkupCase {
    const char* name;
    std::string input;
    std::string text;
    TextEffectData colour;
    TextEffectData shake;
};

// Field order, as the JSON test below shows: textPos, effectRange, effectDuration,
// effectCurrentDuration, colorValue, effectType. Colour records carry -1 in both duration fields.
constexpr TextEffectData colourAt(int pos, int range, int value) {
    return {pos, range, -1, -1, value, TEXT_EFFECT_COLOR};
}
// The shake duration goes in effectDuration; the current duration and the colour stay 0.
constexpr TextEffectData shakeAt(int pos, int range, int duration) {
    return {pos, range, duration, 0, 0, TEXT_EFFECT_SHAKE};
}

class MarkupTest : public testing::TestWithParam<MarkupCase> {};

// Comparing records through their JSON form checks all six fields the serializer writes. The last
// check requires the DynamicString constructor to give the same result as turnIntoDynamicString.
TEST_P(MarkupTest, StripsTagsAndRecordsEffects) {
    const MarkupCase& c = GetParam();
    const DynamicString s = turnIntoDynamicString(c.input);
    EXPECT_EQ(s.text, c.text);
    ASSERT_EQ(s.effectDataVector.size(), 2u);
    EXPECT_EQ(nlohmann::json(s.effectDataVector[0]), nlohmann::json(c.colour));
    EXPECT_EQ(nlohmann::json(s.effectDataVector[1]), nlohmann::json(c.shake));
    EXPECT_EQ(DynamicString(c.input), s);
}

// Test names come from MarkupCase::name, so each must be unique and a valid identifier. Positions
// are byte offsets into the stripped text. For example, "é " is 3 bytes and "ü" is 2, so
// UnicodeBeforeTag expects colourAt(3, 2, …). In ColourAfterShake, "quake then " is 11 bytes,
// giving position 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTest,
    testing::Values(
        MarkupCase{"NoTags", "Plain words.", "Plain words.", EMPTY_TEXT_EFFECT, EMPTY_TEXT_EFFECT},
        MarkupCase{
            "GameOverLine",
            "(text-colour:0x00FF00)[Game over]. You have found all the secrets and reached all three "
            "possible "
            "endings. Great job!",
            "Game over. You have found all the secrets and reached all three possible endings. Great job!",
            colourAt(0, 9, 0x00FF00), EMPTY_TEXT_EFFECT},
        MarkupCase{"ShakeTag", "Boo (shake-text:3)[ghost] here", "Boo ghost here", EMPTY_TEXT_EFFECT,
                   shakeAt(4, 5, 3)},
        MarkupCase{"TwoColourTagsOnlyFirstRecorded",
                   "(text-colour:0xFF0000)[red] and (text-colour:0x0000FF)[blue]", "red and blue",
                   colourAt(0, 3, 0xFF0000), EMPTY_TEXT_EFFECT},
        MarkupCase{"EmptyStretch", "a(text-colour:0x123456)[]b", "ab", colourAt(1, 0, 0x123456),
                   EMPTY_TEXT_EFFECT},
        MarkupCase{"DollarSignKeptVerbatim", "Pay (text-colour:0x00FF00)[$1 and $2]", "Pay $1 and $2",
                   colourAt(4, 9, 0x00FF00), EMPTY_TEXT_EFFECT},
        MarkupCase{"UnclosedTagStays", "(text-colour:0x00FF00)[open", "(text-colour:0x00FF00)[open",
                   EMPTY_TEXT_EFFECT, EMPTY_TEXT_EFFECT},
        MarkupCase{"TagAcrossLineFeedStays", "(text-colour:0x00FF00)[a\nb]", "(text-colour:0x00FF00)[a\nb]",
                   EMPTY_TEXT_EFFECT, EMPTY_TEXT_EFFECT},
        MarkupCase{"ColourBeforeShake", "(text-colour:0x0000FF)[sky] (shake-text:1)[quake]", "sky quake",
                   colourAt(0, 3, 0x0000FF), shakeAt(4, 5, 1)},
        // Mended: the colour stretch is re-based past the shake markup removed before it.
        MarkupCase{"ColourAfterShake", "(shake-text:1)[quake] then (text-colour:0x0000FF)[sky]",
                   "quake then sky", colourAt(11, 3, 0x0000FF), shakeAt(0, 5, 1)},
        // Mended: the stretch is the tag's own place, not the first occurrence of its text.
        MarkupCase{"RepeatedTextColoursTheTagsPlace", "red, then (text-colour:0xFF0000)[red]",
                   "red, then red", colourAt(10, 3, 0xFF0000), EMPTY_TEXT_EFFECT},
        // Mended: values that are not numbers, or overflow, strip the tag and record nothing.
        MarkupCase{"ColourNotANumber", "a (text-colour:green)[leaf]", "a leaf", EMPTY_TEXT_EFFECT,
                   EMPTY_TEXT_EFFECT},
        MarkupCase{"ColourOverflows", "a (text-colour:0xFFFFFFFFF)[leaf]", "a leaf", EMPTY_TEXT_EFFECT,
                   EMPTY_TEXT_EFFECT},
        MarkupCase{"ShakeNotANumber", "a (shake-text:lots)[leaf]", "a leaf", EMPTY_TEXT_EFFECT,
                   EMPTY_TEXT_EFFECT},
        MarkupCase{"UnicodeBeforeTag", "é (text-colour:0x010203)[ü]", "é ü", colourAt(3, 2, 0x010203),
                   EMPTY_TEXT_EFFECT}),
    [](const testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

// rfind(prefix, 0) == 0 is a starts-with test, so only the beginning of each captured line must
// match the error text.
TEST(Markup, BadNumberLogsAnErrorInsteadOfThrowing) {
    LogCapture log;
    EXPECT_NO_THROW(turnIntoDynamicString("(text-colour:green)[x]"));
    bool sawError = false;
    for (const auto& line : log.lines()) sawError |= line.rfind("[error] Colour value \"green\"", 0) == 0;
    EXPECT_TRUE(sawError);
}

// The logged integer is the hex value in decimal: 0x00FF00 is 65280. The index line reports byte 0
// because the tag opens the line.
TEST(Markup, LogsTheSpecifiedLines) {
    LogCapture log;
    turnIntoDynamicString("(text-colour:0x00FF00)[Game over].");
    EXPECT_TRUE(log.contains("[debug] Creating dynamic string for text: (text-colour:0x00FF00)[Game over]."));
    EXPECT_TRUE(log.contains("[debug] Processing line with regex tag: (text-colour:0x00FF00)[Game over]."));
    EXPECT_TRUE(log.contains("[debug] Got color hex 0x00FF00. Converting to integer value."));
    EXPECT_TRUE(log.contains("[debug] Got index of text [Game over] in line as: 0"));
    EXPECT_TRUE(
        log.contains("[debug] Result text effect data: {\"colorValue\":65280,\"effectCurrentDuration\":-1,"
                     "\"effectDuration\":-1,\"effectRange\":9,\"effectType\":0,\"textPos\":0}"));
}

// The dump lists keys alphabetically, the order nlohmann::json keeps object keys in by default.
// Reading a record from JSON that lacks any field must throw rather than fill in defaults.
TEST(Markup, RecordJsonRoundTrips) {
    const TextEffectData record = colourAt(0, 9, 65280);
    EXPECT_EQ(
        nlohmann::json(record).dump(),
        R"({"colorValue":65280,"effectCurrentDuration":-1,"effectDuration":-1,"effectRange":9,"effectType":0,"textPos":0})");
    EXPECT_EQ(nlohmann::json(record).get<TextEffectData>(), record);
    EXPECT_THROW(nlohmann::json({{"textPos", 1}}).get<TextEffectData>(), nlohmann::json::exception);
}

// The colour is RGBA, and only red, green and blue reach the hex value: {0, 255, 0, 255} becomes
// 0x00FF00, and RED (230, 41, 55) becomes 0xE62937. colourOf reads the value back out of the
// parsed string.
TEST(Markup, SurroundWithColorTag) {
    EXPECT_EQ(surroundWithColorTag("Game over", {0, 255, 0, 255}), "(text-colour:0x00FF00)[Game over]");
    const std::string tagged = surroundWithColorTag("ouch", RED);
    EXPECT_EQ(tagged, "(text-colour:0xE62937)[ouch]");
    EXPECT_EQ(colourOf(DynamicString(tagged)), 0xE62937);
}

// The tag finder must find exactly what the specified regular expressions find.
TEST(TagFinder, MatchesStdRegexOnGeneratedStrings) {
    // In ECMAScript regex, "." matches neither "\n" nor "\r". That is why those pieces are in the
    // list: they check that the tag finder also refuses to span line breaks.
    const std::regex colour(R"(\(text-colour:(.*?)\)\[(.*?)\])");
    const std::vector<std::string> pieces{
        "(text-colour:", ")[", "]", "(", ")", "[", "a", "0x1", "\n", "\r", " ", "(shake-text:", "x]"};
    // The fixed seed makes every failing string reproducible. Each round joins 0 to 9 random
    // pieces, so empty strings are tested too.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        const int n = std::uniform_int_distribution<int>(0, 9)(rng);
        for (int i = 0; i < n; ++i)
            s += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];

        // Each match is recorded as its start offset, the value between the colon and ")[", and
        // the stretch between "[" and "]".
        std::vector<std::tuple<std::size_t, std::string, std::string>> expected;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), colour); it != std::sregex_iterator(); ++it) {
            expected.emplace_back(static_cast<std::size_t>(it->position(0)), (*it)[1].str(), (*it)[2].str());
        }
        std::vector<std::tuple<std::size_t, std::string, std::string>> actual;
        for (const TagMatch& m : findTags(s, COLOUR_TAG_PATTERN)) {
            actual.emplace_back(m.start, std::string(m.value(s)), std::string(m.inner(s)));
        }
        // The string is dumped as JSON so that line breaks and other control characters show in
        // the failure message.
        ASSERT_EQ(actual, expected) << "for " << nlohmann::json(s).dump();
        // Replacing each match with "$2" keeps only the bracketed stretch. extractTextEffectData
        // must strip the text in exactly the same way.
        std::string replaced = std::regex_replace(s, colour, "$2");
        std::string stripped = s;
        extractTextEffectData(stripped, COLOUR_TAG_PATTERN, TEXT_EFFECT_COLOR);
        ASSERT_EQ(stripped, replaced) << "for " << nlohmann::json(s).dump();
    }
}

// 1 << 20 is 1048576 bytes; effectRange must hold that full length.
TEST(TagFinder, HandlesAOneMegabyteTaggedLine) {
    const std::string stretch(1 << 20, 'x');
    const DynamicString s = turnIntoDynamicString("start (text-colour:0x00FF00)[" + stretch + "] end");
    EXPECT_EQ(s.text, "start " + stretch + " end");
    EXPECT_EQ(s.effectDataVector[0].effectRange, 1 << 20);
    // Many unclosed openings must not make the search quadratic or deep.
    std::string openings;
    // None of these 50000 openings is followed by ")[", so no tag may be found.
    for (int i = 0; i < 50000; ++i) openings += "(text-colour:";
    EXPECT_TRUE(findTags(openings, COLOUR_TAG_PATTERN).empty());
}

}  // namespace
