#pragma once
// 3D text: a string laid out into a mesh in the game object's local space
// and drawn by the sibling mesh renderer with whatever material it has. The
// component owns its mesh and rebuilds it at once when a property changes.

#include <string>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Font;
class Mesh;

class TextMesh : public Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Component, 102)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextMesh(BaseAllocator* allocator, ObjectCreationMode mode);
    ~TextMesh() override;

    // Registers the hand-over to a mesh renderer added later ("OnDidAddComponent").
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    // After the component part, when active: the renderer gets the mesh and
    // the mesh is built.
    void Awake(AwakeFromLoadMode mode) override;

    // m_Font when it resolves, else the built-in font.
    Font* GetFont() const;
    // Made on first call (hidden, never saved).
    Mesh* GetMesh();
    void SetupMeshRenderer();
    void ApplyToMesh();

    // Each returns at once for the value already stored, else stores and rebuilds.
    void SetText(const std::string& text);
    // By instance ID, kept unresolved (a destroyed font stays as its stale ID).
    void SetFont(PPtr<Font> font);
    void SetFontSize(int size);
    void SetFontStyle(int style);
    void SetOffsetZ(float offset);
    void SetAlignment(int alignment);
    void SetAnchor(int anchor);
    void SetCharacterSize(float size);
    void SetLineSpacing(float spacing);
    void SetTabSize(float size);

    const std::string& GetText() const { return m_Text; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    float GetOffsetZ() const { return m_OffsetZ; }
    int GetAlignment() const { return m_Alignment; }
    int GetAnchor() const { return m_Anchor; }
    float GetCharacterSize() const { return m_CharacterSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }

    std::string m_Text;
    float m_OffsetZ = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_TabSize = 4;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    PPtr<Font> m_Font;

private:
    Mesh* m_Mesh = nullptr;
};
