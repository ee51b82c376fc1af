// MakeSound: a recipe synthesized into a 2D clip holding a 16-bit mono WAV
// file at 22050 Hz, opened from memory when it loads.

#include "Runtime/Audio/AudioClip.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/SoundSynthesizer.h"

bool MakeSound(const nlohmann::json& description, const std::string& contentDir, AudioClip& out,
               std::vector<std::string>& errors)
{
    SoundRecipe recipe;
    if (!ReadSoundRecipe(description, recipe, errors))
        return false;
    out.m_AudioData = EncodeMonoWav(SynthesizeSound(recipe, kSynthesisSampleRate), kSynthesisSampleRate);
    out.m_Type = GetSoundTypeFromExtension("wav");
    out.m_3D = false;
    out.m_Format = 0;
    out.m_Stream = 0;
    out.m_UseHardware = false;
    return true;
}
