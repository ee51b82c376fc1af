#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/PooledAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The checks an opening names when it refuses a file.
const char kHeaderCheck[] = "the header fails its check";
const char kMetadataCheck[] = "the metadata fails its check";
const char kObjectTableCheck[] = "the object table fails its check";
const char kEngineVersionCheck[] = "the engine version fails its check";
const uint32_t kHeaderSize = 12;

inline uint32_t FromBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Walks the copied metadata block. Every read stays inside the block; a
// fixed-size field that does not fit sets the failure flag and reads as 0, so
// the parser can check once per group of fields.
class MetadataCursor
{
public:
    MetadataCursor(const uint8_t* data, uint32_t size) : m_Data(data), m_Size(size), m_Position(0), m_Failed(false) {}

    uint32_t BytesLeft() const { return m_Size - m_Position; }
    bool Failed() const { return m_Failed; }

    uint8_t ReadUInt8()
    {
        if (BytesLeft() < 1)
        {
            m_Failed = true;
            return 0;
        }
        return m_Data[m_Position++];
    }

    uint32_t ReadUInt32()
    {
        if (BytesLeft() < 4)
        {
            m_Failed = true;
            m_Position = m_Size;
            return 0;
        }
        const uint8_t* p = m_Data + m_Position;
        m_Position += 4;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }

    uint16_t ReadUInt16()
    {
        if (BytesLeft() < 2)
        {
            m_Failed = true;
            m_Position = m_Size;
            return 0;
        }
        const uint8_t* p = m_Data + m_Position;
        m_Position += 2;
        return uint16_t(p[0] | (p[1] << 8));
    }

    // Up to the NUL or the end of the block, whichever comes first; the NUL is skipped.
    void ReadString(std::string& out)
    {
        const uint8_t* begin = m_Data + m_Position;
        const uint8_t* end = m_Data + m_Size;
        const uint8_t* nul = std::find(begin, end, uint8_t(0));
        out.assign(reinterpret_cast<const char*>(begin), size_t(nul - begin));
        m_Position = uint32_t(nul - m_Data) + (nul != end ? 1 : 0);
    }

private:
    const uint8_t* m_Data;
    uint32_t m_Size;
    uint32_t m_Position;
    bool m_Failed;
};
} // namespace

SerializedFile::SerializedFile()
    : m_Version(kCurrentSerializeVersion)
    , m_BaseOffset(0)
    , m_EngineVersion(kSerializedFileEngineVersion)
    , m_LastFoundIndex(0)
    , m_IsSwapped(false)
    , m_IsModified(false)
    , m_IsMemoryStream(false)
    , m_IsExplicitlyOpened(false)
    , m_IsFromDownload(false)
    , m_Options(0)
    , m_TargetPlatform(-2)
    , m_Store(nullptr)
    , m_FailedCheck(nullptr)
    , m_DamagedLocalID(0)
    , m_DamageCheck(nullptr)
{
    for (int i = 0; i < kResourceImageCount; i++)
        m_ResourceImages[i] = nullptr;
}

SerializedFile::~SerializedFile()
{
    delete m_Store;
}

bool SerializedFile::OpenFromFile(const std::string& path, ResourceImage* gpuImage, ResourceImage* mainImage,
                                  ResourceImage* streamingImage, int blockSize, int cacheBlockCount, int options)
{
    delete m_Store;
    m_Store = new FileCacherRead(path, blockSize, cacheBlockCount);
    m_ResourceImages[kGPUResourceImage] = gpuImage;
    m_ResourceImages[kResourceImage] = mainImage;
    m_ResourceImages[kStreamingResourceImage] = streamingImage;
    return FinishOpen(options);
}

bool SerializedFile::OpenFromMemory(uint8_t** blocks, size_t storeSize, uint32_t baseOffset, int options)
{
    m_IsMemoryStream = true;
    m_BaseOffset = baseOffset;
    delete m_Store;
    m_Store = new MemoryCacherReadBlocks(blocks, storeSize);
    return FinishOpen(options);
}

bool SerializedFile::FinishOpen(int options)
{
    m_Version = kCurrentSerializeVersion;
    m_EngineVersion = kSerializedFileEngineVersion;
    m_IsSwapped = (options & kSwapEndianess) != 0;
    m_Options = options;
    m_FailedCheck = nullptr;
    if (m_Store == nullptr)
        return true;
    if (ParseHeader())
        return true;
    // A refused file keeps nothing it may have parsed so far: no store and no
    // table, so nothing can be read from it before it is deleted.
    delete m_Store;
    m_Store = nullptr;
    m_Objects.clear();
    m_ExternalRefs.clear();
    return false;
}

