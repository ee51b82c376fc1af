#pragma once
// A streamed bundle being downloaded: the "NivexWeb" header, then one LZMA
// stream that a decompressor thread of its own turns into a directory of
// named files (CompressedFileStream.h). The download feeds the bytes as
// they arrive in 128 KiB chunks; on the main thread Update announces the
// levels whose data is complete. Reference-counted: the download and the
// asset bundle made from the stream each hold one reference.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

class CompressedFileStream;
class CompressedFileStreamMemory;

struct NivexWebHeader
{
    uint32_t version = 0;
    std::string firstString;
    std::string secondString;
    uint32_t thirdNumber = 0;
    uint32_t headerSize = 0;
    uint32_t lastNumber = 0;
    uint32_t levelsBeforePlay = 0;
    std::vector<std::pair<uint32_t, uint32_t>> levels;  // (compressed end, uncompressed end)
    bool parsed = false;
};

class NivexWebStream
{
public:
    enum { kChunkSize = 131072, kPooledChunkCount = 4 };
    enum ParseResult { kHeaderParsed = 0, kHeaderIncomplete = 1, kNotAStreamedBundle = 2 };

    // Reads a header from the bytes received so far. Bytes that do not start
    // as the signature "NivexWeb" and its zero byte do are no bundle from the
    // first byte that differs on.
    static int ParseHeader(NivexWebHeader& header, const uint8_t* begin, const uint8_t* end);

    // A stream decompressing into memory, with one reference for the caller;
    // its decompressor thread is running.
    static NivexWebStream* Create(const NivexWebHeader& header);
    // The same over another decompressing half (the disk-cache variant), which
    // the stream then owns.
    static NivexWebStream* Create(const NivexWebHeader& header, CompressedFileStream* fileStream);

    void AddData(const uint8_t* bytes, size_t length, bool last);
    void Update();
    static void UpdateAll();
    // Waits for the decompressor thread (which ends once the last data is
    // fed or on an error), then updates. Without the last data fed it only
    // updates.
    void WaitAndUpdate();

    void Retain();
    void Release();

    // The decompressor thread's priority, as the download requests it.
    void SetThreadPriority(int priority);
    int GetThreadPriority() const { return int(m_Thread.GetPriority()); }

    const char* GetError() const;
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    bool IsPlayable() const { return m_Playable; }
    int GetLevelsAvailable() const { return m_LevelsAvailable; }
    const NivexWebHeader& GetHeader() const { return m_Header; }
    CompressedFileStream& GetFileStream() { return *m_FileStream; }
    // Null for a stream that does not decompress into memory.
    CompressedFileStreamMemory* GetMemoryStream();
    size_t GetCompressedBytesConsumed() const { return m_CompressedBytesConsumed.load(std::memory_order_acquire); }
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    void SetAssetBundleInstanceID(int instanceID) { m_AssetBundleInstanceID = instanceID; }

    // Streams alive, for leak checks.
    static int GetLiveStreamCount();

private:
    struct Chunk
    {
        size_t size;
        uint8_t* buffer;
    };

    NivexWebStream(const NivexWebHeader& header, CompressedFileStream* fileStream);
    ~NivexWebStream();
    static void* DecompressorThreadEntry(void* userData);
    void DecompressorThread();
    bool TakeReadyChunk(bool allDataFed, Chunk& chunk);
    void LeaveStreamList();

    int m_LevelsAvailable;
    int m_ReferenceCount;
    std::atomic<size_t> m_CompressedBytesConsumed;
    int m_AssetBundleInstanceID;
    bool m_Playable;
    bool m_HeaderParsed;
    std::atomic<bool> m_Stop;
    std::atomic<bool> m_AllDataFed;
    std::atomic<bool> m_Finished;
    std::atomic<const char*> m_Error;
    NivexWebHeader m_Header;
    Thread m_Thread;
    bool m_InStreamList;
    CompressedFileStream* m_FileStream;
    std::list<Chunk> m_Chunks;
    Mutex m_ChunkMutex;
};
