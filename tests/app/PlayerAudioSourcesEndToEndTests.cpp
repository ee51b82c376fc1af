// Sources and the listener driven by a C# script in the player, heard
// through OpenAL's wave driver: the script walks a timeline (volume, pitch,
// a pause, a low-pass filter added while playing, the listener's pause, a 3D
// source at the listener's left moved away under linear rolloff) on game
// time and logs each step, which a play script waits for: its stamp carries
// the audio clock, the frames the wave driver had written by then, which
// places the step in the file; the file is measured window by window after
// each step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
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
// Steps are taken on game time, which a slow frame holds back against real
// time; each logs "timeline step N" (the start as step -1) as it is taken,
// and "timeline step N heard" in the next frame: a new source starts, and a
// moved one is placed, in the frame's audio update after Update, and on a
// loaded machine the mixer may run far ahead in between.
const char* const kTimelineScript = R"(
using NivexEngine;

public class AudioTimeline : MonoBehaviour
{
    public AudioClip tone;
    public AudioClip high;
    public AudioClip tone3D;
    AudioSource a, b, c;
    float start;
    int step = -1;
    bool taken;

    void Mark()
    {
        Debug.Log("timeline step " + step);
        taken = true;
    }

    void Start()
    {
        gameObject.AddComponent(typeof(AudioListener));
        a = (AudioSource)new GameObject("a").AddComponent(typeof(AudioSource));
        a.playOnAwake = false;
        a.clip = tone;
        a.loop = true;
        start = Time.time;
        // The first line logged costs long on a busy machine: paid here, not
        // between a step and its sound.
        Debug.Log("timeline ready");
    }

    void Update()
    {
        if (taken)
        {
            Debug.Log("timeline step " + step + " heard");
            taken = false;
            step++;
            return;
        }
        float t = Time.time - start;
        // Past the first frames, which take long; the sound starts with this
        // frame's audio update, which follows Update.
        if (step == -1 && t >= 0.2f) { a.Play(); start = Time.time; Mark(); }
        else if (step == 0 && t >= 0.5f) { a.volume = 0.5f; Mark(); }
        else if (step == 1 && t >= 1.0f) { a.volume = 1; a.pitch = 2; Mark(); }
        else if (step == 2 && t >= 1.5f) { a.pitch = 1; a.Pause(); Mark(); }
        else if (step == 3 && t >= 1.7f) { a.Play(); Mark(); }
        else if (step == 4 && t >= 2.2f) { a.clip = high; a.Play(); Mark(); }
        else if (step == 5 && t >= 2.7f)
        {
            AudioLowPassFilter filter = (AudioLowPassFilter)a.gameObject.AddComponent(typeof(AudioLowPassFilter));
            filter.cutoffFrequency = 500;
            Mark();
        }
        else if (step == 6 && t >= 3.2f)
        {
            b = (AudioSource)new GameObject("b").AddComponent(typeof(AudioSource));
            b.playOnAwake = false;
            b.clip = tone;
            b.Play();
            b.Pause();
            AudioListener.pause = true;
            Mark();
        }
        else if (step == 7 && t >= 3.5f) { AudioListener.pause = false; Mark(); }
        else if (step == 8 && t >= 4.0f)
        {
            System.Console.WriteLine("timeline b playing " + b.isPlaying);
            a.Stop();
            GameObject g = new GameObject("c");
            g.transform.position = new Vector3(-1, 0, 0);
            c = (AudioSource)g.AddComponent(typeof(AudioSource));
            c.clip = tone3D;
            c.loop = true;
            c.rolloffMode = 1;
            c.minDistance = 1;
            c.maxDistance = 11;
            c.pan = -1;
            c.Play();
            Mark();
        }
        else if (step == 9 && t >= 4.5f) { c.transform.position = new Vector3(-6, 0, 0); Mark(); }
        else if (step == 10 && t >= 5.0f) { c.Stop(); System.Console.WriteLine("timeline done"); Mark(); }
    }
}
)";

const char* const kEffectScript = R"(
using NivexEngine;