bool SerializedFile::Refuse(const char* check)
{
    m_FailedCheck = check;
    return false;
}

bool SerializedFile::ParseHeader()
{
    const uint64_t storeSize = m_Store->TotalSize();
    if (storeSize <= 11)
        return Refuse(kHeaderCheck);
    // A base offset inside the store's last 12 bytes leaves no room for a header.
    if (uint64_t(m_BaseOffset) + kHeaderSize > storeSize)
        return Refuse(kHeaderCheck);

    uint8_t header[kHeaderSize];
    ReadFromCache(*m_Store, header, m_BaseOffset, kHeaderSize);
    const uint32_t metadataSize = FromBigEndian32(header);
    const uint32_t fileSize = FromBigEndian32(header + 4);
    const uint32_t version = FromBigEndian32(header + 8);

    if (metadataSize == 0xFFFFFFFFu)
        return Refuse(kHeaderCheck);
    if (uint64_t(fileSize) + m_BaseOffset != storeSize)
        return Refuse(kHeaderCheck);
    if (metadataSize > fileSize)
        return Refuse(kHeaderCheck);
    if (version == 1 || version > uint32_t(kCurrentSerializeVersion))
        return Refuse(kHeaderCheck);
    m_Version = int32_t(version);

    const uint32_t metadataStart = fileSize - metadataSize;
    // The metadata is parsed from one copy so the table parse does not walk
    // the store block by block. Its size is bounded by the store's real size.
    std::vector<uint8_t> metadata(metadataSize);
    if (metadataSize != 0)
        ReadFromCache(*m_Store, metadata.data(), size_t(m_BaseOffset) + metadataStart, metadataSize);
    return ParseMetadata(metadata.data(), metadataSize, metadataStart);
}

bool SerializedFile::ParseMetadata(const uint8_t* data, uint32_t size, uint32_t metadataStart)
{
    MetadataCursor cursor(data, size);

    const uint8_t endianness = cursor.ReadUInt8();
    if (cursor.Failed() || endianness > 1)
        return Refuse(kMetadataCheck);
    if (endianness == 1)
    {
        // No class of this player reads byte-swapped data: every object would
        // come out as constructed defaults with an error each. Refuse the file.
        ErrorString(StringPrintf("The serialized file '%s' holds big-endian data, which this player cannot read.",
                                 m_Store->SourceName().c_str()));
        return Refuse(kMetadataCheck);
    }
    m_IsSwapped = false;

    if (m_Version >= 7)
        cursor.ReadString(m_EngineVersion);
    else
        m_EngineVersion.clear();

    if (m_Version >= 8)
    {
        m_TargetPlatform = int32_t(cursor.ReadUInt32());
        if (cursor.Failed())
            return Refuse(kMetadataCheck);
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorString("The file can not be loaded because it was created for another build target that is not "
                        "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                        "target platform that it is used by.");
            return Refuse(kMetadataCheck);
        }
    }

    const uint32_t typeTreeFlag = cursor.ReadUInt32();
    if (cursor.Failed())
        return Refuse(kMetadataCheck);
    if (typeTreeFlag != 0)
    {
        // The stored trees would lie right behind the flag and their layout is
        // unknown here, so reading on would take tree bytes for the table.
        ErrorString("Serialized file contains typetree's but the target can't use them. Will ignore typetrees.");
        return Refuse(kMetadataCheck);
    }

    const uint32_t longIDs = m_Version >= 7 ? cursor.ReadUInt32() : 0;
    const uint32_t objectCount = cursor.ReadUInt32();
    if (cursor.Failed())
        return Refuse(kMetadataCheck);
    const uint32_t entrySize = longIDs != 0 ? 24 : 20;
    if (objectCount > cursor.BytesLeft() / entrySize)
    {
        ErrorString(StringPrintf("The serialized file '%s' lists more objects than its metadata holds.",
                                 m_Store->SourceName().c_str()));
        return Refuse(kObjectTableCheck);
    }

    m_Objects.clear();
    m_Objects.reserve(objectCount);
    for (uint32_t i = 0; i < objectCount; i++)
    {
        SerializedObjectInfo info;
        info.localID = int32_t(cursor.ReadUInt32());
        if (longIDs != 0)
            cursor.ReadUInt32();  // high half of the 8-byte ID; only the low 32 bits are kept
        info.byteStart = int32_t(cursor.ReadUInt32());
        info.byteSize = int32_t(cursor.ReadUInt32());
        info.typeID = int32_t(cursor.ReadUInt32());
        info.classID = int16_t(cursor.ReadUInt16());
        info.isDestroyed = cursor.ReadUInt16();
        if (cursor.Failed())
            return Refuse(kObjectTableCheck);

        if (info.byteStart < 0 || info.byteSize < 0)
            return Refuse(kObjectTableCheck);
        const uint64_t end = uint64_t(uint32_t(info.byteStart)) + uint32_t(info.byteSize);
        if (end > metadataStart)
            return Refuse(kObjectTableCheck);
        // Lookups binary-search the table, so it must be strictly ascending.
        if (!m_Objects.empty() && info.localID <= m_Objects.back().localID)
        {
            ErrorString(StringPrintf("The serialized file '%s' lists its objects out of ascending ID order.",
                                     m_Store->SourceName().c_str()));
            return Refuse(kObjectTableCheck);
        }
        m_Objects.push_back(info);
    }

    if (!m_Objects.empty() && typeTreeFlag == 0 && (m_Options & kIsBuiltinResourcesFile) == 0 &&
        m_EngineVersion != kSerializedFileEngineVersion)
    {
        ErrorString(StringPrintf("Invalid serialized file version. File: \"%s\". Expected version: "
                                 kSerializedFileEngineVersion ". Actual version: %s.",
                                 m_Store->SourceName().c_str(), m_EngineVersion.c_str()));
        return Refuse(kEngineVersionCheck);
    }

    const uint32_t externalCount = cursor.ReadUInt32();
    if (cursor.Failed())
        return Refuse(kMetadataCheck);
    // Each reference takes at least 20 bytes from version 5 on (GUID and type);
    // before it, each is a string that ends at a NUL or at the block end.
    const uint32_t minimumRefSize = m_Version >= 5 ? 20 : 1;
    if (externalCount > cursor.BytesLeft() / minimumRefSize)
    {
        ErrorString(StringPrintf("The serialized file '%s' lists more external references than its metadata holds.",
                                 m_Store->SourceName().c_str()));
        return Refuse(kMetadataCheck);
    }
    m_ExternalRefs.clear();
    m_ExternalRefs.resize(externalCount);
    for (SerializedExternalRef& reference : m_ExternalRefs)
    {
        if (m_Version >= 5)
        {
            if (m_Version >= 6)
                cursor.ReadString(reference.secondPath);
            for (int g = 0; g < 4; g++)
                reference.guid[g] = cursor.ReadUInt32();
            reference.type = int32_t(cursor.ReadUInt32());
        }
        cursor.ReadString(reference.pathName);
        if (cursor.Failed())
            return Refuse(kMetadataCheck);
    }

    if (m_Version >= 5)
        cursor.ReadString(m_UserString);
    return true;
}

