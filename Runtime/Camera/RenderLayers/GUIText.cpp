/*
 * Lays out a string with the text layout builder, draws it through the dynamic vertex buffer and
 * computes its rectangle on the screen. Drawing and measuring both configure the builder through
 * SetupBuilder and then apply the same placement, so a change to the scale or offset in
 * RenderGUIElement has to be repeated in GetScreenRect. The pixel-correct flag picks between two
 * modes: whole-pixel placement at the font's own size, or placement in viewport units scaled by
 * the transform.
 */
#include "Runtime/Camera/RenderLayers/GUIText.h"

#include <cmath>

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayoutBuilder.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(GUIText)
IMPLEMENT_OBJECT_SERIALIZE(GUIText)

namespace
{
const uint32_t kTextVertexChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float Round(float v) { return std::floor(v + 0.5f); }
} // namespace

GUIText::GUIText(BaseAllocator* allocator, ObjectCreationMode mode) : GUIElement(allocator, mode) {}

GUIText::~GUIText() = default;

template <class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kRecordedFieldFlag0x800);
    // The string can end at any byte offset, so the stream is padded before the fixed-size fields.
    // Moving a field or an alignment changes the serialized layout.
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", kRecordedFieldFlag0x800);
    transfer.Transfer(m_Alignment, "m_Alignment", kRecordedFieldFlag0x800);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Align();
}

// Restores the text and layout settings; the font and material references stay as they are.
void GUIText::Reset()
{
    Super::Reset();
    m_Text.clear();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0, 0);
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_FontSize = 0;
    m_FontStyle = 0;
    m_PixelCorrect = true;
}

void GUIText::SetFont(PPtr<Font> font)
{
    m_Font = font;
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = material;
}

Font* GUIText::GetFont() const
{
    // Reading the reference resolves it, so a font that no longer exists gives null and the
    // built-in one takes over.
    Font* font = m_Font;
    return font != nullptr ? font : GetDefaultFont();
}

std::pair<Font*, Material*> GUIText::GetFontAndMaterial() const
{
    Font* font = m_Font;
    Material* material = m_Material;
    // Only the element's own font may supply a material here. A material without a font is kept
    // and joined with the built-in font below.
    if (material == nullptr && font != nullptr)
        material = font->m_DefaultMaterial;
    if (font != nullptr && material != nullptr)
        return std::make_pair(font, material);
    // GetDefaultFont reports a missing built-in font and tries again next time.
    Font* fallback = GetDefaultFont();
    if (fallback == nullptr)
        return std::make_pair(nullptr, nullptr);
    Material* fallbackMaterial = fallback->m_DefaultMaterial;
    if (fallbackMaterial == nullptr)
    {
        ErrorString("Couldn't load default font material!");
        return std::make_pair(nullptr, nullptr);
    }
    // Each half falls back by itself: an own font that has no material is drawn with the built-in
    // font's material, and an own material with the built-in font.
    return std::make_pair(font != nullptr ? font : fallback, material != nullptr ? material : fallbackMaterial);
}

void GUIText::SetupBuilder(TextLayoutBuilder& builder, Font* font) const
{
    builder.SetFont(font);
    builder.SetText(m_Text);
    builder.m_OffsetZ = 0;
    builder.m_Alignment = m_Alignment;
    builder.m_Anchor = m_Anchor;
    // The smaller character size applies only outside pixel-correct mode and only to fonts that
    // are not grid fonts; it combines with the 0.05 factor that drawing and measuring put on the
    // transform's scale.
    builder.m_CharacterSize = !m_PixelCorrect && font != nullptr && !font->IsGridFont() ? 0.1f : 1.0f;
    builder.m_LineSpacing = m_LineSpacing;
    // The tab size counts multiples of the font's tab width, so the default of 4 gives four of
    // them.
    builder.m_TabWidth = font != nullptr ? m_TabSize * font->GetTabWidth() : 0.0f;
    builder.m_PixelCorrect = m_PixelCorrect;
    builder.m_FontSize = m_FontSize;
    builder.m_FontStyle = m_FontStyle;
}

