// Stand-ins for the asset makers until they are built: each refuses its
// description, so content that uses such an asset fails to build with a
// clear message instead of writing a hollow asset.
#include "tools/GameData/Assets/AssetMakers.h"

namespace
{
bool NotBuiltYet(const char* kind, std::vector<std::string>& errors)
{
    errors.push_back(std::string(kind) + " are not built yet");
    return false;
}
} // namespace

bool MakeTexture(const nlohmann::json&, const std::string&, Texture2D&, std::vector<std::string>& errors)
{
    return NotBuiltYet("generated textures", errors);
}

bool MakeFont(const nlohmann::json&, const std::string&, GameFont&, std::vector<std::string>& errors)
{
    return NotBuiltYet("baked fonts", errors);
}

bool MakeSound(const nlohmann::json&, const std::string&, AudioClip&, std::vector<std::string>& errors)
{
    return NotBuiltYet("synthesized sounds", errors);
}

bool MakeClip(const nlohmann::json&, const std::string&, AnimationClip&, std::vector<std::string>& errors)
{
    return NotBuiltYet("animation clips", errors);
}

bool MakeTextTable(const nlohmann::json&, const std::string&, TextAsset&, std::vector<std::string>& errors)
{
    return NotBuiltYet("text tables", errors);
}

bool TextTableKeys(const nlohmann::json&, const std::string&, std::vector<std::string>&,
                   std::vector<std::string>& errors)
{
    return NotBuiltYet("text tables", errors);
}

bool MakeSkin(const nlohmann::json&, const std::string&, const SkinInputs&, MonoBehaviour*& out,
              std::vector<std::string>& errors)
{
    out = nullptr;
    return NotBuiltYet("skins", errors);
}
