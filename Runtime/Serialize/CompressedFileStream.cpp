/*
 * Decodes an LZMA stream as its bytes arrive and reads the directory of named files at the start
 * of the output. Feed parses the header from the first piece, then Decompress passes decoded
 * chunks to ConsumeOutput, which the memory variant copies into fixed-size blocks.
 * ParseDirectoryFromBlocks later reads the directory out of the first block. Progress, block array
 * and error are published with release stores, each after the data it announces, and once an error
 * is set Feed ignores further input.
 */
#include "Runtime/Serialize/CompressedFileStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Utilities/LogAssert.h"

const char* const kWebStreamHeaderError = "Invalid Nivex Web File (Can't parse header).";
const char* const kWebStreamPropertiesError = "Invalid Nivex Web File (Couldn't Decode Properties).";
const char* const kWebStreamDecompressionError = "Invalid Nivex Web File (Decompression Failure).";
const char* const kWebStreamDirectoryError = "Invalid Nivex Web File (Can't read Directory).";
const char* const kWebStreamBadLengthError = "Bad file length.";

namespace
{
void* LzmaAlloc(void*, size_t size)
{
    return size == 0 ? nullptr : std::malloc(size);
}

void LzmaFree(void*, void* address)
{
    std::free(address);
}

ISzAlloc gLzmaAllocator = {&LzmaAlloc, &LzmaFree};

} // namespace

// On failure neither the cursor nor the value changes. The bytes 00 00 01 02 give 258.
bool ReadBigEndian32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (end - cursor < 4)
        return false;
    value = (uint32_t(cursor[0]) << 24) | (uint32_t(cursor[1]) << 16) | (uint32_t(cursor[2]) << 8) | cursor[3];
    cursor += 4;
    return true;
}

CompressedFileStream::CompressedFileStream()
    : m_DecoderInitialized(false),
      m_UncompressedSize(0),
      m_Produced(0),
      m_OutputBuffer(nullptr),
      m_LzmaHeaderParsed(false),
      m_Error(nullptr)
{
    LzmaDec_Construct(&m_Decoder);
}

CompressedFileStream::~CompressedFileStream()
{
    FreeDecoder();
}

// Can be called repeatedly: the flag and the pointer are reset, so the destructor finds nothing
// left to free after Finish.
void CompressedFileStream::FreeDecoder()
{
    if (m_DecoderInitialized)
        LzmaDec_Free(&m_Decoder, &gLzmaAllocator);
    m_DecoderInitialized = false;
    delete[] m_OutputBuffer;
    m_OutputBuffer = nullptr;
}

// Keeps only the pointer, so the text must outlive the stream, as the constants above do.
void CompressedFileStream::SetError(const char* error)
{
    m_Error.store(error, std::memory_order_release);
}

// Belongs after the last Feed: the header flag stays set, so nothing would allocate the decoder
// again.
void CompressedFileStream::Finish()
{
    FreeDecoder();
}

// Needs the whole header in one piece, since a shorter first piece is an error and is not kept for
// the next call. On success it moves the caller's bytes and length past the header, so Feed can
// decode what follows at once.
bool CompressedFileStream::ParseLzmaHeader(const uint8_t*& bytes, size_t& length)
{
    if (length < size_t(kLzmaHeaderSize))
    {
        SetError(kWebStreamPropertiesError);
        return false;
    }
    CLzmaProps properties;
    // Only the low 32 bits of the 64-bit size are used.
    uint32_t size = uint32_t(bytes[5]) | (uint32_t(bytes[6]) << 8) | (uint32_t(bytes[7]) << 16) |
                    (uint32_t(bytes[8]) << 24);
    // Both limits are checked before LzmaDec_Allocate, which reserves a dictionary of the size the
    // header asks for. The size is little-endian: bytes 5 to 8 holding 00 00 10 00 mean 1048576.
    if (LzmaProps_Decode(&properties, bytes, LZMA_PROPS_SIZE) != SZ_OK || properties.dicSize > kMaxDictionarySize ||
        size > kMaxUncompressedSize)
    {
        SetError(kWebStreamPropertiesError);
        return false;
    }
    if (LzmaDec_Allocate(&m_Decoder, bytes, LZMA_PROPS_SIZE, &gLzmaAllocator) != SZ_OK)
    {
        SetError(kWebStreamPropertiesError);
        return false;
    }
    // Set before the output buffer is allocated, so that FreeDecoder still releases the decoder if
    // that allocation fails.
    m_DecoderInitialized = true;
    LzmaDec_Init(&m_Decoder);
    m_OutputBuffer = new (std::nothrow) uint8_t[kOutputBufferSize];
    if (m_OutputBuffer == nullptr)
    {
        SetError(kWebStreamDecompressionError);
        return false;
    }
    // The size is stored before the flag, so a thread that acquires the flag as true also sees the
    // size.
    m_UncompressedSize.store(size, std::memory_order_release);
    m_LzmaHeaderParsed.store(true, std::memory_order_release);
    bytes += kLzmaHeaderSize;
    length -= kLzmaHeaderSize;
    return true;
}

