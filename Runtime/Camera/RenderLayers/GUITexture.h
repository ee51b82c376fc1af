#pragma once
// DrawGUITexture draws a texture into a screen rectangle, whole or cut into
// nine slices whose borders keep their pixel size; the immediate-mode GUI
// draws every background with it. GUITexture is the retained element: a
// flat image placed by its transform, drawn by the GUI layer.
// Both build their quads in the device's dynamic vertex buffer and draw
// them with the built-in shader "Internal-GUITexture.shader".

#include <cstdint>
#include <memory>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Material;
class Shader;
class Texture;
namespace Zelvik
{
class ShaderProperties;
}

struct GUITextureVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(GUITextureVertex) == 24, "GUI texture vertices are position, colour, uv");

enum
{
    kGUITextureQuadVertices = 4,
    kGUITextureQuadIndices = 6,
    kGUITextureGridVertices = 16,
    kGUITextureGridIndices = 54,
};
extern const uint16_t kGUITextureQuadIndexTable[kGUITextureQuadIndices];
extern const uint16_t kGUITextureGridIndexTable[kGUITextureGridIndices];

// Clamped to 0..1, rounded v * 255 + 0.5.
ColorRGBA32 PackGUIColor(const ColorRGBAf& color);
// Red and blue exchanged when the device keeps vertex colours that way.
ColorRGBA32 DeviceVertexColor(ColorRGBA32 color);

// The vertices DrawGUITexture draws for a y-down screen rectangle (rect.y
// its top edge): 4 without borders, else the 16 of the nine-slice grid;
// textureWidth and textureHeight are the uploaded size. Answers the count.
int BuildGUITextureVertices(const Rectf& screenRect, const Rectf& sourceRect, int leftBorder, int rightBorder,
                            int topBorder, int bottomBorder, int textureWidth, int textureHeight,
                            ColorRGBA32 color, GUITextureVertex* out);

// The scale pair a texture whose uploaded size is not a power of two is
// drawn with (image data shifted by the mip-level skip).
Vector2f GUITextureScalePair(int uploadedWidth, int uploadedHeight, int dataWidth, int dataHeight, int skip,
                             float uvScaleX, float uvScaleY);
// Binds "_MainTex" of props to the texture; uploadedWidth, uploadedHeight
// and skip decide the direct binding of a non-power-of-two texture.
void BindGUITexture(Zelvik::ShaderProperties& props, Texture& texture, int uploadedWidth, int uploadedHeight,
                    int skip);

// screenRect in y-down pixels, sourceRect in normalized texture
// coordinates, borders in pixels, colour as bytes; a null material draws
// with the built-in one. A null texture is reported and draws nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material);

// The built-in shader and its hidden material, made on first need (null when
// the built-in resources lack the shader).
Shader* GetGUITextureShader();
Material* GetGUITextureMaterial();

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement, 131)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUITexture(BaseAllocator* allocator, ObjectCreationMode mode);
    ~GUITexture() override;

    // Forgets the built-in shader and material.
    static void InitializeClass() {}
    static void CleanupClass();

    void Reset() override;
    void Awake(AwakeFromLoadMode mode) override;

    void RenderGUIElement() override;
    Rectf GetScreenRect(const Camera* camera) override;
    // The element's rectangle in pixels against a reference rectangle (only
    // its size counts).
    Rectf CalculateScreenRect(const Rectf& reference);

    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetBorders(int left, int right, int top, int bottom);

    // The element's own property set (null until a texture resolved).
    const Zelvik::ShaderProperties* GetPropertiesForTests() const { return m_Properties.get(); }

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;
    int m_LeftBorder = 0;
    int m_RightBorder = 0;
    int m_TopBorder = 0;
    int m_BottomBorder = 0;

private:
    void BuildProperties();
    void RecordTextureSize(Texture* texture);

    std::unique_ptr<Zelvik::ShaderProperties> m_Properties;
    int m_PrevTextureWidth = 0;
    int m_PrevTextureHeight = 0;
    int m_PrevTextureSkip = 0;
};
