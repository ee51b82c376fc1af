/*
 * Builds type trees from small sample structs and two engine classes, then compares the nodes'
 * names, types, sizes, offsets, flags and indices with fixed expectations. A TypeTreeBuilder runs
 * a class's Transfer function and records a node for each transferred field, so the order of the
 * Transfer and Align calls shapes the tree. The fixture fills root this way before each of its
 * tests, which then look nodes up by dotted path. The closing test sends values through a byte
 * writer and reader instead.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BitField.h"
#include "SerializeTestSupport.h"
#include "Support/EngineClasses.h"

namespace
{
struct TreeSample
{
    DECLARE_SERIALIZE(TreeSample)
    bool m_Flag = false;
    int m_Count = 0;
    std::string m_Label;
    Vector3f m_Vector;
    std::vector<int> m_Values;
    PPtr<Object> m_Target;
};
// The tests count on this call order: m_Flag comes first and so gets index 1 after the root's 0,
// and each Align marks the field transferred just before it.
template <class TransferFunction>
void TreeSample::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count", kRecordedFieldFlag0x1);
    transfer.Transfer(m_Label, "m_Label");
    transfer.Align();
    transfer.Transfer(m_Vector, "m_Vector");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Target, "m_Target");
}

class TypeTreeTest : public ::testing::Test
{
protected:
    // The builder gets the address and size of sample, so offsets can be measured from it; the
    // tests compare them with addresses in that same member.
    void SetUp() override
    {
        TypeTreeBuilder builder(root, 0, &sample, sizeof(sample));
        builder.Transfer(sample, "Base");
    }
    // A missing path records a failure and yields an empty node, so the caller's later checks
    // still run without a null dereference. The node is static because a reference to it leaves
    // the function.
    const TypeTreeNode& Find(const char* path)
    {
        const TypeTreeNode* node = FindTypeTreeChild(root, path);
        EXPECT_NE(node, nullptr) << path;
        static TypeTreeNode missing;
        return node != nullptr ? *node : missing;
    }
    static int OffsetOf(const TreeSample& s, const void* field)
    {
        return int(static_cast<const char*>(field) - reinterpret_cast<const char*>(&s));
    }

    TreeSample sample;
    TypeTreeNode root;
};
} // namespace

TEST_F(TypeTreeTest, LeavesCarryTypeSizeOffsetAndInheritedFlags)
{
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "TreeSample");
    EXPECT_EQ(root.m_Father, nullptr);
    EXPECT_EQ(root.m_Index, 0);
    EXPECT_EQ(root.m_ByteOffset, 0);

    const TypeTreeNode& flag = Find("m_Flag");
    EXPECT_EQ(flag.m_Type, "bool");
    EXPECT_EQ(flag.m_ByteSize, 1);
    EXPECT_EQ(flag.m_MetaFlag & kAlignAfterField, kAlignAfterField);
    EXPECT_EQ(flag.m_Index, 1);

    const TypeTreeNode& count = Find("m_Count");
    EXPECT_EQ(count.m_Type, "int");
    EXPECT_EQ(count.m_ByteSize, 4);
    EXPECT_EQ(count.m_MetaFlag, kRecordedFieldFlag0x1);
    EXPECT_EQ(count.m_ByteOffset, OffsetOf(sample, &sample.m_Count));
    EXPECT_EQ(count.m_Version, 1);

    const TypeTreeNode& vector = Find("m_Vector");
    EXPECT_EQ(vector.m_Type, "Vector3f");
    EXPECT_EQ(vector.m_ByteSize, 12);
    EXPECT_EQ(vector.m_MetaFlag, kMathValueTypeField);
    const TypeTreeNode& z = Find("m_Vector.z");
    EXPECT_EQ(z.m_Type, "float");
    // A nested offset counts from the start of the whole sample, not from m_Vector. The flag is
    // handed down too: z carries kMathValueTypeField from its parent.
    EXPECT_EQ(z.m_ByteOffset, OffsetOf(sample, &sample.m_Vector.z));
    EXPECT_EQ(z.m_MetaFlag, kMathValueTypeField);
    EXPECT_EQ(z.m_Father, &vector);

    const TypeTreeNode& target = Find("m_Target");
    EXPECT_EQ(target.m_Type, "PPtr<Object>");
    EXPECT_EQ(target.m_ByteSize, 8);
    EXPECT_EQ(Find("m_Target.m_PathID").m_Type, "SInt32");
}

TEST_F(TypeTreeTest, VariableSizeNodesAndAlignmentMarks)
{
    const TypeTreeNode& label = Find("m_Label");
    EXPECT_EQ(label.m_Type, "string");
    // -1 stands for a variable size. It rises from the Array node through m_Label to the root,
    // while the char element keeps its fixed size of 1.
    EXPECT_EQ(label.m_ByteSize, -1);
    EXPECT_EQ(label.m_MetaFlag & (kAlignAfterField | kAnyChildAligned), kAlignAfterField | kAnyChildAligned);
    // The sample's string and vector hold nothing, yet their size and data nodes exist: the tree
    // describes the element type, not the elements held.
    const TypeTreeNode& labelArray = Find("m_Label.Array");
    EXPECT_EQ(labelArray.m_Type, "Array");
    EXPECT_EQ(labelArray.m_IsArray, 1);
    EXPECT_EQ(labelArray.m_ByteSize, -1);
    EXPECT_EQ(labelArray.m_MetaFlag & kAlignAfterField, kAlignAfterField);
    EXPECT_EQ(Find("m_Label.Array.size").m_Type, "SInt32");
    EXPECT_EQ(Find("m_Label.Array.data").m_Type, "char");
    EXPECT_EQ(Find("m_Label.Array.data").m_ByteSize, 1);

    // An int vector is not aligned; an array of ints is still of variable size.
    const TypeTreeNode& values = Find("m_Values");
    EXPECT_EQ(values.m_Type, "vector");
    EXPECT_EQ(values.m_ByteSize, -1);
    EXPECT_EQ(Find("m_Values.Array").m_MetaFlag & kAlignAfterField, 0);
    EXPECT_EQ(Find("m_Values.Array.data").m_Type, "int");

    EXPECT_EQ(root.m_ByteSize, -1);
    // An aligned field below leaves kAnyChildAligned on the root, but kAlignAfterField does not
    // climb with it.
    EXPECT_EQ(root.m_MetaFlag & kAnyChildAligned, kAnyChildAligned);
    EXPECT_EQ(root.m_MetaFlag & kAlignAfterField, 0);
}

TEST_F(TypeTreeTest, PathsMatchWholeFieldNamesBelowTheRoot)
{
    EXPECT_NE(FindTypeTreeChild(root, "m_Vector.x"), nullptr);
    // Each part must equal a field name in full, so the prefix m_Vec and the longer m_Vector.xx
    // both fail. The root's own name is not part of a path, and x is a leaf with nothing below it.
    const char* const missing[] = {"m_Vec", "m_Vector.xx", "Base.m_Vector", "m_Vector.", "m_Vector.x.y", ""};
    for (const char* path : missing)
        EXPECT_EQ(FindTypeTreeChild(root, path), nullptr) << path;
}

TEST_F(TypeTreeTest, FieldsOutsideTheObjectHaveNoOffset)
{
    // A local lies outside the bytes given to the builder, so it has no offset within the object
    // and -1 is recorded.
    int temporary = 0;
    TypeTreeNode other;
    TypeTreeBuilder builder(other, 0, &sample, sizeof(sample));
    builder.OpenNode("Base", "TreeSample", &sample, 0);
    builder.Transfer(temporary, "m_Temporary");
    builder.CloseNode();
    EXPECT_EQ(FindTypeTreeChild(other, "m_Temporary")->m_ByteOffset, -1);
    // Array nodes and the elements of containers lie outside the object too.
    EXPECT_EQ(Find("m_Values.Array.data").m_ByteOffset, -1);
}

TEST_F(TypeTreeTest, NotIndexedFieldsAreSkippedOnlyWithTheOption)
{
    for (int options : {0, int(kTypeTreeSkipNotIndexedFields)})
    {
        TypeTreeNode tree;
        TypeTreeBuilder builder(tree, options);
        int a = 0, b = 0;
        builder.OpenNode("Base", "Sample", nullptr, 0);
        builder.Transfer(a, "a", kNotIndexedField);
        builder.Transfer(b, "b");
        builder.CloseNode();
        // The node for a is in the tree either way; the option withholds just its index. Without
        // it a and b get 1 and 2; with it a gets -1 and b moves up to 1.
        EXPECT_EQ(FindTypeTreeChild(tree, "a")->m_Index, options != 0 ? -1 : 1);
        EXPECT_EQ(FindTypeTreeChild(tree, "b")->m_Index, options != 0 ? 1 : 2);
    }
}

TEST(ObjectTypeTree, EngineClassesWrapTheirFieldsInBase)
{
    EnsureEngineClassRegistry();
    TextAsset* asset = Object::Produce<TextAsset>();
    TypeTreeNode tree;
    GenerateTypeTree(*asset, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "TextAsset");
    ASSERT_EQ(tree.m_Children.size(), 3u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_Name");
    EXPECT_EQ(tree.m_Children.back().m_Name, "m_PathName");
    const TypeTreeNode* script = FindTypeTreeChild(tree, "m_Script");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->m_MetaFlag & 0xFFF, kRecordedFieldFlag0x1);
    // Above 0 rules out both -1, the mark of a field outside the object, and the object's own
    // start.
    EXPECT_GT(script->m_ByteOffset, 0);
    DeleteObject(asset);

    TagManager* manager = Object::Produce<TagManager>();
    // The tree still holds the TextAsset nodes; the exact count of 33 below holds only if
    // generating replaces them.
    GenerateTypeTree(*manager, tree);
    EXPECT_EQ(tree.m_Type, "TagManager");
    EXPECT_EQ(tree.m_Children.size(), 33u);
    EXPECT_EQ(FindTypeTreeChild(tree, "tags")->m_Type, "vector");
    EXPECT_EQ(FindTypeTreeChild(tree, "tags")->m_MetaFlag & 0xFFF, 0x800);
    // 0x810 is the 0x800 of the user layer with bit 0x10 added.
    EXPECT_EQ(FindTypeTreeChild(tree, "Builtin Layer 7")->m_MetaFlag & 0xFFF, 0x810);
    EXPECT_EQ(FindTypeTreeChild(tree, "User Layer 8")->m_MetaFlag & 0xFFF, 0x800);
    EXPECT_EQ(FindTypeTreeChild(tree, "tags.Array.data")->m_Type, "string");
    DeleteObject(manager);
}

namespace
{
// One field of every shared math value type.
struct MathFields
{
    DECLARE_SERIALIZE(MathFields)
    Vector2f v2;
    Vector3f v3;
    Vector4f v4;
    Quaternionf rotation;
    ColorRGBAf color;
    ColorRGBA32 color32;
    Rectf rect;
    Matrix4x4f matrix;
    BitField mask;
};
// With no Align call the field sizes add up to 156 bytes. The stream test finds values by
// position, so a new or moved field shifts its offsets.
template <class TransferFunction>
void MathFields::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(v2, "v2");
    transfer.Transfer(v3, "v3");
    transfer.Transfer(v4, "v4");
    transfer.Transfer(rotation, "rotation");
    transfer.Transfer(color, "color");
    transfer.Transfer(color32, "color32");
    transfer.Transfer(rect, "rect");
    transfer.Transfer(matrix, "matrix");
    transfer.Transfer(mask, "mask");
}
} // namespace

TEST(MathTypeTree, NodesFlagsVersionsAndChildren)
{
    MathFields sample;
    TypeTreeNode root;
    TypeTreeBuilder builder(root, 0, &sample, sizeof(sample));
    builder.Transfer(sample, "Base");

    struct Expected
    {
        const char* path;
        const char* type;
        int flags;
        int version;
        int byteSize;
        // Empty means the children are not compared, not that there are none: matrix leaves it
        // empty and has its 16 children counted after the loop.
        std::vector<std::string> children;
    };
    // Parents hand flags down but children do not pass theirs up: color.r has 0x2001, the parent's
    // 0x2000 plus 0x1, while mask stays 0 although m_Bits has 0x1. Versions are not handed down:
    // rect has 2, its width 1.
    const Expected cases[] = {
        {"v2", "Vector2f", 0, 1, 8, {"x", "y"}},
        {"v2.y", "float", 0, 1, 4, {}},
        {"v3", "Vector3f", 0x2000, 1, 12, {"x", "y", "z"}},
        {"v3.z", "float", 0x2000, 1, 4, {}},
        {"v4", "Vector4f", 0x2000, 1, 16, {"x", "y", "z", "w"}},
        {"rotation", "Quaternionf", 0x2000, 1, 16, {"x", "y", "z", "w"}},
        {"color", "ColorRGBA", 0x2000, 1, 16, {"r", "g", "b", "a"}},
        {"color.r", "float", 0x2001, 1, 4, {}},
        {"color.a", "float", 0x2001, 1, 4, {}},
        {"color32", "ColorRGBA", 0x2000, 1, 4, {"rgba"}},
        {"color32.rgba", "unsigned int", 0x2000, 1, 4, {}},
        {"rect", "Rectf", 0, 2, 16, {"x", "y", "width", "height"}},
        {"rect.width", "float", 0, 1, 4, {}},
        {"matrix", "Matrix4x4f", 0, 1, 64, {}},
        {"matrix.e33", "float", 0, 1, 4, {}},
        {"mask", "BitField", 0, 2, 4, {"m_Bits"}},
        {"mask.m_Bits", "UInt32", 0x1, 1, 4, {}},
    };
    for (const Expected& c : cases)
    {
        const TypeTreeNode* node = FindTypeTreeChild(root, c.path);
        ASSERT_NE(nullptr, node) << c.path;
        EXPECT_EQ(c.type, node->m_Type) << c.path;
        EXPECT_EQ(c.flags, node->m_MetaFlag) << c.path;
        EXPECT_EQ(c.version, node->m_Version) << c.path;
        EXPECT_EQ(c.byteSize, node->m_ByteSize) << c.path;
        if (!c.children.empty())
        {
            std::vector<std::string> names;
            for (const TypeTreeNode& child : node->m_Children)
                names.push_back(child.m_Name);
            EXPECT_EQ(c.children, names) << c.path;
        }
    }
    EXPECT_EQ(16u, FindTypeTreeChild(root, "matrix")->m_Children.size());
}

TEST(MathTypeTree, ColoursAndMasksStreamTheirBytesInOrder)
{
    MathFields written;
    written.color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    written.color32 = ColorRGBA32(1, 2, 3, 4);
    // The highest and lowest bits are set so that byte order shows: the little-endian stream ends
    // in 01 00 00 80.
    written.mask = BitField(0x80000001u);
    const std::vector<uint8_t> bytes = WriteValue(written);
    // 8 + 12 + 16 + 16 bytes of vectors, then the four colour floats.
    const size_t colour = 52;
    ASSERT_EQ(colour + 16 + 4 + 16 + 64 + 4, bytes.size());
    float red = 0;
    std::memcpy(&red, &bytes[colour], 4);
    EXPECT_EQ(0.25f, red);
    EXPECT_EQ(Bytes({1, 2, 3, 4}), std::vector<uint8_t>(bytes.begin() + colour + 16, bytes.begin() + colour + 20));
    EXPECT_EQ(Bytes({1, 0, 0, 0x80}), std::vector<uint8_t>(bytes.end() - 4, bytes.end()));

    MathFields read;
    ASSERT_TRUE(ReadValue(read, bytes));
    EXPECT_EQ(written.color, read.color);
    EXPECT_EQ(written.color32, read.color32);
    EXPECT_EQ(written.mask, read.mask);
}
