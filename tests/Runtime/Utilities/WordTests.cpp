/*
 * Holds the string helpers to their exact edge behaviour: ASCII-only case mapping, case-blind
 * comparison, formatted text with a length limit, and lenient integer parsing. The tests share no
 * state. Several expected values are limits that callers can run into, such as the lengths at
 * which formatted text is cut.
 */
#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(Word, CaseMappingTouchesAsciiLettersOnly)
{
    EXPECT_EQ('a', ToLower('A'));
    EXPECT_EQ('z', ToLower('Z'));
    EXPECT_EQ('A', ToUpper('a'));
    EXPECT_EQ('Z', ToUpper('z'));
    // Neighbours of the letter ranges and bytes above 0x7F stay as they are.
    const char unchanged[] = {'@', '[', '`', '{', '0', '_', static_cast<char>(0xC4), static_cast<char>(0xE4)};
    for (char c : unchanged)
    {
        // The byte is printed as a number because some of these are not printable on their own.
        EXPECT_EQ(c, ToLower(c)) << int(static_cast<unsigned char>(c));
        EXPECT_EQ(c, ToUpper(c)) << int(static_cast<unsigned char>(c));
    }

    EXPECT_EQ("ABC-\xc4Z", ToUpperString("aBc-\xc4z"));
    EXPECT_EQ("abc-1", ToLowerString("AbC-1"));
    std::string text = "mixed Case 9";
    ToUpperInPlace(text);
    EXPECT_EQ("MIXED CASE 9", text);
}

TEST(Word, StrICmpOrdersLikeStrcmpAfterLowering)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    // A shorter string sorts before a longer one that it begins. The last row needs bytes compared
    // as unsigned: 0xE4 is 228, above 'a' at 97, while as a signed char it would be -28 and sort
    // below.
    const Case cases[] = {
        {"ABC", "abc", 0},  {"", "", 0},      {"abc", "abd", -1}, {"ABD", "abc", 1},
        {"ab", "ABC", -1},  {"abc", "AB", 1}, {"_", "A", -1},     {"a\xe4", "A\x41", 1},
    };
    for (const Case& c : cases)
    {
        int result = StrICmp(c.a, c.b);
        // Only the sign is compared, so the table does not fix the size of the difference: a
        // result of 5 becomes 1 - 0 = 1.
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " vs " << c.b;
    }
    // '_' (0x5F) sorts after 'A' but before 'a': comparison is on lowered bytes.
    EXPECT_EQ('_' - 'a', StrICmp("_", "A"));
    EXPECT_EQ(0, StrICmp(std::string("Level"), std::string("LEVEL")));
}

TEST(Word, StringPrintfFormatsAndCutsLongResults)
{
    EXPECT_EQ("7 files in Data", StringPrintf("%d files in %s", 7, "Data"));
    EXPECT_EQ("", StringPrintf("%s", ""));

    const std::string longText(20000, 'x');
    const std::string cut = StringPrintf("%s", longText.c_str());
    // One place in the buffer goes to the terminator, so 20000 characters are cut to 10239 without
    // an error.
    EXPECT_EQ(kStringPrintfBufferSize - 1, cut.size());
    EXPECT_EQ(10239u, cut.size());
    EXPECT_EQ(std::string(10239, 'x'), cut);

    // The longest text that comes back whole.
    const std::string fits(10239, 'y');
    EXPECT_EQ(fits, StringPrintf("%s", fits.c_str()));
}

TEST(Word, FormatIntegerKeepsAtMost254Characters)
{
    EXPECT_EQ("42", FormatInteger(42, "%d"));
    // The width of five counts the minus sign, which leaves three padding zeros.
    EXPECT_EQ("-0007", FormatInteger(-7, "%05d"));
    // The format asks for 300 characters, and the result stops at 254.
    EXPECT_EQ(254u, FormatInteger(1, "%300d").size());
}

TEST(Word, StartsWithAndParseInteger)
{
    EXPECT_TRUE(StartsWith("Assets/x", "Assets"));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_FALSE(StartsWith("ab", "abc"));
    EXPECT_FALSE(StartsWith("assets", "Assets"));
    EXPECT_TRUE(StartsWith(std::string("level1"), std::string("level")));

    struct Case
    {
        const char* text;
        long value;
    };
    // Leading spaces and a sign are accepted and parsing stops at the first other character. Text
    // without digits gives 0, so a caller cannot tell it from a real zero.
    const Case cases[] = {{"123", 123}, {"  -45x", -45}, {"abc", 0}, {"", 0}, {"+9", 9}};
    for (const Case& c : cases)
        EXPECT_EQ(c.value, ParseInteger(c.text)) << '"' << c.text << '"';
}

TEST(Word, ConcatCStrings)
{
    EXPECT_EQ("foobar", ConcatCStrings("foo", "bar"));
    EXPECT_EQ("foo", ConcatCStrings("foo", ""));
    // A null first string counts as empty.
    EXPECT_EQ("bar", ConcatCStrings(nullptr, "bar"));
}
} // namespace
