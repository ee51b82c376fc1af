// MakeFont: a packaged TrueType face baked at one pixel size over the game's
// codes into the smallest square atlas of 256, 512 or 1024 texels that holds
// every glyph, with the Alpha8 texture and a material of the built-in text
// shader over it.

#include <algorithm>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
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

    FontBakeOptions options;
    options.pixelSize = int(size);
    BakedFont baked;
    std::string error;
    bool fits = false;
    for (int side : {256, 512, 1024})
    {
        options.atlasSize = side;
        error.clear();
        if ((fits = BakeFont(path, options, baked, error)))
            break;
    }
    if (!fits)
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

    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    if (!texture->InitTexture(baked.atlasSize, baked.atlasSize, kTexFormatAlpha8, 0, 1))
    {
        DeleteObject(texture);
        errors.push_back("the font's atlas texture could not be made");
        return false;
    }
    out.texture = texture;
    out.font = Object::Produce<Font>();
    out.font->Reset();
    std::copy(baked.atlas.begin(), baked.atlas.end(), out.texture->GetRawImageData(0));
    // Glyph rectangles are placed on whole texels: filtering would only blur them.
    out.texture->GetSettings().m_FilterMode = kTexFilterNearest;
    out.material = Material::CreateFromShader(shader, 0);
    out.material->SetTexture(FastPropertyName("_MainTex"), out.texture);
    ApplyBakedFont(baked, *out.font);
    out.font->m_Texture = out.texture;
    out.font->m_DefaultMaterial = out.material;
    return true;
}
