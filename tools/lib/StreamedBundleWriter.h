#pragma once
// StreamedBundleWriter: builds a streamed bundle in memory for tests, the
// fuzz corpora and benchmarks: the "NivexWeb" header with its level table,
// then one LZMA stream (the SDK's encoder, 13-byte header with the real
// uncompressed size) holding the directory and the named files in name
// order. The knobs make the malformed bundles the readers must refuse.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct StreamedBundleFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};

struct StreamedBundleOptions
{
    uint32_t version = 2;
    // Uncompressed ends of the levels; empty gives one level ending at the
    // whole uncompressed size.
    std::vector<uint32_t> levelEnds;
    uint32_t levelsBeforePlay = 1;
    // Added to the uncompressed size written in the LZMA header.
    int64_t uncompressedSizeDelta = 0;
    // Bytes cut from the end of the data before compression, the size
    // staying that of the whole data ("Bad file length.").
    uint32_t decompressedTrim = 0;
    // Replaces the first LZMA property byte when set.
    int corruptPropertyByte = -1;
    // Flips bytes of the compressed data from this offset on (after the
    // 13-byte LZMA header) when not negative.
    int corruptDataAt = -1;
    // Per file, an offset added to its directory entry.
    int32_t directoryOffsetDelta = 0;
    // Per file after the first, its directory offset moved back by this many
    // bytes, so that it overlaps the file before it.
    uint32_t overlapBytes = 0;
};

class StreamedBundleWriter
{
public:
    void AddFile(const std::string& name, const std::vector<uint8_t>& bytes);
    // The decompressed data: directory, then the files in name order.
    std::vector<uint8_t> BuildDecompressed(const StreamedBundleOptions& options = StreamedBundleOptions()) const;
    // The whole download.
    std::vector<uint8_t> Write(const StreamedBundleOptions& options = StreamedBundleOptions()) const;

    // LZMA compression of data with the 13-byte header (size as given).
    static std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, uint64_t declaredSize);
    // The header alone, for the parse tests.
    static std::vector<uint8_t> WriteHeader(uint32_t version, uint32_t headerSize, uint32_t levelsBeforePlay,
                                            const std::vector<std::pair<uint32_t, uint32_t>>& levels,
                                            uint32_t levelCountOverride = 0xffffffffu);

private:
    std::vector<StreamedBundleFile> m_Files;
};
