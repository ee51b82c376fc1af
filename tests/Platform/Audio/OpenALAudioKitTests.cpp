// The audio kit over OpenAL Soft: decoding from memory, file windows and
// callbacks, and result texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "AudioTestSupport.h"

using namespace AudioKit;

namespace
{
// Memory sounds are passed as a bare pointer, so the length here is the kit's only word on where
// the bytes end.
CreateSoundInfo MemoryInfo(const std::vector<unsigned char>& bytes, int type = kSoundTypeUnknown)
{
    CreateSoundInfo info;
    info.length = unsigned(bytes.size());
    info.suggestedsoundtype = type;
    return info;
}

// The byte pointer travels in the argument that otherwise holds a path, and kModeOpenMemory, added
// here, tells the two apart. Callers that expect a failure pass `result`, since the sound handle
// alone does not say why.
Sound MakeSound(System* system, const std::vector<unsigned char>& bytes, uint32_t mode, Result* result = nullptr)
{
    CreateSoundInfo info = MemoryInfo(bytes);
    Sound sound;
    Result r = system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | kModeOpenMemory, &info, &sound);
    if (result)
        *result = r;
    return sound;
}

} // namespace

TEST(AudioKitResults, TextsFollowTheCodes)
{
    EXPECT_STREQ("No errors.", ResultString(kResultOK));
    EXPECT_STREQ("Unsupported file or audio format.", ResultString(kResultFormat));
    EXPECT_STREQ("Unknown error.", ResultString(98));
    EXPECT_STREQ("Unknown error.", ResultString(-1));
    // Each code from 1 to 97 must have a text of its own kind, not the fallback; 98 above is the
    // first code past the range.
    for (int code = 1; code <= 97; ++code)
        EXPECT_STRNE("Unknown error.", ResultString(code)) << code;
}

TEST(AudioKitDecoding, HalfSecondToneInEveryContainerReportsItsFormat)
{
    System* system = MakeSystem(kOutputRenderByCall);
    ASSERT_NE(system, nullptr);
    struct Case
    {
        const char* kind;
        int type;
        // Zero for the containers whose length must be exact. MP3 works in whole blocks with
        // encoder padding, so its length may differ by up to 1152 frames.
        unsigned frameTolerance;
    } cases[] = {{"wav", kSoundTypeWAV, 0}, {"aiff", kSoundTypeAIFF, 0}, {"ogg", kSoundTypeOggVorbis, 0},
                 {"mp3", kSoundTypeMPEG, 1152}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        std::vector<unsigned char> bytes = MakeToneFile(c.kind, 440, 0.5, 22050);
        ASSERT_FALSE(bytes.empty());
        // Runs every container twice, loaded as a plain sound and opened as a stream; both must
        // report the same facts.
        for (uint32_t extra : {0u, uint32_t(kModeCreateStream)})
        {
            Result r;
            Sound sound = MakeSound(system, bytes, kMode2D | extra, &r);
            ASSERT_EQ(kResultOK, r);
            unsigned ms = 0, frames = 0;
            int type = 0, channels = 0;
            float frequency = 0;
            system->soundGetLength(sound, &ms, kTimeUnitMilliseconds);
            system->soundGetLength(sound, &frames, kTimeUnitPCM);
            system->soundGetFormat(sound, &type, nullptr, &channels, nullptr);
            system->soundGetDefaults(sound, &frequency, nullptr, nullptr, nullptr);
            EXPECT_EQ(c.type, type);
            EXPECT_NEAR(11025.0, double(frames), c.frameTolerance);
            // The frame tolerance in time: 1152 frames at 22050 Hz are about 52.2 ms. Exact
            // containers get 1 ms for rounding.
            EXPECT_NEAR(500.0, double(ms), c.frameTolerance ? 1152000.0 / 22050 : 1.0);
            EXPECT_EQ(22050.0f, frequency);
            EXPECT_EQ(1, channels);
            EXPECT_EQ(kResultOK, system->soundRelease(sound));
            // A released handle must be refused, not taken for a live sound.
            EXPECT_EQ(kResultInvalidHandle, system->soundRelease(sound));
        }
    }
    system->release();
}