public class EffectTimeline : MonoBehaviour
{
    public AudioClip click;
    public AudioClip burst;
    AudioSource echoed, reverbed;
    AudioReverbZone zone;
    float start;
    int step;

    void Start()
    {
        gameObject.AddComponent(typeof(AudioListener));
        GameObject e = new GameObject("echoed");
        echoed = (AudioSource)e.AddComponent(typeof(AudioSource));
        echoed.playOnAwake = false;
        AudioEchoFilter echo = (AudioEchoFilter)e.AddComponent(typeof(AudioEchoFilter));
        echo.delay = 250;
        echo.decayRatio = 0.5f;
        echoed.clip = click;
        echoed.Play();
        zone = (AudioReverbZone)new GameObject("zone").AddComponent(typeof(AudioReverbZone));
        zone.reverbPreset = 0;
        GameObject r = new GameObject("reverbed");
        r.transform.position = new Vector3(0, 0, 2);
        reverbed = (AudioSource)r.AddComponent(typeof(AudioSource));
        reverbed.playOnAwake = false;
        reverbed.clip = burst;
        start = Time.time;
    }

    void Update()
    {
        float t = Time.time - start;
        if (step == 0 && t >= 1.5f) { reverbed.Play(); step++; }
        else if (step == 1 && t >= 2.4f) { zone.reverbPreset = 10; step++; }
        else if (step == 2 && t >= 2.5f) { reverbed.Play(); step++; }
        else if (step == 3 && t >= 3.4f) { System.Console.WriteLine("effects done"); step++; }
        else if (step == 4 && t >= 3.6f) Application.Quit();
    }
}
)";

// A looping-friendly tone: whole periods of a sine, 16-bit mono at 44100 Hz.
std::vector<uint8_t> ToneWav(double frequency, double seconds)
{
    std::vector<int16_t> samples(size_t(seconds * 44100));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(10000 * std::sin(2 * M_PI * frequency * double(i) / 44100.0));
    return Pcm16MonoWav(samples, 44100);
}

struct Stereo
{
    std::vector<float> left, right;
};

// The wave driver's file: 16-bit or float samples, plain or extensible.
bool ReadStereoWave(const std::string& bytes, Stereo& out)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0)
        return false;
    int format = 0, channels = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        uint32_t size = 0;
        memcpy(&size, &bytes[at + 4], 4);
        const std::string id = bytes.substr(at, 4);
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size())
        {
            uint16_t tag = 0, ch = 0, b = 0;
            memcpy(&tag, &bytes[body], 2);
            memcpy(&ch, &bytes[body + 2], 2);
            memcpy(&b, &bytes[body + 14], 2);
            if (tag == 0xFFFE && body + 26 <= bytes.size())
                memcpy(&tag, &bytes[body + 24], 2);
            format = tag;
            channels = ch;
            bits = b;
        }
        else if (id == "data" && channels == 2)
        {
            const size_t end = std::min(bytes.size(), body + size);
            const size_t frame = size_t(bits / 8) * 2;
            for (size_t p = body; p + frame <= end; p += frame)
                for (int c = 0; c < 2; ++c)
                {
                    float v = 0;
                    if (format == 3 && bits == 32)
                        memcpy(&v, &bytes[p + size_t(c) * 4], 4);
                    else if (format == 1 && bits == 16)
                    {
                        int16_t s = 0;
                        memcpy(&s, &bytes[p + size_t(c) * 2], 2);
                        v = float(s) / 32768.0f;
                    }
                    (c == 0 ? out.left : out.right).push_back(v);
                }
            return !out.left.empty();
        }
        at = body + size + (size & 1);
    }
    return false;
}

class PlayerAudioSourcesEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerAudioSourcesEndToEndTest(const char* scriptClass = "AudioTimeline", const char* script = kTimelineScript)
        : ScriptedPlayerFixture("nivex-player-sources", scriptClass, script)
    {
    }

    AudioClip* Clip(const char* name, double frequency, bool is3D, double seconds = 1.0)
    {
        return Clip(name, ToneWav(frequency, seconds), is3D);
    }
    AudioClip* Clip(const char* name, const std::vector<uint8_t>& wav, bool is3D)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->SetName(name);
        clip->m_AudioData.assign(wav.begin(), wav.end());
        clip->m_Type = 20;
        clip->m_3D = is3D;
        m_ExtraObjects.push_back(clip);
        return clip;
    }

    Stereo m_Out;
    long m_Start = 0;
    // The frame of the wave file at each step the timeline logged, the start
    // as step -1, by the audio clock of its play stamp; and once it was heard.
    std::map<int, long> m_StepAt, m_HeardAt;
    static constexpr double kRate = kWaveRate;
    static const int kFirstStep = -1, kLastStep = 10;

    // The play that waits for each step in turn and for it heard (lines 1
    // and 2 the first step) and then half a second more, so that the driver
    // has written the last step's sound out.
    static std::string TimelinePlay()
    {
        std::string play;
        for (int step = kFirstStep; step <= kLastStep; ++step)
            for (const char* heard : {"", " heard"})
                play += "wait-log /^timeline step " + std::to_string(step) + heard + "$/ max 1800\n";
        return play + "wait 30\n";
    }

    // The frame of the file `seconds` of game time after the step was
    // taken. From a step heard to the next step taken the file holds what
    // the step set, however little of it the driver wrote: a writer kept off
    // the CPU catches up in one go. So the moment is placed by its share of
    // that stretch, by the steps' times in kTimelineScript.
    long At(int step, double seconds) const
    {
        static const double kStepTimes[] = {0.0, 0.5, 1.0, 1.5, 1.7, 2.2, 2.7, 3.2, 3.5, 4.0, 4.5, 5.0};
        static_assert(sizeof(kStepTimes) / sizeof(kStepTimes[0]) == kLastStep - kFirstStep + 1, "a time a step");
        const double time = kStepTimes[step - kFirstStep] + seconds;
        int from = kFirstStep;
        while (from + 1 < kLastStep && kStepTimes[from + 1 - kFirstStep] <= time)
            ++from;
        auto start = m_HeardAt.find(from), end = m_StepAt.find(from + 1);
        if (start == m_HeardAt.end() || end == m_StepAt.end())
        {
            ADD_FAILURE() << "no stamp with the audio clock for timeline step " << from << " or " << from + 1;
            return 0;
        }
        const double begins = kStepTimes[from - kFirstStep], ends = kStepTimes[from + 1 - kFirstStep];
        return start->second + long((time - begins) / (ends - begins) * double(end->second - start->second));
    }
    // From one step taken to another: a pause and a resume act as they are taken.
    double StepSeconds(int from, int to) const { return double(m_StepAt.at(to) - m_StepAt.at(from)) / kRate; }
    // The left side's level from `from` to `to` seconds after the step.
    double Level(int step, double from, double to) const { return Rms(m_Out.left, At(step, from), At(step, to)); }
    void ReadSteps(const std::string& play)
    {
        for (const PlayStamp& stamp : PlayStamps(m_Run.output, play))
            if (stamp.audioClock >= 0 && stamp.line <= 2 * (kLastStep - kFirstStep + 1))
                (stamp.line % 2 == 1 ? m_StepAt : m_HeardAt)[(stamp.line - 1) / 2 + kFirstStep] =
                    long(stamp.audioClock);
    }
    static double Rms(const std::vector<float>& s, long from, long to)
    {
        double sum = 0;
        long n = 0;
        for (long i = std::max(0L, from); i < to && i < long(s.size()); ++i, ++n)
            sum += double(s[size_t(i)]) * s[size_t(i)];
        return n > 0 ? std::sqrt(sum / double(n)) : 0;
    }
    // From the rising zero crossings, `from` to `to` seconds after the step:
    // the mean of the periods, leaving out those over half again the median,
    // which span a gap (a source whose feeder was kept off the CPU while the
    // mixer caught up runs dry for a moment).
    double Frequency(int step, double from, double to) const
    {
        std::vector<long> periods;
        long last = -1;
        for (long i = At(step, from) + 1; i < At(step, to) && i < long(m_Out.left.size()); ++i)
            if (m_Out.left[size_t(i - 1)] < 0 && m_Out.left[size_t(i)] >= 0)
            {
                if (last >= 0)
                    periods.push_back(i - last);
                last = i;
            }
        if (periods.empty())
            return 0;
        std::vector<long> sorted = periods;
        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
        const long median = sorted[sorted.size() / 2];
        long sum = 0, count = 0;
        for (long period : periods)
            if (period * 2 <= median * 3)
            {
                sum += period;
                ++count;
            }
        return kRate * double(count) / double(sum);
    }
    static double Db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-9)); }
    // Writes "mainData" with the clips as the script's fields, runs the
    // player until its script quits, or its play when one is given ends,
    // and reads its sound back; false on any failure.
    bool RunWithClips(const std::vector<AudioClip*>& clips, const std::string& doneLine,
                      const std::string& playText = std::string())
    {
        std::string data = PathJoin(m_Folder, "Data");
        CreateDirectory(data);
        EXPECT_TRUE(MakeManagedFolder(data));
        for (size_t i = 0; i < clips.size(); ++i)
            for (int32_t value : {0, kExtraObjectLocalID + int(i)})
                for (int shift = 0; shift < 32; shift += 8)
                    m_ScriptFieldBytes.push_back(uint8_t(uint32_t(value) >> shift));
        EXPECT_TRUE(WriteMainData(data));
        // The scripts and plays end on their own; the frame limit only ends
        // a run that has gone wrong.
        const std::string play = playText.empty() ? std::string() : WriteText("timeline.play", playText);
        m_Run = Run("--headless --frames 1800 " + (play.empty() ? std::string() : "--play '" + play + "' ") + "'" +
                    data + "'");
        for (AudioClip* clip : clips)
            DeleteObject(clip);
        EXPECT_TRUE(m_Run.exited) << m_Run.output;
        EXPECT_EQ(m_Run.status, 0) << m_Run.output;
        EXPECT_NE(m_Run.output.find(doneLine + "\n"), std::string::npos) << m_Run.output;
        std::string written;
        if (!ReadStringFromFile(written, WaveOutputPath()) || !ReadStereoWave(written, m_Out))
            return false;
        if (!play.empty())
            ReadSteps(play);
        m_Start = FirstAbove(0, 0.02f);
        return m_Start >= 0;
    }
    long FirstAbove(long from, float threshold) const
    {
        for (size_t i = size_t(std::max(0L, from)); i < m_Out.left.size(); ++i)
            if (std::fabs(m_Out.left[i]) > threshold)
                return long(i);
        return -1;
    }

    PlayerRun m_Run;
};

