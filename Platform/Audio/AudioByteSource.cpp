/*
 * Gives decoders one read and seek interface over three kinds of storage, each source keeping its
 * own position. OpenAudioByteSource picks the kind in a fixed order: the memory flag first, then
 * an open callback, then a file of that name. On success the caller's pointer owns the source,
 * whose destruction closes the file or callback handle; on failure that pointer is left as it was.
 * ReadAll is built only on Seek and Read, so it works the same for each kind.
 */
#include "Platform/Audio/AudioByteSource.h"

#include <cstring>

#include "Runtime/Utilities/File.h"

using namespace AudioKit;

bool AudioByteSource::ReadAll(std::vector<unsigned char>& out)
{
    // Rewinding comes before the clear, so a source that cannot seek leaves out untouched.
    if (!Seek(0))
        return false;
    out.clear();
    unsigned char block[16384];
    for (;;)
    {
        // Read gives 0 at the end and on an error alike, so out holds whatever arrived before
        // that.
        size_t n = Read(block, sizeof block);
        if (n == 0)
            break;
        out.insert(out.end(), block, block + n);
    }
    return true;
}

namespace
{
// Holds its own copy, so the caller may free the block once the source is open.
class MemorySource : public AudioByteSource
{
public:
    MemorySource(const void* data, size_t size)
        : m_Bytes(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size)
    {
    }
    size_t Read(void* buffer, size_t size) override
    {
        // Seek keeps the position within the size, so this subtraction cannot wrap below zero.
        size_t n = std::min(size, m_Bytes.size() - size_t(m_Position));
        if (n)
            memcpy(buffer, m_Bytes.data() + m_Position, n);
        m_Position += int64_t(n);
        return n;
    }
    bool Seek(int64_t position) override
    {
        if (position < 0 || position > int64_t(m_Bytes.size()))
            return false;
        m_Position = position;
        return true;
    }
    int64_t Tell() const override { return m_Position; }
    int64_t Size() const override { return int64_t(m_Bytes.size()); }

private:
    std::vector<unsigned char> m_Bytes;
    int64_t m_Position = 0;
};

// Owns the FILE and counts positions from the window's start. With offset 100, size 50 and
// position 10, a read starts at file byte 110 and gets at most 40 bytes.
class FileWindowSource : public AudioByteSource
{
public:
    FileWindowSource(FILE* file, int64_t offset, int64_t size) : m_File(file), m_Offset(offset), m_Size(size) {}
    ~FileWindowSource() override { fclose(m_File); }
    size_t Read(void* buffer, size_t size) override
    {
        size_t n = size_t(std::min<int64_t>(int64_t(size), m_Size - m_Position));
        // Seek only records a position, so the file itself is moved here before each read.
        if (n == 0 || fseeko(m_File, off_t(m_Offset + m_Position), SEEK_SET) != 0)
            return 0;
        n = fread(buffer, 1, n, m_File);
        m_Position += int64_t(n);
        return n;
    }
    bool Seek(int64_t position) override
    {
        if (position < 0 || position > m_Size)
            return false;
        m_Position = position;
        return true;
    }
    int64_t Tell() const override { return m_Position; }
    int64_t Size() const override { return m_Size; }

private:
    FILE* m_File;
    int64_t m_Offset;
    int64_t m_Size;
    int64_t m_Position = 0;
};

class CallbackSource : public AudioByteSource
{
public:
    CallbackSource(const CreateSoundInfo& info, void* handle, void* userData, unsigned size)
        : m_Info(info), m_Handle(handle), m_UserData(userData), m_Size(size)
    {
    }
    ~CallbackSource() override
    {
        if (m_Info.userclose)
            m_Info.userclose(m_Handle, m_UserData);
    }
    size_t Read(void* buffer, size_t size) override
    {
        if (!m_Info.userread)
            return 0;
        size_t total = 0;
        while (total < size)
        {
            // The callback counts in unsigned while size may be wider, so large reads go in pieces
            // of at most 1 GiB.
            unsigned chunk = unsigned(std::min<size_t>(size - total, 1u << 30));
            unsigned got = 0;
            Result r = m_Info.userread(m_Handle, static_cast<char*>(buffer) + total, chunk, &got, m_UserData);
            // A callback that reports more than was asked for must not push total past the buffer.
            got = std::min(got, chunk);
            total += got;
            m_Position += got;
            // Bytes delivered along with an error still count; a short but successful read just
            // asks again for the rest.
            if (r != kResultOK || got == 0)
                break;
        }
        return total;
    }
    bool Seek(int64_t position) override
    {
        if (position < 0 || position > int64_t(m_Size) || !m_Info.userseek)
            return false;
        // The position moves only once the callback accepts, so Tell still matches the handle
        // after a refusal.
        if (m_Info.userseek(m_Handle, unsigned(position), m_UserData) != kResultOK)
            return false;
        m_Position = position;
        return true;
    }
    int64_t Tell() const override { return m_Position; }
    int64_t Size() const override { return m_Size; }

private:
    CreateSoundInfo m_Info;
    void* m_Handle;
    void* m_UserData;
    unsigned m_Size;
    int64_t m_Position = 0;
};
} // namespace

Result OpenAudioByteSource(const char* nameOrData, uint32_t mode, const CreateSoundInfo* info,
                           std::unique_ptr<AudioByteSource>& source)
{
    if (!nameOrData)
        return kResultInvalidParam;
    if (mode & kModeOpenMemory)
    {
        // A memory block carries no length of its own, so info has to give it.
        if (!info || info->length == 0)
            return kResultInvalidParam;
        source.reset(new MemorySource(nameOrData, info->length));
        return kResultOK;
    }
    if (info && info->useropen)
    {
        unsigned size = 0;
        void* handle = nullptr;
        void* userData = nullptr;
        Result r = info->useropen(nameOrData, 0, &size, &handle, &userData);
        // No source exists yet, so a failed open does not lead to userclose.
        if (r != kResultOK)
            return r;
        source.reset(new CallbackSource(*info, handle, userData, size));
        return kResultOK;
    }
    // Only a regular file: a FIFO at the name would hold the open for ever,
    // a device would never end.
    RegularFileReader regular;
    if (!regular.Open(nameOrData))
        return regular.GetFailure() == RegularFileReader::kMissing ? kResultFileNotFound : kResultFileBad;
    regular.Close();
    FILE* file = fopen(nameOrData, "rb");
    if (!file)
        return kResultFileNotFound;
    int64_t fileSize = 0;
    if (fseeko(file, 0, SEEK_END) == 0)
        fileSize = int64_t(ftello(file));
    int64_t offset = info ? int64_t(info->fileoffset) : 0;
    if (offset > fileSize)
    {
        fclose(file);
        return kResultFileBad;
    }
    // An offset equal to the file size gives an empty window. For a 1000-byte file at offset 200,
    // length 500 gives 500 bytes and length 900 is cut to 800.
    int64_t size = fileSize - offset;
    if (info && info->length)
        size = std::min<int64_t>(size, info->length);
    source.reset(new FileWindowSource(file, offset, size));
    return kResultOK;
}
