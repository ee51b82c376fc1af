/*
 * Pins down how UTF-8 bytes become UTF-16 units and which bytes count as valid. One table drives
 * both forms of ConvertUTF8toUTF16, raw buffer and vector, so the two must agree on result and
 * units. The converter accepts more than IsValidUTF8 does, and the last test holds the strict
 * side.
 */
#include "Runtime/Utilities/UTF8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ConversionCase
{
    const char* name;
    std::string bytes;
    bool ok;
    std::vector<uint16_t> units;
};

// A malformed sequence fails and yields no units, even after good text. Input cut off inside a
// sequence succeeds with the units before it, unless the lead byte itself is bad, as C0 is. For
// the first pair, 0x1F600 - 0x10000 = 0xF600: its upper ten bits, 0x3D, give D83D and its lower
// ten, 0x200, give DE00.
const ConversionCase kConversionCases[] = {
    {"ascii", "Ab1", true, {0x41, 0x62, 0x31}},
    {"two-byte", "\xC3\xA9", true, {0x00E9}},
    {"three-byte", "\xE2\x82\xAC", true, {0x20AC}},
    {"four-byte becomes a surrogate pair", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
    {"highest code point", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
    {"lone lead byte FF", "\xFF", false, {}},
    {"continuation byte as lead", "a\x80", false, {}},
    {"overlong slash", "\xC0\xAF", false, {}},
    {"overlong three-byte", "\xE0\x80\xAF", false, {}},
    {"bad continuation after valid text", "ok\xC3\x41", false, {}},
    {"five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
    {"truncated pair", "\xE2\x82", true, {}},
    {"overlong lead at the end", "a\xC0", false, {}},
    {"truncated after valid text", "a\xF0\x9F\x98", true, {0x61}},
    {"surrogate code point", "\xED\xA0\x80", true, {0xFFFD}},
    {"above U+10FFFF", "\xF4\x90\x80\x80", true, {0xFFFD}},
    {"embedded NUL", std::string("a\0b", 3), true, {0x61, 0x00, 0x62}},
};

TEST(UTF8, ConvertsToUTF16)
{
    for (const ConversionCase& c : kConversionCases)
    {
        // One unit per byte is enough room, since even four bytes give only two units.
        std::vector<uint16_t> buffer(c.bytes.size() + 1, 0xBEEF);
        size_t unitCount = 99;
        EXPECT_EQ(c.ok, ConvertUTF8toUTF16(c.bytes.data(), c.bytes.size(), buffer.data(), unitCount)) << c.name;
        // A wrong count must end the test here, because the next line uses it as a range into the
        // buffer.
        ASSERT_EQ(c.units.size(), unitCount) << c.name;
        EXPECT_EQ(c.units, std::vector<uint16_t>(buffer.begin(), buffer.begin() + unitCount)) << c.name;

        // The three old units must be replaced, not appended to, and must be gone after a failure
        // too.
        std::vector<uint16_t> units(3, 7);
        EXPECT_EQ(c.ok, ConvertUTF8toUTF16(c.bytes, units)) << c.name;
        EXPECT_EQ(c.units, units) << c.name;
    }
}

TEST(UTF8, EmptyInputConvertsToNothing)
{
    size_t unitCount = 5;
    EXPECT_TRUE(ConvertUTF8toUTF16(nullptr, 0, nullptr, unitCount));
    EXPECT_EQ(0u, unitCount);
    std::vector<uint16_t> units(4);
    EXPECT_TRUE(ConvertUTF8toUTF16(std::string(), units));
    EXPECT_TRUE(units.empty());
}

TEST(UTF8, ValidityIsStrict)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };
    // E2 82 and ED A0 80 convert with success above but are invalid here. ED 9F BF is U+D7FF, the
    // last code point before the surrogates.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xED\x9F\xBF", true},
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xE2\x82", false},             // cut off
        {"\xC1\xBF", false},             // overlong
        {"\xFF", false},
        {"\x80", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.valid, IsValidUTF8(c.bytes.data(), c.bytes.size())) << testing::PrintToString(c.bytes);
    }
}
} // namespace
