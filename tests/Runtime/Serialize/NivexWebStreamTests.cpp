// Streamed bundles: the header parse, and the decompression of bundles made
// by the bundle writer, fed in pieces as a download would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Serialize/CompressedFileStream.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "Support/TextAssetBundles.h"
#include "tools/lib/StreamedBundleWriter.h"

namespace
{
// Turns the vector into the begin and end pointers the parser wants. The result is 0 for a parsed
// header, 1 when more bytes are needed and 2 for a refusal, as the header test below spells out.
int Parse(const std::vector<uint8_t>& bytes, NivexWebHeader& header)
{
    return NivexWebStream::ParseHeader(header, bytes.data(), bytes.data() + bytes.size());
}

// Feeds the download in pieces, the last one marked, and waits for the end.
NivexWebStream* Decompress(const std::vector<uint8_t>& download, size_t piece = 5000)
{
    // The header is parsed from the complete download, so anything but a parsed header gives null,
    // and callers check for null before they use the stream.
    NivexWebHeader header;
    if (Parse(download, header) != NivexWebStream::kHeaderParsed)
        return nullptr;
    NivexWebStream* stream = NivexWebStream::Create(header);
    // A download of 12000 bytes goes in as 5000, 5000 and 2000, and only the 2000 carries the
    // last-data mark because at + n then equals the size.
    for (size_t at = 0; at < download.size(); at += piece)
    {
        size_t n = std::min(piece, download.size() - at);
        stream->AddData(download.data() + at, n, at + n == download.size());
    }
    // The stream may still be working when the last piece is in, so callers could not yet rely on
    // its state without this wait. They release the stream they get.
    stream->WaitAndUpdate();
    return stream;
}

// 250000 bytes span more than two blocks of 102400, which the block-end checks need. The large
// file is added first, yet the small one comes first in the data, and the last test relies on
// that.
StreamedBundleWriter TwoFileBundle()
{
    StreamedBundleWriter writer;
    writer.AddFile("CustomAssetBundle-b", NoiseBytes(250000, 3));
    writer.AddFile("CustomAssetBundle-a", NoiseBytes(1000, 9));
    return writer;
}
} // namespace

TEST(NivexWebStreamHeader, ParsesOrAsksForMoreOrRefuses)
{
    NivexWebHeader header;
    // A hundred bytes that do not begin as a header are refused (2), not answered with a request
    // for more.
    std::vector<uint8_t> other(100, 'x');
    other[20] = 0;
    EXPECT_EQ(2, Parse(other, header));

    // The second argument is the byte count to wait for. Stating 50 more than the header's own
    // size gives 1 until 50 further bytes arrive, even though every header field can already be
    // read.
    size_t headerBytes = StreamedBundleWriter::WriteHeader(2, 0, 1, {{10, 20}}).size();
    std::vector<uint8_t> large = StreamedBundleWriter::WriteHeader(2, uint32_t(headerBytes + 50), 1, {{10, 20}});
    EXPECT_EQ(1, Parse(large, header));
    large.resize(large.size() + 50);
    EXPECT_EQ(0, Parse(large, header));

    // The third argument, 3, is larger than the two level entries, which is refused and not merely
    // incomplete.
    EXPECT_EQ(2, Parse(StreamedBundleWriter::WriteHeader(2, 0, 3, {{1, 2}, {3, 4}}), header));

    // Only version 2 carries the last number. The four bytes appended to the version 1 header end
    // in 7, so a parser that read them anyway would leave a value other than 0.
    NivexWebHeader v1, v2;
    std::vector<uint8_t> versionOne = StreamedBundleWriter::WriteHeader(1, 0, 1, {{1, 2}});
    versionOne.push_back(0);  // would be read as the last number's first byte
    versionOne.insert(versionOne.end(), {0, 0, 7});
    EXPECT_EQ(0, Parse(versionOne, v1));
    EXPECT_EQ(0u, v1.lastNumber);
    std::vector<uint8_t> versionTwo = StreamedBundleWriter::WriteHeader(2, 0, 1, {{1, 2}});
    // The number is stored with its high byte first, so changing the final byte to 9 makes the
    // whole number 9.
    versionTwo.back() = 9;
    EXPECT_EQ(0, Parse(versionTwo, v2));
    EXPECT_EQ(9u, v2.lastNumber);
    ASSERT_EQ(1u, v2.levels.size());
    EXPECT_EQ(2u, v2.levels[0].second);
    // With one byte of the last number gone the header is incomplete again, hence 1 and not 2.
    versionTwo.pop_back();
    EXPECT_EQ(1, Parse(versionTwo, v2));

    // A level count far beyond the bytes is not sized.
    NivexWebHeader huge;
    // The stated count is 0x7fffffff with no entries behind it. The parser must ask for more bytes
    // before it makes room for the levels.
    EXPECT_EQ(1, Parse(StreamedBundleWriter::WriteHeader(2, 0, 0, {}, 0x7fffffffu), huge));
    EXPECT_TRUE(huge.levels.empty());
}

