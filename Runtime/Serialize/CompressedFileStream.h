#pragma once
// The decompressing half of a streamed bundle: one LZMA stream, decoded on
// the stream's decompressor thread in 256 KiB output pieces, whose output
// starts with a directory of named files. The memory variant keeps the
// output in 102400-byte blocks that serialized files are then read from in
// place.
//
// Feed and everything it calls run on the decompressor thread only. The
// bytes produced and the error message are published with release stores,
// so the main thread may read the blocks up to GetProduced() and the
// directory it parses itself.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "LzmaDec.h"

// The stream's error texts (the stream and the asset-bundle code report them).
extern const char* const kWebStreamHeaderError;         // "Invalid Nivex Web File (Can't parse header)."
extern const char* const kWebStreamPropertiesError;     // "Invalid Nivex Web File (Couldn't Decode Properties)."
extern const char* const kWebStreamDecompressionError;  // "Invalid Nivex Web File (Decompression Failure)."
extern const char* const kWebStreamDirectoryError;      // "Invalid Nivex Web File (Can't read Directory)."
extern const char* const kWebStreamBadLengthError;      // "Bad file length."

// Reads a big-endian 32-bit field of a streamed bundle and moves past it;
// false when fewer than 4 bytes are left.
bool ReadBigEndian32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);

class CompressedFileStream
{
public:
    enum
    {
        kOutputBufferSize = 0x40000,
        kLzmaHeaderSize = LZMA_PROPS_SIZE + 8,
    };
    // Limits of ours on sizes read from the download, checked before
    // anything is allocated from them.
    static const uint32_t kMaxUncompressedSize = 512u * 1024u * 1024u;
    static const uint32_t kMaxDictionarySize = 64u * 1024u * 1024u;

    struct DirectoryEntry
    {
        uint32_t end;
        uint8_t** blocks;  // the memory variant's blocks, null otherwise
        uint32_t start;
    };
    typedef std::map<std::string, DirectoryEntry> Directory;

    CompressedFileStream();
    CompressedFileStream(const CompressedFileStream&) = delete;
    CompressedFileStream& operator=(const CompressedFileStream&) = delete;
    virtual ~CompressedFileStream();

    // Decodes the next compressed bytes; nothing once an error is set.
    void Feed(const uint8_t* bytes, size_t length);
    // After the last output: releases the decoder and the output buffer.
    virtual void Finish();
    virtual bool WritesToDiskCache() const = 0;

    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    bool HasParsedLzmaHeader() const { return m_LzmaHeaderParsed.load(std::memory_order_acquire); }
    uint32_t GetUncompressedSize() const { return m_UncompressedSize.load(std::memory_order_acquire); }
    uint32_t GetProduced() const { return m_Produced.load(std::memory_order_acquire); }
    const Directory& GetDirectory() const { return m_Directory; }

    // A directory file name that may become a path: refused when it holds
    // "/", "\", "..", NUL or starts with ".".
    static bool IsSafeFileName(const std::string& name);

protected:
    // The next n output bytes (produced is still the count before them).
    virtual void ConsumeOutput(const uint8_t* bytes, size_t n) = 0;
    virtual void AddDirectoryEntry(const std::string& name, uint32_t start, uint32_t end) = 0;
    // Empties the directory and reads it from the start of the output; false
    // (with the directory error unless quiet) when it runs past the bytes or
    // names a file unsafely.
    bool ParseDirectory(const uint8_t* bytes, size_t length, bool quiet);
    void SetError(const char* error);

    Directory m_Directory;

private:
    bool ParseLzmaHeader(const uint8_t*& bytes, size_t& length);
    void Decompress(const uint8_t* bytes, size_t length);
    void FreeDecoder();

    bool m_DecoderInitialized;
    CLzmaDec m_Decoder;
    std::atomic<uint32_t> m_UncompressedSize;
    std::atomic<uint32_t> m_Produced;
    uint8_t* m_OutputBuffer;
    std::atomic<bool> m_LzmaHeaderParsed;
    std::atomic<const char*> m_Error;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    enum { kBlockSize = 102400 };

    CompressedFileStreamMemory();
    ~CompressedFileStreamMemory() override;

    bool WritesToDiskCache() const override { return false; }
    // Main thread: parses the directory from the first block over the bytes
    // produced so far, recording the files already complete.
    bool ParseDirectoryFromBlocks(bool quiet);
    uint8_t** GetBlocks() const { return m_Blocks.load(std::memory_order_acquire); }

protected:
    void ConsumeOutput(const uint8_t* bytes, size_t n) override;
    void AddDirectoryEntry(const std::string& name, uint32_t start, uint32_t end) override;

private:
    std::atomic<uint8_t**> m_Blocks;
    size_t m_BlockCount;
};
