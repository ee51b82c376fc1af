// Creates a sound from arbitrary bytes for every sound type (samples and
// streams, from memory) on the render-by-call output, and renders a few
// blocks of each: whatever the bytes, creation answers a result and the mix
// reads nothing outside the decoders' buffers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Audio/OpenALAudioKit.h"

using namespace AudioKit;

namespace
{
System* gSystem = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static OpenALAudioKit kit;
    kit.createSystem(&gSystem);
    gSystem->setOutput(kOutputRenderByCall);
    gSystem->init(8, 0, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    static std::vector<float> out(size_t(1024) * 2 * 4);
    for (int type : {kSoundTypeUnknown, kSoundTypeAIFF, kSoundTypeIT, kSoundTypeMOD, kSoundTypeMPEG,
                     kSoundTypeOggVorbis, kSoundTypeS3M, kSoundTypeWAV, kSoundTypeXM})
        for (uint32_t stream : {0u, uint32_t(kModeCreateStream)})
        {
            CreateSoundInfo info;
            info.length = unsigned(size);
            info.suggestedsoundtype = type;
            Sound sound;
            if (gSystem->createSound(reinterpret_cast<const char*>(data), kModeOpenMemory | kMode2D | stream, &info,
                                     &sound) != kResultOK)
                continue;
            Channel channel;
            if (gSystem->playSound(kChannelFree, sound, false, &channel) == kResultOK)
                gSystem->renderFrames(out.data(), 4096);
            gSystem->soundRelease(sound);
        }
    return 0;
}
