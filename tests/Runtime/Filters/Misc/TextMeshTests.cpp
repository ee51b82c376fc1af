// Text meshes: the mesh they own and hand to the renderer, when they
// rebuild it, the sizes of their glyphs, and their stored form.

#include <gtest/gtest.h>

#include <algorithm>

#include "../MeshTestSupport.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/ObjectStreams.h"
#include "Support/TestFonts.h"

namespace
{
// Fixture for text meshes on real game objects. It keeps a list of the objects its tests create
// and destroys them itself, so a test must not destroy one that is on the list.
class TextMeshTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        // Message callbacks are registered per class, not per test, so they are set up once for
        // the whole run.
        static bool registered = false;
        if (!registered)
        {
            for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyBounds, &kDidDeleteMesh})
                GameObject::AddMessageCallback(Component::kClassID, *message, &RecordingMeshUser::Record, 0);
            // The renderers' own handlers, so that the recorder hears only itself.
            Renderer::InitializeClass();
            MeshRenderer::InitializeClass();
            MeshFilter::InitializeClass();
            TextMesh::InitializeClass();
            // Comes after all the registrations, so that the table is built with every handler in
            // place.
            GameObject::BuildClassMessageTable();
            registered = true;
        }
    }
    void TearDown() override
    {
        // The text meshes go while the base fixture is still set up and before the fonts they use,
        // since m_Fonts lives until the fixture itself is destroyed.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediate(gameObject);
        MeshTest::TearDown();
    }

    // Creates a game object with a text mesh, records it for TearDown and sets font and text
    // through the setters, so that later changes start from a mesh that is already built. The
    // reference is good until TearDown.
    TextMesh& NewText(const char* name, Font* font, const char* text, bool withRenderer = false)
    {
        GameObject* go = withRenderer ? NewGameObjectWithComponents(name, "Transform", "TextMesh", "MeshRenderer", nullptr)
                                      : NewGameObjectWithComponents(name, "Transform", "TextMesh", nullptr);
        m_GameObjects.push_back(go);
        TextMesh& mesh = *go->QueryComponent<TextMesh>();
        mesh.SetFont(font);
        mesh.SetText(text);
        return mesh;
    }

    // Vertical extent over all vertices. The mesh must have some: without any, the starting limits
    // would give about -2e9.
    static float Height(const Mesh& mesh)
    {
        float lo = 1e9f, hi = -1e9f;
        for (const Vector3f& v : mesh.GetVertices())
        {
            lo = std::min(lo, v.y);
            hi = std::max(hi, v.y);
        }
        return hi - lo;
    }

    TestFonts m_Fonts;
    std::vector<GameObject*> m_GameObjects;
};
} // namespace

TEST_F(TextMeshTest, TheMeshIsBuiltWithoutARendererAndHandedToOneAddedLater)
{
    TextMesh& text = NewText("label", m_Fonts.Rectangles(4, 2, 10), "AB");
    Mesh* mesh = text.GetMesh();
    // Two glyphs give 8 vertices; unlike the layouts of TextMeshGenerator2, there is no extra quad
    // for the end.
    EXPECT_EQ(8, mesh->GetVertexCount());
    EXPECT_EQ(12, mesh->GetIndexCount());
    EXPECT_EQ(13, mesh->GetHideFlags());
    // Font and text are not set again after this, so the renderer's mesh reference has to come
    // from adding the component.
    AddComponentsByName(text.GetGameObject(), "MeshRenderer", nullptr);
    EXPECT_EQ(PPtr<Mesh>(mesh), text.GetGameObject().QueryComponent<MeshRenderer>()->GetMeshReference());
}

TEST_F(TextMeshTest, OnlyAChangedValueRebuilds)
{
    Font* font = m_Fonts.Rectangles(4, 2, 10);
    TextMesh& text = NewText("label", font, "AB", true);
    // The recorder joins after the first build, so it starts with no messages from it.
    RecordingMeshUser* user = NewUser(*text.GetMesh());
    // These five calls repeat the current state: the text and font given above, and the size 1,
    // anchor 0 and tab size 4 that a new text mesh starts with. If one of those defaults changes,
    // its value here must change too.
    text.SetText("AB");
    text.SetFont(font);
    text.SetCharacterSize(1);
    text.SetAnchor(0);
    text.SetTabSize(4);
    EXPECT_TRUE(user->received.empty());
    text.SetAnchor(4);
    EXPECT_FALSE(user->received.empty());
    // Cleared so that the next check depends on SetText alone and not on the anchor change.
    user->received.clear();
    text.SetText("ABC");
    EXPECT_FALSE(user->received.empty());
    EXPECT_EQ(12, text.GetMesh()->GetVertexCount());
}