void CompressedFileStream::Feed(const uint8_t* bytes, size_t length)
{
    if (GetError() != nullptr)
        return;
    if (!HasParsedLzmaHeader() && !ParseLzmaHeader(bytes, length))
        return;
    Decompress(bytes, length);
}

void CompressedFileStream::Decompress(const uint8_t* bytes, size_t length)
{
    while (length > 0 && GetError() == nullptr)
    {
        uint32_t produced = GetProduced();
        uint32_t remaining = GetUncompressedSize() - produced;
        // Input after the whole uncompressed size is ignored.
        if (remaining == 0)
            return;
        // Capping the chunk at what remains keeps the output from passing the stated size: with
        // 1000 stated and 990 produced, at most 10 bytes are decoded.
        SizeT outputSize = std::min<uint32_t>(kOutputBufferSize, remaining);
        // Goes in as the bytes available and comes back as the bytes consumed; outputSize works
        // the same way for the output.
        SizeT inputSize = length;
        ELzmaStatus status;
        ELzmaFinishMode finishMode = remaining <= uint32_t(kOutputBufferSize) ? LZMA_FINISH_END : LZMA_FINISH_ANY;
        SRes result = LzmaDec_DecodeToBuf(&m_Decoder, m_OutputBuffer, &outputSize, bytes, &inputSize, finishMode,
                                          &status);
        if (result != SZ_OK)
        {
            SetError(kWebStreamDecompressionError);
            return;
        }
        if (outputSize > 0)
        {
            // ConsumeOutput runs before the count is raised because the memory variant takes
            // GetProduced() as its write position. A reader of the count therefore never sees
            // bytes that are not stored yet, and a failed chunk is not counted.
            ConsumeOutput(m_OutputBuffer, outputSize);
            if (GetError() != nullptr)
                return;
            m_Produced.store(produced + uint32_t(outputSize), std::memory_order_release);
        }
        bytes += inputSize;
        length -= inputSize;
        // A decoder that takes nothing and gives nothing has ended its stream.
        if (inputSize == 0 && outputSize == 0)
            return;
    }
}

bool CompressedFileStream::IsSafeFileName(const std::string& name)
{
    if (name.empty() || name[0] == '.')
        return false;
    // The explicit length 3 keeps the zero byte in the set; without it the string would end before
    // that byte.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return false;
    return name.find("..") == std::string::npos;
}