class PlayerAudioEffectsEndToEndTest : public PlayerAudioSourcesEndToEndTest
{
protected:
    PlayerAudioEffectsEndToEndTest() : PlayerAudioSourcesEndToEndTest("EffectTimeline", kEffectScript) {}
};
} // namespace

TEST_F(PlayerAudioSourcesEndToEndTest, AScriptedTimelineIsHeardWithItsLevelsPitchPauseAndEffects)
{
    RegisterEngineClassesOnce();
    ASSERT_TRUE(RunWithClips({Clip("Tone", 441, false), Clip("High", 5000, false), Clip("Tone3D", 441, true)},
                             "timeline done", TimelinePlay()));
    // The listener's resume brings back only what its pause stopped.
    EXPECT_NE(m_Run.output.find("timeline b playing False\n"), std::string::npos) << m_Run.output;

    // Volume 0.5 halves the level; pitch 2 doubles the frequency.
    const double full = Level(-1, 0.1, 0.4);
    EXPECT_GT(full, 0.05);
    EXPECT_NEAR(0.5, Level(0, 0.1, 0.4) / full, 0.05);
    EXPECT_NEAR(441, Frequency(-1, 0.1, 0.4), 5);
    EXPECT_NEAR(882, Frequency(1, 0.1, 0.4), 10);

    // The pause leaves a gap as long as it lasted (0.2 s of game time, more
    // when a frame came late), then the tone resumes.
    long silentRun = 0, longest = 0;
    for (long i = At(1, 0.3); i < At(3, 0.3); ++i)
    {
        silentRun = std::fabs(m_Out.left[size_t(i)]) < 1e-4f ? silentRun + 1 : 0;
        longest = std::max(longest, silentRun);
    }
    EXPECT_NEAR(StepSeconds(2, 3), longest / kRate, 0.05);
    EXPECT_NEAR(1.0, Level(3, 0.15, 0.4) / full, 0.1);

    // A low-pass at 500 Hz added while the 5 kHz tone plays lowers it by 20 dB or more.
    const double open = Level(4, 0.1, 0.4);
    const double filtered = Level(5, 0.15, 0.4);
    EXPECT_LT(Db(filtered / open), -20.0);
    // The listener's pause silences everything, its end brings the filtered tone back.
    EXPECT_LT(Db(Level(6, 0.1, 0.22) / full), -50.0);
    EXPECT_NEAR(filtered, Level(7, 0.1, 0.4), 0.5 * filtered + 1e-4);

    // The 3D source at the left: the left side well above the right; at
    // distance 6 of linear rolloff 1-11 half the level of distance 1.
    const double left1 = Rms(m_Out.left, At(8, 0.1), At(8, 0.4)), right1 = Rms(m_Out.right, At(8, 0.1), At(8, 0.4));
    EXPECT_GT(Db(left1 / std::max(right1, 1e-9)), 6.0);
    const double near = std::hypot(left1, right1);
    const double far = std::hypot(Rms(m_Out.left, At(9, 0.1), At(9, 0.4)), Rms(m_Out.right, At(9, 0.1), At(9, 0.4)));
    EXPECT_NEAR(0.5, far / near, 0.08);
}

