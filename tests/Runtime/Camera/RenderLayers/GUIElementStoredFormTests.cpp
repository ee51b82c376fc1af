// The stored forms of GUI texts and GUI textures: round trips and the type
// trees that pin their versions, field order and flags.

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/EngineClasses.h"
#include "Support/ObjectStreams.h"

namespace
{
// One expected child of a type tree; the tables list them in stored order, since the comparison
// goes by position.
struct Field
{
    const char* name;
    const char* type;
    int flags;
};

template <class T, size_t N>
void ExpectTypeTree(T& object, int version, const Field (&fields)[N])
{
    TypeTreeNode root;
    {
        // The inner scope destroys the builder before the tree is read, so anything it completes
        // on destruction is in place.
        TypeTreeBuilder builder(root, 0, &object, sizeof(T));
        object.VirtualTransferTypeTree(builder);
    }
    EXPECT_EQ(version, root.m_Version);
    // Stops the test on a count mismatch, because the loop below indexes the table by child and
    // would run past its end.
    ASSERT_EQ(N, root.m_Children.size());
    size_t i = 0;
    for (const TypeTreeNode& child : root.m_Children)
    {
        // Adds the field's name to a failure, which would otherwise show only the differing
        // values.
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(fields[i].name, child.m_Name);
        EXPECT_EQ(fields[i].type, child.m_Type);
        // Bit 0x8000 is masked out, so the tables do not pin it.
        EXPECT_EQ(fields[i].flags, child.m_MetaFlag & ~0x8000);
        ++i;
    }
}

template <class T>
T* Fresh()
{
    // The class registry has to exist before an object can be produced. The caller owns the result
    // and ends with DeleteObject.
    EnsureEngineClassRegistry();
    T* object = Object::Produce<T>();
    object->Reset();
    return object;
}
} // namespace

TEST(GUIElementStoredForm, GUITextRoundTripsAndPinsVersionThree)
{
    GUIText* text = Fresh<GUIText>();
    text->m_Text = "Nivex 42";
    text->m_Anchor = 4;
    text->m_Alignment = 1;
    text->m_PixelOffset = Vector2f(3, -2);
    text->m_LineSpacing = 1.25f;
    text->m_TabSize = 2;
    text->m_FontSize = 12;
    text->m_FontStyle = 1;
    text->m_PixelCorrect = false;
    const std::vector<uint8_t> bytes = WriteObject(*text);
    GUIText* copy = Fresh<GUIText>();
    ASSERT_TRUE(ReadObject(*copy, bytes));
    EXPECT_EQ("Nivex 42", copy->m_Text);
    EXPECT_EQ(Vector2f(3, -2), copy->m_PixelOffset);
    EXPECT_FALSE(copy->m_PixelCorrect);
    // Writing the copy again must give the same bytes, which covers the fields not compared one by
    // one, such as the anchor and the tab size.
    EXPECT_EQ(bytes, WriteObject(*copy));
    // Truncated bytes are refused by the reader.
    EXPECT_FALSE(ReadObject(*copy, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14)));

    // The stored types matter as much as the names: the anchor and alignment are 16 bits wide, and
    // the tab size is a float although a whole number was assigned.
    const Field fields[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x10061}, {"m_Enabled", "UInt8", 0x4101},
        {"m_Text", "string", 0x4800},           {"m_Anchor", "SInt16", 0x800},
        {"m_Alignment", "SInt16", 0x800},       {"m_PixelOffset", "Vector2f", 0},
        {"m_LineSpacing", "float", 0},          {"m_TabSize", "float", 0},
        {"m_Font", "PPtr<Font>", 0},            {"m_Material", "PPtr<Material>", 0},
        {"m_FontSize", "int", 0},               {"m_FontStyle", "int", 0},
        {"m_PixelCorrect", "bool", 0x4000},
    };
    ExpectTypeTree(*text, 3, fields);
    DeleteObject(copy);
    DeleteObject(text);
}

TEST(GUIElementStoredForm, GUITextureRoundTripsWithItsResetTint)
{
    GUITexture* texture = Fresh<GUITexture>();
    // Reset gives a half grey, half transparent tint, checked before the test changes it.
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), texture->m_Color);
    texture->m_PixelInset = Rectf(-32, -32, 64, 64);
    // Four different widths, so a mixed-up side shows; the fourth argument is the bottom border.
    texture->SetBorders(1, 2, 3, 4);
    texture->m_Color = ColorRGBAf(1, 0.25f, 0, 1);
    const std::vector<uint8_t> bytes = WriteObject(*texture);
    GUITexture* copy = Fresh<GUITexture>();
    ASSERT_TRUE(ReadObject(*copy, bytes));
    EXPECT_EQ(Rectf(-32, -32, 64, 64), copy->m_PixelInset);
    EXPECT_EQ(4, copy->m_BottomBorder);
    EXPECT_EQ(bytes, WriteObject(*copy));

    const Field fields[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x10061}, {"m_Enabled", "UInt8", 0x4101},
        {"m_Texture", "PPtr<Texture>", 0x800},  {"m_Color", "ColorRGBA", 0x2800},
        {"m_PixelInset", "Rectf", 0},           {"m_LeftBorder", "int", 0},
        {"m_RightBorder", "int", 0},            {"m_TopBorder", "int", 0},
        {"m_BottomBorder", "int", 0},
    };
    // The borders are stored left, right, top, bottom, the inset before them, and the version is
    // 1.
    ExpectTypeTree(*texture, 1, fields);
    DeleteObject(copy);
    DeleteObject(texture);
}
