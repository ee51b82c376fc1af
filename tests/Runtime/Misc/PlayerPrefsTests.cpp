/*
 * Checks that preferences are kept as text, whichever setter wrote them, and that a typed getter
 * parses that text on the way out. PlayerPrefs works on the store installed with
 * SetPlayerPrefsStore, so the fixture puts the in-memory store back and empties it before its
 * tests. FailingStore takes its place where the exit status after a failed save matters. The last
 * three tests call the text conversions directly and need no store.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "Runtime/Misc/PlayerPrefs.h"

namespace
{
// The in-memory store serves until the platform installs its own; each test
// starts from empty preferences.
class PlayerPrefsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Null selects the in-memory store. This must come before DeleteAll, which clears
        // whichever store is installed at that moment.
        SetPlayerPrefsStore(nullptr);
        PlayerPrefs::DeleteAll();
    }
};

TEST_F(PlayerPrefsTest, ValuesReadBackThroughTheirText)
{
    EXPECT_TRUE(PlayerPrefs::SetFloat("f", 2.5f));
    // GetInt parses the stored text "2.5" and stops at the point, giving 2; the default 7 plays no
    // part because the key exists.
    EXPECT_EQ(2, PlayerPrefs::GetInt("f", 7));
    EXPECT_EQ("2.5", PlayerPrefs::GetString("f", "x"));
    EXPECT_EQ(2.5f, PlayerPrefs::GetFloat("f", 7.0f));

    EXPECT_TRUE(PlayerPrefs::SetInt("i", 3));
    EXPECT_EQ(3.0f, PlayerPrefs::GetFloat("i", 7.0f));
    EXPECT_EQ("3", PlayerPrefs::GetString("i"));
    EXPECT_TRUE(PlayerPrefs::HasKey("i"));

    EXPECT_TRUE(PlayerPrefs::SetString("s", "abc"));
    // A key that exists but holds no leading number reads as zero, not as the default.
    EXPECT_EQ(0, PlayerPrefs::GetInt("s", 7));
    EXPECT_EQ(0.0f, PlayerPrefs::GetFloat("s", 7.0f));

    // The same key changes kind with the last setter.
    PlayerPrefs::SetString("i", "12.75 apples");
    EXPECT_EQ(12, PlayerPrefs::GetInt("i"));
    EXPECT_EQ(12.75f, PlayerPrefs::GetFloat("i"));
}

TEST_F(PlayerPrefsTest, MissingKeysGiveTheDefaultsAndDeleteAllEmptiesTheStore)
{
    EXPECT_EQ(7, PlayerPrefs::GetInt("none", 7));
    EXPECT_EQ(7.5f, PlayerPrefs::GetFloat("none", 7.5f));
    EXPECT_EQ("d", PlayerPrefs::GetString("none", "d"));
    EXPECT_FALSE(PlayerPrefs::HasKey("none"));

    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetFloat("b", 1.0f);
    PlayerPrefs::SetString("", "empty key");
    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_TRUE(PlayerPrefs::HasKey("b"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey(""));
    std::vector<std::string> keys;
    GetPlayerPrefsStore().GetKeys(keys);
    EXPECT_TRUE(keys.empty());
}

// A store whose last save failed, or did not.
class FailingStore : public PlayerPrefsStore
{
public:
    bool failed = false;
    bool SetValue(const std::string&, PlayerPrefsKind, const std::string&) override { return true; }
    bool GetText(const std::string&, std::string&) override { return false; }
    void Remove(const std::string&) override {}
    void GetKeys(std::vector<std::string>&) override {}
    bool Synchronize() override { return !failed; }
    bool LastSaveFailed() override { return failed; }
};

// Every end of the player (its quit, a script's Environment.Exit) asks for
// its status here: a success whose changes no save kept becomes 4; any
// other status is the run's own.
TEST_F(PlayerPrefsTest, ARunWhoseLastSaveFailedNeverEndsWithStatusZero)
{
    FailingStore store;
    SetPlayerPrefsStore(&store);
    EXPECT_EQ(0, PlayerPrefs::ExitStatusAfterTheLastSave(0));
    store.failed = true;
    EXPECT_EQ(4, PlayerPrefs::ExitStatusAfterTheLastSave(0));
    EXPECT_EQ(3, PlayerPrefs::ExitStatusAfterTheLastSave(3));
    EXPECT_EQ(1, PlayerPrefs::ExitStatusAfterTheLastSave(1));
    // The store is a local object, so it has to be uninstalled before the test returns; otherwise
    // a later preference call would go to a destroyed object.
    SetPlayerPrefsStore(nullptr);
    EXPECT_EQ(0, PlayerPrefs::ExitStatusAfterTheLastSave(0)) << "the in-memory store never fails";
}

TEST(PlayerPrefsTextTest, IntegersTakeTheLeadingDecimalInteger)
{
    // Parsing skips leading white space, takes one sign and stops at the first character that is
    // not a decimal digit: "1e3" gives 1 and "0x10" gives 0. Values out of range are clamped, so
    // 2147483648 becomes INT_MAX.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},          {"  -17xyz", -17},   {"+8", 8},      {"2.9", 2},     {"-2.9", -2},
        {"abc", 0},          {"", 0},             {"-", 0},       {"1e3", 1},     {"0x10", 0},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN}, {"\t\n 5", 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, PlayerPrefsTextToInt(c.text)) << '"' << c.text << '"';
}

TEST(PlayerPrefsTextTest, FloatsTakeTheLeadingDecimalNumber)
{
    // An exponent counts only when digits follow it, so "1e" is 1 while "2E-1x" is 0.2. The words
    // inf and nan and hexadecimal forms are not taken as numbers.
    const struct
    {
        const char* text;
        float expected;
    } cases[] = {
        {"2.5", 2.5f}, {"  -0.25kg", -0.25f}, {".5", 0.5f},  {"5.", 5.0f},   {"1e3", 1000.0f},
        {"1e", 1.0f},  {"2E-1x", 0.2f},       {"abc", 0.0f}, {"", 0.0f},     {".", 0.0f},
        {"inf", 0.0f}, {"nan", 0.0f},         {"0x1p3", 0.0f}, {"1e-400", 0.0f}, {"+3", 3.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, PlayerPrefsTextToFloat(c.text)) << '"' << c.text << '"';
    // Too large a magnitude becomes infinity here, unlike the clamping of integers: 1e39 exceeds
    // FLT_MAX, which is about 3.4e38.
    EXPECT_TRUE(std::isinf(PlayerPrefsTextToFloat("1e39")));
    EXPECT_TRUE(std::isinf(PlayerPrefsTextToFloat("-1e400")));
    EXPECT_EQ(1e-40f, PlayerPrefsTextToFloat("1e-40"));
}

TEST(PlayerPrefsTextTest, FloatTextIsShortestAndRoundTrips)
{
    EXPECT_EQ("2.5", PlayerPrefsFloatToText(2.5f));
    EXPECT_EQ("3", PlayerPrefsFloatToText(3.0f));
    EXPECT_EQ("0.1", PlayerPrefsFloatToText(0.1f));
    EXPECT_EQ("-0.25", PlayerPrefsFloatToText(-0.25f));
    // Exact equality is intended: the shortest text must still select the same float. The literal
    // 16777217 is 2^24 + 1, which a float cannot hold, so the value tested is 16777216.
    for (float value : {FLT_MAX, FLT_MIN, 1.0f / 3.0f, 16777217.0f, -123456.789f, 1e-30f})
        EXPECT_EQ(value, PlayerPrefsTextToFloat(PlayerPrefsFloatToText(value))) << PlayerPrefsFloatToText(value);
}
}
