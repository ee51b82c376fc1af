#pragma once
// A string drawn on the screen by the GUI layer: placed by its transform in
// viewport units plus a pixel offset, laid out anew at every draw by the
// text layout builder straight into the device's dynamic vertex buffer,
// coloured by its material (the font's when it has none).

#include <string>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Font;
class Material;
class TextLayoutBuilder;

class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement, 132)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUIText(BaseAllocator* allocator, ObjectCreationMode mode);
    ~GUIText() override;

    void Reset() override;
    void RenderGUIElement() override;
    Rectf GetScreenRect(const Camera* camera) override;

    // m_Font when it resolves, else the built-in font.
    Font* GetFont() const;
    // Own font and material, the font's material, else the built-in font and
    // its material; (null, null) when the built-in ones cannot be had.
    std::pair<Font*, Material*> GetFontAndMaterial() const;
    Material* GetMaterial() const { return GetFontAndMaterial().second; }
    void SetupBuilder(TextLayoutBuilder& builder, Font* font) const;

    // The setters only store.
    void SetText(const std::string& text) { m_Text = text; }
    const std::string& GetText() const { return m_Text; }
    // Scripts hand over a font by its instance ID, kept unresolved.
    void SetFont(PPtr<Font> font);
    void SetMaterial(Material* material);

    std::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_PixelCorrect = true;
};
