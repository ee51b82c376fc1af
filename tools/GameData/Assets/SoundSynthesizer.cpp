/*
 * Turns a JSON sound recipe into 16-bit samples and wraps them as a mono WAV file in memory.
 * ReadSoundRecipe goes first: it checks the ranges and flattens notes into plain parts, and
 * SynthesizeSound relies on those limits without testing them again. The parts are added into one
 * buffer of doubles, which is scaled at the end so that its loudest sample meets the recipe's
 * peak. EncodeMonoWav must be given the sample rate used for the synthesis, or the sound plays at
 * another pitch and speed.
 */
#include "tools/GameData/Assets/SoundSynthesizer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Random/XorshiftRandom.h"
#include "tools/GameData/Assets/DescriptionValues.h"

namespace
{
const double kTwoPi = 6.283185307179586;
// In seconds; it also bounds the envelope's times. Raising it raises the memory needed: 60 seconds
// at 22050 Hz are 1323000 samples, held as doubles while mixing.
const double kLongestSound = 60;

bool ReadEnvelope(const nlohmann::json& part, SoundEnvelope& envelope, std::vector<std::string>& errors)
{
    if (!part.contains("envelope"))
        return true;
    const nlohmann::json& object = part["envelope"];
    if (!ExpectObject(object, "envelope", errors) ||
        !CheckKnownFields(object, {"attack", "decay", "sustain", "release"}, errors))
        return false;
    // Each field is passed as its own default, so what the description leaves out keeps the value
    // the envelope came with.
    bool read = ReadOptionalNumber(object, "attack", 0, kLongestSound, envelope.attack, envelope.attack, errors);
    // The call stands left of the && so that it runs even after an earlier failure, and all bad
    // fields are reported together.
    read = ReadOptionalNumber(object, "decay", 0, kLongestSound, envelope.decay, envelope.decay, errors) && read;
    read = ReadOptionalNumber(object, "sustain", 0, 1, envelope.sustain, envelope.sustain, errors) && read;
    read = ReadOptionalNumber(object, "release", 0, kLongestSound, envelope.release, envelope.release, errors) && read;
    return read;
}

// One part, or its notes as parts one after another; appended to parts.
bool ReadPart(const nlohmann::json& object, double soundLength, std::vector<SoundPart>& parts,
              std::vector<std::string>& errors)
{
    if (!ExpectObject(object, "a part", errors) ||
        !CheckKnownFields(object, {"wave", "freq", "to", "start", "length", "gain", "seed", "envelope", "notes"},
                          errors))
        return false;
    SoundPart part;
    int wave = 0;
    double seed = 1;
    bool read = ReadChoice(object, "wave", {"sine", "square", "saw", "noise"}, -1, wave, errors);
    read = ReadOptionalNumber(object, "start", 0, soundLength, 0, part.start, errors) && read;
    read = ReadOptionalNumber(object, "gain", 0, 1, 1, part.gain, errors) && read;
    // The upper limit is the largest 32-bit unsigned value, which a double holds exactly, so the
    // cast below cannot overflow.
    read = ReadOptionalNumber(object, "seed", 0, 4294967295.0, 1, seed, errors) && read;
    read = ReadEnvelope(object, part.envelope, errors) && read;
    // The cast needs the wave names above to stand in the order of the enum's values.
    part.wave = SoundPart::Wave(wave);
    part.seed = uint32_t(seed);
    if (!read)
        return false;

    if (object.contains("notes"))
    {
        const nlohmann::json& notes = object["notes"];
        if (!notes.is_array() || notes.empty() || object.contains("freq") || object.contains("length"))
        {
            errors.push_back("notes must list [frequency, seconds] pairs, in place of freq and length");
            return false;
        }
        // Notes follow each other from the part's start. With start 0.5, the notes [440, 0.2], [0,
        // 0.1], [660, 0.2] play at 0.5 and 0.8 and end at 1.0.
        double at = part.start;
        for (const nlohmann::json& note : notes)
        {
            if (!note.is_array() || note.size() != 2 || !note[0].is_number() || !note[1].is_number() ||
                note[0].get<double>() < 0 || note[0].get<double>() > 10000 || note[1].get<double>() <= 0)
            {
                // Notes already appended stay in parts, so after false the caller must not use the
                // list.
                errors.push_back("notes: each note is [frequency (0 for a rest), seconds]");
                return false;
            }
            SoundPart played = part;
            played.start = at;
            played.length = note[1].get<double>();
            played.frequency = played.endFrequency = note[0].get<double>();
            at += played.length;
            // A rest moves the time on but adds no part.
            if (played.frequency > 0)
                parts.push_back(played);
        }
        if (at > soundLength + 1e-9)
        {
            errors.push_back("notes run past the sound's length");
            return false;
        }
        return true;
    }

    // Noise may have frequency 0, which draws a new value for each sample. Tones start at 1, which
    // keeps the sweep's division by the frequency valid.
    const double minimumFrequency = part.wave == SoundPart::kNoise ? 0 : 1;
    read = ReadOptionalNumber(object, "freq", minimumFrequency, 10000, part.wave == SoundPart::kNoise ? 0 : -1,
                              part.frequency, errors);
    if (read && part.frequency < 0)
    {
        errors.push_back("no freq");
        read = false;
    }
    // Here read comes first on purpose: the default for to is freq, which must have been read
    // properly.
    read = read && ReadOptionalNumber(object, "to", minimumFrequency, 10000, part.frequency, part.endFrequency, errors);
    // Times written to the millisecond add up to a hair over the sound's length.
    const double room = soundLength - part.start + 1e-9;
    // Without the allowance in room, a sound of 0.3 with a part at 0.1 lasting 0.2 would be
    // refused, as 0.3 - 0.1 comes out just below 0.2.
    read = read && ReadOptionalNumber(object, "length", 0, room, soundLength - part.start, part.length, errors);
    if (read && part.wave == SoundPart::kNoise && part.endFrequency != part.frequency)
    {
        errors.push_back("noise does not sweep");
        read = false;
    }
    if (read)
        parts.push_back(part);
    return read;
}

double EnvelopeLevel(const SoundEnvelope& envelope, double t, double length)
{
    double level = 1;
    if (t < envelope.attack)
        level = t / envelope.attack;
    else if (t < envelope.attack + envelope.decay)
        level = 1 - (1 - envelope.sustain) * (t - envelope.attack) / envelope.decay;
    else
        level = envelope.sustain;
    // The release lies inside the part's length and multiplies the level, so a short part can fade
    // while still in its attack.
    const double untilEnd = length - t;
    if (untilEnd < envelope.release)
        level *= std::max(0.0, untilEnd / envelope.release);
    return level;
}
} // namespace

