/*
 * Reads the parts of an object that need a check or a translation: references, element counts,
 * typeless bytes and arrays kept in a resource image. All words come from the one cursor in
 * m_Cache, so calls must follow the stored field order. SetResourceImages fills the slots from
 * which SetActiveResourceImage picks, and the picked image decides whether the image readers
 * consume anything.
 */
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

BinaryReadTransfer::BinaryReadTransfer(int options)
    : m_ResourceImages{nullptr, nullptr, nullptr}, m_ActiveResourceImage(nullptr), m_Options(options), m_Failed(false)
{
}

void BinaryReadTransfer::SetResourceImages(ResourceImage* gpu, ResourceImage* main, ResourceImage* streaming)
{
    m_ResourceImages[kGPUResourceImage] = gpu;
    m_ResourceImages[kResourceImage] = main;
    m_ResourceImages[kStreamingResourceImage] = streaming;
}

void BinaryReadTransfer::SetActiveResourceImage(int slot)
{
    // A slot outside 0 to 2 leaves no image active, so arrays are then expected in the stream.
    m_ActiveResourceImage = slot >= 0 && slot < kResourceImageCount ? m_ResourceImages[slot] : nullptr;
}

bool BinaryReadTransfer::ReadStreamingInfo(StreamingInfo& info)
{
    if (m_ActiveResourceImage == nullptr)
        return false;
    uint32_t size = 0;
    uint32_t offset = 0;
    m_Cache.Read(size);
    m_Cache.Read(offset);
    info.size = size;
    info.offset = offset;
    info.path = m_ActiveResourceImage->GetPath();
    return true;
}

BinaryReadTransfer::ImageArrayResult BinaryReadTransfer::ReadResourceImageArray(size_t elementSize,
                                                                              const void*& data, int32_t& count)
{
    data = nullptr;
    count = 0;
    ResourceImage* image = m_ActiveResourceImage;
    if (image == nullptr)
        return kArrayInStream;
    // One activation serves one array: the next call finds no image and returns kArrayInStream.
    m_ActiveResourceImage = nullptr;
    int32_t size = 0;
    int32_t offset = 0;
    m_Cache.Read(size);
    m_Cache.Read(offset);
    if (image->GetData() == nullptr || size < 0 || offset < 0 || offset % 4 != 0)
        return kArrayRefused;
    const uint64_t bytes = uint64_t(size) * uint64_t(elementSize);
    // The offset is tested first so that the subtraction cannot wrap. In a 1000-byte image, offset
    // 400 leaves 600 bytes: 150 elements of 4 bytes fit, 151 are refused.
    if (uint64_t(offset) > image->GetSize() || bytes > image->GetSize() - uint64_t(offset))
        return kArrayRefused;
    data = image->GetData() + offset;
    count = size;
    return kArrayFromImage;
}

bool BinaryReadTransfer::AcceptElementCount(int32_t count, size_t minimumElementBytes)
{
    // After one refused count the rest of the stream is not what the class
    // expects; further containers read as empty without another message.
    if (m_Failed)
        return false;
    if (count == 0)
        return true;
    const size_t left = m_Cache.BytesLeftInRange();
    // With 100 bytes left and a minimum of 4, 25 elements pass and 26 do not; a negative count
    // falls through to the refusal.
    if (count > 0 && uint64_t(count) * uint64_t(minimumElementBytes) <= uint64_t(left))
        return true;
    if (!m_HoldDamageReports)
        ErrorString(StringPrintf("Serialized element count %d exceeds the %zu bytes left in '%s'; reading it as empty",
                                 count, left, m_Cache.SourceName().c_str()));
    m_Failed = true;
    return false;
}

int BinaryReadTransfer::ReadReferenceInstanceID()
{
    int32_t fileID = 0;
    int32_t pathID = 0;
    m_Cache.Read(fileID);
    m_Cache.Read(pathID);
    // Both words are consumed before this test, so the cursor moves equally far with or without
    // the option.
    if ((m_Options & kReadWriteFromSerializedFile) == 0)
        return fileID;
    FileLocalReference reference;
    reference.fileID = fileID;
    reference.pathID = pathID;
    int instanceID = 0;
    if (!FileLocalReferenceToInstanceID(reference, instanceID))
        instanceID = 0;
    return instanceID;
}

void BinaryReadTransfer::TransferTypeless(uint32_t& byteSize, const char*, int)
{
    int32_t count = 0;
    m_Cache.Read(count);
    // A refused count becomes 0, so TransferTypelessData then copies nothing and only aligns.
    byteSize = AcceptElementCount(count, 1) ? uint32_t(count) : 0;
}

void BinaryReadTransfer::TransferTypelessData(uint32_t byteSize, void* data)
{
    if (byteSize != 0 && data != nullptr)
        m_Cache.Read(data, byteSize);
    m_Cache.Align();
}
