// Reads arbitrary bytes as an asset description: the first byte picks the
// maker (texture, sound or clip), the rest is parsed as JSON with comments
// and handed over whatever its shape. Every fault must come back as
// messages, never as an exception or a crash. Art files are looked for in a
// folder that does not exist, so only the description itself is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "tools/GameData/Assets/AssetMakers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeEngineClassRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const nlohmann::json description =
        nlohmann::json::parse(data + 1, data + size, nullptr, false, true);
    if (description.is_discarded())
        return 0;
    const std::string contentDir = "/nonexistent-content";
    std::vector<std::string> errors;
    switch (data[0] % 3)
    {
    case 0:
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->Reset();
        MakeTexture(description, contentDir, *texture, errors);
        DeleteObject(texture);
        break;
    }
    case 1:
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        MakeSound(description, contentDir, *clip, errors);
        DeleteObject(clip);
        break;
    }
    default:
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        MakeClip(description, contentDir, *clip, errors);
        DeleteObject(clip);
        break;
    }
    }
    return 0;
}