bool ReadSoundRecipe(const nlohmann::json& description, SoundRecipe& recipe, std::vector<std::string>& errors)
{
    if (!ExpectObject(description, "a sound", errors))
        return false;
    recipe = SoundRecipe();
    double cue = 0;
    bool read = CheckKnownFields(description, {"cue", "length", "peak", "parts"}, errors);
    read = ReadOptionalNumber(description, "cue", 0, 255, 0, cue, errors) && read;
    recipe.cue = int(cue);
    read = ReadNumber(description, "length", 0.001, kLongestSound, recipe.length, errors) && read;
    read = ReadOptionalNumber(description, "peak", -60, 0, -1, recipe.peakDecibels, errors) && read;
    // Parts are measured against the sound's length, so they are not read until it is valid.
    if (!read)
        return false;
    if (!description.contains("parts") || !description["parts"].is_array() || description["parts"].empty())
    {
        errors.push_back("parts must list one or more parts");
        return false;
    }
    const size_t before = errors.size();
    size_t index = 0;
    for (const nlohmann::json& part : description["parts"])
    {
        // A list of its own lets each message get the part's index, counted from 0: "parts[2]: no
        // freq" is the third part.
        std::vector<std::string> faults;
        if (!ReadPart(part, recipe.length, recipe.parts, faults))
            for (const std::string& fault : faults)
                errors.push_back("parts[" + std::to_string(index) + "]: " + fault);
        ++index;
    }
    return errors.size() == before;
}