std::vector<SerializedObjectInfo>::iterator SerializedFile::LowerBound(int32_t localID)
{
    const std::vector<SerializedObjectInfo>::const_iterator found = static_cast<const SerializedFile*>(this)->LowerBound(localID);
    return m_Objects.begin() + (found - m_Objects.cbegin());
}

std::vector<SerializedObjectInfo>::const_iterator SerializedFile::LowerBound(int32_t localID) const
{
    // The entry after the last one found, or that one again, when it is the
    // first entry not below localID: exactly what the search would give.
    const size_t count = m_Objects.size();
    const size_t last = m_LastFoundIndex.load(std::memory_order_relaxed);
    for (size_t candidate : {last + 1, last})
    {
        if (candidate < count && m_Objects[candidate].localID >= localID &&
            (candidate == 0 || m_Objects[candidate - 1].localID < localID))
        {
            m_LastFoundIndex.store(candidate, std::memory_order_relaxed);
            return m_Objects.begin() + std::ptrdiff_t(candidate);
        }
    }
    const std::vector<SerializedObjectInfo>::const_iterator found =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), localID,
                         [](const SerializedObjectInfo& info, int32_t id) { return info.localID < id; });
    m_LastFoundIndex.store(size_t(found - m_Objects.begin()), std::memory_order_relaxed);
    return found;
}

const SerializedObjectInfo* SerializedFile::FindObjectInfo(int32_t localID) const
{
    std::vector<SerializedObjectInfo>::const_iterator it = LowerBound(localID);
    if (it == m_Objects.end() || it->localID != localID)
        return nullptr;
    return &*it;
}