// The layout is a big-endian count, then for each file a zero-terminated name, a 32-bit offset and
// a 32-bit size. One bad entry drops the whole directory. A quiet failure sets no error, so
// feeding can go on and the parse can be repeated with more output.
bool CompressedFileStream::ParseDirectory(const uint8_t* bytes, size_t length, bool quiet)
{
    m_Directory.clear();
    const uint8_t* cursor = bytes;
    const uint8_t* end = bytes + length;
    uint32_t count = 0;
    bool ok = ReadBigEndian32(cursor, end, count);
    // The count reserves nothing; an overlarge one ends at the first entry that runs past the
    // bytes.
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        const uint8_t* terminator = static_cast<const uint8_t*>(std::memchr(cursor, 0, size_t(end - cursor)));
        if (terminator == nullptr)
        {
            ok = false;
            break;
        }
        std::string name(reinterpret_cast<const char*>(cursor), size_t(terminator - cursor));
        cursor = terminator + 1;
        uint32_t offset = 0;
        uint32_t size = 0;
        ok = ReadBigEndian32(cursor, end, offset) && ReadBigEndian32(cursor, end, size);
        // A file must lie within the output and name nothing outside the stream's own files.
        if (ok && (!IsSafeFileName(name) || uint64_t(offset) + size > GetUncompressedSize()))
            ok = false;
        if (ok)
            AddDirectoryEntry(name, offset, offset + size);
    }
    if (!ok)
    {
        m_Directory.clear();
        if (!quiet)
            SetError(kWebStreamDirectoryError);
    }
    return ok;
}

CompressedFileStreamMemory::CompressedFileStreamMemory() : m_Blocks(nullptr), m_BlockCount(0)
{
}

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    uint8_t** blocks = GetBlocks();
    if (blocks == nullptr)
        return;
    // Blocks that output never reached are null, which delete[] accepts. Directory entries point
    // into this same array, so they must not be used after the stream is gone.
    for (size_t i = 0; i < m_BlockCount; ++i)
        delete[] blocks[i];
    delete[] blocks;
}

void CompressedFileStreamMemory::ConsumeOutput(const uint8_t* bytes, size_t n)
{
    uint8_t** blocks = GetBlocks();
    if (blocks == nullptr)
    {
        // The array is sized from the checked uncompressed size; each block
        // is allocated when output first reaches it.
        m_BlockCount = GetUncompressedSize() / kBlockSize + 1;
        // The parentheses null every slot, which marks a block as not yet allocated. The extra
        // block in the count holds a partial tail: two and a half blocks of output need three
        // slots.
        blocks = new (std::nothrow) uint8_t*[m_BlockCount]();
        if (blocks == nullptr)
        {
            ConsolePrintf("Could not allocate decompress buffer blocks array (size %d)\n", int(GetUncompressedSize()));
            SetError(kWebStreamDecompressionError);
            return;
        }
        m_Blocks.store(blocks, std::memory_order_release);
    }
    size_t position = GetProduced();
    while (n > 0)
    {
        size_t index = position / kBlockSize;
        size_t offset = position % kBlockSize;
        if (index >= m_BlockCount)
            return;
        if (blocks[index] == nullptr)
        {
            blocks[index] = new (std::nothrow) uint8_t[kBlockSize];
            if (blocks[index] == nullptr)
            {
                ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n", int(kBlockSize));
                SetError(kWebStreamDecompressionError);
                return;
            }
        }
        // With 10 bytes of room in the block and 25 to copy, this pass takes 10 and the next
        // starts at offset 0 of the following block.
        size_t piece = std::min(n, size_t(kBlockSize) - offset);
        std::memcpy(blocks[index] + offset, bytes, piece);
        bytes += piece;
        n -= piece;
        position += piece;
    }
}

void CompressedFileStreamMemory::AddDirectoryEntry(const std::string& name, uint32_t start, uint32_t end)
{
    // A file whose bytes are not all decoded yet is left out without failing the parse; a later
    // parse rebuilds the directory and can add it. A repeated name overwrites the earlier entry.
    if (end > GetProduced())
        return;
    DirectoryEntry& entry = m_Directory[name];
    entry.start = start;
    entry.end = end;
    entry.blocks = GetBlocks();
}

bool CompressedFileStreamMemory::ParseDirectoryFromBlocks(bool quiet)
{
    uint8_t** blocks = GetBlocks();
    uint32_t produced = GetProduced();
    if (blocks == nullptr || blocks[0] == nullptr)
    {
        m_Directory.clear();
        if (!quiet)
            SetError(kWebStreamDirectoryError);
        return false;
    }
    // Blocks are not contiguous in memory, so the directory has to fit in the first one, and only
    // the part already produced is read.
    return ParseDirectory(blocks[0], std::min<uint32_t>(produced, kBlockSize), quiet);
}
