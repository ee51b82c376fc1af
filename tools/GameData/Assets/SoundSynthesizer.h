#pragma once
// Sound recipes and their synthesis: a sound is a mix of parts, each a sine,
// square, saw or noise voice of its own start, length, gain and envelope; a
// tonal part may sweep from its frequency to another (exponentially, as the
// ear hears pitch), and a part may be a run of notes, each with the part's
// envelope. The mix is scaled so that its loudest sample reaches the
// recipe's peak, and is written as 16-bit mono samples.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct SoundEnvelope
{
    // Seconds to full level, seconds down to the sustain level, and seconds
    // of the fade at the part's end.
    double attack = 0.005;
    double decay = 0;
    double sustain = 1;
    double release = 0.02;
};

struct SoundPart
{
    enum Wave
    {
        kSine,
        kSquare,
        kSaw,
        kNoise
    } wave = kSine;
    double frequency = 440;     // noise: how often it draws a new value (0: every sample)
    double endFrequency = 440;  // equal to frequency when the part does not sweep
    double start = 0;
    double length = 0;
    double gain = 1;
    uint32_t seed = 1;  // noise only: the generator's seed
    SoundEnvelope envelope;
};

struct SoundRecipe
{
    int cue = 0;  // the SoundCue the clip answers; 0 for music and other sounds
    double length = 0;
    double peakDecibels = -1;
    std::vector<SoundPart> parts;  // notes already expanded into parts
};

enum
{
    kSynthesisSampleRate = 22050
};

bool ReadSoundRecipe(const nlohmann::json& description, SoundRecipe& recipe, std::vector<std::string>& errors);

// length x sampleRate samples (rounded); silence when every part is silent.
std::vector<int16_t> SynthesizeSound(const SoundRecipe& recipe, int sampleRate);

// A canonical 44-byte-header PCM WAV file of 16-bit mono samples.
std::vector<uint8_t> EncodeMonoWav(const std::vector<int16_t>& samples, int sampleRate);
