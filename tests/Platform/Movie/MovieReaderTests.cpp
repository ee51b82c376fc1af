// The movie reader over FFmpeg on movies made at test time by the fixture
// writer: frames at their times with their colours, the tone resampled to
// the asked rate, and every kind of damaged input ending in an error text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Movie/MovieFixtureWriter.h"
#include "Platform/Movie/MovieReader.h"
#include "Runtime/Utilities/File.h"
#include "tests/Platform/Movie/MovieTestSupport.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// Encodes small movies at run time, opens them through MovieReader and checks what comes out.
// ReadAll calls ReadNext until the end, an error or its guard, and gathers the frames, the sound
// and the outcome in one record that the tests then compare. The decoding and damage tests run
// their inputs both from a temporary file and from memory, so both ways of opening must agree. The
// remaining tests cover inputs that Open itself must refuse: lists of other files, other URL
// schemes and a server that stays silent.
struct ReadMovie
{
    std::vector<MovieVideoFrame> frames;
    // Interleaved samples of the whole movie: the same vector is handed to each ReadNext, which
    // adds to it.
    std::vector<float> audio;
    std::string error;
    // True only when the reader reported its end. False with an empty error means that ReadAll ran
    // into its guard.
    bool ended = false;
};

ReadMovie ReadAll(MovieReader& reader)
{
    ReadMovie out;
    // Bounds a reader that never reports an end or an error. Running out leaves ended false and
    // the error empty, which the tests take as a failure.
    for (int guard = 0; guard < 10000; ++guard)
    {
        MovieVideoFrame frame;
        // A step that is none of the three handled below simply goes round again; sound it
        // delivered is already in out.audio.
        MovieReader::Step step = reader.ReadNext(frame, out.audio, out.error);
        if (step == MovieReader::kStepVideoFrame)
            out.frames.push_back(frame);
        else if (step == MovieReader::kStepEnd)
        {
            out.ended = true;
            break;
        }
        else if (step == MovieReader::kStepError)
            break;
    }
    return out;
}

// Points at the four RGBA bytes of the middle pixel. For 64 x 48 that is (24 * 64 + 32) * 4 = byte
// 6272. The pointer refers to the frame's own buffer, so the frame must outlive it.
const uint8_t* Centre(const MovieVideoFrame& frame)
{
    return &frame.rgba[(size_t(frame.height / 2) * size_t(frame.width) + size_t(frame.width / 2)) * 4];
}
} // namespace

// Colours are compared within 12 of 255 per channel (lossy video), times
// within 1 ms, the tone within 2 Hz.
TEST(MovieReader, DecodesFramesAtTheirTimesAndTheToneAtTheAskedRateFromFilesAndMemory)
{
    for (const char* container : {"mp4", "avi"})
    {
        SCOPED_TRACE(container);
        MovieFixture fixture = ThreeColourMovie();
        fixture.container = container;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(EncodeMovieFixture(fixture, bytes, error)) << error;
        TemporaryMovieFile file(bytes, container);

        MovieReaderSettings settings;
        settings.audioSampleRate = 48000;
        settings.audioChannels = 2;
        // The same bytes and settings go through both ways of opening, each with a new reader, and
        // must pass the same checks.
        for (bool fromMemory : {false, true})
        {
            SCOPED_TRACE(fromMemory ? "memory" : "file");
            MovieReader reader;
            ASSERT_TRUE(fromMemory ? reader.OpenMemory(bytes.data(), bytes.size(), settings, error)
                                   : reader.Open(file.path, settings, error))
                << error;
            EXPECT_EQ(reader.GetWidth(), 64);
            EXPECT_EQ(reader.GetHeight(), 48);
            EXPECT_TRUE(reader.HasAudio());
            ReadMovie movie = ReadAll(reader);
            ASSERT_TRUE(movie.ended) << movie.error;
            ASSERT_EQ(movie.frames.size(), 3u);
            for (size_t i = 0; i < 3; ++i)
            {
                const MovieVideoFrame& frame = movie.frames[i];
                // The three frames are due at 0, 0.1 and 0.2 s.
                EXPECT_NEAR(frame.time, 0.1 * double(i), 0.001);
                ASSERT_EQ(frame.rgba.size(), 64u * 48u * 4u);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(Centre(frame)[c], fixture.frameColors[i][size_t(c)], 12) << "frame " << i;
                EXPECT_EQ(Centre(frame)[3], 255);
            }
            // 0.3 s of stereo at 48 kHz (the encoder may pad a block).
            const size_t frames = movie.audio.size() / 2;
            // Exactly 0.3 s would be 14400 frames; the bounds allow about 13440 to 17280.
            EXPECT_GE(frames, size_t(0.28 * 48000));
            EXPECT_LE(frames, size_t(0.36 * 48000));
            std::vector<float> left(frames);
            for (size_t i = 0; i < frames; ++i)
                left[i] = movie.audio[i * 2];
            // Measures only the middle half, so that silence or padding at either end of the coded
            // sound does not shift the result.
            EXPECT_NEAR(MeasureFrequency(left, long(frames / 4), long(frames * 3 / 4), 48000), 440.0, 2.0);
        }
    }
}

