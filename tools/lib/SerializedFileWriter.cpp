/*
 * Gathers objects as bytes and lays them out as one serialized file. AddObject serializes an
 * object and passes the bytes to AddRawObject, which keeps them under their local ID until
 * WriteToMemory builds the header, the object data and the metadata, in that order. References are
 * resolved while AddObject runs, so MapReference must come before the AddObject that needs it.
 * External references and file settings are read only when the file is built.
 */
#include "tools/lib/SerializedFileWriter.h"

#include <utility>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Three 32-bit values: metadata size, file size and version.
const uint32_t kHeaderSize = 12;

void AppendUInt8(std::vector<uint8_t>& out, uint8_t value)
{
    out.push_back(value);
}

void AppendUInt16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void AppendUInt32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first: 0x0102 becomes 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void AppendString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    // No length is stored, so the zero is what ends the string for a reader.
    out.push_back(0);
}

// Used for the header alone, which is big-endian while the metadata is little-endian.
void StoreBigEndian32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

// Answers file-local references from the writer's mapping while one object is
// written, and passes every other question on to the provider it replaced.
class MappedReferenceProvider : public PersistentObjectProvider
{
public:
    // The old provider is remembered before this one takes its place, so the destructor can put it
    // back. The mapping is held by reference and must outlive this object.
    MappedReferenceProvider(const std::map<int, FileLocalReference>& mapping)
        : m_Mapping(mapping), m_Previous(GetPersistentObjectProvider())
    {
        SetPersistentObjectProvider(this);
    }
    ~MappedReferenceProvider() override { SetPersistentObjectProvider(m_Previous); }

    Object* LoadObjectIfNeeded(int instanceID) override
    {
        return m_Previous != nullptr ? m_Previous->LoadObjectIfNeeded(instanceID) : nullptr;
    }
    Object* LoadObjectByInstanceID(int instanceID) override
    {
        return m_Previous != nullptr ? m_Previous->LoadObjectByInstanceID(instanceID) : nullptr;
    }
    bool IsObjectAvailable(int instanceID) override
    {
        return m_Previous != nullptr && m_Previous->IsObjectAvailable(instanceID);
    }
    void DetachObjectFromFile(int instanceID, bool markDestroyed) override
    {
        if (m_Previous != nullptr)
            m_Previous->DetachObjectFromFile(instanceID, markDestroyed);
    }
    bool FileLocalReferenceToInstanceID(const FileLocalReference& reference, int& instanceID) override
    {
        if (m_Previous != nullptr)
            return m_Previous->FileLocalReferenceToInstanceID(reference, instanceID);
        instanceID = 0;
        return false;
    }
    bool InstanceIDToFileLocalReference(int instanceID, FileLocalReference& reference) override
    {
        // The mapping is asked first, so a mapped ID hides whatever the previous provider would
        // answer.
        std::map<int, FileLocalReference>::const_iterator found = m_Mapping.find(instanceID);
        if (found != m_Mapping.end())
        {
            reference = found->second;
            return true;
        }
        if (m_Previous != nullptr)
            return m_Previous->InstanceIDToFileLocalReference(instanceID, reference);
        // With no one left to ask, the caller gets a default reference rather than its old
        // contents.
        reference = FileLocalReference();
        return false;
    }

private:
    const std::map<int, FileLocalReference>& m_Mapping;
    PersistentObjectProvider* m_Previous;
};
} // namespace

SerializedFileWriter::SerializedFileWriter()
    : m_Version(kCurrentSerializeVersion)
    , m_EngineVersion(kSerializedFileEngineVersion)
    , m_TargetPlatform(kSerializedFileTargetPlatform)
    , m_LongPathIDs(false)
{
}

bool SerializedFileWriter::AddObject(int32_t localID, Object& object)
{
    std::vector<uint8_t> bytes;
    bool finished;
    size_t position;
    {
        // The inner block bounds the provider's life: the previous one is back in place before the
        // result is checked, on success and failure alike.
        MappedReferenceProvider provider(m_ReferenceMap);
        MemoryCacher store(bytes, 0);
        BinaryWriteTransfer transfer(kReadWriteFromSerializedFile);
        transfer.Attach(store);
        object.VirtualTransferWrite(transfer);
        position = transfer.Position();
        finished = transfer.Finish();
    }
    // The position reached must match the bytes stored; otherwise the object is dropped and the
    // entries stay as they were.
    if (!finished || position != bytes.size())
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }
    AddRawObject(localID, int16_t(object.ClassID()), std::move(bytes));
    return true;
}

// Extends an entry's data, for instance with bytes that follow the serialized object. An unknown
// localID gets a new entry, whose class ID is not set here.
void SerializedFileWriter::AppendRawBytes(int32_t localID, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t>& stored = m_Entries[localID].bytes;
    stored.insert(stored.end(), bytes.begin(), bytes.end());
}

