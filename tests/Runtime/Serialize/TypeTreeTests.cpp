#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Math/Vector3.h"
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
    void SetUp() override
    {
        TypeTreeBuilder builder(root, 0, &sample, sizeof(sample));
        builder.Transfer(sample, "Base");
    }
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
    EXPECT_EQ(label.m_ByteSize, -1);
    EXPECT_EQ(label.m_MetaFlag & (kAlignAfterField | kAnyChildAligned), kAlignAfterField | kAnyChildAligned);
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
    EXPECT_EQ(root.m_MetaFlag & kAnyChildAligned, kAnyChildAligned);
    EXPECT_EQ(root.m_MetaFlag & kAlignAfterField, 0);
}

TEST_F(TypeTreeTest, PathsMatchWholeFieldNamesBelowTheRoot)
{
    EXPECT_NE(FindTypeTreeChild(root, "m_Vector.x"), nullptr);
    const char* const missing[] = {"m_Vec", "m_Vector.xx", "Base.m_Vector", "m_Vector.", "m_Vector.x.y", ""};
    for (const char* path : missing)
        EXPECT_EQ(FindTypeTreeChild(root, path), nullptr) << path;
}

TEST_F(TypeTreeTest, FieldsOutsideTheObjectHaveNoOffset)
{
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
    EXPECT_GT(script->m_ByteOffset, 0);
    DeleteObject(asset);

    TagManager* manager = Object::Produce<TagManager>();
    GenerateTypeTree(*manager, tree);
    EXPECT_EQ(tree.m_Type, "TagManager");
    EXPECT_EQ(tree.m_Children.size(), 33u);
    EXPECT_EQ(FindTypeTreeChild(tree, "tags")->m_Type, "vector");
    EXPECT_EQ(FindTypeTreeChild(tree, "tags")->m_MetaFlag & 0xFFF, 0x800);
    EXPECT_EQ(FindTypeTreeChild(tree, "Builtin Layer 7")->m_MetaFlag & 0xFFF, 0x810);
    EXPECT_EQ(FindTypeTreeChild(tree, "User Layer 8")->m_MetaFlag & 0xFFF, 0x800);
    EXPECT_EQ(FindTypeTreeChild(tree, "tags.Array.data")->m_Type, "string");
    DeleteObject(manager);
}
