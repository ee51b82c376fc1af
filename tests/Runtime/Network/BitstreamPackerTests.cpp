/*
 * Checks how BitstreamPacker codes values against a base snapshot, mostly by counting bits. An
 * unchanged number costs one bit and a changed int or float 33, the flag and the full value. While
 * writing, the packer also collects a new snapshot that can serve as the base of the next message.
 * Given neither a base nor a snapshot it handles whole values. A packer built with true as its
 * last argument reads, through the same Serialize calls in the same order as the writer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/BitstreamPacker.h"

namespace
{
// Largest differences from the base that still count as unchanged.
const float kPositionDelta = 0.00001f;
const float kRotationDelta = 0.0001f;

// One reliable-mode message of a transform's state against the base.
struct TransformMessage
{
    size_t bits;
    bool changed;
    // Serves as the base of the message that follows.
    std::vector<uint8_t> snapshot;
};

// The values are taken as copies because Serialize works on references, which a reading packer
// would fill in.
TransformMessage WriteTransform(Vector3f position, Quaternionf rotation, Vector3f scale,
                                const std::vector<uint8_t>& base)
{
    BitStream stream;
    TransformMessage message;
    BitstreamPacker packer(stream, &message.snapshot, base.data(), base.size(), false);
    // The base is consumed in call order, so position, rotation and scale must keep this sequence
    // for snapshots to fit later messages.
    packer.Serialize(position, kPositionDelta);
    packer.Serialize(rotation, kRotationDelta);
    packer.Serialize(scale, kPositionDelta);
    message.bits = stream.GetNumberOfBitsUsed();
    message.changed = packer.HasChanged();
    return message;
}
} // namespace

TEST(BitstreamPackerTest, SmallDriftsAddUpAgainstTheBaseUntilTheyExceedTheTolerance)
{
    const Quaternionf identity(0, 0, 0, 1);
    const Vector3f one(1, 1, 1);
    // The empty base makes this a first message; only its snapshot matters here.
    std::vector<uint8_t> base = WriteTransform(Vector3f(0, 0, 0), identity, one, {}).snapshot;
    const size_t unchangedRest = 4 + 3;  // rotation and scale as in the base
    TransformMessage first = WriteTransform(Vector3f(0.000004f, 0, 0), identity, one, base);
    EXPECT_EQ(first.bits, 3 + unchangedRest);
    EXPECT_FALSE(first.changed);
    // An unchanged value leaves the base's 0 in the snapshot, not 0.000004, so this compares
    // 0.000008 with 0. Had the snapshot followed each drift, every step would stay at 0.000004 and
    // the movement would never be sent.
    TransformMessage second = WriteTransform(Vector3f(0.000008f, 0, 0), identity, one, first.snapshot);
    EXPECT_EQ(second.bits, 3 + unchangedRest);
    TransformMessage third = WriteTransform(Vector3f(0.000012f, 0, 0), identity, one, second.snapshot);
    // 0.000012 exceeds 0.00001, so x takes 33 bits while y and z take one each: 42 bits in all.
    EXPECT_EQ(third.bits, 33 + 2 + unchangedRest);
    EXPECT_TRUE(third.changed);
}

TEST(BitstreamPackerTest, TheFirstMessageComparesAgainstZeros)
{
    TransformMessage message = WriteTransform(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), {});
    // Position and the rotation's x, y, z unchanged; w and the scale sent.
    EXPECT_EQ(message.bits, 3u + 3u + 33u + 3u * 33u);
    EXPECT_TRUE(message.changed);
    // Three, four and three floats: the snapshot holds each component, whether it was sent or not.
    EXPECT_EQ(message.snapshot.size(), 10u * 4u);
}

TEST(BitstreamPackerTest, ValueKindsAgainstABase)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*serialize)(BitstreamPacker&);
        // The value as it lies in little-endian memory, so an int 7 is 7, 0, 0, 0.
        std::vector<uint8_t> base;
        size_t bits;
        bool changed;
    };
    // A bool costs one bit either way, so only HasChanged tells its two cases apart. A tolerance
    // of 0 sends even an equal float. A changed short takes 1 + 16 bits, and an unchanged view ID
    // a single bit for all twelve bytes.
    const Case cases[] = {
        {"bool toggled true to false", [](BitstreamPacker& p) { bool v = false; p.Serialize(v); }, {1}, 1, true},
        {"bool unchanged", [](BitstreamPacker& p) { bool v = true; p.Serialize(v); }, {1}, 1, false},
        {"float with maxDelta 0", [](BitstreamPacker& p) { float v = 0; p.Serialize(v, 0.0f); }, {0, 0, 0, 0}, 33,
         true},
        {"int unchanged", [](BitstreamPacker& p) { int v = 7; p.Serialize(v); }, {7, 0, 0, 0}, 1, false},
        {"short changed", [](BitstreamPacker& p) { short v = 9; p.Serialize(v); }, {7, 0}, 17, true},
        {"view ID unchanged", [](BitstreamPacker& p) { NetworkViewID v(0, 5, 1); p.Serialize(v); },
         {0, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0}, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream stream;
        std::vector<uint8_t> snapshot;
        BitstreamPacker packer(stream, &snapshot, c.base.data(), c.base.size(), false);
        c.serialize(packer);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        EXPECT_EQ(packer.HasChanged(), c.changed);
        // The snapshot keeps the layout of the base even when a single bit was sent.
        EXPECT_EQ(snapshot.size(), c.base.size());
    }
}

TEST(BitstreamPackerTest, BaseReadsPastTheEndGiveZerosAndAdvance)
{
    const std::vector<uint8_t> base = {5, 0};  // shorter than one int
    BitStream stream;
    std::vector<uint8_t> snapshot;
    BitstreamPacker writer(stream, &snapshot, base.data(), base.size(), false);
    int a = 0, b = 3;
    writer.Serialize(a);
    writer.Serialize(b);
    // The two bytes are not taken as a partial 5: the first int compares with 0 and costs one bit.
    // The second also compares with 0, so the 3 costs 33.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 33u);
    EXPECT_EQ(snapshot, (std::vector<uint8_t>{0, 0, 0, 0, 3, 0, 0, 0}));

    std::vector<uint8_t> readSnapshot;
    BitstreamPacker reader(stream, &readSnapshot, base.data(), base.size(), true);
    // Starting at 9 shows that the reader overwrites an unchanged value with the one from the
    // base.
    int ra = 9, rb = 9;
    reader.Serialize(ra);
    reader.Serialize(rb);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(ra, 0);
    EXPECT_EQ(rb, 3);
    // Both ends must hold identical snapshots, or the next message would be decoded against a
    // different base.
    EXPECT_EQ(readSnapshot, snapshot);
}

TEST(BitstreamPackerTest, WholeValuesRoundTripWithoutABase)
{
    BitStream stream;
    // No snapshot and no base: values go out whole, and HasChanged is expected to be true
    // afterwards.
    BitstreamPacker writer(stream, nullptr, nullptr, 0, false);
    bool flag = true;
    char c = 'x';
    int i = -5;
    float f = 2.5f;
    std::string text = "state";
    NetworkViewID id = NetworkViewID::Allocated(300);
    writer.Serialize(flag);
    writer.Serialize(c);
    writer.Serialize(i);
    // The tolerance costs no precision here; the reader gets exactly 2.5 back.
    writer.Serialize(f, 0.01f);
    writer.Serialize(text);
    writer.Serialize(id);
    EXPECT_TRUE(writer.HasChanged());

    BitstreamPacker reader(stream, nullptr, nullptr, 0, true);
    bool rflag = false;
    char rc = 0;
    int ri = 0;
    float rf = 0;
    std::string rtext;
    NetworkViewID rid;
    reader.Serialize(rflag);
    reader.Serialize(rc);
    reader.Serialize(ri);
    reader.Serialize(rf, 0.01f);
    reader.Serialize(rtext);
    reader.Serialize(rid);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_TRUE(rflag);
    EXPECT_EQ(rc, 'x');
    EXPECT_EQ(ri, -5);
    EXPECT_EQ(rf, 2.5f);
    EXPECT_EQ(rtext, "state");
    EXPECT_EQ(rid, id);
}

TEST(BitstreamPackerTest, AShortMessageClearsOk)
{
    uint8_t data[2] = {0, 1};
    BitStream stream(data, sizeof(data), false);
    BitstreamPacker reader(stream, nullptr, nullptr, 0, true);
    int value = 0;
    // An int needs 32 bits and the message holds 16.
    reader.Serialize(value);
    EXPECT_FALSE(reader.IsOk());

    BitStream blockStream(data, sizeof(data), false);
    BitstreamPacker blockReader(blockStream, nullptr, nullptr, 0, true);
    char block[8];
    // Goes in as the room in the block and comes back as the length received, 0 after a failure.
    int length = 8;
    blockReader.Serialize(block, length);
    EXPECT_FALSE(blockReader.IsOk());
    EXPECT_EQ(length, 0);
}

TEST(BitstreamPackerTest, AnIDTheCompactFormCannotHoldSpoilsTheMessage)
{
    BitStream stream;
    BitstreamPacker writer(stream, nullptr, nullptr, 0, false);
    // 1u << 29 is 536870912, more than the compact form can hold, while the 300 used in the round
    // trip fits. The writer reports this through IsOk, so it has to be checked after writing too.
    NetworkViewID id = NetworkViewID::Allocated(1u << 29);
    writer.Serialize(id);
    EXPECT_FALSE(writer.IsOk());
}
