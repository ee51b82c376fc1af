/*
 * Turns the bytes of a downloading bundle into loadable levels, split between two threads. AddData
 * on the feeding side packs bytes into pooled chunks; the decompressor thread takes them in order,
 * skips the bundle header, passes the rest to the file stream and gives the buffers back. Update
 * then compares the produced count with the header's level table and raises the number of
 * available levels. The chunk list has its own lock, while flags, counts and the error text cross
 * threads as atomics. AddData must be given the download from its first byte, header included.
 */
#include "Runtime/Serialize/NivexWebStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Serialize/CompressedFileStream.h"
#include "Runtime/Utilities/Sanitizers.h"

namespace
{
const char kSignature[] = "NivexWeb";

// The live streams and every stream's reference count share this lock; it is
// recursive, so an Update may leave the list while UpdateAll walks it.
Mutex& StreamListMutex()
{
    static Mutex mutex;
    return mutex;
}

std::list<NivexWebStream*>& StreamList()
{
    static std::list<NivexWebStream*> streams;
    return streams;
}

std::atomic<int> gLiveStreams(0);

// Free 128 KiB chunk buffers, reused last-in first-out. Under
// AddressSanitizer nothing is kept, so that a read through a released
// stream's chunk is caught.
class StreamChunkPool
{
public:
    // Frees only the idle buffers; one handed out by Take belongs to its taker until Give.
    ~StreamChunkPool()
    {
        for (uint8_t* buffer : m_Free)
            delete[] buffer;
    }

    uint8_t* Take()
    {
        if (!NIVEX_ADDRESS_SANITIZER)
        {
            Mutex::AutoLock lock(m_Mutex);
            if (!m_Free.empty())
            {
                uint8_t* buffer = m_Free.back();
                m_Free.pop_back();
                return buffer;
            }
        }
        // The contents are uninitialised; a chunk's size says how many of its bytes are valid.
        return new uint8_t[NivexWebStream::kChunkSize];
    }

    void Give(uint8_t* buffer)
    {
        if (!NIVEX_ADDRESS_SANITIZER)
        {
            Mutex::AutoLock lock(m_Mutex);
            // With four buffers kept, at most 512 KiB stays idle; further ones are freed.
            if (m_Free.size() < size_t(NivexWebStream::kPooledChunkCount))
            {
                m_Free.push_back(buffer);
                return;
            }
        }
        delete[] buffer;
    }

private:
    Mutex m_Mutex;
    std::vector<uint8_t*> m_Free;
};

StreamChunkPool& ChunkPool()
{
    static StreamChunkPool pool;
    return pool;
}

// Reads a zero-terminated string and moves past its zero. When no zero is found before end, it
// returns false and leaves cursor and text as they were.
bool ReadString(const uint8_t*& cursor, const uint8_t* end, std::string& text)
{
    const void* terminator = std::memchr(cursor, 0, size_t(end - cursor));
    if (terminator == nullptr)
        return false;
    const uint8_t* stop = static_cast<const uint8_t*>(terminator);
    text.assign(reinterpret_cast<const char*>(cursor), size_t(stop - cursor));
    cursor = stop + 1;
    return true;
}
} // namespace

// Each call starts again at begin, so after kHeaderIncomplete the caller can retry with more
// bytes. The fields may be partly filled by then; parsed is set only once everything has been
// read.
int NivexWebStream::ParseHeader(NivexWebHeader& header, const uint8_t* begin, const uint8_t* end)
{
    const uint8_t* cursor = begin;
    if (begin == nullptr)
        return kHeaderIncomplete;
    // The first bytes decide: data that does not begin as the signature (with
    // its zero byte) does can be no bundle however long it grows.
    const size_t signatureBytes = sizeof(kSignature);
    // Compares only what has arrived: "Nive" matches its 4 bytes and goes on to be reported
    // incomplete, while "Nixe" is refused at once.
    if (std::memcmp(begin, kSignature, std::min(signatureBytes, size_t(end - begin))) != 0)
        return kNotAStreamedBundle;
    std::string signature;
    if (!ReadString(cursor, end, signature))
        return kHeaderIncomplete;
    if (signature != kSignature)
        return kNotAStreamedBundle;
    if (!ReadBigEndian32(cursor, end, header.version) || !ReadString(cursor, end, header.firstString) ||
        !ReadString(cursor, end, header.secondString) || !ReadBigEndian32(cursor, end, header.thirdNumber) ||
        !ReadBigEndian32(cursor, end, header.headerSize))
        return kHeaderIncomplete;
    if (size_t(end - begin) < header.headerSize)
        return kHeaderIncomplete;
    uint32_t levelCount = 0;
    if (!ReadBigEndian32(cursor, end, header.levelsBeforePlay) || !ReadBigEndian32(cursor, end, levelCount))
        return kHeaderIncomplete;
    if (header.levelsBeforePlay > levelCount)
        return kNotAStreamedBundle;
    // The table is sized only once the bytes for it are there.
    if (uint64_t(levelCount) * 8 > uint64_t(end - cursor))
        return kHeaderIncomplete;
    header.levels.resize(levelCount);
    for (auto& level : header.levels)
    {
        ReadBigEndian32(cursor, end, level.first);
        ReadBigEndian32(cursor, end, level.second);
    }
    // Headers below version 2 do not carry this field, so it is cleared in case the caller reuses
    // a header.
    header.lastNumber = 0;
    if (header.version >= 2 && !ReadBigEndian32(cursor, end, header.lastNumber))
        return kHeaderIncomplete;
    header.parsed = true;
    return kHeaderParsed;
}

