/*
 * Checks reading and writing of serialized files against bytes built by hand. The helpers assemble
 * a file as a 12-byte big-endian header, a data region and little-endian metadata; MemoryFile
 * opens such bytes from memory, and the fixture's Read produces one object by local ID. From there
 * the tests cover refused files, golden files compared in both directions, the object table, reads
 * that do not match an object's size, and fields added to a class later. Class, tag and provider
 * registrations are global, so tests that change tags or the provider put them back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/File.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"
#include "tools/lib/SerializedFileWriter.h"

// A class of the tests only, holding one field of each kind a golden file
// must pin down: a string, a bool with the alignment after it, an int, a
// vector and a reference.
class SerializedFileTestObject : public Object
{
    DECLARE_OBJECT_CLASS(SerializedFileTestObject, Object, 197)
    DECLARE_OBJECT_SERIALIZE()
public:
    SerializedFileTestObject(BaseAllocator* allocator, ObjectCreationMode) : Object(allocator) {}

    std::string m_Text;
    bool m_Flag = false;
    int m_Count = 0;
    std::vector<int> m_Values;
    PPtr<Object> m_Target;
};

IMPLEMENT_OBJECT_CLASS(SerializedFileTestObject)

template <class TransferFunction>
void SerializedFileTestObject::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Flag, "m_Flag");
    // The bool takes one byte, so three zero bytes follow it and m_Count starts on a 4-byte
    // boundary again; the golden test writes the same 1, 0, 0, 0 by hand.
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Target, "m_Target");
}

IMPLEMENT_OBJECT_SERIALIZE(SerializedFileTestObject)

namespace
{
typedef std::vector<uint8_t> Bytes;

// Byte assembly from the format's tables, independent of the writer.
void Le32(Bytes& b, uint32_t v)
{
    for (int s = 0; s < 32; s += 8)
        b.push_back(uint8_t(v >> s));
}
void Le16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Be32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}
void CStr(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
// A serialized string inside an object that starts on a 4-byte boundary.
void FieldString(Bytes& b, size_t objectStart, const std::string& s)
{
    Le32(b, uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    // Padding is counted from the object's start, not the file's. The string "hey" takes 4 + 3
    // bytes and gets one zero to reach 8, while an empty string is just its 4-byte length with no
    // padding.
    while ((b.size() - objectStart) % 4 != 0)
        b.push_back(0);
}

struct TableEntry
{
    uint32_t pathID;
    // Counted from the start of the file and written as given, so the first byte of the data
    // region is 12, not 0.
    uint32_t byteStart;
    uint32_t byteSize;
    int16_t classID;
    uint16_t destroyed;
};

// A version-8 little-endian file: header, the given data region after it,
// then the metadata with the given table and no external references.
struct FileLayout
{
    uint32_t version = 8;
    std::string engineVersion = "3.3.0f4";
    uint32_t platform = 9;
    uint32_t typeTrees = 0;
    uint8_t endianness = 0;
    Bytes data;
    std::vector<TableEntry> table;
    // The value 0xFFFFFFFF means the count is taken from the table; another value is written in
    // its place, so that a file can claim more objects than it holds.
    uint32_t objectCountOverride = 0xFFFFFFFFu;
    uint32_t externalCount = 0;
};

// The metadata is built first because the header holds its size. The version decides which fields
// exist: the user string from 5, the engine version and the path ID width from 7, the target
// platform from 8. A version the reader refuses is still laid out by these same rules. With one
// 8-byte object at version 8 the metadata takes 50 bytes and the file 12 + 8 + 50 = 70.
Bytes BuildFile(const FileLayout& layout)
{
    Bytes metadata;
    metadata.push_back(layout.endianness);
    if (layout.version >= 7)
        CStr(metadata, layout.engineVersion);
    if (layout.version >= 8)
        Le32(metadata, layout.platform);
    Le32(metadata, layout.typeTrees);
    if (layout.version >= 7)
        Le32(metadata, 0);
    Le32(metadata, layout.objectCountOverride != 0xFFFFFFFFu ? layout.objectCountOverride : uint32_t(layout.table.size()));
    for (const TableEntry& e : layout.table)
    {
        Le32(metadata, e.pathID);
        Le32(metadata, e.byteStart);
        Le32(metadata, e.byteSize);
        Le32(metadata, uint32_t(e.classID));
        Le16(metadata, uint16_t(e.classID));
        Le16(metadata, e.destroyed);
    }
    Le32(metadata, layout.externalCount);
    if (layout.version >= 5)
        CStr(metadata, "");

    Bytes file;
    Be32(file, uint32_t(metadata.size()));
    Be32(file, uint32_t(12 + layout.data.size() + metadata.size()));
    Be32(file, layout.version);
    file.insert(file.end(), layout.data.begin(), layout.data.end());
    file.insert(file.end(), metadata.begin(), metadata.end());
    return file;
}

// A small file with one 8-byte object of class 49 at offset 12.
FileLayout OneObjectLayout()
{
    FileLayout layout;
    layout.data = Bytes(8, 0);
    layout.table.push_back({1, 12, 8, 49, 0});
    return layout;
}

// Keeps the bytes and the block array alive for a memory-opened file.
struct MemoryFile
{
    Bytes bytes;
    std::vector<uint8_t*> blocks;
    // Declared last, so it is destroyed first, while the bytes and the block pointers still exist.
    SerializedFile file;

    bool Open(const Bytes& data, int options = 0, uint32_t baseOffset = 0)
    {
        // The pointers must go into the member copy, since the caller's bytes may be a temporary
        // that is gone after this call.
        bytes = data;
        blocks.clear();
        // One pointer for each 102400 bytes: a store of 250000 bytes gives three. The second
        // condition adds one pointer even for an empty store, so the array passed on is not empty.
        for (size_t at = 0; at < bytes.size() || blocks.empty(); at += 102400)
            blocks.push_back(bytes.data() + at);
        return file.OpenFromMemory(blocks.data(), bytes.size(), baseOffset, options);
    }
};

// Answers the file-local references of the tests' files.
class FixedReferenceProvider : public PersistentObjectProvider
{
public:
    // Installs itself for its own lifetime and gives the previous provider back on destruction, so
    // an instance has to be declared before the read that needs it and still be alive during it.
    FixedReferenceProvider() : m_Previous(GetPersistentObjectProvider()) { SetPersistentObjectProvider(this); }
    ~FixedReferenceProvider() override { SetPersistentObjectProvider(m_Previous); }

    Object* LoadObjectIfNeeded(int) override { return nullptr; }
    Object* LoadObjectByInstanceID(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void DetachObjectFromFile(int, bool) override {}
    bool FileLocalReferenceToInstanceID(const FileLocalReference& reference, int& instanceID) override
    {
        // Only file 1 with path ID 7 resolves, to 4242. Everything else gives 0 and false, so a
        // misread reference shows up as a wrong instance ID.
        instanceID = (reference.fileID == 1 && reference.pathID == 7) ? 4242 : 0;
        return instanceID != 0;
    }
    bool InstanceIDToFileLocalReference(int, FileLocalReference& reference) override
    {
        reference = FileLocalReference();
        return false;
    }

private:
    PersistentObjectProvider* m_Previous;
};

// A class ID that no class of this player (nor of another test) registers.
int16_t UnregisteredClassID()
{
    // Asks the registry at run time, so the tests hold no fixed number that a later class could
    // take. If all of 1 to 199 are taken, -7 is used, which the loop never tried.
    for (int id = 1; id < 200; ++id)
    {
        if (Object::FindClassInfo(id) == nullptr)
            return int16_t(id);
    }
    return int16_t(-7);
}

class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // SetUp runs before each test and the class may already be registered from the one before,
        // so its ID must be either free or held by this very class. Any other owner means a clash,
        // and the test stops before registering over it.
        ASSERT_TRUE(Object::FindClassInfo(SerializedFileTestObject::kClassID) == nullptr ||
                    Object::ClassNameOf(SerializedFileTestObject::kClassID) == "SerializedFileTestObject");
        SerializedFileTestObject::RegisterType();
    }

    // Produces and reads one object on the main thread; the caller deletes it.
    template <class T>
    T* Read(SerializedFile& file, int32_t localID)
    {
        Object* object = nullptr;
        // Starts as true so that the check below proves that the call wrote false to it.
        bool converted = true;
        file.ProduceAndReadObject(localID, 0, kCreateObjectDefault, false, &converted, object);
        EXPECT_FALSE(converted);
        return static_cast<T*>(object);
    }
};

// ---------------------------------------------------------------------------
// Refused files

struct MalformedCase
{
    const char* name;
    Bytes bytes;
    const char* expectedMessage;  // null: none of ours is required
};

// The cases built from OneObjectLayout change one thing in a file that opens when left alone, as
// EngineVersionCheck shows, so a refusal comes from that one change. A new case should keep the
// rest consistent, above all the sizes in the header, or another check may refuse it first.
std::vector<MalformedCase> MalformedFiles()
{
    std::vector<MalformedCase> cases;
    cases.push_back({"11-byte store", Bytes(11, 0), nullptr});
    {
        Bytes b;
        // Version 8 with a metadata size of 0 and a file size of 12: the sizes agree with the 12
        // bytes, but there is no metadata to read.
        Be32(b, 0);
        Be32(b, 12);
        Be32(b, 8);
        cases.push_back({"header only", b, nullptr});
    }
    {
        FileLayout s = OneObjectLayout();
        s.version = 1;
        cases.push_back({"version 1", BuildFile(s), nullptr});
    }
    {
        FileLayout s = OneObjectLayout();
        s.version = 9;
        cases.push_back({"version 9", BuildFile(s), nullptr});
    }
    {
        FileLayout s = OneObjectLayout();
        s.platform = 2;
        cases.push_back({"wrong target platform", BuildFile(s),
                         "The file can not be loaded because it was created for another build target that is not "
                         "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                         "target platform that it is used by."});
    }
    {
        FileLayout s = OneObjectLayout();
        s.typeTrees = 1;
        cases.push_back({"stored type trees", BuildFile(s),
                         "Serialized file contains typetree's but the target can't use them. Will ignore typetrees."});
    }
    {
        // The data region is 8 bytes, so the metadata starts at 20.
        FileLayout s = OneObjectLayout();
        // The object starts at 12, so 9 bytes end at 21, one past the metadata start. With 8 bytes
        // it ends at 20 and opens.
        s.table[0].byteSize = 9;
        cases.push_back({"object end past the metadata", BuildFile(s), nullptr});
    }
    {
        FileLayout s = OneObjectLayout();
        s.table[0].byteStart = 0x80000000u;
        cases.push_back({"negative byte start", BuildFile(s), nullptr});
    }
    {
        FileLayout s = OneObjectLayout();
        // The table has an object in it, which matters: with an empty table a wrong engine version
        // is accepted, as EngineVersionCheck shows.
        s.engineVersion = "3.2.0f1";
        cases.push_back({"wrong engine version with objects", BuildFile(s),
                         "Invalid serialized file version. File: \"none\". Expected version: 3.3.0f4. Actual "
                         "version: 3.2.0f1."});
    }
    {
        FileLayout s = OneObjectLayout();
        // Below 7 BuildFile writes no engine version, which is why the message ends with an empty
        // actual version.
        s.version = 0;
        cases.push_back({"version 0 with objects", BuildFile(s),
                         "Invalid serialized file version. File: \"none\". Expected version: 3.3.0f4. Actual "
                         "version: ."});
    }
    {
        FileLayout s;
        s.data = Bytes(8, 0);
        s.table.push_back({5, 12, 4, 49, 0});
        s.table.push_back({2, 16, 4, 49, 0});
        cases.push_back({"unsorted table", BuildFile(s), nullptr});
    }
    {
        FileLayout s;
        s.data = Bytes(8, 0);
        s.table.push_back({2, 12, 4, 49, 0});
        s.table.push_back({2, 16, 4, 49, 0});
        cases.push_back({"duplicate path ID", BuildFile(s), nullptr});
    }
    {
        FileLayout s = OneObjectLayout();
        s.endianness = 1;
        cases.push_back({"big-endian metadata", BuildFile(s), nullptr});
    }
    {
        FileLayout s = OneObjectLayout();
        s.endianness = 2;
        cases.push_back({"endianness byte 2", BuildFile(s), nullptr});
    }
    {
        FileLayout s = OneObjectLayout();
        s.objectCountOverride = 0x7FFFFFFF;
        cases.push_back({"object count beyond the metadata", BuildFile(s), nullptr});
    }
    {
        FileLayout s = OneObjectLayout();
        s.externalCount = 0xFFFFFFFFu;
        cases.push_back({"external count beyond the metadata", BuildFile(s), nullptr});
    }
    {
        // Metadata cut inside the object table, header sizes kept consistent.
        Bytes b = BuildFile(OneObjectLayout());
        // The metadata shrinks from 50 to 40 bytes. The table's entry begins at 25 and is 20 bytes
        // long, so 15 bytes of it are left. Both header sizes are rewritten, so the cut itself has
        // to be noticed rather than a size mismatch.
        const uint32_t cut = 10;
        b.resize(b.size() - cut);
        const uint32_t metadataSize = (uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]) - cut;
        b[0] = uint8_t(metadataSize >> 24), b[1] = uint8_t(metadataSize >> 16), b[2] = uint8_t(metadataSize >> 8),
        b[3] = uint8_t(metadataSize);
        const uint32_t fileSize = uint32_t(b.size());
        b[4] = uint8_t(fileSize >> 24), b[5] = uint8_t(fileSize >> 16), b[6] = uint8_t(fileSize >> 8),
        b[7] = uint8_t(fileSize);
        cases.push_back({"truncated metadata", b, nullptr});
    }
    {
        Bytes b = BuildFile(OneObjectLayout());
        b.push_back(0);
        cases.push_back({"file size differs from the store", b, nullptr});
    }
    {
        Bytes b = BuildFile(OneObjectLayout());
        b[0] = b[1] = b[2] = b[3] = 0xFF;
        cases.push_back({"metadata size 0xFFFFFFFF", b, nullptr});
    }
    {
        Bytes b = BuildFile(OneObjectLayout());
        b[0] = 0x7F;
        cases.push_back({"metadata larger than the file", b, nullptr});
    }
    return cases;
}

TEST_F(SerializedFileTest, MalformedFilesAreRefused)
{
    for (const MalformedCase& c : MalformedFiles())
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        MemoryFile memory;
        EXPECT_FALSE(memory.Open(c.bytes));
        if (c.expectedMessage != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.expectedMessage));
        }
        // Nothing was produced from a refused file.
        Object* object = nullptr;
        // ID 1 is in the table of the one-object cases, so a file that was refused halfway could
        // otherwise still give an object here.
        memory.file.ProduceAndReadObject(1, 0, kCreateObjectDefault, false, nullptr, object);
        EXPECT_EQ(nullptr, object);
    }
}

TEST_F(SerializedFileTest, EveryShortenedMetadataFailsCleanly)
{
    // Cutting the metadata at every length, with the header adjusted, must
    // never read outside the block; only the intact file opens.
    const Bytes whole = BuildFile(OneObjectLayout());
    const uint32_t metadataSize = uint32_t(whole.size()) - 20;
    // The file is 70 bytes with metadata from 20, so keep runs from 0 to 49 and the whole file is
    // not among the lengths tried. The single length that opens is 49, where just the closing NUL
    // of the empty user string is gone.
    for (uint32_t keep = 0; keep < metadataSize; ++keep)
    {
        SCOPED_TRACE(keep);
        Bytes b(whole.begin(), whole.begin() + 20 + keep);
        // One byte is enough for each header size, as the metadata stays below 50 and the file
        // below 70 bytes. The higher bytes of the file size are already 0.
        b[3] = uint8_t(keep);
        b[2] = b[1] = b[0] = 0;
        b[7] = uint8_t(b.size());
        LogCapture log;
        MemoryFile memory;
        // The user string at the very end may end at the block end without its NUL.
        EXPECT_EQ(keep == metadataSize - 1, memory.Open(b));
    }
}

TEST_F(SerializedFileTest, EngineVersionCheck)
{
    {
        SCOPED_TRACE("empty table with a wrong version opens");
        FileLayout s;
        s.engineVersion = "2.6.1f3";
        MemoryFile memory;
        EXPECT_TRUE(memory.Open(BuildFile(s)));
        EXPECT_EQ("2.6.1f3", memory.file.GetEngineVersion());
        EXPECT_EQ(0, memory.file.HighestLocalID());
    }
    {
        // The object covers bytes 12 to 19 and the metadata starts at 20. The 9-byte case in
        // MalformedFiles is the other side of this limit.
        SCOPED_TRACE("object end exactly at the metadata start opens");
        MemoryFile memory;
        EXPECT_TRUE(memory.Open(BuildFile(OneObjectLayout())));
        EXPECT_EQ(9, memory.file.GetTargetPlatform());
    }
}

// The same bytes are opened twice. Without the flag the engine version 9.9.9 gets them refused;
// with it they open and the object comes out with all hide flags set, where GoldenTextAsset
// expects 0 from an ordinary open.
TEST_F(SerializedFileTest, BuiltinResourcesSkipVersionCheckAndHideObjects)
{
    TextAsset* source = Object::Produce<TextAsset>();
    source->SetName("res");
    SerializedFileWriter writer;
    writer.SetEngineVersion("9.9.9");
    ASSERT_TRUE(writer.AddObject(3, *source));
    DeleteObject(source);
    const Bytes bytes = writer.WriteToMemory();

    {
        LogCapture log;
        MemoryFile refused;
        EXPECT_FALSE(refused.Open(bytes));
    }
    MemoryFile memory;
    ASSERT_TRUE(memory.Open(bytes, kIsBuiltinResourcesFile));
    TextAsset* asset = Read<TextAsset>(memory.file, 3);
    ASSERT_NE(nullptr, asset);
    EXPECT_STREQ("res", asset->GetName());
    EXPECT_EQ(Object::kHideFlagsAll, asset->GetHideFlags());
    DeleteObject(asset);
}

// ---------------------------------------------------------------------------
// Golden files: bytes written out by hand from the format's tables

// A text asset "note" with the script "a\0b" and the path "p/x.txt" under local ID 1.
const uint8_t kGoldenTextAsset[] = {
    0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x00, 0x00, 0x08,  // metadata 50, file 90, version 8
    0x04, 0x00, 0x00, 0x00, 'n', 'o', 't', 'e',                              // m_Name
    0x03, 0x00, 0x00, 0x00, 'a', 0x00, 'b', 0x00,                            // m_Script, one byte of padding
    0x07, 0x00, 0x00, 0x00, 'p', '/', 'x', '.', 't', 'x', 't', 0x00,         // m_PathName, padded
    0x00,                                                                    // little-endian
    '3', '.', '3', '.', '0', 'f', '4', 0x00,                                 // engine version
    0x09, 0x00, 0x00, 0x00,                                                  // target platform
    0x00, 0x00, 0x00, 0x00,                                                  // no type trees
    0x00, 0x00, 0x00, 0x00,                                                  // 4-byte path IDs
    0x01, 0x00, 0x00, 0x00,                                                  // one object
    0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00,  // ID 1, at 12, 28 bytes
    0x31, 0x00, 0x00, 0x00, 0x31, 0x00, 0x00, 0x00,                          // type 49, class 49, live
    0x00, 0x00, 0x00, 0x00,                                                  // no external references
    0x00,                                                                    // empty user string
};

// Both directions are held to the same bytes, so a matching mistake in writer and reader cannot
// hide. The sizes in the header follow from the fields: the object is 8 + 8 + 12 = 28 bytes, and
// the file is 12 + 28 + 50 = 90.
TEST_F(SerializedFileTest, GoldenTextAsset)
{
    const Bytes golden(kGoldenTextAsset, kGoldenTextAsset + sizeof(kGoldenTextAsset));

    TextAsset* source = Object::Produce<TextAsset>();
    source->SetName("note");
    // The length is given because a string built from the literal alone would stop at the NUL and
    // lose the b.
    source->SetScript(std::string("a\0b", 3), true);
    source->SetPathName("p/x.txt");
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, *source));
    DeleteObject(source);
    EXPECT_EQ(golden, writer.WriteToMemory());

    MemoryFile memory;
    ASSERT_TRUE(memory.Open(golden));
    EXPECT_EQ(8, memory.file.GetVersion());
    EXPECT_EQ("3.3.0f4", memory.file.GetEngineVersion());
    EXPECT_TRUE(memory.file.HasLiveObject(1));
    EXPECT_EQ(49, memory.file.ClassIDOfObject(1));
    LogCapture log;
    TextAsset* asset = Read<TextAsset>(memory.file, 1);
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(TextAsset::kClassID, asset->ClassID());
    EXPECT_STREQ("note", asset->GetName());
    EXPECT_EQ(std::string("a\0b", 3), asset->GetScript());
    EXPECT_EQ("p/x.txt", asset->GetPathName());
    EXPECT_EQ(0, asset->GetHideFlags());
    EXPECT_TRUE(log.Entries().empty());
    DeleteObject(asset);
}

TEST_F(SerializedFileTest, GoldenTagManager)
{
    // Tags and layers are global. The expected bytes below are the default tables, so these must
    // be in place before the source is written, and the test restores them at its end because
    // reading the user file changes them.
    RegisterDefaultTags();
    // The default tables: one empty user tag, then the 32 layer names.
    FileLayout layout;
    // The tag list has a count in front; the 32 layer names follow without one. A nameless layer
    // takes 4 bytes for its length, so the object is 8 + 64 + 28 * 4 = 184 bytes: the tag list,
    // the four named layers and the 28 empty ones.
    Le32(layout.data, 1);
    FieldString(layout.data, 0, "");
    const char* layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "", "", ""};
    for (int i = 0; i < 32; ++i)
        FieldString(layout.data, 0, i < 8 ? layers[i] : "");
    layout.table.push_back({2, 12, uint32_t(layout.data.size()), 78, 0});
    const Bytes golden = BuildFile(layout);

    TagManager* source = Object::Produce<TagManager>();
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(2, *source));
    DeleteObject(source);
    EXPECT_EQ(golden, writer.WriteToMemory());

    // A stored user tag and user layer are registered when the file is read.
    FileLayout user;
    Le32(user.data, 2);
    FieldString(user.data, 0, "Enemy");
    FieldString(user.data, 0, "");
    for (int i = 0; i < 32; ++i)
        FieldString(user.data, 0, i == 9 ? "Ground" : "");
    user.table.push_back({2, 12, uint32_t(user.data.size()), 78, 0});
    MemoryFile memory;
    ASSERT_TRUE(memory.Open(BuildFile(user)));
    TagManager* manager = Read<TagManager>(memory.file, 2);
    ASSERT_NE(nullptr, manager);
    // Enemy is the first tag in the stored list and gets number 20000. Layer 0 is stored as an
    // empty string in this file, yet its default name stays.
    EXPECT_EQ(20000, TagNameToNumber("Enemy"));
    EXPECT_EQ("Ground", LayerToName(9));
    EXPECT_EQ("Default", LayerToName(0));
    DeleteObject(manager);
    RegisterDefaultTags();
}

TEST_F(SerializedFileTest, GoldenTestObjectWithExternalReference)
{
    FileLayout layout;
    Bytes& d = layout.data;
    FieldString(d, 0, "hey");
    d.push_back(1);  // m_Flag
    d.push_back(0), d.push_back(0), d.push_back(0);
    Le32(d, uint32_t(-2));  // m_Count
    Le32(d, 2), Le32(d, 5), Le32(d, 6);  // m_Values
    Le32(d, 1), Le32(d, 7);  // m_Target: external file 1, path ID 7
    layout.table.push_back({10, 12, uint32_t(d.size()), SerializedFileTestObject::kClassID, 0});
    layout.externalCount = 1;
    Bytes golden = BuildFile(layout);
    {
        // BuildFile writes a count only; splice in the reference itself
        // (second path, GUID, type, path) before the trailing user string.
        Bytes reference;
        CStr(reference, "");
        Le32(reference, 1), Le32(reference, 2), Le32(reference, 3), Le32(reference, 4);
        Le32(reference, 3);
        CStr(reference, "library/other.assets");
        // The user string is empty, so it is the single NUL at the end, and inserting one byte
        // before the end puts the reference between its count and that string.
        golden.insert(golden.end() - 1, reference.begin(), reference.end());
        const uint32_t metadataSize = uint32_t(golden.size() - 12 - d.size());
        // Only the low bytes are patched, which holds as long as both sizes stay below 256: here
        // the metadata has 50 + 42 = 92 bytes and the file 12 + 36 + 92 = 140. A much longer path
        // or many more values would need the higher bytes too.
        golden[3] = uint8_t(metadataSize);
        golden[7] = uint8_t(golden.size());
    }

    SerializedFileTestObject* source = Object::Produce<SerializedFileTestObject>();
    source->m_Text = "hey";
    source->m_Flag = true;
    source->m_Count = -2;
    source->m_Values = {5, 6};
    // The golden bytes do not hold this ID. MapReference ties it to file 1, path ID 7, and those
    // two numbers are what is stored. On reading, the provider turns them into 4242, so the ID
    // that comes back is not the one that went in.
    source->m_Target.SetInstanceID(-500);
    SerializedFileWriter writer;
    writer.MapReference(-500, 1, 7);
    SerializedExternalRef external;
    external.pathName = "library/other.assets";
    external.type = 3;
    external.guid[0] = 1, external.guid[1] = 2, external.guid[2] = 3, external.guid[3] = 4;
    writer.AddExternalRef(external);
    ASSERT_TRUE(writer.AddObject(10, *source));
    DeleteObject(source);
    EXPECT_EQ(golden, writer.WriteToMemory());

    FixedReferenceProvider provider;
    MemoryFile memory;
    ASSERT_TRUE(memory.Open(golden));
    ASSERT_EQ(1u, memory.file.GetExternalRefs().size());
    const SerializedExternalRef& read = memory.file.GetExternalRefs()[0];
    EXPECT_EQ("library/other.assets", read.pathName);
    EXPECT_EQ("", read.secondPath);
    EXPECT_EQ(3, read.type);
    EXPECT_EQ(4u, read.guid[3]);
    LogCapture log;
    SerializedFileTestObject* object = Read<SerializedFileTestObject>(memory.file, 10);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ("hey", object->m_Text);
    EXPECT_TRUE(object->m_Flag);
    EXPECT_EQ(-2, object->m_Count);
    EXPECT_EQ((std::vector<int>{5, 6}), object->m_Values);
    EXPECT_EQ(4242, object->m_Target.GetInstanceID());
    EXPECT_TRUE(log.Entries().empty());
    DeleteObject(object);
}

TEST_F(SerializedFileTest, LongPathIDsKeepTheLowHalf)
{
    // A version-8 table with 8-byte IDs, hand-made: ID 0x100000005 keeps 5.
    Bytes metadata;
    metadata.push_back(0);
    CStr(metadata, "3.3.0f4");
    Le32(metadata, 9), Le32(metadata, 0), Le32(metadata, 1), Le32(metadata, 1);
    // The ID 0x100000005 in two halves. The reader keeps 5 and drops the rest, so IDs that differ
    // just in the high half would look the same to it.
    Le32(metadata, 5), Le32(metadata, 1);  // low half, high half
    Le32(metadata, 12), Le32(metadata, 4), Le32(metadata, 49), Le16(metadata, 49), Le16(metadata, 0);
    Le32(metadata, 0);
    CStr(metadata, "user");
    Bytes file;
    Be32(file, uint32_t(metadata.size()));
    Be32(file, uint32_t(16 + metadata.size()));
    Be32(file, 8);
    Le32(file, 0);
    file.insert(file.end(), metadata.begin(), metadata.end());

    MemoryFile memory;
    ASSERT_TRUE(memory.Open(file));
    EXPECT_TRUE(memory.file.HasLiveObject(5));
    EXPECT_EQ(5, memory.file.HighestLocalID());
    EXPECT_EQ("user", memory.file.GetUserString());

    SerializedFileWriter writer;
    writer.SetLongPathIDs(true);
    writer.SetUserString("user");
    writer.AddRawObject(5, 49, Bytes(4, 0));
    MemoryFile written;
    ASSERT_TRUE(written.Open(writer.WriteToMemory()));
    EXPECT_TRUE(written.file.HasLiveObject(5));
}

TEST_F(SerializedFileTest, ExternalReferenceFormsByVersion)
{
    SerializedExternalRef reference;
    reference.pathName = "sharedassets0.assets";
    reference.secondPath = "second";
    reference.type = 2;
    reference.guid[0] = 0xAABBCCDDu;
    // Version 5 adds the GUID, the type and the user string, and version 6 adds the second path.
    // The writer is given all of them each time and leaves out what the version has no room for,
    // so the reader must give back defaults for those.
    for (uint32_t version : {4u, 5u, 6u, 8u})
    {
        SCOPED_TRACE(version);
        SerializedFileWriter writer;
        writer.SetVersion(version);
        writer.SetUserString("u");
        writer.AddExternalRef(reference);
        const Bytes bytes = writer.WriteToMemory();
        MemoryFile memory;
        ASSERT_TRUE(memory.Open(bytes));
        ASSERT_EQ(1u, memory.file.GetExternalRefs().size());
        const SerializedExternalRef& read = memory.file.GetExternalRefs()[0];
        EXPECT_EQ("sharedassets0.assets", read.pathName);
        EXPECT_EQ(version >= 6 ? "second" : "", read.secondPath);
        EXPECT_EQ(version >= 5 ? 2 : 0, read.type);
        EXPECT_EQ(version >= 5 ? 0xAABBCCDDu : 0u, read.guid[0]);
        EXPECT_EQ(version >= 5 ? "u" : "", memory.file.GetUserString());
        // The version-4 form is the path string alone, and there is no user string.
        if (version == 4)
        {
            // Header 12, byte order 1, then three 4-byte counts for type trees, objects and
            // references, then the path and its NUL: 12 + 13 + 21 = 46.
            EXPECT_EQ(12u + 1 + 4 + 4 + 4 + reference.pathName.size() + 1, bytes.size());
        }
    }
}

// ---------------------------------------------------------------------------
// The object table and reading objects

TEST_F(SerializedFileTest, ObjectTableQueries)
{
    SerializedFileWriter writer;
    // The IDs go in as 4, 2, 9, 7. The reader refuses an unsorted table, so the open below shows
    // that the writer sorts.
    writer.AddRawObject(4, 49, Bytes(12, 0));
    writer.AddRawObject(2, 49, Bytes(12, 0), true);
    writer.AddRawObject(9, UnregisteredClassID(), Bytes(4, 0));
    writer.AddRawObject(7, 130, Bytes(4, 0));  // abstract: no factory
    MemoryFile memory;
    ASSERT_TRUE(memory.Open(writer.WriteToMemory()));
    SerializedFile& file = memory.file;

    std::vector<int32_t> ids;
    // Just 4 is collected: 2 is destroyed, 9 has a class nobody registered, and 7 has an abstract
    // class. HasLiveObject and HighestLocalID do not ask about the class, so 9 still counts for
    // both.
    file.CollectObjectIDs(ids);
    EXPECT_EQ(std::vector<int32_t>{4}, ids);
    EXPECT_EQ(9, file.HighestLocalID());
    EXPECT_FALSE(file.HasLiveObject(2));
    EXPECT_TRUE(file.HasLiveObject(9));
    EXPECT_FALSE(file.HasLiveObject(3));
    EXPECT_EQ(-1, file.ClassIDOfObject(3));

    EXPECT_FALSE(file.IsModified());
    EXPECT_TRUE(file.MarkObjectDestroyed(4));
    EXPECT_FALSE(file.HasLiveObject(4));
    // The table has no entry for 12, so the call returns false, but it still leaves an entry
    // behind: the highest ID rises from 9 to 12 while HasLiveObject stays false. 5 falls between
    // existing IDs, and the loop below checks that the table stays sorted.
    EXPECT_FALSE(file.MarkObjectDestroyed(12));
    EXPECT_TRUE(file.IsModified());
    EXPECT_FALSE(file.HasLiveObject(12));
    EXPECT_EQ(12, file.HighestLocalID());
    EXPECT_FALSE(file.MarkObjectDestroyed(5));
    const std::vector<SerializedObjectInfo>& table = file.GetObjectTable();
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].localID, table[i].localID);

    // Destroyed and unknown entries produce nothing.
    Object* object = nullptr;
    file.ProduceAndReadObject(4, 0, kCreateObjectDefault, false, nullptr, object);
    file.ProduceAndReadObject(3, 0, kCreateObjectDefault, false, nullptr, object);
    EXPECT_EQ(nullptr, object);
}

TEST_F(SerializedFileTest, ReadFailuresAreReported)
{
    TextAsset* source = Object::Produce<TextAsset>();
    source->SetName("x");
    std::vector<uint8_t> text;
    {
        SerializedFileWriter one;
        ASSERT_TRUE(one.AddObject(1, *source));
        const Bytes whole = one.WriteToMemory();
        text.assign(whole.begin() + 12, whole.begin() + 12 + 16);  // three strings: 8 + 4 + 4, padded
    }
    DeleteObject(source);
    // Proves the slice starts at the name's length, 1 for x; if the layout moved, the cases below
    // would test something else.
    ASSERT_EQ(0x01, text[0]);

    SerializedFileWriter writer;
    const int16_t unknownClass = UnregisteredClassID();
    writer.AddRawObject(1, unknownClass, Bytes(4, 0));
    Bytes longer(text.begin(), text.begin() + 16);
    longer.resize(24, 0);
    writer.AddRawObject(2, 49, longer);  // 8 unread bytes at the end
    // The six bytes are the name's length, its one letter and one byte of padding, so the script's
    // length already lies past the object's end.
    writer.AddRawObject(3, 49, Bytes(text.begin(), text.begin() + 6));  // cut inside the name
    MemoryFile memory;
    ASSERT_TRUE(memory.Open(writer.WriteToMemory()));

    {
        LogCapture log;
        EXPECT_EQ(nullptr, Read<Object>(memory.file, 1));
        EXPECT_TRUE(log.Contains("Could not produce class with ID " + std::to_string(unknownClass)));
    }
    int32_t damagedID = 0;
    std::string check;
    // A class that cannot be produced is logged but is not read damage, so the file still counts
    // as whole here.
    EXPECT_FALSE(memory.file.FindReadDamage(damagedID, check));
    {
        // A read that ends short of the object's bytes makes the file
        // damaged, for its reader to name and refuse.
        TextAsset* asset = Read<TextAsset>(memory.file, 2);
        ASSERT_NE(nullptr, asset);
        EXPECT_STREQ("x", asset->GetName());
        ASSERT_TRUE(memory.file.FindReadDamage(damagedID, check));
        EXPECT_EQ(2, damagedID);
        EXPECT_EQ("its read does not end at its byte size", check);
        DeleteObject(asset);
    }
    {
        // A read past the object's bytes says nothing of its own: the file
        // notes its damage, and whoever reads the file names it once.
        LogCapture log;
        TextAsset* asset = Read<TextAsset>(memory.file, 3);
        ASSERT_NE(nullptr, asset);
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        DeleteObject(asset);
    }
    // The first file is already marked by object 2, so it cannot show that object 3 alone is
    // noticed. A second file holds object 3 by itself, and the ID found must then be 3.
    MemoryFile cutOnly;
    ASSERT_TRUE(cutOnly.Open([&] {
        SerializedFileWriter one;
        one.AddRawObject(3, 49, Bytes(text.begin(), text.begin() + 6));
        return one.WriteToMemory();
    }()));
    LogCapture log;
    TextAsset* asset = Read<TextAsset>(cutOnly.file, 3);
    ASSERT_NE(nullptr, asset);
    DeleteObject(asset);
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_TRUE(cutOnly.file.FindReadDamage(damagedID, check));
    EXPECT_EQ(3, damagedID);
    EXPECT_EQ("its read does not end at its byte size", check);
}

TEST_F(SerializedFileTest, ReadsIntoAnExistingObjectAndFromDisk)
{
    TextAsset* source = Object::Produce<TextAsset>();
    source->SetName("disk");
    source->SetScript("text body");
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(6, *source));
    // Changed after AddObject, so finding the name "disk" again after the read proves that it came
    // from the file.
    source->SetName("changed");

    const std::string path = testing::TempDir() + "serialized_file_test.assets";
    ASSERT_TRUE(writer.WriteToFile(path));
    {
        SerializedFile file;
        ASSERT_TRUE(file.OpenFromFile(path, nullptr, nullptr, nullptr, kSerializedFileCacheBlockSize, 2, 0));
        EXPECT_FALSE(file.IsMemoryStream());
        // The slot goes in filled and is read in place: the call gets the object's own instance ID
        // and must leave the same pointer there instead of producing a second object.
        Object* slot = source;
        file.ProduceAndReadObject(6, source->GetInstanceID(), kCreateObjectDefault, true, nullptr, slot);
        EXPECT_EQ(source, slot);
        EXPECT_STREQ("disk", source->GetName());
        EXPECT_EQ("text body", source->GetScript());
        EXPECT_TRUE(source->IsPersistent());
    }
    source->SetIsPersistent(false);
    DeleteObject(source);
    std::remove(path.c_str());

    LogCapture log;
    SerializedFile missing;
    EXPECT_FALSE(missing.OpenFromFile(path, nullptr, nullptr, nullptr, kSerializedFileCacheBlockSize, 2, 0));
}

TEST_F(SerializedFileTest, MemoryFileAtABaseOffset)
{
    // A file that starts 8 bytes into its store, as inside a decompressed stream.
    const Bytes golden(kGoldenTextAsset, kGoldenTextAsset + sizeof(kGoldenTextAsset));
    // The 0xEE bytes in front make a read from the store's start see a nonsense header instead of
    // zeros. Offsets in the file stay relative to its own start, so the object at 12 lies at 8 +
    // 12 = 20 in the store.
    Bytes store(8, 0xEE);
    store.insert(store.end(), golden.begin(), golden.end());
    MemoryFile memory;
    ASSERT_TRUE(memory.Open(store, 0, 8));
    EXPECT_TRUE(memory.file.IsMemoryStream());
    TextAsset* asset = Read<TextAsset>(memory.file, 1);
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ("p/x.txt", asset->GetPathName());
    DeleteObject(asset);
}

// ---------------------------------------------------------------------------
// Fields stored after a class's first stored form

// Every class that stores fields after those of its first stored form:
// how to give the added fields values other than their defaults, whether
// an object holds those values, and the bytes they take at the object's end.
struct OptionalTrailingCase
{
    const char* name;
    int classID;
    std::function<void(Object&)> setAdded;
    std::function<bool(const Object&)> holdsAdded;
    size_t addedBytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failing parameter would be printed as raw bytes.
void PrintTo(const OptionalTrailingCase& row, std::ostream* out)
{
    *out << row.name;
}

const OptionalTrailingCase kOptionalTrailingCases[] = {
    // The digest list's mark and its padding after the version string.
    {"BuildSettings", BuildSettings::kClassID,
     [](Object& object) { static_cast<BuildSettings&>(object).hasGameFileDigests = true; },
     [](const Object& object) { return static_cast<const BuildSettings&>(object).hasGameFileDigests; }, 4},
};

// Whether a node of the tree starts the optional trailing fields of its
// father; fails the test when one is followed by a field of the first form.
bool HasOptionalTrailingFields(const TypeTreeNode& node, const std::string& className)
{
    bool found = false;
    bool optional = false;
    for (const TypeTreeNode& child : node.m_Children)
    {
        // A child below an already flagged father is not a new start, so the inside of an optional
        // field is not counted again.
        const bool flagged = (child.m_MetaFlag & kOptionalTrailingField) != 0 &&
                             (node.m_MetaFlag & kOptionalTrailingField) == 0;
        // Once one child is optional the later ones must be too, because a shorter stored form can
        // only lose fields at its end: with a, b, c where just b is flagged, c fails.
        EXPECT_FALSE(optional && !flagged) << className << "." << child.m_Name << " follows an optional field";
        optional = optional || flagged;
        found = found || flagged || HasOptionalTrailingFields(child, className);
    }
    return found;
}

TEST_F(SerializedFileTest, EveryClassWithOptionalTrailingFieldsHasARow)
{
    std::set<int> flagged;
    for (const auto& entry : Object::GetRegisteredClasses())
    {
        if (entry.second.factory == nullptr || entry.second.isAbstract)
            continue;
        Object* object = Object::CreateObjectOfClass(entry.first);
        if (object == nullptr)
            continue;
        TypeTreeNode tree;
        GenerateTypeTree(*object, tree);
        if (HasOptionalTrailingFields(tree, entry.second.className))
            flagged.insert(entry.first);
        DeleteObject(object);
    }
    std::set<int> rows;
    for (const OptionalTrailingCase& row : kOptionalTrailingCases)
        rows.insert(row.classID);
    // Compared both ways: a class that gains such a field without a row fails, and so does a row
    // whose class has none.
    EXPECT_EQ(flagged, rows);
}

class OptionalTrailingFieldTest : public SerializedFileTest, public ::testing::WithParamInterface<OptionalTrailingCase>
{
protected:
    // Reads the bytes as the file's one object: whether the file stays
    // whole, and with out the object read (the caller deletes it).
    bool ReadsWhole(const Bytes& bytes, Object*& out)
    {
        SerializedFileWriter writer;
        writer.AddRawObject(1, int16_t(GetParam().classID), bytes);
        MemoryFile memory;
        EXPECT_TRUE(memory.Open(writer.WriteToMemory()));
        out = Read<Object>(memory.file, 1);
        EXPECT_NE(out, nullptr);
        int32_t damagedID = 0;
        std::string check;
        return !memory.file.FindReadDamage(damagedID, check);
    }
};

TEST_P(OptionalTrailingFieldTest, ReadsWithAndWithoutItsAddedFields)
{
    const OptionalTrailingCase& row = GetParam();
    Object* source = Object::CreateObjectOfClass(row.classID);
    ASSERT_NE(source, nullptr);
    row.setAdded(*source);
    Bytes bytes;
    WriteObjectToMemory(*source, bytes, 0);
    DeleteObject(source);
    ASSERT_GT(bytes.size(), row.addedBytes);
    const Bytes firstForm(bytes.begin(), bytes.end() - long(row.addedBytes));

    Object* object = nullptr;
    EXPECT_TRUE(ReadsWhole(bytes, object));
    EXPECT_TRUE(object != nullptr && row.holdsAdded(*object)) << "the added fields as written";
    DeleteObject(object);
    EXPECT_TRUE(ReadsWhole(firstForm, object));
    EXPECT_TRUE(object != nullptr && !row.holdsAdded(*object)) << "the added fields' defaults";
    DeleteObject(object);

    // Bytes that are there and are no added field, an added field cut
    // short, and the first form's own fields cut short still damage the file.
    Bytes longer = bytes;
    longer.resize(bytes.size() + 4, 0);
    const Bytes cutFirst(firstForm.begin(), firstForm.end() - 1);
    std::vector<const Bytes*> damagedForms = {&longer, &cutFirst};
    // The added fields cut to each length short of whole (1 to 3 bytes of 4).
    std::vector<Bytes> cutAdded;
    // With 4 added bytes, left goes from 1 to 3, so 3, 2 and 1 bytes are cut. A cut of all 4 is
    // left out, as that is the first form and reads whole.
    for (size_t left = 1; left < row.addedBytes; ++left)
        cutAdded.emplace_back(bytes.begin(), bytes.end() - long(row.addedBytes - left));
    // Pointers are taken only now that cutAdded is complete, since adding to the vector could move
    // its elements. The byte vectors must outlive damagedForms, which does not own them.
    for (const Bytes& cut : cutAdded)
        damagedForms.push_back(&cut);
    for (const Bytes* damaged : damagedForms)
    {
        // Noted for the file's reader to name once, with no line of the read's own.
        LogCapture log;
        EXPECT_FALSE(ReadsWhole(*damaged, object)) << damaged->size() << " of " << bytes.size() << " bytes";
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        DeleteObject(object);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, OptionalTrailingFieldTest, ::testing::ValuesIn(kOptionalTrailingCases),
                         [](const ::testing::TestParamInfo<OptionalTrailingCase>& info) {
                             // GoogleTest builds the test name from this string, so a row's name
                             // must be unique and made of letters and digits.
                             return std::string(info.param.name);
                         });
} // namespace
