/*
 * Pins down the bit layout BitStream writes and the way its reads fail, by comparing raw bytes
 * with literal ones and by reading the same stream back. Writing appends at the end while reading
 * advances a position of its own, so a stream can be filled and then read without rewinding. A
 * refused read leaves that position where it was, which several tests check by reading on. The
 * last test covers address lookup, GUIDs and the clock of the network kit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetKit.h"

namespace
{
// Includes the last, partly filled byte, whose unused low bits are expected to be zero.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

TEST(BitStreamTest, FieldsFollowEachOtherWithoutGapsMostSignificantFirst)
{
    BitStream stream;
    stream.Write1();
    stream.WriteUInt32(0xFFFFFFFFu);
    // The leading bit shifts the word by one, so its last bit lands in the top of a fifth byte:
    // 0x80.
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x80}));
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 33u);

    BitStream mixed;
    // One bit in front puts the later fields off the byte boundary, so each is split across bytes
    // and has to be put together again.
    mixed.Write0();
    mixed.WriteUInt16(0x1234);
    mixed.WriteUInt64(0x0102030405060708ull);
    bool bit = true;
    uint16_t half = 0;
    uint64_t wide = 0;
    ASSERT_TRUE(mixed.ReadBit(bit));
    ASSERT_TRUE(mixed.ReadUInt16(half));
    ASSERT_TRUE(mixed.ReadUInt64(wide));
    EXPECT_FALSE(bit);
    EXPECT_EQ(half, 0x1234);
    EXPECT_EQ(wide, 0x0102030405060708ull);
}

TEST(BitStreamTest, WriteBitsTakesWholeBytesThenTheLowBitsOfTheLast)
{
    // 300 in 14 bits from its little-endian memory 2C 01: 0x2C, then the low
    // six bits of 0x01.
    BitStream stream;
    stream.Write0();
    stream.Write1();
    uint8_t value[2] = {0x2C, 0x01};
    stream.WriteBits(value, 14);
    // The bits are 01, then 00101100, then 000001; regrouped they read 01001011 00000001.
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0x4B, 0x01}));

    stream.ResetReadPointer();
    stream.SkipBits(2);
    uint8_t back[2] = {0, 0};
    // The six-bit remainder returns in the low bits of its byte, so the array matches the original
    // memory.
    ASSERT_TRUE(stream.ReadBits(back, 14));
    EXPECT_EQ(back[0], 0x2C);
    EXPECT_EQ(back[1], 0x01);
}

TEST(BitStreamTest, WriteBitsAgreesWithSingleBitsAtEveryOffsetAndLength)
{
    const uint8_t value[4] = {0xA5, 0x3C, 0xF0, 0x5B};
    // Offsets 0 to 8 cover each alignment within a byte and one whole byte; with 32 lengths that
    // makes 288 combinations.
    for (size_t offset = 0; offset < 9; ++offset)
        for (size_t bits = 1; bits <= 32; ++bits)
        {
            BitStream fast, slow;
            for (size_t i = 0; i < offset; ++i)
            {
                // A mix of ones and zeros in front, so that WriteBits disturbing earlier bits
                // would show.
                fast.WriteBit(i % 3 == 0);
                slow.WriteBit(i % 3 == 0);
            }
            fast.WriteBits(value, bits);
            for (size_t i = 0; i < bits / 8; ++i)
                for (int b = 7; b >= 0; --b)
                    slow.WriteBit((value[i] >> b) & 1);
            // For 11 bits the loop above writes value[0] and this one bits 2, 1 and 0 of value[1].
            // At 32 bits nothing remains, so value[4] is not touched.
            for (size_t b = bits % 8; b > 0; --b)
                slow.WriteBit((value[bits / 8] >> (b - 1)) & 1);
            ASSERT_EQ(Bytes(fast), Bytes(slow)) << "offset " << offset << ", " << bits << " bits";
            ASSERT_EQ(fast.GetNumberOfBitsUsed(), slow.GetNumberOfBitsUsed());
        }
}

TEST(BitStreamTest, AShortReadFailsAndKeepsThePosition)
{
    uint8_t data[3] = {1, 2, 3};
    BitStream stream(data, sizeof(data), false);
    uint32_t word = 0;
    // Asks for 32 bits where there are 24.
    EXPECT_FALSE(stream.ReadUInt32(word));
    EXPECT_EQ(stream.GetReadOffset(), 0u);
    uint16_t half = 0;
    EXPECT_TRUE(stream.ReadUInt16(half));
    EXPECT_EQ(half, 0x0102);
    uint64_t wide = 0;
    EXPECT_FALSE(stream.ReadUInt64(wide));
    uint8_t bytes[2];
    // Only 8 bits are left at offset 16, so two bytes do not fit.
    EXPECT_FALSE(stream.ReadBytes(bytes, 2));
    EXPECT_EQ(stream.GetReadOffset(), 16u);
}

TEST(BitStreamTest, SystemAddressGoesAsInvertedBytesAndBigEndianPort)
{
    SystemAddress address;
    ASSERT_TRUE(address.SetBinaryAddress("127.0.0.1"));
    address.port = 23466;
    BitStream stream;
    address.Write(stream);
    // 127 is 0x7F and inverts to 0x80, 0 to 0xFF and 1 to 0xFE. Port 23466 is 0x5BAA, high byte
    // first and not inverted.
    EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{0x80, 0xFF, 0xFF, 0xFE, 0x5B, 0xAA}));
    SystemAddress back;
    ASSERT_TRUE(back.Read(stream));
    EXPECT_EQ(back, address);
    EXPECT_EQ(back.ToString(), "127.0.0.1:23466");
    EXPECT_EQ(SystemAddress::Unassigned().ToString(), "255.255.255.255:65535");
}

TEST(BitStreamTest, StringsCarryTheirByteCountAndRefuseWhatTheStreamCannotHold)
{
    BitStream stream;
    stream.Write1();  // strings need not start on a byte
    EXPECT_TRUE(stream.WriteString("h\xC3\xA9"));
    stream.SkipBits(1);
    std::string text;
    ASSERT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text, "h\xC3\xA9");

    // A count past the bits left, or above the limit, is refused in place.
    uint8_t claims[] = {0x00, 0x05, 'a', 'b'};
    BitStream shortStream(claims, sizeof(claims), false);
    EXPECT_FALSE(shortStream.ReadString(text));
    // The count is given back too: a refused string leaves the reader in front of its length.
    EXPECT_EQ(shortStream.GetReadOffset(), 0u);
    BitStream big;
    // All 4096 bytes are present, so it is the limit that refuses this string and not a shortage.
    big.WriteUInt16(4096);
    std::string filler(4096, 'x');
    big.WriteBytes(filler.data(), filler.size());
    EXPECT_FALSE(big.ReadString(text));
}

TEST(BitStreamTest, OverLongStringsAreCutAtACodePointBoundary)
{
    // 4094 ASCII bytes, then a two-byte sequence that would straddle the limit.
    std::string text(4094, 'a');
    text += "\xC3\xA9";
    BitStream stream;
    // False reports the cut, yet the shortened text is written and can be read. The limit of 4095
    // would keep the first byte of the pair alone, so both go and 4094 bytes remain.
    EXPECT_FALSE(stream.WriteString(text));
    std::string back;
    ASSERT_TRUE(stream.ReadString(back));
    EXPECT_EQ(back, std::string(4094, 'a'));
    // The first character takes three bytes; the fourth would begin the second character, so the
    // cut moves back to 3.
    EXPECT_EQ(BitStream::CutAtCodePoint("\xE2\x82\xAC\xE2\x82\xAC", 4), "\xE2\x82\xAC");
}

TEST(NetKitTest, NamesUnderTheReservedDomainDoNotResolveAndGUIDsAreNeverAllOnes)
{
    uint32_t address = 0;
    EXPECT_FALSE(ResolveIPv4("server.invalid", address));
    EXPECT_FALSE(ResolveIPv4("", address));
    EXPECT_TRUE(ResolveIPv4("127.0.0.1", address));
    NetGUID a = GenerateNetGUID(), b = GenerateNetGUID();
    EXPECT_FALSE(a.IsUnassigned());
    EXPECT_NE(a, b);
    // One below the all-ones value, and too large for a signed 64-bit number, so it must print as
    // unsigned.
    EXPECT_EQ(NetGUID(18446744073709551614ull).ToString(), "18446744073709551614");
    uint64_t before = GetNetTime();
    EXPECT_GE(GetNetTime(), before);
}