NivexWebStream* NivexWebStream::Create(const NivexWebHeader& header)
{
    return Create(header, new CompressedFileStreamMemory());
}

// Takes ownership of fileStream. The thread starts only after the constructor has returned, so it
// sees every member initialised.
NivexWebStream* NivexWebStream::Create(const NivexWebHeader& header, CompressedFileStream* fileStream)
{
    NivexWebStream* stream = new NivexWebStream(header, fileStream);
    {
        Mutex::AutoLock lock(StreamListMutex());
        StreamList().push_back(stream);
        stream->m_InStreamList = true;
    }
    stream->m_Thread.Start(&DecompressorThreadEntry, stream);
    return stream;
}

NivexWebStream::NivexWebStream(const NivexWebHeader& header, CompressedFileStream* fileStream)
    : m_LevelsAvailable(0),
      m_ReferenceCount(1),
      m_CompressedBytesConsumed(0),
      m_AssetBundleInstanceID(0),
      m_Playable(false),
      m_HeaderParsed(header.parsed),
      m_Stop(false),
      m_AllDataFed(false),
      m_Finished(false),
      m_Error(nullptr),
      m_Header(header),
      m_InStreamList(false),
      m_FileStream(fileStream)
{
    ++gLiveStreams;
}

NivexWebStream::~NivexWebStream()
{
    // The thread uses the file stream and the chunks, so it must have ended before either is
    // released. Chunks left over after an error or an early stop go back to the pool here.
    m_Stop.store(true, std::memory_order_release);
    m_Thread.Join(false);
    delete m_FileStream;
    for (Chunk& chunk : m_Chunks)
        ChunkPool().Give(chunk.buffer);
    LeaveStreamList();
    --gLiveStreams;
}

int NivexWebStream::GetLiveStreamCount()
{
    return gLiveStreams.load();
}

const char* NivexWebStream::GetError() const
{
    return m_Error.load(std::memory_order_acquire);
}

CompressedFileStreamMemory* NivexWebStream::GetMemoryStream()
{
    // The cast relies on CompressedFileStreamMemory being the only variant that answers false
    // here.
    return m_FileStream->WritesToDiskCache() ? nullptr : static_cast<CompressedFileStreamMemory*>(m_FileStream);
}

void NivexWebStream::SetThreadPriority(int priority)
{
    m_Thread.ApplyPriority(ThreadPriorityForRequest(priority));
}

void NivexWebStream::Retain()
{
    Mutex::AutoLock lock(StreamListMutex());
    ++m_ReferenceCount;
}

void NivexWebStream::Release()
{
    // The lock is a static rather than a member, so it can still be unlocked after the stream has
    // deleted itself.
    Mutex::AutoLock lock(StreamListMutex());
    if (--m_ReferenceCount <= 0)
        delete this;
}

void NivexWebStream::LeaveStreamList()
{
    Mutex::AutoLock lock(StreamListMutex());
    // Both Update and the destructor come here; the flag makes the second call do nothing.
    if (!m_InStreamList)
        return;
    StreamList().remove(this);
    m_InStreamList = false;
}

// Splits the input at chunk borders: 200000 bytes into an empty list fill one chunk with 131072
// and leave 68928 in the next, which later calls top up. The chunk pointer stays valid unlocked
// because list nodes do not move when others are added or removed.
void NivexWebStream::AddData(const uint8_t* bytes, size_t length, bool last)
{
    while (length > 0)
    {
        Chunk* chunk;
        {
            Mutex::AutoLock lock(m_ChunkMutex);
            if (m_Chunks.empty() || m_Chunks.back().size == size_t(kChunkSize))
                m_Chunks.push_back(Chunk{0, ChunkPool().Take()});
            chunk = &m_Chunks.back();
        }
        // The chunk being filled is taken only once full or after the last
        // data, so the copy runs unlocked.
        size_t piece = std::min(length, size_t(kChunkSize) - chunk->size);
        std::memcpy(chunk->buffer + chunk->size, bytes, piece);
        {
            Mutex::AutoLock lock(m_ChunkMutex);
            // Raised after the copy and under the lock, so the decompressor never sees a full
            // chunk whose bytes are not yet written.
            chunk->size += piece;
        }
        bytes += piece;
        length -= piece;
    }
    if (last)
        m_AllDataFed.store(true, std::memory_order_release);
}

void* NivexWebStream::DecompressorThreadEntry(void* userData)
{
    static_cast<NivexWebStream*>(userData)->DecompressorThread();
    return nullptr;
}