void GUIText::RenderGUIElement()
{
    if (m_Text.empty())
        return;
    const std::pair<Font*, Material*> fontAndMaterial = GetFontAndMaterial();
    Font* font = fontAndMaterial.first;
    Material* material = fontAndMaterial.second;
    GfxDevice* device = GetGfxDeviceIfExists();
    if (font == nullptr || material == nullptr || device == nullptr)
        return;
    Shader* shader = material->GetShader();

    TextLayoutBuilder builder;
    SetupBuilder(builder, font);
    // One quad per text unit is the upper limit, so 10 units lock 40 vertices and 60 indices.
    // Generate reports how many it really wrote, and those counts go to Unlock and Draw.
    const int units = int(builder.GetText().size());
    if (units == 0)
        return;
    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.Lock(kTextVertexChannels, uint32_t(units * 4), uint32_t(units * 6), DynamicVBO::kDrawIndexedTriangles,
                  &vertices, &indices))
        return;
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    builder.Generate(static_cast<TextVertex*>(vertices), static_cast<uint16_t*>(indices), vertexCount, indexCount,
                     bounds);
    vbo.Unlock(uint32_t(vertexCount), uint32_t(indexCount));

    // The view, projection and world matrices are overwritten below; this object restores the
    // device's state when the function ends, for whatever draws next.
    SavedMatrixState saved;
    const Placement p = GetPlacement();
    const Rectf r = GetRenderingPixelRect();
    Matrix4x4f translation, scaling, view;
    if (!m_PixelCorrect)
    {
        Matrix4x4f projection;
        // The projection spans 0 to 1 on both axes, so the transform's position is used directly
        // and the pixel offset is divided by the size of the rendering area: 80 pixels in a width
        // of 800 become 0.1.
        projection.MakeOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device->SetProjectionMatrix(projection);
        translation.MakeTranslation(Vector3f(p.position.x + m_PixelOffset.x / r.width,
                                             p.position.y + m_PixelOffset.y / r.height, 0.0f));
        scaling.MakeScale(Vector3f(p.scale.x * 0.05f, p.scale.y * 0.05f, 1.0f));
    }
    else
    {
        LoadPixelMatrix(Rectf(0, 0, r.width, r.height), *device, false);
        // Rounding puts the text's origin on a whole pixel: a position of 0.5 in a width of 801
        // gives 400.5, which becomes 401.
        translation.MakeTranslation(Vector3f(Round(m_PixelOffset.x + r.width * p.position.x),
                                             Round(m_PixelOffset.y + r.height * p.position.y), 0.0f));
        // Cancels the font's pixel scale: glyphs laid out at a scale of 2 are drawn at half size.
        // The transform's own scale has no effect in this mode.
        const float k = 1.0f / GetFont()->GetPixelScale();
        scaling.MakeScale(Vector3f(k, k, 1.0f));
    }
    // Scaling applies to the vertices first and translation after it, so the offset itself is not
    // scaled.
    MultiplyMatrices4x4(&translation, &scaling, &view);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(Matrix4x4f::identity);
    const int passes = shader != nullptr ? shader->GetPassCount(0) : 0;
    // The vertices are filled once and drawn again for each pass that gives channels; a pass that
    // gives none is skipped.
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelAssigns* channels = material->SetPassWithShader(pass, shader, 0))
            vbo.Draw(*channels, uint32_t(indexCount / 3));
}

Rectf GUIText::GetScreenRect(const Camera* camera)
{
    Font* font = GetFont();
    if (m_Text.empty() || font == nullptr)
        return Rectf();
    TextLayoutBuilder builder;
    SetupBuilder(builder, font);
    // The bounds are a centre and half sizes, so a rectangle starts at centre minus extent and is
    // twice the extent wide.
    const AABB box = builder.GetBounds();
    const Vector3f c = box.m_Center, e = box.m_Extent;
    const Placement p = GetPlacement();
    const Rectf window = GetWindowRect();
    const float W = window.width, H = window.height;
    if (!m_PixelCorrect)
    {
        const float sx = p.scale.x * 0.05f, sy = p.scale.y * 0.05f;
        // The pixel offset is divided by the camera's area, while the finished rectangle is
        // multiplied by the window size, so the result is in window pixels.
        const Rectf s = camera != nullptr ? camera->GetPixelRect() : Rectf(0, 0, W, H);
        const float x0 = p.position.x + m_PixelOffset.x / s.width + c.x * sx - e.x * sx;
        const float y0 = p.position.y + m_PixelOffset.y / s.height + c.y * sy - e.y * sy;
        return Rectf(x0 * W, y0 * H, 2 * e.x * sx * W, 2 * e.y * sy * H);
    }
    // Repeats the scale and rounding of the pixel-correct drawing, with the window's size in place
    // of the rendering area. The rounding covers only the origin; the text's own bounds may keep
    // fractions.
    const float k = 1.0f / font->GetPixelScale();
    const float x = c.x * k + Round(m_PixelOffset.x + W * p.position.x) - e.x * k;
    const float y = c.y * k + Round(m_PixelOffset.y + H * p.position.y) - e.y * k;
    return Rectf(x, y, 2 * e.x * k, 2 * e.y * k);
}
