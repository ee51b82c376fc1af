/*
 * Draws textures as screen-space rectangles, either at once through the DrawGUITexture functions
 * or as retained elements placed by their transform. Both build coloured vertices, copy them with
 * an index table into the dynamic buffer, and draw them with each pass that gives channels. The
 * immediate path binds the texture in a material's properties; an element keeps its own property
 * set, rebuilt when the recorded texture size or mip skip no longer matches. The built-in shader
 * and the hidden material are shared and fetched on first need.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(GUITexture, &GUITexture::InitializeClass, &GUITexture::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

const uint16_t kGUITextureQuadIndexTable[kGUITextureQuadIndices] = {0, 2, 1, 1, 2, 3};
// The grid's 16 vertices run row by row, four to a row, so a cell's corners are n, n+1, n+4 and
// n+5. Nine cells of two triangles make 54 indices; vertex builders must keep this order.
const uint16_t kGUITextureGridIndexTable[kGUITextureGridIndices] = {
    0, 4,  1,  1,  4,  5,  1,  5,  2,  2,  5,  6,  2,  6,  3,  3,  6,  7,
    4, 8,  5,  5,  8,  9,  5,  9,  6,  6,  9,  10, 6,  10, 7,  7,  10, 11,
    8, 12, 9,  9,  12, 13, 9,  13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15};

namespace
{
const char* const kGUITextureShaderName = "Internal-GUITexture.shader";
const int kHiddenFlags = 13;
const uint32_t kGUIVertexChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// Kept from the first need until the class's clean-up.
PPtr<Shader> s_GUITextureShader;
// Held as a reference rather than a bare pointer, so a material destroyed elsewhere resolves to
// null and is made again.
PPtr<Material> s_GUITextureMaterial;

// Looked up per draw: a restarted shader library numbers its names afresh.
FastPropertyName MainTexProperty()
{
    return FastPropertyName("_MainTex");
}

// Halves go up: 10.5 gives 11 and -10.5 gives -10.
float Round(float v) { return std::floor(v + 0.5f); }

uint8_t PackChannel(float v)
{
    // NaN packs as 0.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    // Adding a half rounds to the nearest step: 0.5 becomes 127.5, then 128.
    return uint8_t(v * 255.0f + 0.5f);
}

int MipSkip(const Texture& texture)
{
    // The global texture limit drops top mip levels, which only a texture with mips has; others
    // skip none.
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}

void SetVertex(GUITextureVertex& v, float x, float y, float s, float t, ColorRGBA32 color)
{
    v.position = Vector3f(x, y, 0.0f);
    v.color = color;
    v.uv = Vector2f(s, t);
}

// Draws what is in the dynamic buffer with every pass of a shader or material.
template <class SetPassFunction>
void DrawPasses(int passCount, uint32_t triangles, const SetPassFunction& setPass)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    for (int pass = 0; pass < passCount; ++pass)
        if (const ChannelAssigns* channels = setPass(pass))
            vbo.Draw(*channels, triangles);
}

// Locks the dynamic buffer for the vertices and the index table; false when
// it gives no chunk.
bool FillDynamicBuffer(const GUITextureVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    // The lock can fail, and nothing may be drawn then. On success the counts passed to Unlock
    // equal those locked, since the vertices are already complete.
    if (!vbo.Lock(kGUIVertexChannels, uint32_t(vertexCount), uint32_t(indexCount), DynamicVBO::kDrawIndexedTriangles,
                  &vertexMemory, &indexMemory))
        return false;
    std::memcpy(vertexMemory, vertices, sizeof(GUITextureVertex) * size_t(vertexCount));
    std::memcpy(indexMemory, indices, sizeof(uint16_t) * size_t(indexCount));
    vbo.Unlock(uint32_t(vertexCount), uint32_t(indexCount));
    return true;
}
} // namespace

ColorRGBA32 PackGUIColor(const ColorRGBAf& color)
{
    return ColorRGBA32(PackChannel(color.r), PackChannel(color.g), PackChannel(color.b), PackChannel(color.a));
}

ColorRGBA32 DeviceVertexColor(ColorRGBA32 color)
{
    // Some devices read vertex colours with red and blue exchanged. This must be applied once per
    // colour, as a second swap would undo it.
    if (GetGraphicsCaps().needsSwapRedBlueInVertexColors)
        std::swap(color.r, color.b);
    return color;
}

int BuildGUITextureVertices(const Rectf& rect, const Rectf& source, int left, int right, int top, int bottom,
                            int textureWidth, int textureHeight, ColorRGBA32 color, GUITextureVertex* out)
{
    // The edges are rounded, not the size, so rectangles that share an edge meet without a gap. An
    // x of 10.4 with a width of 5.2 runs from 10 to 16, six pixels wide.
    const float x0 = Round(rect.x), x1 = Round(rect.x + rect.width);
    const float y0 = Round(rect.y), y1 = Round(rect.y + rect.height);
    const float uMin = source.x, uMax = source.x + source.width;
    const float vMin = source.y, vMax = source.y + source.height;
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        // The top of the source area at the rectangle's top (y down).
        SetVertex(out[0], x0, y1, uMin, vMin, color);
        SetVertex(out[1], x1, y1, uMax, vMin, color);
        SetVertex(out[2], x0, y0, uMin, vMax, color);
        SetVertex(out[3], x1, y0, uMax, vMax, color);
        return kGUITextureQuadVertices;
    }
    const float w = float(textureWidth), h = float(textureHeight);
    // Borders keep their size in pixels and the middle stretches. From 0 to 100 with borders 10
    // and 20 the columns lie at 0, 10, 80 and 100; on a texture 40 wide with the full source area,
    // the u values are 0, 0.25, 0.5 and 1.
    const float xs[4] = {x0, x0 + float(left), x1 - float(right), x1};
    const float us[4] = {uMin, uMin + float(left) / w, uMax - float(right) / w, uMax};
    // With y pointing down, the rows start at the bottom edge, where v is smallest, and go up the
    // screen.
    const float ys[4] = {y1, y1 - float(bottom), y0 + float(top), y0};
    const float vs[4] = {vMin, vMin + float(bottom) / h, vMax - float(top) / h, vMax};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            SetVertex(out[4 * row + column], xs[column], ys[row], us[column], vs[row], color);
    return kGUITextureGridVertices;
}

Vector2f GUITextureScalePair(int uploadedWidth, int uploadedHeight, int dataWidth, int dataHeight, int skip,
                             float uvScaleX, float uvScaleY)
{
    // A skip outside what a shift can take leaves the sizes unshifted.
    const int s = skip >= 0 && skip < 31 ? skip : 0;
    const int dw = dataWidth >> s, dh = dataHeight >> s;
    // The factor compares uploaded with data size after the mip skip: 128 uploaded for 100 of data
    // at skip 1 gives 64 / 50 = 1.28. A data size shifted down to 0 would divide by zero, so the
    // factor is 1 then.
    const float fx = dw < 1 ? 1.0f : float(uploadedWidth >> s) / float(dw);
    const float fy = dh < 1 ? 1.0f : float(uploadedHeight >> s) / float(dh);
    return Vector2f(fx * uvScaleX, fy * uvScaleY);
}

void BindGUITexture(Zelvik::ShaderProperties& props, Texture& texture, int uploadedWidth, int uploadedHeight,
                    int skip)
{
    Zelvik::TexEnv& env = props.SetTexture(MainTexProperty().index, &texture);
    // Only a 2D texture with a side that is not a power of two gets its scale set here; others
    // keep what SetTexture bound. Negative sizes are raised to 0 first, as the unsigned cast would
    // turn them into huge values.
    if (texture.GetDimension() == kTexDim2D &&
        (!IsPowerOfTwo(uint32_t(std::max(uploadedWidth, 0))) || !IsPowerOfTwo(uint32_t(std::max(uploadedHeight, 0)))))
    {
        const Vector2f scale = GUITextureScalePair(uploadedWidth, uploadedHeight, texture.GetDataWidth(),
                                                   texture.GetDataHeight(), skip, texture.GetUVScaleX(),
                                                   texture.GetUVScaleY());
        env.SetTextureID(texture.GetTextureID(), scale.x, scale.y);
    }
}

Shader* GetGUITextureShader()
{
    Shader* shader = s_GUITextureShader;
    if (shader == nullptr)
    {
        // A failed load stores a null reference, so the next call tries again.
        shader = ResourceManager::GetBuiltinResource<Shader>(kGUITextureShaderName);
        s_GUITextureShader = shader;
    }
    return shader;
}

Material* GetGUITextureMaterial()
{
    Material* material = s_GUITextureMaterial;
    // Created only once the shader is there; until then callers get null and have to cope with it.
    if (material == nullptr)
        if (Shader* shader = GetGUITextureShader())
        {
            material = Material::CreateFromShader(shader, kHiddenFlags);
            s_GUITextureMaterial = material;
        }
    return material;
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Material* material)
{
    // The result is dropped on purpose: the call makes sure the hidden material exists even when
    // the caller brings its own.
    GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (material == nullptr)
        material = GetGUITextureMaterial();
    if (material == nullptr || GetGfxDeviceIfExists() == nullptr)
        return;
    // Sized for the grid, the larger of the two layouts; the returned count tells which one was
    // built and so which index table fits.
    GUITextureVertex vertices[kGUITextureGridVertices];
    const int count =
        BuildGUITextureVertices(screenRect, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder,
                                texture->GetGLWidth(), texture->GetGLHeight(), DeviceVertexColor(color), vertices);
    const bool grid = count == kGUITextureGridVertices;
    if (!FillDynamicBuffer(vertices, count, grid ? kGUITextureGridIndexTable : kGUITextureQuadIndexTable,
                           grid ? kGUITextureGridIndices : kGUITextureQuadIndices))
        return;
    // The texture must be bound before the passes are set. It is written into the material's own
    // properties, so a material given by the caller holds this texture afterwards.
    BindGUITexture(material->GetProperties(), *texture, texture->GetGLWidth(), texture->GetGLHeight(),
                   MipSkip(*texture));
    // Three indices make a triangle: 54 give 18 and 6 give 2.
    DrawPasses(material->GetPassCount(), grid ? 18u : 2u, [material](int pass) { return material->SetPass(pass); });
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, color,
                   material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

// GUITexture

GUITexture::GUITexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : GUIElement(allocator, mode), m_Color(0.5f, 0.5f, 0.5f, 0.5f), m_PrevTextureSkip(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture() = default;

void GUITexture::CleanupClass()
{
    // The hidden material is this class's own.
    if (Material* material = s_GUITextureMaterial)
        DeleteObject(material);
    // The shader is a built-in resource, so only the reference to it is dropped. Clearing both
    // makes a later need fetch them anew.
    s_GUITextureShader = PPtr<Shader>();
    s_GUITextureMaterial = PPtr<Material>();
}

template <class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kRecordedFieldFlag0x800);
    transfer.Transfer(m_Color, "m_Color", kRecordedFieldFlag0x800);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // The recorded size may not match the loaded texture yet; RenderGUIElement compares the two
    // and rebuilds the properties before drawing.
    BuildProperties();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildProperties();
}

void GUITexture::RecordTextureSize(Texture* texture)
{
    // Without a texture the last width and height stay recorded and only the skip is set back to
    // the global limit.
    if (texture == nullptr)
    {
        m_PrevTextureSkip = Texture::GetMasterTextureLimit();
        return;
    }
    m_PrevTextureWidth = texture->GetGLWidth();
    m_PrevTextureHeight = texture->GetGLHeight();
    m_PrevTextureSkip = MipSkip(*texture);
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    // Has to come before BuildProperties, which binds with the recorded sizes rather than asking
    // the texture.
    RecordTextureSize(texture);
    BuildProperties();
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::BuildProperties()
{
    Texture* texture = m_Texture;
    Shader* shader = GetGUITextureShader();
    // The old property set stays when the texture or the shader is missing; RenderGUIElement
    // returns early in both cases and does not use it.
    if (texture == nullptr || shader == nullptr)
        return;
    // A fresh set replaces the old one, so no earlier texture binding is left over.
    m_Properties.reset(shader->CreateProperties());
    BindGUITexture(*m_Properties, *texture, m_PrevTextureWidth, m_PrevTextureHeight, m_PrevTextureSkip);
}

Rectf GUITexture::CalculateScreenRect(const Rectf& reference)
{
    const Placement placement = GetPlacement();
    const Vector3f& pos = placement.position;
    const Vector3f& scale = placement.scale;
    const Rectf& inset = m_PixelInset;
    // The transform spans a centred area in viewport units and the inset shifts its edges in
    // pixels. With position 0.5, scale 0.5, a width of 800 and an inset of x 10 and width 20, the
    // edges are 210 and 630. With scale 0 the inset's width alone is the size.
    const float x0 = inset.x + (pos.x - scale.x / 2) * reference.width;
    const float x1 = inset.x + inset.width + (pos.x + scale.x / 2) * reference.width;
    const float y0 = inset.y + (pos.y - scale.y / 2) * reference.height;
    const float y1 = inset.y + inset.height + (pos.y + scale.y / 2) * reference.height;
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

Rectf GUITexture::GetScreenRect(const Camera* camera)
{
    const Rectf window = GetWindowRect();
    const Rectf reference = camera != nullptr ? camera->GetPixelRect() : Rectf(0, 0, window.width, window.height);
    return CalculateScreenRect(reference);
}

void GUITexture::RenderGUIElement()
{
    Texture* texture = m_Texture;
    GfxDevice* device = GetGfxDeviceIfExists();
    Shader* shader = GetGUITextureShader();
    if (texture == nullptr || device == nullptr || shader == nullptr)
        return;
    // A texture can change its size, or the global mip limit can move, without SetTexture being
    // called, so the recorded values are compared at every draw.
    if (texture->GetGLWidth() != m_PrevTextureWidth || texture->GetGLHeight() != m_PrevTextureHeight ||
        MipSkip(*texture) != m_PrevTextureSkip || m_Properties == nullptr)
    {
        RecordTextureSize(texture);
        BuildProperties();
    }
    const Rectf r = GetRenderingPixelRect();

    // The pixel matrices set below last only until this object goes out of scope at the end of the
    // function.
    SavedMatrixState saved;
    // The origin is the corner of the rendering area, so the element's rectangle is computed
    // against that area's size alone.
    LoadPixelMatrix(Rectf(0, 0, r.width, r.height), *device, true);
    device->SetWorldMatrix(Matrix4x4f::identity);
    const Rectf rect = CalculateScreenRect(r);

    // Always the grid, in y-up pixels; the inner rows truncated toward zero.
    const float w = float(m_PrevTextureWidth), h = float(m_PrevTextureHeight);
    const float x0 = Round(rect.x), x1 = Round(rect.x + rect.width);
    const float y0 = Round(rect.y), y1 = Round(rect.y + rect.height);
    // The borders count texels drawn as whole pixels. With zero borders the outer cells have no
    // area, and the middle one covers the whole rectangle.
    const float xs[4] = {x0, x0 + float(m_LeftBorder), x1 - float(m_RightBorder), x1};
    const float us[4] = {0.0f, float(m_LeftBorder) / w, 1.0f - float(m_RightBorder) / w, 1.0f};
    // Here y points up, so the rows start at the smallest y. That is still the bottom of the
    // screen, as in BuildGUITextureVertices, and the same index table fits.
    const float ys[4] = {y0, std::trunc(y0 + float(m_BottomBorder)), std::trunc(y1 - float(m_TopBorder)), y1};
    const float vs[4] = {0.0f, float(m_BottomBorder) / h, 1.0f - float(m_TopBorder) / h, 1.0f};
    const ColorRGBA32 color = DeviceVertexColor(PackGUIColor(m_Color));
    GUITextureVertex vertices[kGUITextureGridVertices];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            SetVertex(vertices[4 * row + column], xs[column], ys[row], us[column], vs[row], color);
    if (!FillDynamicBuffer(vertices, kGUITextureGridVertices, kGUITextureGridIndexTable, kGUITextureGridIndices))
        return;
    const Zelvik::ShaderProperties* props = m_Properties.get();
    // The passes are set on the shared shader with this element's own properties, so elements with
    // different textures do not overwrite each other's binding.
    DrawPasses(shader->GetPassCount(0), 18u, [shader, props](int pass) { return shader->SetPass(0, pass, props); });
}