TEST(MovieReader, DamagedOrUnsuitableMoviesEndWithAnErrorAndNoCrash)
{
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(EncodeMovieFixture(ThreeColourMovie(), good, error)) << error;
    MovieFixture wide = ThreeColourMovie();
    // Just past the 4096 limit in width only. The small height, the single frame and the missing
    // tone keep this movie cheap to encode.
    wide.width = 4112;
    wide.height = 16;
    wide.frameColors.resize(1);
    wide.toneFrequency = 0.0;
    std::vector<uint8_t> tooWide;
    ASSERT_TRUE(EncodeMovieFixture(wide, tooWide, error)) << error;
    std::vector<uint8_t> soundOnly;
    MovieFixture sound = ThreeColourMovie();
    sound.withVideo = false;
    ASSERT_TRUE(EncodeMovieFixture(sound, soundOnly, error)) << error;
    // Garbage over the middle of the file, where the coded pictures are.
    std::vector<uint8_t> scrambled = good;
    // Covers the second and third quarters and leaves both ends of the file as they were. The
    // bytes are computed from the index, so the damage is the same on each run.
    for (size_t i = scrambled.size() / 4; i < scrambled.size() * 3 / 4; ++i)
        scrambled[i] = uint8_t(i * 37u + 11u);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* errorPart; // what the error names; empty: any error, or an early end
    };
    const std::string text = "this is not a movie, only a line of text\n";
    const std::vector<Case> cases = {
        {"empty", {}, ""},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), ""},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), ""},
        {"scrambled", scrambled, ""},
        {"no video", soundOnly, "no video stream"},
        {"too wide", tooWide, "larger than 4096 x 4096"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets the mp4 ending, whatever its bytes are, so the refusal has to come from
        // the content.
        TemporaryMovieFile file(c.bytes, "mp4");
        for (bool fromMemory : {false, true})
        {
            MovieReader reader;
            std::string message;
            // For the empty case data() may be null with a size of 0, and the reader must answer
            // that with an error as well.
            bool opened = fromMemory ? reader.OpenMemory(c.bytes.data(), c.bytes.size(), MovieReaderSettings(), message)
                                     : reader.Open(file.path, MovieReaderSettings(), message);
            ReadMovie movie;
            // Damage may show at opening or only while reading. Both ways put their text in
            // movie.error, so the checks below need not know which it was.
            if (opened)
                movie = ReadAll(reader);
            else
                movie.error = message;
            if (std::string(c.name) == "scrambled")
            {
                // Damage the decoder hides still ends the movie, early or at its end.
                EXPECT_TRUE(movie.ended || !movie.error.empty());
                // Skips the stricter checks, since a decoder may conceal the damage and reach a
                // normal end.
                continue;
            }
            EXPECT_FALSE(movie.ended);
            EXPECT_FALSE(movie.error.empty());
            EXPECT_NE(movie.error.find(c.errorPart), std::string::npos) << movie.error;
            // Reading on after the failure answers the failure again.
            if (opened)
            {
                MovieVideoFrame frame;
                std::vector<float> audio;
                std::string again;
                // Asked only of a reader that did open. The failure must be lasting: it may not
                // turn into an end or a further frame.
                EXPECT_EQ(reader.ReadNext(frame, audio, again), MovieReader::kStepError);
            }
        }
    }
}

// A list naming other files would open them in the reader's name.
TEST(MovieReader, ListsOfFurtherFilesAreNotOpened)
{
    std::vector<uint8_t> movie;
    std::string error;
    ASSERT_TRUE(EncodeMovieFixture(ThreeColourMovie(), movie, error)) << error;
    const std::string pattern = MakeScratchFolder("nivex-movie-list");
    ASSERT_FALSE(pattern.empty());
    const std::string folder = pattern;
    // A good movie under the name that both lists give, so a reader that followed a list would
    // find something to play and the refusal could not be put down to a missing file.
    ASSERT_TRUE(WriteBytesToFile(movie.data(), movie.size(), folder + "/inner.mp4"));
    const std::string lists[] = {
        "ffconcat version 1.0\nfile inner.mp4\n",
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ninner.mp4\n#EXT-X-ENDLIST\n",
    };
    for (const std::string& list : lists)
    {
        // Written over the same name for each list, with an mp4 ending that does not give the list
        // away.
        ASSERT_TRUE(WriteBytesToFile(list.data(), list.size(), folder + "/list.mp4"));
        MovieReader reader;
        EXPECT_FALSE(reader.Open(folder + "/list.mp4", MovieReaderSettings(), error)) << list;
        EXPECT_FALSE(error.empty());
    }
    DeleteFileOrFolderRecursive(folder);
}

TEST(MovieReader, RefusesSchemesOtherThanTheWebAndGivesUpOnASilentServerAtItsTimeLimit)
{
    for (const char* url : {"ftp://example.invalid/a.mp4", "file:///etc/passwd", "rtmp://example.invalid/live"})
    {
        MovieReader reader;
        std::string error;
        EXPECT_FALSE(reader.Open(url, MovieReaderSettings(), error)) << url;
        // The text must name the scheme rule, so an address that merely failed to resolve or a
        // file that could not be read would not pass.
        EXPECT_NE(error.find("only http and https"), std::string::npos) << error;
    }

    SilentServer server;
    ASSERT_GT(server.port, 0);
    MovieReaderSettings settings;
    // Half a second keeps the test short, and the expected text shows that the limit ended the
    // wait and not a refused connection.
    settings.timeoutSeconds = 0.5;
    MovieReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open("http://127.0.0.1:" + std::to_string(server.port) + "/movie.mp4", settings, error));
    EXPECT_NE(error.find("no answer within the time limit"), std::string::npos) << error;
}