TEST(NivexWebStreamDecompression, AWholeBundleFinishesWithItsDirectory)
{
    std::vector<uint8_t> download = TwoFileBundle().Write();
    NivexWebStream* stream = Decompress(download);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(nullptr, stream->GetError());
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_EQ(1, stream->GetLevelsAvailable());
    EXPECT_TRUE(stream->IsPlayable());
    CompressedFileStreamMemory* memory = stream->GetMemoryStream();
    ASSERT_NE(nullptr, memory);
    const CompressedFileStream::Directory& directory = memory->GetDirectory();
    ASSERT_EQ(2u, directory.size());
    const CompressedFileStream::DirectoryEntry& b = directory.at("CustomAssetBundle-b");
    EXPECT_EQ(250000u, b.end - b.start);
    // The bytes across block ends read back as written.
    std::vector<uint8_t> expected = NoiseBytes(250000, 3);
    // Start offsets count from the beginning of all the data, not of the file. With a start of
    // 1100, byte 102399 would lie at 103499, which is block 1, offset 1099.
    for (uint32_t i : {0u, 102399u, 102400u, 249999u})
    {
        uint32_t at = b.start + i;
        EXPECT_EQ(expected[i], b.blocks[at / 102400][at % 102400]) << i;
    }
    // The count covers the whole download, header included, so nothing may be left over at the
    // end.
    EXPECT_EQ(download.size(), stream->GetCompressedBytesConsumed());
    stream->Release();
    // The count is shared by all streams in the process, so it reaches 0 only after Release, and a
    // stream left over from an earlier test would show here as well.
    EXPECT_EQ(0, NivexWebStream::GetLiveStreamCount());
}

TEST(NivexWebStreamDecompression, MalformedBundlesFailWithTheirMessage)
{
    struct Case
    {
        const char* name;
        StreamedBundleOptions options;
        const char* error;
    };
    // Each case starts from default options and changes one field, so the message can come from
    // that one defect alone.
    std::vector<Case> cases(5);
    cases[0] = {"one byte short", {}, kWebStreamBadLengthError};
    cases[0].options.decompressedTrim = 1;
    cases[1] = {"corrupt property byte", {}, kWebStreamPropertiesError};
    cases[1].options.corruptPropertyByte = 0xff;
    cases[2] = {"corrupt data", {}, kWebStreamDecompressionError};
    cases[2].options.corruptDataAt = 40;
    cases[3] = {"oversized uncompressed size", {}, kWebStreamPropertiesError};
    // The cast comes first because 3 << 30 is 3221225472, more than a 32-bit int holds.
    cases[3].options.uncompressedSizeDelta = int64_t(3) << 30;
    cases[4] = {"directory past the data", {}, kWebStreamDirectoryError};
    // 1 << 20 is 1048576, far beyond the roughly 251000 bytes of the two files.
    cases[4].options.directoryOffsetDelta = 1 << 20;
    for (const Case& c : cases)
    {
        // The damage lies behind the header, so the header still parses and a stream comes back.
        // The failure shows only in its error text.
        NivexWebStream* stream = Decompress(TwoFileBundle().Write(c.options));
        ASSERT_NE(nullptr, stream) << c.name;
        EXPECT_STREQ(c.error, stream->GetError()) << c.name;
        // No level may count as available after a failure, not even when the data is just one byte
        // short.
        EXPECT_EQ(0, stream->GetLevelsAvailable()) << c.name;
        stream->Release();
    }
}

TEST(NivexWebStreamDecompression, UnsafeFileNamesAreRefused)
{
    // Covered are a parent path, a leading dot, both kinds of slash and two dots inside a name. A
    // single inner dot is fine, as the check after the loop shows.
    for (const char* name : {"../evil", ".hidden", "a/b", "a\\b", "x..y"})
    {
        StreamedBundleWriter writer;
        writer.AddFile(name, NoiseBytes(100, 1));
        NivexWebStream* stream = Decompress(writer.Write());
        ASSERT_NE(nullptr, stream);
        EXPECT_STREQ(kWebStreamDirectoryError, stream->GetError()) << name;
        stream->Release();
    }
    EXPECT_TRUE(CompressedFileStream::IsSafeFileName("CustomAssetBundle-x.sharedAssets"));
}

