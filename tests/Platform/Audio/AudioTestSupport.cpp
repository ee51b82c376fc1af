/*
 * Gives the audio tests a private sound setup, fixture files held in memory, and ways to measure
 * what was played. During static initialization it writes an OpenAL Soft configuration that sends
 * output to a WAV file in a scratch folder, so the setting is in place before a test creates a
 * system. Fixtures are encoded by libsndfile through callbacks over a byte vector, or laid out by
 * hand for the module. The measuring functions take plain sample vectors, so they serve both the
 * WAV file read back and frames rendered by call.
 */
#include "AudioTestSupport.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Platform/Audio/OpenALAudioKit.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// Each test process gets a folder of its own below its work folder, so
// cases run side by side. The path outlives static destruction: the folder
// is removed at exit (a killed process leaves it in the build tree).
const std::string& MakeConfig()
{
    std::string folder = MakeScratchFolder("audio");
    std::string wave = folder + "/out.wav";
    std::string conf = folder + "/alsoft.conf";
    FILE* f = fopen(conf.c_str(), "w");
    if (f)
    {
        fprintf(f, "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\nhrtf = false\n"
                   "output-limiter = false\n[wave]\nfile = %s\n", wave.c_str());
        fclose(f);
    }
    // The last argument replaces a value inherited from the shell, so a developer's own
    // configuration does not reach the tests.
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    static const std::string* path = new std::string(wave);
    std::atexit([] {
        // The overload with an error code keeps a failed removal from throwing, which would
        // terminate the process from inside an exit handler.
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(*path).parent_path(), error);
    });
    return *path;
}
const std::string& gWavePath = MakeConfig();

// The user data behind libsndfile's virtual I/O. Reads, writes and seeks share one position, as
// with a real file handle.
struct MemoryFile
{
    std::vector<unsigned char> bytes;
    sf_count_t position = 0;
};
sf_count_t MLength(void* u) { return sf_count_t(static_cast<MemoryFile*>(u)->bytes.size()); }
sf_count_t MSeek(sf_count_t offset, int whence, void* u)
{
    MemoryFile* m = static_cast<MemoryFile*>(u);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : sf_count_t(m->bytes.size());
    // The position is held at 0 or above but may pass the end: with 100 bytes, SEEK_END and -10
    // give 90, and +20 gives 120.
    m->position = std::max<sf_count_t>(0, base + offset);
    return m->position;
}
sf_count_t MRead(void* ptr, sf_count_t count, void* u)
{
    MemoryFile* m = static_cast<MemoryFile*>(u);
    // At position 90 of 100 bytes, a request for 20 gives 10. Past the end the difference is
    // negative and becomes 0, which libsndfile takes as end of file.
    sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, sf_count_t(m->bytes.size()) - m->position));
    memcpy(ptr, m->bytes.data() + m->position, size_t(n));
    m->position += n;
    return n;
}
sf_count_t MWrite(const void* ptr, sf_count_t count, void* u)
{
    MemoryFile* m = static_cast<MemoryFile*>(u);
    // Grows only when the write ends past the current size, so rewriting a header at the front
    // keeps the audio behind it. A gap left by a seek is filled with zeros.
    if (m->bytes.size() < size_t(m->position + count))
        m->bytes.resize(size_t(m->position + count));
    memcpy(m->bytes.data() + m->position, ptr, size_t(count));
    m->position += count;
    return count;
}
sf_count_t MTell(void* u) { return static_cast<MemoryFile*>(u)->position; }
} // namespace

const std::string& WaveOutputPath()
{
    return gWavePath;
}

std::vector<unsigned char> MakeToneFile(const std::string& kind, double frequency, double seconds, int rate,
                                        int channels, double amplitude)
{
    SF_INFO info;
    memset(&info, 0, sizeof info);
    info.samplerate = rate;
    info.channels = channels;
    // A kind that matches none of the three names is encoded as MP3.
    if (kind == "wav")
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    else if (kind == "aiff")
        info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    else if (kind == "ogg")
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    else
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    MemoryFile file;
    SF_VIRTUAL_IO io = {MLength, MSeek, MRead, MWrite, MTell};
    // libsndfile keeps the pointer to the memory file, which therefore has to live until sf_close.
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!out)
        return {};
    // Rounding keeps a product just below a whole number from losing a frame; 0.5 s at 22050 Hz is
    // 11025 frames.
    long frames = long(std::lround(seconds * rate));
    std::vector<float> data(size_t(frames) * size_t(channels));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[size_t(i * channels + c)] =
                frequency > 0 ? float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate)) : float(amplitude);
    sf_writef_float(out, data.data(), frames);
    // Closing flushes the encoder and completes the header, so the bytes are a whole file only
    // after this call.
    sf_close(out);
    return file.bytes;
}