TEST_F(PlayerAudioEffectsEndToEndTest, AnEchoRepeatsAClickAndAZoneLeavesATailOnlyWithAnAudiblePreset)
{
    RegisterEngineClassesOnce();
    std::vector<int16_t> click(size_t(1.2 * kRate));
    click[0] = 30000;
    ASSERT_TRUE(RunWithClips({Clip("Click", Pcm16MonoWav(click, 44100), false), Clip("Burst", 441, true, 0.2)},
                             "effects done"));

    // Repeats every 250 ms (+-5 ms), each at the decay ratio of the one before (+-10 %).
    const long delay = long(0.25 * kRate), tolerance = long(0.005 * kRate);
    double previous = 0;
    for (int repeat = 1; repeat <= 3; ++repeat)
    {
        long at = m_Start + repeat * delay - tolerance;
        for (long i = at; i < m_Start + repeat * delay + tolerance; ++i)
            if (std::fabs(m_Out.left[size_t(i)]) > std::fabs(m_Out.left[size_t(at)]))
                at = i;
        const double level = std::fabs(m_Out.left[size_t(at)]);
        EXPECT_GT(level, 0.01) << "repeat " << repeat;
        if (repeat > 1)
        {
            EXPECT_NEAR(0.5, level / previous, 0.05) << "repeat " << repeat;
        }
        previous = level;
    }

    // Preset 0: nothing 0.3 s after the burst; preset 10: a tail above -40 dB.
    const long silentBurst = FirstAbove(m_Start + long(1.3 * kRate), 0.02f);
    const long hallBurst = FirstAbove(m_Start + long(2.3 * kRate), 0.02f);
    ASSERT_GT(silentBurst, 0);
    ASSERT_GT(hallBurst, silentBurst);
    auto tail = [&](long burstStart) {
        const double level = Rms(m_Out.left, burstStart + long(0.05 * kRate), burstStart + long(0.18 * kRate));
        return Db(Rms(m_Out.left, burstStart + long(0.5 * kRate), burstStart + long(0.55 * kRate)) / level);
    };
    EXPECT_LT(tail(silentBurst), -40.0);
    EXPECT_GT(tail(hallBurst), -40.0);
}
