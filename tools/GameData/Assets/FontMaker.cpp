// MakeFont: a packaged TrueType face baked at one pixel size over the game's
// codes into the smallest square atlas of 256, 512 or 1024 texels that holds
// every glyph, with the mipmapped Alpha8 texture and a material of the
// built-in text shader over it.

#include <algorithm>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/FontBaker/FontBaker.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/DescriptionValues.h"

bool MakeFont(const nlohmann::json& description, const std::string& contentDir, GameFont& out,
              std::vector<std::string>& errors)
{
    out = GameFont();
    if (!ExpectObject(description, "a font", errors) || !CheckKnownFields(description, {"file", "size"}, errors))
        return false;
    std::string path;
    double size = 0;
    bool read = ReadFontFile(description, "file", path, errors);
    read = ReadNumber(description, "size", 4, 256, size, errors) && read;
    if (!read)
        return false;

    BakedFont baked;
    std::string error;
    if (!BakeScreenFont(path, int(size), baked, error))
    {
        errors.push_back(error);
        return false;
    }
    Shader* shader = ResourceManager::GetBuiltinResource<Shader>("Font.shader");
    if (shader == nullptr)
    {
        errors.push_back("the built-in text shader \"Font.shader\" is not loaded");
        return false;
    }

    Texture2D* texture = MakeScreenFontAtlas(baked);
    if (texture == nullptr)
    {
        errors.push_back("the font's atlas texture could not be made");
        return false;
    }
    out.texture = texture;
    out.font = Object::Produce<Font>();
    out.font->Reset();
    out.material = Material::CreateFromShader(shader, 0);
    out.material->SetTexture(FastPropertyName("_MainTex"), out.texture);
    ApplyBakedFont(baked, *out.font);
    out.font->m_Texture = out.texture;
    out.font->m_DefaultMaterial = out.material;
    return true;
}
