// The player with sound: "mainData"'s audio manager starts the kit on
// OpenAL's wave driver (the fixture's configuration), a clip stored in the
// level makes its sound, a C# script reads it through its stored field, and
// the player's exit closes the kit so that the wave file is complete.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "ScriptedPlayerFixture.h"
#include "Support/WavBytes.h"

namespace
{
const char* const kAudioScript = R"(
using NivexEngine;

public class AudioProbe : MonoBehaviour
{
    public AudioClip stored;

    void Start()
    {
        if (stored == null)
            System.Console.WriteLine("probe clip missing");
        else
            System.Console.WriteLine("probe clip " + stored.length + " " + stored.samples + " " + stored.frequency + " " + stored.channels + " " + stored.isReadyToPlay);
        System.Console.WriteLine("probe rate " + AudioSettings.outputSampleRate + " mode " + AudioSettings.speakerMode);
    }
}
)";

// Half a second of silence-free 16-bit mono at 22050 Hz.
std::vector<uint8_t> HalfSecondWav()
{
    std::vector<int16_t> samples(11025);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t((i / 25) % 2 ? 0x2000 : -0x2000);
    return Pcm16MonoWav(samples, 22050);
}

class PlayerAudioEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerAudioEndToEndTest() : ScriptedPlayerFixture("nivex-player-audio", "AudioProbe", kAudioScript) {}
};
} // namespace

TEST_F(PlayerAudioEndToEndTest, ALevelClipMakesItsSoundAndTheWaveFileIsComplete)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    RegisterEngineClassesOnce();
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->SetName("Tone");
    std::vector<uint8_t> wav = HalfSecondWav();
    clip->m_AudioData.assign(wav.begin(), wav.end());
    clip->m_Type = 20;
    clip->m_3D = false;
    m_ExtraObjects.push_back(clip);
    // The script's field refers to the clip: file ID 0, its local ID.
    for (int32_t value : {0, kExtraObjectLocalID})
        for (int shift = 0; shift < 32; shift += 8)
            m_ScriptFieldBytes.push_back(uint8_t(uint32_t(value) >> shift));
    ASSERT_TRUE(WriteMainData(data));

    PlayerRun run = Run("--headless --frames 5 --frame-time 0.02 '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("probe clip 0.5 11025 22050 1 True\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("probe rate 44100 mode 2\n"), std::string::npos) << run.output;

    // The kit closed at exit: the header's sizes match the file.
    std::string written;
    ASSERT_TRUE(ReadStringFromFile(written, WaveOutputPath()));
    ASSERT_GE(written.size(), 44u);
    uint32_t riffSize = 0;
    memcpy(&riffSize, &written[4], 4);
    EXPECT_EQ(0, memcmp(written.data(), "RIFF", 4));
    EXPECT_EQ(written.size() - 8, riffSize);
    DeleteObject(clip);
}