void SerializedFileWriter::AddRawObject(int32_t localID, int16_t classID, std::vector<uint8_t> bytes, bool destroyed)
{
    // Adding a local ID a second time replaces the earlier entry, bytes included.
    Entry& entry = m_Entries[localID];
    entry.classID = classID;
    entry.destroyed = destroyed;
    entry.bytes = std::move(bytes);
}

void SerializedFileWriter::AddExternalRef(const SerializedExternalRef& reference)
{
    m_ExternalRefs.push_back(reference);
}

void SerializedFileWriter::MapReference(int instanceID, int32_t fileID, int32_t pathID)
{
    FileLocalReference reference;
    reference.fileID = fileID;
    reference.pathID = pathID;
    // Mapping the same instance again replaces its earlier target.
    m_ReferenceMap[instanceID] = reference;
}

std::vector<uint8_t> SerializedFileWriter::WriteToMemory() const
{
    // The objects' bytes are copied once: a texture's texels are most of a file.
    size_t objectBytes = 0;
    // The 3 is the most padding one object can need to reach a 4-byte boundary.
    for (const std::pair<const int32_t, Entry>& item : m_Entries)
        objectBytes += item.second.bytes.size() + 3;
    // The header is only reserved as zeros here, since its sizes are known at the end.
    std::vector<uint8_t> file(kHeaderSize, 0);
    std::vector<uint8_t> metadata;
    // The factors are estimates: too small a reserve costs a reallocation, not correctness.
    metadata.reserve(64 + m_Entries.size() * 24 + m_ExternalRefs.size() * 64 + m_UserString.size());
    file.reserve(kHeaderSize + objectBytes + metadata.capacity());

    AppendUInt8(metadata, 0);  // little-endian
    if (m_Version >= 7)
        AppendString(metadata, m_EngineVersion);
    if (m_Version >= 8)
        AppendUInt32(metadata, m_TargetPlatform);
    AppendUInt32(metadata, 0);  // no type trees
    // The flag that announces long IDs exists from version 7, so older files fall back to short
    // ones.
    const bool longIDs = m_LongPathIDs && m_Version >= 7;
    if (m_Version >= 7)
        AppendUInt32(metadata, longIDs ? 1 : 0);

    AppendUInt32(metadata, uint32_t(m_Entries.size()));
    for (const std::pair<const int32_t, Entry>& item : m_Entries)
    {
        const Entry& entry = item.second;
        // Objects start on 4-byte boundaries: their own alignment is measured
        // from the start of the store when they are read back.
        while (file.size() % 4 != 0)
            file.push_back(0);
        // Offsets count from the start of the file, header included. A first object of 5 bytes
        // lies at 12 and ends at 17, so the next one starts at 20.
        const uint32_t byteStart = uint32_t(file.size());
        file.insert(file.end(), entry.bytes.begin(), entry.bytes.end());

        AppendUInt32(metadata, uint32_t(item.first));
        // The upper half of a 64-bit ID, after the lower half because the metadata is
        // little-endian.
        if (longIDs)
            AppendUInt32(metadata, 0);
        AppendUInt32(metadata, byteStart);
        AppendUInt32(metadata, uint32_t(entry.bytes.size()));
        // The class ID is widened with its sign, so -1 is stored as 0xFFFFFFFF here and as 0xFFFF
        // in the 16-bit field after it.
        AppendUInt32(metadata, uint32_t(int32_t(entry.classID)));  // type ID
        AppendUInt16(metadata, uint16_t(entry.classID));
        AppendUInt16(metadata, entry.destroyed ? 1 : 0);
    }

    AppendUInt32(metadata, uint32_t(m_ExternalRefs.size()));
    for (const SerializedExternalRef& reference : m_ExternalRefs)
    {
        // Before version 5 a reference is its path name alone; version 5 adds the GUID and type,
        // version 6 the second path in front.
        if (m_Version >= 5)
        {
            if (m_Version >= 6)
                AppendString(metadata, reference.secondPath);
            for (int g = 0; g < 4; g++)
                AppendUInt32(metadata, reference.guid[g]);
            AppendUInt32(metadata, uint32_t(reference.type));
        }
        AppendString(metadata, reference.pathName);
    }
    if (m_Version >= 5)
        AppendString(metadata, m_UserString);

    // Metadata goes last, so adding it moves none of the offsets it records.
    file.insert(file.end(), metadata.begin(), metadata.end());
    StoreBigEndian32(&file[0], uint32_t(metadata.size()));
    // Taken after the metadata was appended, so it is the size of the whole file.
    StoreBigEndian32(&file[4], uint32_t(file.size()));
    StoreBigEndian32(&file[8], m_Version);
    return file;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    const std::vector<uint8_t> file = WriteToMemory();
    return WriteBytesToFile(file.data(), file.size(), path);
}