TEST(AudioKitDecoding, BadBytesAnswerTheFormatError)
{
    System* system = MakeSystem(kOutputRenderByCall);
    ASSERT_NE(system, nullptr);
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<unsigned char> noise(4096);
    for (unsigned char& b : noise)
        b = static_cast<unsigned char>(random());
    Result r;
    MakeSound(system, noise, kMode2D, &r);
    EXPECT_EQ(kResultFormat, r);
    // Refused types, and a type that does not match the bytes.
    std::vector<unsigned char> wav = MakeToneFile("wav", 440, 0.1, 22050);
    // The bytes are a valid WAV file, so the error can come only from the suggested type: the kit
    // must not fall back to probing when a type is named.
    for (int type : {9, int(kSoundTypeXMA), int(kSoundTypeOggVorbis), int(kSoundTypeMOD)})
    {
        CreateSoundInfo info = MemoryInfo(wav, type);
        Sound sound;
        EXPECT_EQ(kResultFormat, system->createSound(reinterpret_cast<const char*>(wav.data()),
                                                     kMode2D | kModeOpenMemory, &info, &sound))
            << type;
    }
    // Truncated copies of each container read nothing past their end.
    for (const char* kind : {"wav", "aiff", "ogg", "mp3"})
    {
        std::vector<unsigned char> bytes = MakeToneFile(kind, 440, 0.2, 22050);
        // Twelve bytes leave little more than the start of a header; half the file usually keeps a
        // header that promises more data than follows.
        for (size_t keep : {size_t(12), bytes.size() / 2})
        {
            std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + long(keep));
            Sound sound = MakeSound(system, cut, kMode2D, &r);
            // Either answer is accepted, a shortened sound or the format error. A sound may report
            // at most the uncut length plus the MP3 allowance, 4410 + 1152 = 5562 frames.
            if (r == kResultOK)
            {
                unsigned frames = 0;
                system->soundGetLength(sound, &frames, kTimeUnitPCM);
                EXPECT_LE(frames, 0.2 * 22050 + 1152) << kind;
            }
            else
                EXPECT_EQ(kResultFormat, r) << kind;
        }
    }
    system->release();
}

TEST(AudioKitDecoding, ATinyModulePlaysThroughTheProbe)
{
    System* system = MakeSystem(kOutputRenderByCall);
    ASSERT_NE(system, nullptr);
    Result r;
    // The module's bytes are a temporary that is gone after this statement, so the later playback
    // relies on the kit needing nothing from them once createSound has returned.
    Sound sound = MakeSound(system, MakeTinyMod(), kMode2D, &r);
    ASSERT_EQ(kResultOK, r);
    int type = 0;
    system->soundGetFormat(sound, &type, nullptr, nullptr, nullptr);
    // No type was suggested, so this one was found from the bytes.
    EXPECT_EQ(kSoundTypeMOD, type);
    Channel channel;
    ASSERT_EQ(kResultOK, system->playSound(kChannelFree, sound, false, &channel));
    std::vector<float> out(4410 * 2);
    system->renderFrames(out.data(), 4410);
    // The level is taken over both interleaved channels, 8820 values, and shows only that the
    // module is not silent; pitch and shape are not checked.
    EXPECT_GT(Rms(out, 0, long(out.size())), 0.01);
    system->release();
}

TEST(AudioKitDecoding, FileWindowsAndCallbacksReadOnlyTheirBytes)
{
    System* system = MakeSystem(kOutputRenderByCall);
    ASSERT_NE(system, nullptr);
    std::vector<unsigned char> wav = MakeToneFile("wav", 440, 0.5, 22050);
    // The file goes beside the wave output, in the scratch folder that is removed at exit.
    std::string path = std::filesystem::path(WaveOutputPath()).parent_path().string() + "/window.bin";
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite("JUNKJUNK", 1, 8, f);
        fwrite(wav.data(), 1, wav.size(), f);
        fwrite("TRAILING", 1, 8, f);
        // Closing writes out the buffered bytes before the kit opens the same path.
        fclose(f);
    }
    CreateSoundInfo info;
    // Skips the 8 junk bytes, and the length stops before the 8 trailing ones. Read from offset 0,
    // the file would not begin with a WAV header.
    info.fileoffset = 8;
    info.length = unsigned(wav.size());
    Sound sound;
    // Without kModeOpenMemory the first argument is a path, and offset and length select a window
    // of that file.
    ASSERT_EQ(kResultOK, system->createSound(path.c_str(), kMode2D, &info, &sound));
    unsigned frames = 0;
    system->soundGetLength(sound, &frames, kTimeUnitPCM);
    // 0.5 s at 22050 Hz, the same count as for the tone outside a window.
    EXPECT_EQ(11025u, frames);
    Sound missing;
    EXPECT_EQ(kResultFileNotFound, system->createSound((path + ".none").c_str(), kMode2D, nullptr, &missing));
    system->release();
}