TEST(NivexWebStreamDecompression, TheFirstChunkWaitsForAFullChunkOrTheLastData)
{
    std::vector<uint8_t> download = TwoFileBundle().Write();
    // The slices below need at least one byte beyond the first chunk.
    ASSERT_GT(download.size(), size_t(NivexWebStream::kChunkSize));
    NivexWebHeader header;
    ASSERT_EQ(0, Parse(download, header));
    NivexWebStream* stream = NivexWebStream::Create(header);
    // One byte less than a chunk, without the last-data mark, must leave the consumed count at 0.
    // The sleep gives the stream time to start too early if it were going to.
    stream->AddData(download.data(), NivexWebStream::kChunkSize - 1, false);
    Thread::SleepSeconds(0.2);
    EXPECT_EQ(0u, stream->GetCompressedBytesConsumed());
    stream->AddData(download.data() + NivexWebStream::kChunkSize - 1, 1, false);
    // Polls for at most 100 times 0.02 seconds, two seconds in all, so a stream that never starts
    // fails the check below instead of hanging the test.
    for (int i = 0; i < 100 && stream->GetCompressedBytesConsumed() == 0; ++i)
        Thread::SleepSeconds(0.02);
    EXPECT_EQ(size_t(NivexWebStream::kChunkSize), stream->GetCompressedBytesConsumed());
    EXPECT_FALSE(stream->IsFinished());
    stream->AddData(download.data() + NivexWebStream::kChunkSize, download.size() - NivexWebStream::kChunkSize, true);
    stream->WaitAndUpdate();
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_EQ(nullptr, stream->GetError());
    stream->Release();
}

TEST(NivexWebStreamDecompression, LevelsAndFilesAppearOnceTheirDataIsProduced)
{
    // 6000 bytes of output with levels ending at 1000, 5000 and 9000.
    StreamedBundleWriter small;
    // The directory takes 28 of the 6000 bytes: 4, then 16 for the 15 characters of the name and
    // its end, then 8. The assert below holds this sum to the writer.
    small.AddFile("BuildPlayer-One", NoiseBytes(6000 - 4 - 16 - 8, 5));
    StreamedBundleOptions options;
    options.levelEnds = {1000, 5000, 9000};
    options.levelsBeforePlay = 3;
    ASSERT_EQ(6000u, small.BuildDecompressed(options).size());
    NivexWebStream* stream = Decompress(small.Write(options));
    ASSERT_NE(nullptr, stream);
    // The ends 1000 and 5000 lie within the 6000 bytes and 9000 does not, so two levels are
    // available. Play needs three.
    EXPECT_EQ(2, stream->GetLevelsAvailable());
    EXPECT_FALSE(stream->IsPlayable());
    stream->Release();

    // After the first chunk only the small file that comes first is complete.
    std::vector<uint8_t> download = TwoFileBundle().Write();
    NivexWebHeader header;
    ASSERT_EQ(0, Parse(download, header));
    stream = NivexWebStream::Create(header);
    stream->AddData(download.data(), NivexWebStream::kChunkSize, false);
    CompressedFileStreamMemory* memory = stream->GetMemoryStream();
    for (int i = 0; i < 200 && stream->GetCompressedBytesConsumed() == 0; ++i)
        Thread::SleepSeconds(0.01);
    // The directory can be parsed while data is still missing. It then lists only files whose
    // bytes are all there, so it has to be parsed again after the rest has arrived.
    ASSERT_TRUE(memory->ParseDirectoryFromBlocks(true));
    EXPECT_EQ(1u, memory->GetDirectory().count("CustomAssetBundle-a"));
    EXPECT_EQ(0u, memory->GetDirectory().count("CustomAssetBundle-b"));
    stream->AddData(download.data() + NivexWebStream::kChunkSize, download.size() - NivexWebStream::kChunkSize, true);
    stream->WaitAndUpdate();
    ASSERT_TRUE(memory->ParseDirectoryFromBlocks(true));
    EXPECT_EQ(2u, memory->GetDirectory().size());
    stream->Release();
}
