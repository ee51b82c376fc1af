/*
 * Keeps a generated mesh in step with a text component's settings and hands it to the MeshRenderer
 * on the same game object. Each setter stores its value and, if it changed, calls ApplyToMesh,
 * which copies the settings into a TextLayoutBuilder and refills the mesh from the result. The
 * mesh is created on first use, reused by later rebuilds and deleted with the component.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayoutBuilder.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(TextMesh, &TextMesh::InitializeClass, &TextMesh::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

namespace
{
const int kHiddenFlags = 13;

void TextMeshDidAddComponent(Object* receiver, int, const MessageData&)
{
    // Runs when a component is added to the game object, so a MeshRenderer that arrives after the
    // text still receives the mesh. The cast relies on the callback being registered under this
    // class's ID.
    static_cast<TextMesh*>(receiver)->SetupMeshRenderer();
}
} // namespace

void TextMesh::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kDidAddComponent, &TextMeshDidAddComponent,
                                   MessageIdentifier::kComponentParameter);
}

TextMesh::TextMesh(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}

TextMesh::~TextMesh()
{
    // The mesh exists only if GetMesh was called; this component made it and so must delete it.
    if (m_Mesh != nullptr)
        DeleteObject(m_Mesh);
}

template <class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    // The string can have any length, so the stream is realigned before the fixed-size fields that
    // follow.
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Font, "m_Font");
}

void TextMesh::Reset()
{
    Super::Reset();
    m_Text.clear();
    m_OffsetZ = 0;
    m_CharacterSize = 1;
    m_LineSpacing = 1;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4;
    m_FontSize = 0;
    m_FontStyle = 0;
}

void TextMesh::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // An inactive component builds nothing on load; its mesh waits until an Awake while active or
    // a setter that changes something.
    if (IsActive())
    {
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

Font* TextMesh::GetFont() const
{
    Font* font = m_Font;
    return font != nullptr ? font : GetDefaultFont();
}

Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        // Reset and Awake are called by hand because the mesh is made in code and goes through no
        // loading. Later calls return the same object, so renderers holding it see each rebuild.
        m_Mesh = Object::Produce<Mesh>();
        m_Mesh->Reset();
        m_Mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Mesh->SetHideFlags(kHiddenFlags);
    }
    return m_Mesh;
}

void TextMesh::SetupMeshRenderer()
{
    // Activity is tested first, so an inactive text does not create a mesh just to assign it.
    if (!IsActive() || GetGameObjectPtr() == nullptr)
        return;
    if (MeshRenderer* renderer = GetGameObject().QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    TextLayoutBuilder builder;
    builder.SetFont(font);
    builder.SetText(m_Text);
    builder.m_OffsetZ = m_OffsetZ;
    builder.m_Alignment = m_Alignment;
    builder.m_Anchor = m_Anchor;
    builder.m_LineSpacing = m_LineSpacing;
    builder.m_CharacterSize = m_CharacterSize;
    builder.m_FontSize = m_FontSize;
    builder.m_FontStyle = m_FontStyle;
    builder.m_PixelCorrect = false;
    // Fonts with a rectangle per character are laid out at a tenth of the character size. This has
    // to come before the tab width, which uses the reduced size: tab size 4, a font tab width of
    // 10 and character size 1 give stops 4 * 10 * 0.1 = 4 apart.
    if (font != nullptr && !font->IsGridFont())
        builder.m_CharacterSize *= 0.1f;
    builder.m_TabWidth = font != nullptr ? m_TabSize * font->GetTabWidth() * builder.m_CharacterSize : 0.0f;

    // Assigned here without the activity test of SetupMeshRenderer, so a setter called on an
    // inactive text also links its mesh.
    if (GetGameObjectPtr() != nullptr)
        if (MeshRenderer* renderer = GetGameObject().QueryComponent<MeshRenderer>())
            renderer->SetSharedMesh(PPtr<Mesh>(mesh));
    // The old contents go first, so a shorter text leaves no earlier vertices or indices behind.
    mesh->Clear();

    const size_t units = builder.GetText().size();
    // Sized for the worst case, a visible glyph for every code unit; Generate returns the counts
    // really used. "a b" reserves 12 vertices and 18 indices and fills 12 and 12, as the space
    // adds no triangles.
    std::vector<TextVertex> vertices(units * 4);
    std::vector<uint16_t> indices(units * 6);
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    builder.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);

    // The layout interleaves position and uv while the mesh takes them as separate arrays, so they
    // are split here. Without a font vertexCount is 0 and the mesh ends up empty.
    std::vector<Vector3f> positions(static_cast<size_t>(vertexCount));
    std::vector<Vector2f> uvs(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
    {
        positions[size_t(i)] = vertices[size_t(i)].position;
        uvs[size_t(i)] = vertices[size_t(i)].uv;
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetUV(uvs.data(), uvs.size());
    mesh->SetBounds(bounds);
    // Sub-mesh 0 has to exist before indices are assigned to it.
    mesh->SetSubMeshCount(1);
    mesh->SetIndicesWithFlags(indices.data(), size_t(indexCount), 0,
                              Mesh::kIndicesSource16Bit | Mesh::kIndicesRebuildCollisionTriangles);
    mesh->SetChannelsDirty(true, true);
}

void TextMesh::SetText(const std::string& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetFont(PPtr<Font> font)
{
    // Comparing instance IDs tells whether the reference changed without needing the font object
    // itself.
    if (font.GetInstanceID() == m_Font.GetInstanceID())
        return;
    m_Font = font;
    ApplyToMesh();
}

namespace
{
// Returns true only when the value changed, which spares the setters a full layout and mesh
// rebuild for a repeated value. A NaN never equals itself and therefore rebuilds every time.
template <class T>
bool Store(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void TextMesh::SetFontSize(int size)
{
    if (Store(m_FontSize, size))
        ApplyToMesh();
}

void TextMesh::SetFontStyle(int style)
{
    if (Store(m_FontStyle, style))
        ApplyToMesh();
}

void TextMesh::SetOffsetZ(float offset)
{
    if (Store(m_OffsetZ, offset))
        ApplyToMesh();
}

void TextMesh::SetAlignment(int alignment)
{
    // Narrowed before the comparison, so the test sees the value as it would be stored. The layout
    // treats anything outside 0 to 2 as left aligned.
    if (Store(m_Alignment, int16_t(alignment)))
        ApplyToMesh();
}

void TextMesh::SetAnchor(int anchor)
{
    // Any value is stored; one outside 0 to 8 is laid out as upper left.
    if (Store(m_Anchor, int16_t(anchor)))
        ApplyToMesh();
}

void TextMesh::SetCharacterSize(float size)
{
    if (Store(m_CharacterSize, size))
        ApplyToMesh();
}

void TextMesh::SetLineSpacing(float spacing)
{
    // A multiplier on the font's own line spacing, not a distance.
    if (Store(m_LineSpacing, spacing))
        ApplyToMesh();
}

void TextMesh::SetTabSize(float size)
{
    // Counted in multiples of the font's tab width; zero or less leaves no tab stops, so a tab
    // does not move the pen.
    if (Store(m_TabSize, size))
        ApplyToMesh();
}
