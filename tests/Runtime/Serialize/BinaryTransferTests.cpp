/*
 * Pins down the byte layout of the binary transfer and how reading copes with bad data. Small
 * structs with a Transfer method are written to bytes and compared with literal arrays, then read
 * back, often from hand-made bytes that a writer would not produce. The same Transfer method
 * serves both directions, so the order of its calls is the order of the fields in the data. Later
 * tests take whole engine objects through memory, and the tag manager test works on global tag and
 * layer tables that it has to put back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "SerializeTestSupport.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"

namespace
{
struct StringHolder
{
    DECLARE_SERIALIZE(StringHolder)
    std::string text;
};
template <class TransferFunction>
void StringHolder::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(text, "text");
}

// The two variants differ only in the Align call, so comparing their bytes shows exactly what
// alignment adds.
template <bool kAlign>
struct FlagThenCount
{
    DECLARE_SERIALIZE(FlagThenCount)
    bool flag = false;
    int count = 0;
};
template <bool kAlign>
template <class TransferFunction>
void FlagThenCount<kAlign>::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(flag, "flag");
    // The bool takes one byte, so aligning here skips three more and the count starts at offset 4
    // instead of 1.
    if (kAlign)
        transfer.Align();
    transfer.Transfer(count, "count");
}

// Each array-like field is followed by another field, so a wrong count or missing padding shifts
// everything behind it and shows up in the tail.
struct Mixed
{
    DECLARE_SERIALIZE(Mixed)
    std::string label;
    std::vector<int> values;
    std::vector<uint8_t> blob;
    std::vector<std::string> names;
    int tail = 0;
};
template <class TransferFunction>
void Mixed::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(label, "label");
    transfer.Transfer(values, "values");
    transfer.Transfer(blob, "blob");
    transfer.Transfer(names, "names");
    transfer.Transfer(tail, "tail");
}

// Maps file-local references by simple arithmetic so the tests can tell
// which way a reference went.
class ArithmeticProvider : public PersistentObjectProvider
{
public:
    Object* LoadObjectIfNeeded(int) override { return nullptr; }
    Object* LoadObjectByInstanceID(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void DetachObjectFromFile(int, bool) override {}
    bool FileLocalReferenceToInstanceID(const FileLocalReference& reference, int& instanceID) override
    {
        // File 3 with path 7 gives 3 * 1000 + 7 * 2 = 3014.
        instanceID = reference.fileID * 1000 + int(reference.pathID) * 2;
        return true;
    }
    bool InstanceIDToFileLocalReference(int instanceID, FileLocalReference& reference) override
    {
        reference.fileID = instanceID / 1000;
        // Undoes the mapping above for even IDs with a path below 500: 2010 gives file 2 and path
        // 5. An odd ID loses its last unit, as 2011 also gives path 5.
        reference.pathID = (instanceID % 1000) / 2;
        return true;
    }
};
} // namespace

TEST(BinaryTransfer, StringsTakeLengthBytesAndPaddingToFour)
{
    StringHolder five;
    five.text = "hello";
    // Four bytes of little-endian length, five characters and three zeros of padding make 12
    // bytes. The empty string below needs no padding and is its length alone.
    EXPECT_EQ(WriteValue(five), Bytes({5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0}));

    StringHolder empty;
    EXPECT_EQ(WriteValue(empty), Bytes({0, 0, 0, 0}));

    StringHolder back;
    EXPECT_TRUE(ReadValue(back, WriteValue(five)));
    EXPECT_EQ(back.text, "hello");
}

TEST(BinaryTransfer, AlignAfterBoolPutsTheNextIntAtOffsetFour)
{
    FlagThenCount<true> aligned;
    aligned.flag = true;
    aligned.count = 0x11223344;
    EXPECT_EQ(WriteValue(aligned), Bytes({1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));

    FlagThenCount<false> packed;
    packed.flag = true;
    packed.count = 0x11223344;
    EXPECT_EQ(WriteValue(packed), Bytes({1, 0x44, 0x33, 0x22, 0x11}));

    FlagThenCount<true> back;
    // The 0xAA bytes stand where the writer puts zeros: padding is skipped on reading, whatever it
    // holds.
    EXPECT_TRUE(ReadValue(back, Bytes({1, 0xAA, 0xAA, 0xAA, 0x44, 0x33, 0x22, 0x11})));
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.count, 0x11223344);
}

TEST(BinaryTransfer, ContainersCountThenElementsAndByteArraysAlign)
{
    Mixed mixed;
    mixed.label = "ab";
    mixed.values = {7, -1};
    mixed.blob = {9};
    mixed.names = {"x", ""};
    mixed.tail = 5;
    // The single blob byte is padded to four, so the names start on a multiple of four again.
    // Inside the names, "x" takes eight bytes and the empty string only its four-byte length,
    // which brings the tail to offset 44.
    const std::vector<uint8_t> expected = Bytes({2, 0, 0, 0, 'a', 'b', 0, 0,                     // label
                                                 2, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, // values
                                                 1, 0, 0, 0, 9, 0, 0, 0,                         // blob
                                                 2, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0, 0, 0, 0, 0, // names
                                                 5, 0, 0, 0});
    EXPECT_EQ(WriteValue(mixed), expected);

    Mixed back;
    EXPECT_TRUE(ReadValue(back, expected));
    EXPECT_EQ(back.label, "ab");
    EXPECT_EQ(back.values, mixed.values);
    EXPECT_EQ(back.blob, mixed.blob);
    EXPECT_EQ(back.names, mixed.names);
    EXPECT_EQ(back.tail, 5);
}

TEST(BinaryTransfer, ReferencesAreInstanceIDThenZeroWithoutFileOption)
{
    HeldReference reference;
    reference.target.SetInstanceID(1234);
    reference.count = 1;
    // 1234 is 0x04D2, stored low byte first, and the second word of the reference is written as
    // zero.
    EXPECT_EQ(WriteValue(reference), Bytes({0xD2, 0x04, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));

    HeldReference back;
    // The second word is 0x63 here to show that it is read past and has no effect on the instance
    // ID.
    EXPECT_TRUE(ReadValue(back, Bytes({0xD2, 0x04, 0, 0, 0x63, 0, 0, 0, 1, 0, 0, 0})));
    EXPECT_EQ(back.target.GetInstanceID(), 1234);
    EXPECT_EQ(back.count, 1);
}

TEST(BinaryTransfer, FileOptionMapsReferencesThroughThePersistentManager)
{
    ArithmeticProvider provider;
    SetPersistentObjectProvider(&provider);
    HeldReference reference;
    reference.target.SetInstanceID(2010);  // file 2, path 5
    EXPECT_EQ(WriteValue(reference, kReadWriteFromSerializedFile),
              Bytes({2, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));

    HeldReference back;
    EXPECT_TRUE(ReadValue(back, Bytes({3, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}), kReadWriteFromSerializedFile));
    EXPECT_EQ(back.target.GetInstanceID(), 3014);

    // The provider is a local object, so the global pointer to it is cleared before it goes out of
    // scope. Without a provider a file reference reads as 0, which replaces the earlier 99, and
    // the read still counts as successful.
    SetPersistentObjectProvider(nullptr);
    HeldReference unresolved;
    unresolved.target.SetInstanceID(99);
    EXPECT_TRUE(ReadValue(unresolved, Bytes({3, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}), kReadWriteFromSerializedFile));
    EXPECT_EQ(unresolved.target.GetInstanceID(), 0);
}

// Counts come from the data; one the remaining bytes cannot hold must not
// allocate, must not read on, and must fail the read.
TEST(BinaryTransfer, HostileCountsAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The lengths are 0x7FFFFFFF, -2 and 5, each with only four bytes behind it. The last is the
    // nearest miss, one byte over.
    const Case cases[] = {
        {"huge string length", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 0, 0})},
        {"negative string length", Bytes({0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b', 0, 0})},
        {"string one byte too long", Bytes({5, 0, 0, 0, 'a', 'b', 'c', 'd'})},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        StringHolder holder;
        // A non-empty start value proves that a refused string is cleared and doesn't keep its old
        // content.
        holder.text = "keep";
        EXPECT_FALSE(ReadValue(holder, c.bytes)) << c.what;
        EXPECT_TRUE(holder.text.empty()) << c.what;
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError) << c.what;
    }

    // A vector of ints needing 12 bytes with 8 left; the later fields read as empty silently.
    LogCapture log;
    Mixed mixed;
    mixed.values = {1};
    EXPECT_FALSE(ReadValue(mixed, Bytes({0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0})));
    EXPECT_TRUE(mixed.values.empty());
    EXPECT_TRUE(mixed.names.empty());
    size_t refusals = 0;
    // Adds one for each message that begins with this text. Other entries are let through, so only
    // the element count refusal is held to exactly one.
    for (const LogCapture::Entry& entry : log.Entries())
        refusals += entry.message.find("Serialized element count") == 0;
    EXPECT_EQ(refusals, 1u);
}

TEST(BinaryTransfer, CountThatExactlyFillsTheRangeIsAccepted)
{
    LogCapture log;
    StringHolder holder;
    // Four bytes claimed and four left is the largest length that fits, the counterpart of the
    // five-byte case refused above.
    EXPECT_TRUE(ReadValue(holder, Bytes({4, 0, 0, 0, 'a', 'b', 'c', 'd'})));
    EXPECT_EQ(holder.text, "abcd");
    EXPECT_TRUE(log.Entries().empty());
}

class ObjectTransferTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassRegistry(); }
};

TEST_F(ObjectTransferTest, TextAssetRoundTripsItsNameScriptAndPath)
{
    TextAsset* source = Object::Produce<TextAsset>();
    source->SetName("ab");
    // The explicit length keeps the zero byte in the middle; built from the literal alone, the
    // string would end after "x".
    source->SetScript(std::string("x\0z", 3), true);
    source->SetPathName("p");

    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*source, bytes, 0);
    EXPECT_EQ(bytes, Bytes({2, 0, 0, 0, 'a', 'b', 0, 0, 3, 0, 0, 0, 'x', 0, 'z', 0, 1, 0, 0, 0, 'p', 0, 0, 0}));

    TextAsset* copy = Object::Produce<TextAsset>();
    EXPECT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_STREQ(copy->GetName(), "ab");
    EXPECT_EQ(copy->GetScript(), std::string("x\0z", 3));
    EXPECT_EQ(copy->GetPathName(), "p");

    TextAsset* viaCopy = Object::Produce<TextAsset>();
    CopySerializedObject(*source, *viaCopy);
    EXPECT_EQ(viaCopy->GetScript(), source->GetScript());

    DeleteObject(source);
    DeleteObject(copy);
    DeleteObject(viaCopy);
}

TEST_F(ObjectTransferTest, ReadingPastTheDataReportsAnError)
{
    TextAsset* asset = Object::Produce<TextAsset>();
    LogCapture log;
    // The name holds; the script and path have no bytes left.
    EXPECT_FALSE(ReadObjectFromMemory(*asset, Bytes({1, 0, 0, 0, 'n', 0, 0, 0}), 0));
    EXPECT_STREQ(asset->GetName(), "n");
    EXPECT_FALSE(log.Entries().empty());
    DeleteObject(asset);
}

TEST_F(ObjectTransferTest, TagManagerRoundTripsUserTagsAndLayers)
{
    // Tags and layers live in global tables, not in the manager object, so the test starts by
    // setting them to the defaults.
    RegisterDefaultTags();
    RegisterTag(kFirstUserTag, "Enemy");
    RegisterTag(kFirstUserTag + 1, "Pickup");
    RegisterLayer(9, "Ground");

    TagManager* manager = Object::Produce<TagManager>();
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*manager, bytes, 0);
    // "tags": Enemy, Pickup and the appended empty name, then layer 0 "Default".
    const std::vector<uint8_t> head = Bytes({3, 0, 0, 0, 5, 0, 0, 0, 'E', 'n', 'e', 'm', 'y', 0, 0, 0,
                                             6, 0, 0, 0, 'P', 'i', 'c', 'k', 'u', 'p', 0, 0, 0, 0, 0, 0,
                                             7, 0, 0, 0, 'D', 'e', 'f', 'a', 'u', 'l', 't', 0});
    ASSERT_GE(bytes.size(), head.size());
    // Only the start of the data is compared byte by byte; the remaining layers are covered by the
    // checks after reading.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);

    RegisterDefaultTags();
    // Confirms that the reset really dropped the user tags, so finding them again below can only
    // come from the read.
    ASSERT_EQ(TagNameToNumber("Enemy"), -1);
    EXPECT_TRUE(ReadObjectFromMemory(*manager, bytes, 0));
    EXPECT_EQ(TagNameToNumber("Enemy"), kFirstUserTag);
    EXPECT_EQ(TagNameToNumber("Pickup"), kFirstUserTag + 1);
    EXPECT_EQ(GetTagName(kFirstUserTag + 2), "");
    EXPECT_EQ(LayerNameToIndex("Ground"), 9);
    EXPECT_EQ(LayerNameToIndex("Water"), 4);

    // Writing again stores the same three names: the last is already empty.
    std::vector<uint8_t> again;
    WriteObjectToMemory(*manager, again, 0);
    EXPECT_EQ(again, bytes);

    DeleteObject(manager);
    // Leaves the default tables behind, as the names registered here would otherwise be seen by
    // later tests.
    RegisterDefaultTags();
}

TEST(BinaryTransfer, StoredBoolBytesOtherThanZeroAndOneReadAsTrue)
{
    for (int stored : {0, 1, 2, 255})
    {
        // Starts as the opposite of the expected result, so a read that stored nothing would fail.
        // A stored 2 or 255 reads as true and is written back as 1.
        bool value = stored == 0;
        ASSERT_TRUE(ReadValue(value, Bytes({stored})));
        EXPECT_EQ(value, stored != 0) << stored;
        EXPECT_EQ(WriteValue(value), Bytes({stored != 0 ? 1 : 0}));
    }
}
