// Sounds from recipes: the game's cue and music clips as the player will get
// them (WAV bytes, 22050 Hz, mono, 16 bit, peak -1 dBFS, pitches within 1%),
// the synthesis of each wave, and the recipes the builder refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "Runtime/Audio/AudioClip.h"
#include "Support/EngineClasses.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/SoundSynthesizer.h"
#include "tools/GameData/Assets/AssetTestSupport.h"

namespace
{
struct Wav
{
    int channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

// The fields the player's kit reads from a canonical PCM file.
bool ParseWav(const std::vector<uint8_t>& bytes, Wav& wav)
{
    // The size test stands first, so the fixed offsets after it lie inside the buffer. Only a file
    // with a 16-byte format chunk directly followed by the data chunk has "data" at byte 36; one
    // with further chunks between them is turned down.
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVEfmt ", 8) != 0 ||
        std::memcmp(&bytes[36], "data", 4) != 0)
        return false;
    // WAV numbers are little-endian, low byte first. Both readers build on bytes, so they give the
    // same value on any machine.
    const auto u16 = [&](size_t at) { return int(bytes[at] | (bytes[at + 1] << 8)); };
    const auto u32 = [&](size_t at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
    // Format 1 is plain PCM. The two sizes must agree with the real length: 8 seconds at 22050 Hz
    // are 352800 data bytes in a file of 352844, so the fields must hold 352836 and 352800.
    if (u16(20) != 1 || u32(4) != bytes.size() - 8 || u32(40) != bytes.size() - 44)
        return false;
    wav.channels = u16(22);
    wav.rate = int(u32(24));
    wav.bits = u16(34);
    // The cast brings back the sign that u16 drops: 65535 becomes -1. A lone byte at the end is
    // left unread.
    for (size_t at = 44; at + 1 < bytes.size(); at += 2)
        wav.samples.push_back(int16_t(u16(at)));
    return true;
}

// Cycles per second between the first and last rising zero crossings of
// samples [first, last), each crossing placed between its two samples.
double MeasureFrequency(const std::vector<int16_t>& samples, size_t first, size_t last, int rate)
{
    double firstCrossing = -1, lastCrossing = -1;
    int crossings = 0;
    // Starts one past first, because each step also looks at the sample before it.
    for (size_t i = first + 1; i < last && i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
        {
            // A straight line between the two samples finds the zero: -100 at index 10 and 300 at
            // index 11 cross at 10 + 100 / 400 = 10.25. Whole indices would be too coarse for the
            // 1% the tests allow over short spans.
            const double at = double(i - 1) + double(-samples[i - 1]) / double(samples[i] - samples[i - 1]);
            if (crossings++ == 0)
                firstCrossing = at;
            lastCrossing = at;
        }
    // Crossings enclose one cycle fewer than their number: 5 of them spread over 200 samples at
    // 22050 Hz give 4 * 22050 / 200 = 441. With fewer than two there is no span to divide by, and
    // the answer is 0.
    return crossings < 2 ? 0 : (crossings - 1) * rate / (lastCrossing - firstCrossing);
}

int Peak(const std::vector<int16_t>& samples)
{
    int peak = 0;
    // Widened to int before abs, since -32768 has no positive partner in 16 bits. No samples give
    // a peak of 0.
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// 10^(-1/20) is about 0.891, which puts the peak at 29204 of 32767. The 20.0 keeps the division
// from being done in integers, where it would give 0.
const int kMinusOneDecibel = int(std::lround(std::pow(10.0, -1 / 20.0) * 32767));
} // namespace

TEST(SoundMaker, TheGameSoundsAreCueClipsAtTheirPitchAndTwoMusicLoops)
{
    EnsureEngineClassRegistry();
    const nlohmann::json sounds = ReadContentFile("sounds.jsonc");
    ASSERT_TRUE(sounds.is_object());
    // A multiset, because two cues have two clips each and a plain set would hide a missing or an
    // extra one.
    std::multiset<int> cues;
    int loops = 0;
    for (const auto& [name, description] : sounds.items())
    {
        SCOPED_TRACE(name);
        AudioClip* clip = Object::Produce<AudioClip>();
        std::vector<std::string> errors;
        ASSERT_TRUE(MakeSound(description, NIVEX_GAME_CONTENT, *clip, errors)) << JoinMessages(errors);
        EXPECT_EQ(20, clip->m_Type);
        EXPECT_FALSE(clip->m_3D);
        Wav wav;
        ASSERT_TRUE(ParseWav(clip->m_AudioData, wav));
        // The samples are already copied into wav, so the clip can go before the checks that may
        // end the test.
        DeleteObject(clip);
        EXPECT_EQ(1, wav.channels);
        EXPECT_EQ(22050, wav.rate);
        EXPECT_EQ(16, wav.bits);
        EXPECT_NEAR(kMinusOneDecibel, Peak(wav.samples), 1);

        // The clip holds only sound, so the recipe is read again for the cue number and the parts
        // that the pitch is checked against.
        SoundRecipe recipe;
        ASSERT_TRUE(ReadSoundRecipe(description, recipe, errors));
        // Cue 0 marks a music loop. It must last exactly 8 seconds, 176400 samples, and skips the
        // pitch check meant for cues.
        if (recipe.cue == 0)
        {
            EXPECT_EQ(size_t(8 * 22050), wav.samples.size());
            ++loops;
            continue;
        }
        cues.insert(recipe.cue);
        // A cue opens with a steady tone of its own: its pitch is the cue's.
        const SoundPart& opening = recipe.parts.front();
        ASSERT_NE(SoundPart::kNoise, opening.wave);
        ASSERT_EQ(opening.frequency, opening.endFrequency);
        // The measured span stops where the opening tone's release begins. The loop below makes
        // sure that no other part starts before that, as a second tone in the span would shift the
        // zero crossings.
        const double steadyEnd = opening.start + opening.length - opening.envelope.release;
        for (const SoundPart& part : recipe.parts)
        {
            if (&part != &opening)
            {
                ASSERT_GE(part.start, steadyEnd);
            }
        }
        const double measured = MeasureFrequency(wav.samples, size_t(opening.start * 22050),
                                                 size_t(steadyEnd * 22050), 22050);
        EXPECT_NEAR(opening.frequency, measured, opening.frequency * 0.01);
    }
    // One clip a cue, but for the strike (3) and the death (5): the guards'
    // and the walkers' own.
    EXPECT_EQ((std::multiset<int>{3, 3, 4, 5, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}), cues);
    EXPECT_EQ(2, loops);
}

TEST(SoundMaker, WavesSweepsAndSeededNoise)
{
    struct Case
    {
        const char* wave;
        double from, to;
    };
    // Three steady tones, one for each wave, and a sine that sweeps over two octaves.
    const Case cases[] = {{"sine", 440, 440}, {"square", 1000, 1000}, {"saw", 220, 220}, {"sine", 300, 1200}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.wave) + " " + std::to_string(c.from));
        SoundRecipe recipe;
        std::vector<std::string> errors;
        ASSERT_TRUE(ReadSoundRecipe({{"length", 1.0}, {"parts", {{{"wave", c.wave}, {"freq", c.from}, {"to", c.to}}}}},
                                    recipe, errors))
            << JoinMessages(errors);
        const std::vector<int16_t> samples = SynthesizeSound(recipe, 22050);
        ASSERT_EQ(22050u, samples.size());
        EXPECT_NEAR(kMinusOneDecibel, Peak(samples), 1);
        // An exponential sweep is at from * (to/from)^t at time t.
        const double early = c.from * std::pow(c.to / c.from, 0.1), late = c.from * std::pow(c.to / c.from, 0.9);
        // Each window of 410 samples is centred on the moment it checks: 2000 to 2410 on 2205,
        // which is 0.1 s, and 19640 to 20050 on 19845, which is 0.9 s. The sweep from 300 to 1200
        // should read about 344.6 and 1044.7 there; a steady tone reads the same in both.
        EXPECT_NEAR(early, MeasureFrequency(samples, 2000, 2410, 22050), early * 0.01);
        EXPECT_NEAR(late, MeasureFrequency(samples, 19640, 20050, 22050), late * 0.01);
    }

