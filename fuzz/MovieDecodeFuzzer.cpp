// Opens arbitrary bytes as a movie through the movie reader's own I/O over
// the memory block and decodes a bounded number of steps: whatever the
// bytes, opening and every step answer a result, frames keep to their
// size limit, and nothing outside the block is read.
//
// Seeds: build/fuzz/write_fuzz_corpus fuzz/corpus

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Movie/MovieReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    MovieReaderSettings settings;
    settings.audioSampleRate = 22050;
    settings.maxDimension = 1024;
    settings.timeoutSeconds = 5.0;
    MovieReader reader;
    std::string error;
    if (!reader.OpenMemory(data, size, settings, error))
    {
        // A refusal always says why.
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    std::vector<float> sound;
    for (int step = 0; step < 64; ++step)
    {
        MovieVideoFrame frame;
        MovieReader::Step result = reader.ReadNext(frame, sound, error);
        if (result == MovieReader::kStepVideoFrame &&
            (frame.width <= 0 || frame.height <= 0 || frame.width > settings.maxDimension ||
             frame.height > settings.maxDimension || frame.rgba.size() != size_t(frame.width) * size_t(frame.height) * 4))
            __builtin_trap();
        if (result == MovieReader::kStepEnd || result == MovieReader::kStepError)
            break;
        sound.clear();
    }
    return 0;
}