TEST_F(TextMeshTest, RectangleGlyphsAreATenthOfTheirPixelsAndGridCellsOneUnit)
{
    TextMesh& rectangles = NewText("rect", m_Fonts.Rectangles(4, 2, 10), "A");
    // A glyph 10 pixels high becomes 10 * 0.1 = 1 unit, and character size 2 doubles that. The
    // grid cell below measures 1 without the tenth.
    EXPECT_FLOAT_EQ(1.0f, Height(*rectangles.GetMesh()));
    rectangles.SetCharacterSize(2);
    EXPECT_FLOAT_EQ(2.0f, Height(*rectangles.GetMesh()));
    TextMesh& grid = NewText("grid", m_Fonts.Grid(), "A");
    EXPECT_FLOAT_EQ(1.0f, Height(*grid.GetMesh()));
}

TEST_F(TextMeshTest, AnInactiveTextMeshBuildsNothingOnAwake)
{
    GameObject* go = NewGameObjectWithComponents("hidden", "Transform", "MeshRenderer", nullptr);
    m_GameObjects.push_back(go);
    // The object is made inactive before the text mesh is added, so the component is never awake
    // on an active object during the checks.
    go->SetActiveFlagInternal(false);
    AddComponentsByName(*go, "TextMesh", nullptr);
    TextMesh& text = *go->QueryComponent<TextMesh>();
    // Written straight to the field, not through SetText, so that Awake is the only step here that
    // could build from this text.
    text.m_Text = "AB";
    text.Awake(kDidLoadFromDisk);
    EXPECT_EQ(PPtr<Mesh>(), go->QueryComponent<MeshRenderer>()->GetMeshReference());
    go->SetActiveFlagInternal(true);
}

TEST_F(TextMeshTest, AFontAwakenedFromCodeRebuildsEveryTextMesh)
{
    Font* font = m_Fonts.Rectangles(4, 2, 10);
    TextMesh& first = NewText("first", font, "AB");
    TextMesh& second = NewText("second", font, "A");
    // Changes the font's data behind the text meshes' backs; they keep their old height of 1 until
    // something makes them rebuild.
    for (CharacterInfo& info : font->m_CharacterRects)
        info.vert.height *= 2;
    font->Awake(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(1.0f, Height(*first.GetMesh())) << "a load does not rebuild";
    // The same font data with another awake mode: now both meshes are rebuilt, and the doubled
    // height of 20 pixels gives 2 units.
    font->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_FLOAT_EQ(2.0f, Height(*first.GetMesh()));
    EXPECT_FLOAT_EQ(2.0f, Height(*second.GetMesh()));
}

TEST_F(TextMeshTest, StoredFormRoundTripsAndPinsItsTypeTree)
{
    TextMesh& text = NewText("label", m_Fonts.Rectangles(4, 2, 10), "Hi there");
    text.SetOffsetZ(0.5f);
    text.SetCharacterSize(2);
    text.SetLineSpacing(1.5f);
    text.SetAnchor(4);
    text.SetAlignment(2);
    text.SetTabSize(3);
    text.SetFontSize(12);
    text.SetFontStyle(1);
    const std::vector<uint8_t> bytes = WriteObject(text);
    // Starts with no font and no text, so the values compared below must come from the bytes that
    // are read.
    TextMesh& copy = NewText("copy", nullptr, "");
    // The stored form includes m_GameObject, so reading makes the copy refer to the source's game
    // object. The bytes match only while that holds, so the copy's own object is put back after
    // the comparison, and before TearDown destroys both objects.
    GameObject* own = copy.GetGameObjectPtr();
    ASSERT_TRUE(ReadObject(copy, bytes));
    EXPECT_EQ(bytes, WriteObject(copy));
    copy.SetGameObjectInternal(own);
    EXPECT_EQ("Hi there", copy.m_Text);
    EXPECT_EQ(text.m_Font, copy.m_Font);
    EXPECT_EQ(4, copy.GetAnchor());

    TypeTreeNode root;
    {
        // The inner scope ends the builder's life before root is examined.
        TypeTreeBuilder builder(root, 0, &text, sizeof(TextMesh));
        text.VirtualTransferTypeTree(builder);
    }
    EXPECT_EQ(3, root.m_Version);
    // Names, types and their order describe the stored layout. A field that is added, renamed or
    // moved fails here, and data already written in the old layout has to be considered.
    const char* const names[] = {"m_GameObject", "m_Text",     "m_OffsetZ",  "m_CharacterSize",
                                 "m_LineSpacing", "m_Anchor",  "m_Alignment", "m_TabSize",
                                 "m_FontSize",   "m_FontStyle", "m_Font"};
    const char* const types[] = {"PPtr<GameObject>", "string", "float", "float", "float", "SInt16",
                                 "SInt16",           "float",  "int",   "int",   "PPtr<Font>"};
    // Must stop the test on a mismatch, because the loop indexes both arrays by child and one
    // child too many would read past their ends.
    ASSERT_EQ(std::size(names), root.m_Children.size());
    size_t i = 0;
    for (const TypeTreeNode& child : root.m_Children)
    {
        EXPECT_EQ(names[i], child.m_Name);
        EXPECT_EQ(types[i], child.m_Type);
        ++i;
    }
    // The second child is m_Text. The mask picks out one flag, so the other bits are free to
    // differ.
    EXPECT_EQ(0x4000, std::next(root.m_Children.begin())->m_MetaFlag & 0x4000) << "aligned after the text";
}