    const auto noise = [](int seed) {
        SoundRecipe recipe;
        std::vector<std::string> errors;
        EXPECT_TRUE(ReadSoundRecipe({{"length", 0.1}, {"parts", {{{"wave", "noise"}, {"seed", seed}}}}}, recipe, errors));
        return SynthesizeSound(recipe, 22050);
    };
    // The seed alone decides the noise: equal seeds must give identical samples, and a different
    // seed must not.
    EXPECT_EQ(noise(7), noise(7));
    EXPECT_NE(noise(7), noise(8));

    // A run of notes: each note its own part, rests skipped.
    SoundRecipe recipe;
    std::vector<std::string> errors;
    ASSERT_TRUE(ReadSoundRecipe(
        {{"length", 1.0}, {"parts", {{{"wave", "square"}, {"notes", {{440, 0.25}, {0, 0.25}, {660, 0.5}}}}}}}, recipe,
        errors));
    ASSERT_EQ(2u, recipe.parts.size());
    // The rest makes no part but still takes its time: 0.25 of the first note and 0.25 of silence
    // put the second note at 0.5.
    EXPECT_DOUBLE_EQ(0.5, recipe.parts[1].start);
    EXPECT_DOUBLE_EQ(660, recipe.parts[1].frequency);
}

TEST(SoundMaker, RefusesRecipesItCannotPlay)
{
    struct Case
    {
        nlohmann::json description;
        const char* message;
    };
    // Each recipe has one fault. The two notes of 0.4 fail by their sum, 0.8 in a sound of 0.5,
    // though either would fit alone; the part of length 2 fails by itself.
    const Case cases[] = {
        {{{"length", 0.5}, {"parts", {{{"wave", "triangle"}, {"freq", 440}}}}}, "parts[0]: wave \"triangle\" is none of"},
        {{{"length", 0.5}, {"parts", {{{"wave", "sine"}}}}}, "parts[0]: no freq"},
        {{{"length", 0.5}, {"parts", {{{"wave", "sine"}, {"freq", 440}, {"length", 2}}}}}, "length 2 is outside 0 to 0.5"},
        {{{"length", 0.5}, {"parts", {{{"wave", "sine"}, {"notes", {{440, 0.4}, {440, 0.4}}}}}}}, "notes run past"},
        {{{"length", 0.5}, {"parts", {{{"wave", "sine"}, {"freq", 440}, {"volume", 1}}}}}, "no field \"volume\""},
        {{{"length", 0.5}, {"parts", {{{"wave", "noise"}, {"freq", 100}, {"to", 200}}}}}, "noise does not sweep"},
        {{{"length", 0.5}, {"parts", nlohmann::json::array()}}, "parts must list one or more parts"},
        {{{"parts", {{{"wave", "sine"}, {"freq", 440}}}}}, "no length"},
    };
    for (const Case& c : cases)
    {
        // New for each case, so a message left from an earlier recipe cannot satisfy a later
        // check.
        SoundRecipe recipe;
        std::vector<std::string> errors;
        EXPECT_FALSE(ReadSoundRecipe(c.description, recipe, errors)) << c.message;
        EXPECT_TRUE(HasMessage(errors, c.message)) << c.message << " not in\n" << JoinMessages(errors);
    }
}