void SerializedFile::ProduceAndReadObject(int32_t localID, int instanceID, ObjectCreationMode mode, bool persistent,
                                          bool* didConvert, Object*& object)
{
    if (didConvert != nullptr)
        *didConvert = false;
    const SerializedObjectInfo* info = FindObjectInfo(localID);
    if (info == nullptr || info->isDestroyed != 0 || m_Store == nullptr)
        return;

    if (object == nullptr)
    {
        object = Object::CreateObjectOfClass(info->classID, instanceID, &GetLoadedObjectAllocator(), mode);
        if (object == nullptr)
        {
            ErrorString(StringPrintf("Could not produce class with ID %i", int(info->classID)));
            return;
        }
    }

    // Big-endian files are refused at opening, so every object read here is
    // little-endian and goes through the plain binary reader, whatever the
    // opener's options said.
    int options = (m_Options & ~kSwapEndianess) | kReadWriteFromSerializedFile;
    if (mode == kCreateObjectFromNonMainThread)
        options |= kThreadedSerialization;

    object->SetIsPersistent(persistent);
    object->SetIsReadFromAssetFile(persistent);

    const size_t start = size_t(m_BaseOffset) + uint32_t(info->byteStart);
    BinaryReadTransfer transfer(options);
    // Damage is noted below, and named once by whoever reads the file.
    transfer.HoldDamageReports();
    transfer.SetResourceImages(m_ResourceImages[kGPUResourceImage], m_ResourceImages[kResourceImage],
                               m_ResourceImages[kStreamingResourceImage]);
    transfer.Attach(*m_Store, start, uint32_t(info->byteSize));
    object->VirtualTransferRead(transfer);
    // A read past the object's bytes stops at their end (the cache reports it).
    const bool readPast = transfer.GetCache().IsOutOfRange();
    const size_t position = transfer.End();
    // A read that does not end where the object's bytes do took some field
    // from the wrong place (a length or a count ran past, or fell short of,
    // what was written), and every field after it with it: the file is
    // damaged, and its reader refuses it as it does a failed read. A script
    // object alone may end elsewhere: it reads the fields of its script as
    // loaded (none when the script is gone, more when the script gained
    // some since the file was written), which the file cannot vouch for.
    const size_t read = position - start;
    const size_t byteSize = size_t(uint32_t(info->byteSize));
    if (transfer.HasFailed())
        NoteReadDamage(localID, "an element count exceeds the bytes left");
    else if ((readPast || read != byteSize) && !object->IsScriptObject())
        NoteReadDamage(localID, "its read does not end at its byte size");

    if ((m_Options & kIsBuiltinResourcesFile) != 0)
        object->SetHideFlags(Object::kHideFlagsAll);
}

void SerializedFile::NoteReadDamage(int32_t localID, const char* check)
{
    std::lock_guard<std::mutex> lock(m_DamageMutex);
    if (m_DamageCheck != nullptr)
        return;
    m_DamagedLocalID = localID;
    m_DamageCheck = check;
}

bool SerializedFile::TakeReadDamageToSay()
{
    std::lock_guard<std::mutex> lock(m_DamageMutex);
    if (m_DamageCheck == nullptr || m_DamageSaid)
        return false;
    m_DamageSaid = true;
    return true;
}

bool SerializedFile::FindReadDamage(int32_t& localID, std::string& check) const
{
    std::lock_guard<std::mutex> lock(m_DamageMutex);
    if (m_DamageCheck == nullptr)
        return false;
    localID = m_DamagedLocalID;
    check = m_DamageCheck;
    return true;
}

void SerializedFile::CollectObjectIDs(std::vector<int32_t>& localIDs) const
{
    localIDs.reserve(localIDs.size() + m_Objects.size());
    for (const SerializedObjectInfo& info : m_Objects)
    {
        if (info.isDestroyed != 0)
            continue;
        const ClassInfo* classInfo = Object::FindClassInfo(info.classID);
        // Abstract classes register a factory that produces nothing.
        if (classInfo != nullptr && classInfo->factory != nullptr && !classInfo->isAbstract)
            localIDs.push_back(info.localID);
    }
}

int32_t SerializedFile::HighestLocalID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().localID;
}

bool SerializedFile::HasLiveObject(int32_t localID) const
{
    const SerializedObjectInfo* info = FindObjectInfo(localID);
    return info != nullptr && info->isDestroyed == 0;
}

int16_t SerializedFile::ClassIDOfObject(int32_t localID) const
{
    const SerializedObjectInfo* info = FindObjectInfo(localID);
    return info != nullptr ? info->classID : int16_t(-1);
}

bool SerializedFile::MarkObjectDestroyed(int32_t localID)
{
    m_IsModified = true;
    std::vector<SerializedObjectInfo>::iterator it = LowerBound(localID);
    if (it != m_Objects.end() && it->localID == localID)
    {
        it->isDestroyed = 1;
        return true;
    }
    SerializedObjectInfo info;
    info.localID = localID;
    info.isDestroyed = 1;
    m_Objects.insert(it, info);
    return false;
}

void SerializedFile::AddExternalRef(const SerializedExternalRef& reference)
{
    m_ExternalRefs.push_back(reference);
}