std::vector<unsigned char> MakeTinyMod()
{
    // Title, 31 sample headers of 30 bytes, song length, restart byte, 128 orders, tag, and one
    // pattern of 64 rows x 4 channels x 4 bytes: 2108 bytes, with the sample data appended after
    // them.
    std::vector<unsigned char> mod(20 + 31 * 30 + 1 + 1 + 128 + 4 + 1024, 0);
    memcpy(mod.data(), "tiny", 4);
    const int sampleWords = 32;
    unsigned char* s = mod.data() + 20; // sample 1
    memcpy(s, "square", 6);
    // Lengths are big-endian counts of 16-bit words, so 0 and 32 mean 64 bytes.
    s[22] = 0;
    s[23] = sampleWords;  // length in words
    s[24] = 0;            // finetune
    s[25] = 64;           // volume
    s[26] = 0;
    s[27] = 0;            // loop start
    s[28] = 0;
    s[29] = sampleWords;  // loop length: the whole sample loops
    for (int i = 1; i < 31; ++i)
        mod[size_t(20 + i * 30 + 29)] = 1; // empty samples loop one word
    size_t p = 20 + 31 * 30;
    mod[p] = 1;      // song length
    mod[p + 1] = 127;
    mod[p + 2] = 0;  // order 0 plays pattern 0
    // The tag lands at offset 950 + 2 + 128 = 1080, where MOD loaders look for it to recognise 31
    // samples and four channels.
    memcpy(mod.data() + p + 2 + 128, "M.K.", 4);
    unsigned char* pattern = mod.data() + p + 2 + 128 + 4;
    // Row 0, channel 0: sample 1, period 428 (C-2).
    pattern[0] = 0x01;
    // The low nibble of byte 0 and this byte form the period: 0x1AC is 428. The sample number is
    // split between the high nibbles of bytes 0 and 2, here 0 and 1.
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    pattern[3] = 0x00;
    // Samples are signed bytes, so 156 is -100: 32 high values, then 32 low ones, make one square
    // period.
    for (int i = 0; i < sampleWords * 2; ++i)
        mod.push_back(i < sampleWords ? 100 : 156);
    return mod;
}

bool ReadWaveOutput(StereoClip& clip)
{
    SF_INFO info;
    // libsndfile expects a zero format when opening a file to read; it fills in the fields itself.
    memset(&info, 0, sizeof info);
    SNDFILE* in = sf_open(WaveOutputPath().c_str(), SFM_READ, &info);
    if (!in || info.channels != 2)
    {
        if (in)
            sf_close(in);
        return false;
    }
    std::vector<float> data(size_t(info.frames) * 2);
    // Fewer frames than the header announces may arrive, so the clip is sized by the count
    // returned.
    sf_count_t got = sf_readf_float(in, data.data(), info.frames);
    sf_close(in);
    clip.rate = info.samplerate;
    clip.left.resize(size_t(got));
    clip.right.resize(size_t(got));
    for (sf_count_t i = 0; i < got; ++i)
    {
        clip.left[size_t(i)] = data[size_t(i * 2)];
        clip.right[size_t(i)] = data[size_t(i * 2 + 1)];
    }
    return true;
}

Onset FindOnset(const std::vector<float>& samples, float threshold)
{
    Onset o;
    // With the threshold 0.02, {0, 0.5, -0.3, 0.01} gives first 1 and last 2. Silence between the
    // two does not show in the result.
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > threshold)
        {
            if (o.first < 0)
                o.first = long(i);
            o.last = long(i);
        }
    return o;
}

// Root mean square over [from, to), cut to the vector's bounds; an empty range gives 0. The bounds
// count vector elements, so on interleaved stereo they are not frames. A full sine of amplitude
// 0.5 gives about 0.354.
double Rms(const std::vector<float>& samples, long from, long to)
{
    double sum = 0;
    long n = 0;
    for (long i = std::max(0L, from); i < to && i < long(samples.size()); ++i, ++n)
        sum += double(samples[size_t(i)]) * samples[size_t(i)];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

double MeasureFrequency(const std::vector<float>& samples, long from, long to, int rate)
{
    long firstCrossing = -1, lastCrossing = -1, crossings = 0;
    // Starts at 1 or later because each step looks at the sample before it.
    for (long i = std::max(1L, from); i < to && i < long(samples.size()); ++i)
        if (samples[size_t(i - 1)] < 0 && samples[size_t(i)] >= 0)
        {
            if (firstCrossing < 0)
                firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    if (crossings < 2)
        return 0;
    // N crossings enclose N - 1 periods: 11 crossings spread over 441 samples at 44100 Hz give 10
    // * 44100 / 441 = 1000 Hz.
    return double(crossings - 1) * rate / double(lastCrossing - firstCrossing);
}

// One kit, built on the first call, serves the whole process. The caller releases the system
// returned; null means creation or initialization failed, and a system that failed to initialize
// is released here.
AudioKit::System* MakeSystem(int output)
{
    static OpenALAudioKit kit;
    AudioKit::System* system = nullptr;
    if (kit.createSystem(&system) != AudioKit::kResultOK)
        return nullptr;
    // The output is chosen before init; auto-detect leaves the system's own choice alone.
    if (output != AudioKit::kOutputAutoDetect)
        system->setOutput(output);
    if (system->init(100, 0, nullptr) != AudioKit::kResultOK)
    {
        system->release();
        return nullptr;
    }
    return system;
}