std::vector<int16_t> SynthesizeSound(const SoundRecipe& recipe, int sampleRate)
{
    const size_t count = size_t(std::lround(recipe.length * sampleRate));
    std::vector<double> mix(count, 0.0);
    for (const SoundPart& part : recipe.parts)
    {
        const size_t first = size_t(std::lround(part.start * sampleRate));
        // Start and length are rounded separately and can overshoot: 1.5 and 1.5 samples become 2
        // and 2 in a sound of 3. The min keeps the writes inside mix.
        const size_t last = std::min(count, first + size_t(std::lround(part.length * sampleRate)));
        // Each part has its own generator, so its noise depends on its seed and not on the other
        // parts.
        XorshiftRandom random(part.seed);
        double phase = 0, held = 0;
        for (size_t i = first; i < last; ++i)
        {
            const double t = double(i - first) / sampleRate;
            const double progress = part.length > 0 ? t / part.length : 0;
            // The sweep is even in pitch, not in hertz: from 200 to 800 it passes 400 halfway.
            // Equal ends skip the formula, which also avoids 0 / 0 for noise at frequency 0.
            const double frequency = part.frequency == part.endFrequency
                                         ? part.frequency
                                         : part.frequency * std::pow(part.endFrequency / part.frequency, progress);
            double value = 0;
            switch (part.wave)
            {
            case SoundPart::kSine: value = std::sin(kTwoPi * phase); break;
            case SoundPart::kSquare: value = phase < 0.5 ? 1 : -1; break;
            case SoundPart::kSaw: value = 2 * phase - 1; break;
            case SoundPart::kNoise:
                // A value is held for about one cycle: noise at 2205 Hz and 22050 samples per
                // second changes roughly every ten samples.
                if (frequency <= 0 || phase == 0 || phase + frequency / sampleRate >= 1)
                    held = random.NextFloat01() * 2 - 1;
                value = held;
                break;
            }
            // Phase counts cycles and is kept in [0, 1). Adding up steps, rather than multiplying
            // frequency by time, keeps the wave unbroken while the frequency sweeps.
            phase += frequency / sampleRate;
            phase -= std::floor(phase);
            mix[i] += value * part.gain * EnvelopeLevel(part.envelope, t, part.length);
        }
    }
    double loudest = 0;
    for (double sample : mix)
        loudest = std::max(loudest, std::fabs(sample));
    // A peak of -6 gives a loudest sample of about 16422. As the peak is at most 0 decibels, the
    // result fits 16 bits however many parts overlap; a silent mix gets scale 0 instead of a
    // division by zero.
    const double scale = loudest > 0 ? std::pow(10.0, recipe.peakDecibels / 20) * 32767 / loudest : 0;
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = int16_t(std::lround(mix[i] * scale));
    return samples;
}

std::vector<uint8_t> EncodeMonoWav(const std::vector<int16_t>& samples, int sampleRate)
{
    std::vector<uint8_t> bytes;
    // WAV numbers are little-endian whatever the machine: 22050 is written as the bytes 22 56 00
    // 00 in hex.
    const auto put32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    const auto put16 = [&bytes](uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    };
    // Copies exactly four characters, hence the trailing space in "fmt ".
    const auto tag = [&bytes](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    tag("RIFF");
    // The size leaves out the first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data chunk's header make 36.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(uint32_t(sampleRate));
    // Bytes per second, then bytes per sample frame and bits per sample; all three must change
    // together if the sample format does.
    put32(uint32_t(sampleRate) * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataBytes);
    for (int16_t sample : samples)
        put16(uint16_t(sample));
    return bytes;
}
