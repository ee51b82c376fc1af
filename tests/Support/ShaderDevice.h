#pragma once
// The headless device with the shader library and the built-in textures
// started, as the player starts them, and solid-colour textures made through
// the texture assets; everything is undone in TearDown.

#include <cstring>
#include <vector>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/EngineClasses.h"
#include "Support/HeadlessGL.h"

class ShaderDeviceTest : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        EnsureEngineClassRegistry();
        device = &CreateClipSpaceDevice();
        device->SetWorldMatrix(Matrix4x4f::identity);
        Zelvik::InitShaderLibrary();
        InitializeBuiltinTextures();
    }

    void TearDown() override
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        ReleaseBuiltinTexturesForTests();
        Zelvik::SetCurrentFogMode(0);
        // The error shader and the default shader go with the library.
        Shader::StaticCleanup();
        HeadlessGLTest::TearDown();
    }

    // An uploaded RGBA32 texture of one colour, without mip maps.
    Texture2D* MakeSolidTexture(int width, int height, const ColorRGBA32& color)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        m_Made.push_back(texture);
        texture->Reset();
        texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
        uint8_t* texel = texture->GetRawImageData();
        for (int i = 0; i < width * height; ++i, texel += 4)
            std::memcpy(texel, &color, 4);
        texture->UpdateImageData();
        return texture;
    }

    // A full-screen quad of one vertex colour with texture coordinates 0..1,
    // wound clockwise: the engine's front faces, which back-face culling keeps.
    void DrawQuad(const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateColor(color.r, color.g, color.b, color.a);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners)
        {
            device->ImmediateTexCoordAll(c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f);
            device->ImmediateVertex(c[0], c[1], 0.0f);
        }
        device->ImmediateEnd();
    }

    GfxDevice* device = nullptr;

private:
    std::vector<Object*> m_Made;
};