bool NivexWebStream::TakeReadyChunk(bool allDataFed, Chunk& chunk)
{
    Mutex::AutoLock lock(m_ChunkMutex);
    if (m_Chunks.empty())
        return false;
    // A partly filled front chunk may still be written by AddData, so it is handed over only when
    // no more data can come.
    if (m_Chunks.front().size != size_t(kChunkSize) && !allDataFed)
        return false;
    chunk = m_Chunks.front();
    m_Chunks.pop_front();
    return true;
}

void NivexWebStream::DecompressorThread()
{
    bool firstChunk = true;
    while (!m_Stop.load(std::memory_order_acquire))
    {
        // Read before the chunks are looked at: if it is true, an empty list below really is the
        // end. Read afterwards, it could hide data added in between.
        bool allDataFed = m_AllDataFed.load(std::memory_order_acquire);
        Chunk chunk;
        while (!m_Stop.load(std::memory_order_acquire) && TakeReadyChunk(allDataFed, chunk))
        {
            const uint8_t* data = chunk.buffer;
            size_t size = chunk.size;
            if (firstChunk)
            {
                firstChunk = false;
                NivexWebHeader header;
                // Parsed once, from the first chunk alone, so the whole header must fit in its
                // 131072 bytes. Success also guarantees that headerSize is no larger than size,
                // which keeps the subtraction below from wrapping.
                if (ParseHeader(header, data, data + size) != kHeaderParsed)
                {
                    ChunkPool().Give(chunk.buffer);
                    m_Error.store(kWebStreamHeaderError, std::memory_order_release);
                    m_Stop.store(true, std::memory_order_release);
                    return;
                }
                data += header.headerSize;
                size -= header.headerSize;
            }
            m_FileStream->Feed(data, size);
            // Counts the whole chunk, bundle header included, not just the bytes passed to Feed.
            m_CompressedBytesConsumed.fetch_add(chunk.size, std::memory_order_acq_rel);
            ChunkPool().Give(chunk.buffer);
            if (const char* error = m_FileStream->GetError())
            {
                m_Error.store(error, std::memory_order_release);
                return;
            }
        }
        bool empty;
        {
            Mutex::AutoLock lock(m_ChunkMutex);
            empty = m_Chunks.empty();
        }
        if (empty && allDataFed)
        {
            // Equal counts mean something only once the LZMA header has supplied the expected
            // size.
            if (m_FileStream->HasParsedLzmaHeader() &&
                m_FileStream->GetProduced() == m_FileStream->GetUncompressedSize())
            {
                m_FileStream->Finish();
                if (const char* error = m_FileStream->GetError())
                    m_Error.store(error, std::memory_order_release);
            }
            else if (GetError() == nullptr)
            {
                m_Error.store(kWebStreamBadLengthError, std::memory_order_release);
            }
            // Set after any error is stored, so whoever sees the stream finished also sees that
            // error.
            m_Finished.store(true, std::memory_order_release);
            return;
        }
        // No signal wakes this thread; it polls for new chunks and for the stop flag every 50 ms.
        Thread::SleepSeconds(0.05);
    }
}

// Counts how many leading levels end within the produced bytes. With ends at 1000, 5000 and 9000
// and 6000 bytes produced, two levels are available, and the stream is playable if
// levelsBeforePlay is at most 2.
void NivexWebStream::Update()
{
    if (GetError() != nullptr || m_LevelsAvailable >= int(m_Header.levels.size()))
        return;
    int64_t produced = int64_t(m_FileStream->GetProduced());
    int level = m_LevelsAvailable;
    while (level < int(m_Header.levels.size()) && int64_t(int32_t(m_Header.levels[level].second)) <= produced)
        ++level;
    if (level == m_LevelsAvailable)
        return;
    if (CompressedFileStreamMemory* memory = GetMemoryStream())
    {
        // The directory is read again before new levels are announced, so their files are listed
        // by the time a caller sees the higher count.
        if (!memory->ParseDirectoryFromBlocks(false))
        {
            m_Error.store(memory->GetError(), std::memory_order_release);
            return;
        }
    }
    else if (!IsFinished())
    {
        // Other variants announce nothing until the thread has finished; the count stays
        // unchanged, so a later Update tries again.
        return;
    }
    m_LevelsAvailable = level;
    m_Playable = m_LevelsAvailable >= int(m_Header.levelsBeforePlay);
    if (m_LevelsAvailable >= int(m_Header.levels.size()))
        LeaveStreamList();
}

void NivexWebStream::UpdateAll()
{
    Mutex::AutoLock lock(StreamListMutex());
    std::list<NivexWebStream*>& streams = StreamList();
    for (auto it = streams.begin(); it != streams.end();)
    {
        // Advanced before the call, because Update may remove this stream's own node from the
        // list.
        NivexWebStream* stream = *it++;
        stream->Update();
    }
}

void NivexWebStream::WaitAndUpdate()
{
    // Joining in any other state could block for good, since the thread keeps waiting for data
    // that this caller may be the one to feed.
    if (m_AllDataFed.load(std::memory_order_acquire) || GetError() != nullptr)
        m_Thread.Join(false);
    Update();
}
