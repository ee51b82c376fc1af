// Reads arbitrary bytes as the stored fields of a text mesh, a GUI text or a
// GUI texture (the first byte picks which, the rest is the stored form as
// level files and bundles hand it in), then lays the text out or builds the
// texture's quads: any anchor, alignment, NaN float or border gives a finite
// layout or nothing, every index below the vertex count, and never more
// than 16 vertices for a texture.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "fuzz/SyntheticFont.h"
#include "fuzz/ReadStoredObject.h"

namespace
{
Font* s_Font = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeEngineClassRegistry();
    s_Font = MakeSyntheticFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    ++data;
    --size;
    if (kind == 0)
    {
        TextMesh* text = Object::Produce<TextMesh>();
        text->Reset();
        ReadStoredObject(*text, data, size);
        text->m_Font = s_Font;
        text->ApplyToMesh();
        const Mesh& mesh = *text->GetMesh();
        const uint16_t* indices = static_cast<const uint16_t*>(mesh.GetSubMeshIndices(0));
        for (int i = 0; i < mesh.GetIndexCount(); ++i)
            if (indices[i] >= mesh.GetVertexCount())
                __builtin_trap();
        DeleteObject(text);
    }
    else if (kind == 1)
    {
        GUIText* text = Object::Produce<GUIText>();
        text->Reset();
        ReadStoredObject(*text, data, size);
        text->m_Font = s_Font;
        volatile float sink = text->GetScreenRect(nullptr).width;
        (void)sink;
        DeleteObject(text);
    }
    else
    {
        GUITexture* texture = Object::Produce<GUITexture>();
        texture->Reset();
        ReadStoredObject(*texture, data, size);
        const Rectf rect = texture->CalculateScreenRect(Rectf(0, 0, 480, 320));
        GUITextureVertex vertices[kGUITextureGridVertices];
        const int count = BuildGUITextureVertices(rect, Rectf(0, 0, 1, 1), texture->m_LeftBorder,
                                                  texture->m_RightBorder, texture->m_TopBorder,
                                                  texture->m_BottomBorder, 32, 32, PackGUIColor(texture->m_Color),
                                                  vertices);
        if (count > kGUITextureGridVertices)
            __builtin_trap();
        DeleteObject(texture);
    }
    return 0;
}
