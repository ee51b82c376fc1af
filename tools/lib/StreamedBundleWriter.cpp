/*
 * Builds the bundle from the inside out: sorted files are laid out behind a directory, that block
 * is LZMA-compressed, and a header is put in front. Integers in the directory and the header are
 * big-endian, while the size inside the LZMA header is little-endian. Write drives the other steps
 * and applies the options between them, so each distortion touches one layer and leaves the
 * earlier ones as built. Files must be added before Write or BuildDecompressed, which read the
 * list without changing it.
 */
#include "tools/lib/StreamedBundleWriter.h"

#include <algorithm>
#include <cstdlib>

#include "LzmaEnc.h"

namespace
{
void* EncoderAlloc(void*, size_t size)
{
    return size == 0 ? nullptr : std::malloc(size);
}

void EncoderFree(void*, void* address)
{
    std::free(address);
}

ISzAlloc gEncoderAllocator = {&EncoderAlloc, &EncoderFree};

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
} // namespace

void StreamedBundleWriter::AddFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    m_Files.push_back(StreamedBundleFile{name, bytes});
    // Re-sorted on each add, so the order of calls does not matter for distinct names. A repeated
    // name is kept as a second entry, and the order of the two is unspecified.
    std::sort(m_Files.begin(), m_Files.end(),
              [](const StreamedBundleFile& a, const StreamedBundleFile& b) { return a.name < b.name; });
}

std::vector<uint8_t> StreamedBundleWriter::BuildDecompressed(const StreamedBundleOptions& options) const
{
    // Four bytes for the file count, then per file its name, the terminating zero, and two 4-byte
    // fields for offset and size.
    size_t directorySize = 4;
    for (const StreamedBundleFile& file : m_Files)
        directorySize += file.name.size() + 1 + 8;
    // Files start at 4-byte boundaries of the decompressed data, which the
    // alignment of their stored fields is measured from.
    std::vector<uint32_t> offsets;
    uint32_t offset = uint32_t(directorySize);
    for (const StreamedBundleFile& file : m_Files)
    {
        // With files "a" (5 bytes) and "b", the directory takes 4 + 2 * 10 = 24 bytes, so "a"
        // starts at 24 and ends at 29, and "b" is rounded up to 32.
        offset = (offset + 3u) & ~3u;
        offsets.push_back(offset);
        offset += uint32_t(file.bytes.size());
    }
    std::vector<uint8_t> out;
    PutBigEndian32(out, uint32_t(m_Files.size()));
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        PutString(out, m_Files[i].name);
        // Clamped to the file's own offset so that the overlap alone cannot take the entry below
        // zero. Only the directory entry moves; the bytes stay at offsets[i].
        int64_t overlap = i > 0 ? int64_t(std::min<uint32_t>(options.overlapBytes, offsets[i])) : 0;
        PutBigEndian32(out, uint32_t(int64_t(offsets[i]) + options.directoryOffsetDelta - overlap));
        PutBigEndian32(out, uint32_t(m_Files[i].bytes.size()));
    }
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        // Zero-fills the gap up to the aligned start, 3 bytes before "b" in the case above.
        out.resize(offsets[i], 0);
        out.insert(out.end(), m_Files[i].bytes.begin(), m_Files[i].bytes.end());
    }
    return out;
}

std::vector<uint8_t> StreamedBundleWriter::Compress(const std::vector<uint8_t>& data, uint64_t declaredSize)
{
    CLzmaEncProps properties;
    LzmaEncProps_Init(&properties);
    properties.level = 5;
    properties.dictSize = 1u << 20;
    std::vector<uint8_t> out(13 + data.size() + data.size() / 3 + 1024);
    SizeT propertiesSize = LZMA_PROPS_SIZE;
    // Passed in as the room left after the 13 header bytes; the encoder replaces it with the
    // length written, which the final resize relies on.
    SizeT compressedSize = out.size() - 13;
    LzmaEncode(out.data() + 13, &compressedSize, data.data(), data.size(), &properties, out.data(), &propertiesSize,
               0, nullptr, &gEncoderAllocator, &gEncoderAllocator);
    // The properties fill bytes 0 to 4, so the size starts at byte 5, lowest byte first. No end
    // mark is requested from the encoder, so a reader depends on this size to know where the data
    // ends.
    for (int i = 0; i < 8; ++i)
        out[5 + i] = uint8_t(declaredSize >> (8 * i));
    out.resize(13 + compressedSize);
    return out;
}

std::vector<uint8_t> StreamedBundleWriter::WriteHeader(uint32_t version, uint32_t headerSize,
                                                       uint32_t levelsBeforePlay,
                                                       const std::vector<std::pair<uint32_t, uint32_t>>& levels,
                                                       uint32_t levelCountOverride)
{
    std::vector<uint8_t> out;
    PutString(out, "NivexWeb");
    PutBigEndian32(out, version);
    PutString(out, "1.0");
    PutString(out, "2.6.1");
    PutBigEndian32(out, 0);
    PutBigEndian32(out, headerSize);
    PutBigEndian32(out, levelsBeforePlay);
    // 0xffffffff means no override; any other value, 0 included, is written as the count while the
    // entries below still follow the real list.
    PutBigEndian32(out, levelCountOverride != 0xffffffffu ? levelCountOverride : uint32_t(levels.size()));
    for (const auto& level : levels)
    {
        PutBigEndian32(out, level.first);
        PutBigEndian32(out, level.second);
    }
    if (version >= 2)
        PutBigEndian32(out, 0);
    return out;
}

std::vector<uint8_t> StreamedBundleWriter::Write(const StreamedBundleOptions& options) const
{
    std::vector<uint8_t> data = BuildDecompressed(options);
    // Taken before the trim, and used both in the LZMA header and as the end of the default level.
    uint64_t declared = uint64_t(int64_t(data.size()) + options.uncompressedSizeDelta);
    if (options.decompressedTrim > 0)
        data.resize(data.size() - std::min<size_t>(options.decompressedTrim, data.size()));
    std::vector<uint8_t> lzma = Compress(data, declared);
    if (options.corruptPropertyByte >= 0)
        lzma[0] = uint8_t(options.corruptPropertyByte);
    if (options.corruptDataAt >= 0)
    {
        // XOR with a nonzero constant changes every byte from here to the end; an offset past the
        // end changes nothing.
        for (size_t i = 13 + size_t(options.corruptDataAt); i < lzma.size(); ++i)
            lzma[i] ^= 0x5a;
    }
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    if (options.levelEnds.empty())
        levels.push_back(std::make_pair(uint32_t(lzma.size()), uint32_t(declared)));
    // Each level gets the full compressed length as its compressed end, so levels differ only in
    // their uncompressed ends.
    for (uint32_t end : options.levelEnds)
        levels.push_back(std::make_pair(uint32_t(lzma.size()), end));
    uint32_t beforePlay = std::min<uint32_t>(options.levelsBeforePlay, uint32_t(levels.size()));
    // The first pass only measures. The size field has a fixed width, so the second pass has the
    // same length: 51 bytes for version 2 with one level.
    std::vector<uint8_t> header = WriteHeader(options.version, 0, beforePlay, levels);
    header = WriteHeader(options.version, uint32_t(header.size()), beforePlay, levels);
    header.insert(header.end(), lzma.begin(), lzma.end());
    return header;
}
