// Script fields under the four transfers, over the scripts of
// tests/managed/Tests/ScriptFieldScripts.cs: the exact bytes of every kind,
// the type tree, which fields take part, refused input, and remapping.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ScriptSceneFixture.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Export/Generated/Animations.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/File.h"
#include "Support/GoldenBytes.h"
#include "Support/LogCapture.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// Tests drive a script component through three moves: fill its managed instance, push its script
// fields through one of the transfers in memory, then look at the bytes or at the managed fields.
// The static helpers reach into the managed instance by name. The component is produced directly
// instead of being added to a game object, so the fixture must delete it itself.
class ScriptFieldTest : public ScriptSceneFixture
{
protected:
    void TearDown() override
    {
        // Instance IDs are kept instead of pointers because a test may have deleted an object
        // already. The lookup then gives null and the entry is skipped, so nothing is deleted
        // twice.
        for (int id : m_LooseObjects)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DeleteObject(object);
        }
        ScriptSceneFixture::TearDown();
    }

    // A script component without a game object.
    MonoBehaviour* NewBehaviour(const std::string& className)
    {
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        // The ID is recorded before the script is set, so the component is cleaned up even when
        // its managed instance could not be created.
        m_LooseObjects.push_back(behaviour->GetInstanceID());
        behaviour->SetScript(PPtr<MonoScript>(Script(className)));
        // EXPECT is used here because the ASSERT macros return without a value and so do not
        // compile in a function that returns one. A caller therefore still gets the component
        // after a failure.
        EXPECT_TRUE(behaviour->HasInstance()) << className;
        return behaviour;
    }

    // Searches from the instance's class up through its parents, so the most derived method with
    // this name and argument count is taken. Overloads with the same count are not told apart. A
    // value-type argument is passed as a pointer to the value. The result is null for a void
    // method, and also after a failure.
    static MonoObject* Call(MonoBehaviour& behaviour, const char* method, void** arguments = nullptr, int count = 0)
    {
        MonoMethod* found = nullptr;
        for (MonoClass* klass = behaviour.GetClass(); klass != nullptr && found == nullptr;
             klass = mono_class_get_parent(klass))
            found = mono_class_get_method_from_name(klass, method, count);
        EXPECT_NE(nullptr, found) << method;
        if (found == nullptr)
            return nullptr;
        // Mono stores a managed exception here instead of raising it in the native caller, so a
        // throwing script shows up as a test failure with the method's name.
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(found, behaviour.GetInstance(), arguments, &exception);
        EXPECT_EQ(nullptr, exception) << method;
        return result;
    }

    // Reports a test failure and gives null for an unknown name. The three accessors below hand
    // the result straight to Mono, so they need a field that exists.
    static MonoClassField* Field(MonoBehaviour& behaviour, const char* name)
    {
        for (MonoClass* klass = behaviour.GetClass(); klass != nullptr; klass = mono_class_get_parent(klass))
            if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
                return field;
        ADD_FAILURE() << name;
        return nullptr;
    }
    // The field must have a reference type: Mono then copies one object pointer into the local. A
    // struct field would copy its whole contents over that pointer.
    static MonoObject* GetObjectField(MonoBehaviour& behaviour, const char* name)
    {
        MonoObject* value = nullptr;
        mono_field_get_value(behaviour.GetInstance(), Field(behaviour, name), &value);
        return value;
    }
    static void SetObjectField(MonoBehaviour& behaviour, const char* name, MonoObject* value)
    {
        // For a reference-type field Mono expects the object pointer itself, not the address of a
        // variable holding it. Null clears the field.
        mono_field_set_value(behaviour.GetInstance(), Field(behaviour, name), value);
    }
    // Copies the raw value, so the field must be exactly 32 bits wide.
    static int32_t GetIntField(MonoBehaviour& behaviour, const char* name)
    {
        int32_t value = 0;
        mono_field_get_value(behaviour.GetInstance(), Field(behaviour, name), &value);
        return value;
    }

    // Produces the script fields alone, without the component's own data such as m_Enabled or
    // m_Script, so offset 0 is the first script field. The vector starts empty, and the transfer
    // is finished before the bytes are handed out.
    static std::vector<uint8_t> WriteFields(MonoBehaviour& behaviour)
    {
        std::vector<uint8_t> bytes;
        MemoryCacher store(bytes, 0);
        BinaryWriteTransfer transfer;
        transfer.Attach(store);
        TransferScriptFieldsOfComponent(behaviour, transfer);
        transfer.Finish();
        return bytes;
    }
    // The final position of the read.
    static size_t ReadFields(MonoBehaviour& behaviour, std::vector<uint8_t> bytes)
    {
        // The cacher works on the by-value parameter, so a caller can pass a constant stream and
        // use it again afterwards.
        MemoryCacher store(bytes, bytes.size());
        BinaryReadTransfer transfer;
        // The readable range ends at the vector's size. Callers compare the returned position with
        // that size to prove that the read consumed exactly what was written.
        transfer.Attach(store, 0, bytes.size());
        TransferScriptFieldsOfComponent(behaviour, transfer);
        return transfer.End();
    }
    static std::vector<uint8_t> WriteObject(Object& object)
    {
        std::vector<uint8_t> bytes;
        MemoryCacher store(bytes, 0);
        BinaryWriteTransfer transfer;
        transfer.Attach(store);
        object.VirtualTransferWrite(transfer);
        transfer.Finish();
        return bytes;
    }
    static size_t ReadObject(Object& object, std::vector<uint8_t> bytes)
    {
        MemoryCacher store(bytes, bytes.size());
        BinaryReadTransfer transfer;
        transfer.Attach(store, 0, bytes.size());
        object.VirtualTransferRead(transfer);
        return transfer.End();
    }

    // Lists the direct children only, in tree order, so a comparison checks the order of the
    // fields as well as their selection.
    static std::vector<std::string> ChildNames(const TypeTreeNode& node)
    {
        std::vector<std::string> names;
        for (const TypeTreeNode& child : node.m_Children)
            names.push_back(child.m_Name);
        return names;
    }

    // Deleted at tear-down: objects that have no game object.
    std::vector<int> m_LooseObjects;
};

// The stream of FieldKinds after Fill(), written by hand from the stream rules.
std::vector<uint8_t> FieldKindsGolden()
{
    Golden g;
    // A bool takes one byte and is padded to four, which puts the next field at offset 4.
    g.Bytes({1, 0, 0, 0});                               // flag
    g.I32(5).Bytes({1, 0, 1, 1, 0, 0, 0, 0});            // flags: count, 5 bytes, 3 padding
    g.Bytes({200, 0, 0, 0});                             // small
    // Four-byte and eight-byte numbers follow each other without padding. The fields before
    // precise take 4 + 12 + 4 + 4 + 4 bytes, so the double starts at offset 28, which is not a
    // multiple of 8.
    g.I32(-2).F32(1.5f).F64(0.25);                       // number, ratio, precise
    g.Str("abc");                                        // 03 00 00 00 'a' 'b' 'c' 00
    g.I32(0);                                            // missing: null as the empty string
    g.F32(1).F32(2);                                     // v2
    g.F32(3).F32(4).F32(5);                              // v3
    g.F32(6).F32(7).F32(8).F32(9);                       // v4
    g.F32(10).F32(11).F32(12).F32(13);                   // rect
    g.F32(14).F32(15).F32(16).F32(17);                   // rotation
    // Element (row, column) holds row + 4 * column, so the two possible orders give different
    // streams: row by row starts 0, 4, 8, 12, while column by column would start 0, 1, 2, 3.
    for (int row = 0; row < 4; ++row)                    // matrix row by row: 0, 4, 8, 12, 1, ...
        for (int column = 0; column < 4; ++column)
            g.F32(float(row + 4 * column));
    g.F32(0.5f).F32(0.25f).F32(0.125f).F32(1);           // color
    g.I32(0x105);                                        // mask
    // An enum based on a byte is stored as that byte and padded like any other single byte, while
    // the int-based enum after it takes four bytes.
    g.Bytes({2, 0, 0, 0});                               // byteKind C
    g.I32(7);                                            // intKind Y
    g.I32(3).I32(1).I32(2).I32(3);                       // numbers
    g.I32(2).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);  // points: count 2, not the capacity
    // Every string in the array has its own length prefix, so an empty name still costs four
    // bytes.
    g.I32(2).Str("a").Str("");                           // names
    g.I32(0).I32(0);                                     // target: null as (0, 0)
    // A nested object is written in place as its fields, id and then label, with no marker for its
    // type or for null.
    g.I32(9).Str("it");                                  // item
    g.I32(2).I32(1).Str("").I32(2).Str("");              // items: null labels write as ""
    return g.bytes;
}
} // namespace

// The expected stream is built by hand, so a mistake made in the same way by writer and reader
// cannot cancel out. The copy reads that stream, not the written one, and is then checked from
// both sides: written again as bytes, and described by the script from its managed values.
TEST_F(ScriptFieldTest, EveryKindWritesTheGoldenBytesAndReadsBack)
{
    MonoBehaviour* source = NewBehaviour("FieldKinds");
    Call(*source, "Fill");
    const std::vector<uint8_t> golden = FieldKindsGolden();
    const std::vector<uint8_t> written = WriteFields(*source);
    // The sizes must agree before the loop, which indexes both vectors. The loop then stops at the
    // first differing byte and names its offset, which a comparison of whole vectors would not
    // show as plainly.
    ASSERT_EQ(golden.size(), written.size());
    for (size_t i = 0; i < golden.size(); ++i)
        ASSERT_EQ(int(golden[i]), int(written[i])) << "byte " << i;

    MonoBehaviour* copy = NewBehaviour("FieldKinds");
    EXPECT_EQ(golden.size(), ReadFields(*copy, golden));
    EXPECT_EQ(golden, WriteFields(*copy));
    // The text comes from managed code, so it catches a value that was read correctly but stored
    // in the wrong field. For example, 261 is the mask 0x105 from the stream, and the empty
    // brackets are the null string.
    EXPECT_EQ("True 1,0,1,1,0 200 -2 1.5 0.25 [abc] [] 4 13 7 261 C Y 1,2,3 2/6 2 it 2:2",
              ManagedStringToStdString(reinterpret_cast<MonoString*>(Call(*copy, "Describe"))));
    // A null string reads back as the empty string, not null.
    MonoObject* missing = GetObjectField(*copy, "missing");
    // Must stop here on null, because the conversion in the next check needs a string object.
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ("", ManagedStringToStdString(reinterpret_cast<MonoString*>(missing)));
}

// Checks object identity, not contents: the component reads back its own bytes, so the values stay
// equal and only the pointers tell whether an array was replaced or reused. Scripts that hold a
// reference to such an array can see this difference.
TEST_F(ScriptFieldTest, ReadReplacesValueArraysAndSetsTheListCount)
{
    MonoBehaviour* behaviour = NewBehaviour("FieldKinds");
    Call(*behaviour, "Fill");
    MonoObject* numbersBefore = GetObjectField(*behaviour, "numbers");
    MonoObject* itemsBefore = GetObjectField(*behaviour, "items");
    MonoObject* firstItem = mono_array_get(reinterpret_cast<MonoArray*>(itemsBefore), MonoObject*, 0);
    const std::vector<uint8_t> bytes = WriteFields(*behaviour);
    ReadFields(*behaviour, bytes);

    // A value array is always a new array, even of the same length.
    EXPECT_NE(numbersBefore, GetObjectField(*behaviour, "numbers"));
    // A nested-object array of the same length keeps its array and objects.
    EXPECT_EQ(itemsBefore, GetObjectField(*behaviour, "items"));
    EXPECT_EQ(firstItem, mono_array_get(reinterpret_cast<MonoArray*>(itemsBefore), MonoObject*, 0));
    // The list's item array is exactly as long as its count.
    MonoObject* list = GetObjectField(*behaviour, "points");
    // The private backing array of the managed list has to be inspected, because the list's public
    // count would be 2 even if spare capacity were left behind. A list grown by adding usually has
    // such spare room.
    MonoClassField* itemsField = mono_class_get_field_from_name(mono_object_get_class(list), "_items");
    ASSERT_NE(nullptr, itemsField);
    MonoArray* listItems = nullptr;
    mono_field_get_value(list, itemsField, &listItems);
    EXPECT_EQ(2u, mono_array_length(listItems));

    // A nested-object array of another length is replaced by new objects.
    Call(*behaviour, "GrowItems");
    // The same two-element bytes are read again, now over an array that GrowItems made a different
    // length. The stored count wins, so the result has two elements again.
    MonoObject* grown = GetObjectField(*behaviour, "items");
    ReadFields(*behaviour, bytes);
    MonoArray* items = reinterpret_cast<MonoArray*>(GetObjectField(*behaviour, "items"));
    EXPECT_NE(grown, reinterpret_cast<MonoObject*>(items));
    ASSERT_EQ(2u, mono_array_length(items));
    // A new array of references starts out filled with null, so the length alone would not prove
    // that the element objects were created too.
    EXPECT_NE(nullptr, mono_array_get(items, MonoObject*, 1));
}

// Builds the tree of the whole component, so the script fields appear after the component's own
// entries and both are looked up from the same root.
TEST_F(ScriptFieldTest, TypeTreeOfTheComponentAndItsFields)
{
    MonoBehaviour* behaviour = NewBehaviour("FieldKinds");
    TypeTreeNode root;
    GenerateTypeTree(*behaviour, root);
    EXPECT_EQ("MonoBehaviour", root.m_Type);
    // Apart from 0x8000, which is masked out, no flag may be set on the root.
    EXPECT_EQ(0, root.m_MetaFlag & ~0x8000);

    // A row names a node by its dotted path from the root. An array's elements sit under
    // "Array.data", so "items.Array.data.id" is the id of an element in items.
    struct Expected
    {
        const char* path;
        const char* type;
        int flags;  // without the alignment bits
    };
    // Script fields and the nodes below them carry 0x800, and the component's own entries do not.
    // Children repeat their parent's flags and may add to them: color has 0x2800 and color.r has
    // 0x2801. The bool and byte fields add 0x100, but byteKind does not, although it is stored as
    // UInt8 too. The array items takes the element class as its type name, while its elements are
    // called "Generic Mono".
    const Expected cases[] = {
        {"m_Enabled", "UInt8", 0x101},
        {"m_Script", "PPtr<MonoScript>", 0x22},
        {"m_Name", "string", 0x1},
        {"flag", "UInt8", 0x900},
        {"flags", "vector", 0x900},
        {"flags.Array.data", "UInt8", 0x900},
        {"small", "UInt8", 0x900},
        {"number", "int", 0x800},
        {"precise", "double", 0x800},
        {"text", "string", 0x800},
        {"v2", "Vector2f", 0x800},
        {"v3", "Vector3f", 0x2800},
        {"rect", "Rectf", 0x800},
        {"rotation", "Quaternionf", 0x2800},
        {"matrix", "Matrix4x4f", 0x800},
        {"color", "ColorRGBA", 0x2800},
        {"color.r", "float", 0x2801},
        {"mask", "BitField", 0x800},
        {"mask.m_Bits", "UInt32", 0x801},
        {"byteKind", "UInt8", 0x800},
        {"intKind", "int", 0x800},
        {"numbers.Array.data", "int", 0x800},
        {"points.Array.data", "Vector3f", 0x2800},
        {"names.Array.data", "string", 0x800},
        {"target", "PPtr<$FieldKinds>", 0x800},
        {"target.m_FileID", "SInt32", 0x800},
        {"item", "Item", 0x800},
        {"item.label", "string", 0x800},
        {"items", "Item", 0x800},
        {"items.Array.data", "Generic Mono", 0x800},
        {"items.Array.data.id", "int", 0x800},
    };
    for (const Expected& c : cases)
    {
        // A wrong path gives null, which has to stop the test before the node is read.
        const TypeTreeNode* node = FindTypeTreeChild(root, c.path);
        ASSERT_NE(nullptr, node) << c.path;
        EXPECT_EQ(c.type, node->m_Type) << c.path;
        // The two alignment bits are removed from the actual flags, so the table stays free of
        // them. The checks after the loop test 0x4000 separately on two padded fields.
        EXPECT_EQ(c.flags, node->m_MetaFlag & ~(0x4000 | 0x8000)) << c.path;
    }
    EXPECT_EQ(8, FindTypeTreeChild(root, "precise")->m_ByteSize);
    EXPECT_EQ(2, FindTypeTreeChild(root, "rect")->m_Version);
    EXPECT_EQ(2, FindTypeTreeChild(root, "mask")->m_Version);
    EXPECT_NE(0, FindTypeTreeChild(root, "flag")->m_MetaFlag & 0x4000);
    EXPECT_NE(0, FindTypeTreeChild(root, "text")->m_MetaFlag & 0x4000);
    EXPECT_NE(nullptr, FindTypeTreeChild(root, "items.Array.size"));
    // The names give row and then column. Index 1 is e01 and index 4 is e10, so the tree lists the
    // matrix row by row, in the same order as the golden stream.
    const std::vector<std::string> matrix = ChildNames(*FindTypeTreeChild(root, "matrix"));
    ASSERT_EQ(16u, matrix.size());
    EXPECT_EQ("e01", matrix[1]);
    EXPECT_EQ("e10", matrix[4]);

    // Skipped: static, readonly, const, not-serialized, long, char, user
    // structs and classes without the serializable bit, other generics.
    for (const char* skipped : {"staticField", "readOnlyField", "constField", "notSerialized", "big", "letter",
                                "color32", "plain", "table", "abstractItem"})
        EXPECT_EQ(nullptr, FindTypeTreeChild(root, skipped)) << skipped;
    // The fields follow the component's own, the last being "items".
    EXPECT_EQ("items", root.m_Children.back().m_Name);
}

// Uses the type tree to see which fields take part, since it names them directly, where a stream
// would show only values.
TEST_F(ScriptFieldTest, SelectionFollowsAccessAttributesAndBaseClasses)
{
    struct Case
    {
        const char* script;
        std::vector<std::string> fields;
    };
    // The order inside a list matters: fields of the base class come before those of the derived
    // class, and the stream has the same order.
    const Case cases[] = {
        {"PrivateFields", {"shown", "guardedShown", "open"}},
        // The base's SerializePrivateVariables covers only its own fields.
        {"PrivateFieldsDerived", {"baseHidden", "derivedOpen"}},
        {"DerivedEnemy", {"baseValue", "derivedValue"}},
    };
    for (const Case& c : cases)
    {
        MonoBehaviour* behaviour = NewBehaviour(c.script);
        TypeTreeNode root;
        GenerateTypeTree(*behaviour, root);
        std::vector<std::string> names = ChildNames(root);
        // Guards the erase below, which would run past the end of a shorter list.
        ASSERT_GE(names.size(), 4u);
        names.erase(names.begin(), names.begin() + 4);  // m_GameObject, m_Enabled, m_Script, m_Name
        EXPECT_EQ(c.fields, names) << c.script;
    }
}

// Two passes over one component show that the message is repeated for each transfer and not given
// just once per class.
TEST_F(ScriptFieldTest, UnsupportedEnumsAreReportedOnEveryTransferAndSkipped)
{
    MonoBehaviour* behaviour = NewBehaviour("UnsupportedEnumScript");
    for (int pass = 0; pass < 2; ++pass)
    {
        // Declared inside the loop, so the second pass has a capture of its own and has to produce
        // its own messages.
        LogCapture log;
        const std::vector<uint8_t> bytes = WriteFields(*behaviour);
        // The whole stream is a single int. A skipped enum leaves no bytes behind, and a skipped
        // enum array does not even leave a count.
        EXPECT_EQ(Golden().I32(4).bytes, bytes);
        EXPECT_TRUE(log.Contains("Unsupported enum type: shortKind"));
        EXPECT_TRUE(log.Contains("Unsupported enum type: shortKinds"));
    }
}

// Two rules keep recursive classes from expanding without end: a field whose class is that of its
// own level is dropped, and nesting stops at depth 8. The tree, the writer and the reader must all
// cut at the same place, or a stored stream would no longer match its type tree.
TEST_F(ScriptFieldTest, NestingStopsAtTheDepthLimitAndAtTheOwnClass)
{
    MonoBehaviour* behaviour = NewBehaviour("NestingScript");
    TypeTreeNode root;
    GenerateTypeTree(*behaviour, root);
    // A field of the level's own class is skipped.
    EXPECT_EQ((std::vector<std::string>{"value", "tail"}), ChildNames(*FindTypeTreeChild(root, "self")));
    // A field of the component's own class is kept, because it is stored as a reference and does
    // not open another level.
    EXPECT_EQ("PPtr<$NestingScript>", FindTypeTreeChild(root, "own")->m_Type);
    // Chain1 is depth 1; the level of depth 8 (Chain8) ends at its nested field.
    std::string path = "chain";
    // Covers depths 1 to 7, the levels that are complete. After the last round the path is "chain"
    // followed by seven ".next", which is the level at depth 8.
    for (int depth = 1; depth < 8; ++depth)
    {
        const TypeTreeNode* level = FindTypeTreeChild(root, path.c_str());
        ASSERT_NE(nullptr, level) << path;
        EXPECT_EQ((std::vector<std::string>{"v", "next", "tail"}), ChildNames(*level)) << path;
        path += ".next";
    }
    // The level does not just lose its nested field: everything after that field goes too, so tail
    // is missing here although the levels above have it.
    EXPECT_EQ((std::vector<std::string>{"v"}), ChildNames(*FindTypeTreeChild(root, path.c_str())));

    // Read and write walk the same fields: the stream ends after Chain8's v.
    const std::vector<uint8_t> bytes = WriteFields(*behaviour);
    Golden expected;
    expected.I32(0).I32(0);  // self: value, tail
    // The values show the walk. On the way down v counts 1 to 8, one for each level; on the way
    // back the tails of depths 7 to 1 follow as 17 to 11. Depth 8 adds no tail, so there are eight
    // values of v but seven tails.
    for (int v = 1; v <= 8; ++v)
        expected.I32(v);
    for (int tail = 17; tail >= 11; --tail)
        expected.I32(tail);
    expected.I32(0).I32(0);  // own: null
    EXPECT_EQ(expected.bytes, bytes);
    // The reading component is a fresh one. Ending exactly at the stream's size shows that the
    // reader cut the chain where the writer did.
    EXPECT_EQ(bytes.size(), ReadFields(*NewBehaviour("NestingScript"), bytes));
}

// Each damaged stream goes into a component that has not been read before, so an earlier failure
// cannot hide or cause a later one.
TEST_F(ScriptFieldTest, DamagedStreamsAreRefusedWithoutCrashing)
{
    MonoBehaviour* source = NewBehaviour("FieldKinds");
    Call(*source, "Fill");
    const std::vector<uint8_t> golden = WriteFields(*source);

    // Impossible counts: the flags array's count (offset 4) and the items count.
    for (int32_t count : {-1, 0x7fffffff, 100000})
    {
        std::vector<uint8_t> bytes = golden;
        // Offset 4 is right behind the padded bool and holds the count 5. The replacements are a
        // negative number, the largest int, and 100000, which is an ordinary positive count but
        // far more than the remaining bytes can supply.
        std::memcpy(&bytes[4], &count, 4);
        LogCapture log;
        MonoBehaviour* copy = NewBehaviour("FieldKinds");
        ReadFields(*copy, bytes);
        EXPECT_FALSE(log.Entries().empty()) << count;
    }
    {
        // The reference array of Enemy ("others" follows partner's 8 bytes).
        MonoBehaviour* enemy = NewBehaviour("Enemy");
        // Two zeros form the null partner, then comes the count. A reference takes 8 bytes, and
        // 0x40000000 * 8 is 2^33, which wraps to 0 in 32 bits, so a size check has to survive that
        // multiplication.
        std::vector<uint8_t> bytes = Golden().I32(0).I32(0).I32(0x40000000).bytes;
        LogCapture log;
        ReadFields(*enemy, bytes);
        // Exactly one message is expected, so the refusal must not set off further complaints from
        // the fields that follow.
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_NE(std::string::npos, log.Entries()[0].message.find("'others' has an element count of 1073741824"));
        // The refused count must not disturb other values of the instance: health is still 10.
        EXPECT_EQ(10, GetIntField(*enemy, "health"));
    }
    // Every truncation of the stream reads without a crash.
    for (size_t length = 0; length < golden.size(); length += 3)
    {
        LogCapture log;
        MonoBehaviour* copy = NewBehaviour("FieldKinds");
        ReadFields(*copy, std::vector<uint8_t>(golden.begin(), golden.begin() + long(length)));
        // Deleted in the loop so that the components do not pile up. Their IDs stay in the list,
        // and the teardown skips them because the lookup finds nothing.
        DeleteObject(copy);
    }
}

namespace
{
// Maps through a table and records the flags seen with each ID.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // An ID without an entry maps to itself, so an empty table leaves all references as they are.
    // The lookup is done once and not followed further: with b to c and c to 0 in the table, b
    // gives c and not 0.
    int MapInstanceID(int instanceID, int metaFlags) override
    {
        seen.push_back(std::make_pair(instanceID, metaFlags));
        auto found = table.find(instanceID);
        return found != table.end() ? found->second : instanceID;
    }
    // Mapping an ID to 0 turns the reference into null.
    std::map<int, int> table;
    // Kept in the order of the visits and with duplicates, because one object may be referenced
    // from several fields.
    std::vector<std::pair<int, int>> seen;
};
} // namespace

// Runs the same remap twice, first only visiting and then writing back. The two blocks depend on
// their order, since the second expects the references that the first left alone.
TEST_F(ScriptFieldTest, RemapVisitsScriptReferencesAndWritesThemBack)
{
    MonoBehaviour* a = NewBehaviour("Enemy");
    MonoBehaviour* b = NewBehaviour("Enemy");
    MonoBehaviour* c = NewBehaviour("Enemy");
    SetObjectField(*a, "partner", GetOrCreateManagedObject(b));
    MonoClass* enemyClass = a->GetClass();
    MonoArray* others = mono_array_new(mono_domain_get(), enemyClass, 2);
    mono_array_setref(others, 0, GetOrCreateManagedObject(b));
    mono_array_setref(others, 1, GetOrCreateManagedObject(c));
    SetObjectField(*a, "others", reinterpret_cast<MonoObject*>(others));
    // The field has to be null at the start, or finding an object there after the visit would
    // prove nothing.
    ASSERT_EQ(nullptr, GetObjectField(*a, "item"));

    // Visiting only: nothing changes, but a null nested object is created.
    {
        RecordingFunctor functor;
        functor.table[b->GetInstanceID()] = c->GetInstanceID();
        // The false makes this a visit. The functor is still asked and its answers are recorded,
        // but they are not stored, so partner stays b although the table says c.
        ReferenceRemapTransfer transfer(functor, false);
        a->VirtualTransferRemap(transfer);
        EXPECT_EQ(GetOrCreateManagedObject(b), GetObjectField(*a, "partner"));
        EXPECT_NE(nullptr, GetObjectField(*a, "item"));
        bool sawScript = false;
        int partnerFlags = 0;
        for (const auto& entry : functor.seen)
        {
            // Both bits of 0x22 must be present, the same flags that the type tree shows for
            // m_Script.
            if (entry.first == a->GetScriptReference().GetInstanceID())
                sawScript = (entry.second & 0x22) == 0x22;
            // The object b is seen twice, as partner and as the first element of others. Keeping
            // only the first non-zero flags picks the partner field.
            if (entry.first == b->GetInstanceID() && partnerFlags == 0)
                partnerFlags = entry.second;
        }
        EXPECT_TRUE(sawScript);
        // The mask covers two bits: 0x800 must be set and 0x40 must be clear.
        EXPECT_EQ(0x800, partnerFlags & 0x840);
    }
    // Writing back: b becomes c, c maps to 0 and becomes null; the null
    // list becomes an empty one.
    {
        RecordingFunctor functor;
        functor.table[b->GetInstanceID()] = c->GetInstanceID();
        functor.table[c->GetInstanceID()] = 0;
        ReferenceRemapTransfer transfer(functor, true);
        a->VirtualTransferRemap(transfer);
    }
    EXPECT_EQ(GetOrCreateManagedObject(c), GetObjectField(*a, "partner"));
    EXPECT_NE(nullptr, GetObjectField(*a, "squad"));
    MonoArray* after = reinterpret_cast<MonoArray*>(GetObjectField(*a, "others"));
    // The elements are rewritten inside the existing array, so script code that holds the array
    // sees the new references.
    ASSERT_EQ(others, after);
    EXPECT_EQ(GetOrCreateManagedObject(c), mono_array_get(after, MonoObject*, 0));
    EXPECT_EQ(nullptr, mono_array_get(after, MonoObject*, 1));
    // The script's ID is not in the table, so writing back stores the same reference again and the
    // component keeps its script.
    EXPECT_EQ(Script("Enemy"), a->GetScript());
}

namespace
{
// Answers one stored ID with a live object and records which path asked:
// the main thread's on-demand load or the loading thread's.
class PathRecordingProvider : public PersistentObjectProvider
{
public:
    // The answer is only borrowed: the object belongs to the test, and the provider does not
    // delete it.
    PathRecordingProvider(int storedID, Object* answer) : m_StoredID(storedID), m_Answer(answer) {}
    Object* LoadObjectIfNeeded(int instanceID) override
    {
        // Adds the comparison's result, so the counter grows by one for the stored ID and by
        // nothing for other IDs.
        mainThreadLoads += instanceID == m_StoredID;
        return instanceID == m_StoredID ? m_Answer : nullptr;
    }
    Object* LoadObjectByInstanceID(int instanceID) override
    {
        loadingThreadLoads += instanceID == m_StoredID;
        return instanceID == m_StoredID ? m_Answer : nullptr;
    }
    bool IsObjectAvailable(int instanceID) override { return instanceID == m_StoredID; }
    void DetachObjectFromFile(int, bool) override {}
    bool FileLocalReferenceToInstanceID(const FileLocalReference&, int&) override { return false; }
    bool InstanceIDToFileLocalReference(int, FileLocalReference&) override { return false; }

    // Plain ints are enough for the counters, although another thread increments them: the test
    // reads them only after joining that thread.
    int mainThreadLoads = 0;
    int loadingThreadLoads = 0;

private:
    int m_StoredID;
    Object* m_Answer;
};
} // namespace

// Both rounds must end with the same managed object in the field, so the result alone cannot show
// which way it was found. The provider's counters tell the two paths apart.
TEST_F(ScriptFieldTest, RemapOptionsChooseTheLoadingThreadOrTheMainThreadPathForReferences)
{
    MonoBehaviour* a = NewBehaviour("Enemy");
    MonoBehaviour* b = NewBehaviour("Enemy");
    MonoBehaviour* stored = NewBehaviour("Enemy");
    MonoObject* storedManaged = GetOrCreateManagedObject(stored);
    // An ID that no live object has: the reference resolves through the
    // persistent objects, as one into a file being loaded does.
    const int kStoredID = 2000000000;
    // If a live object had this ID, the reference could resolve without asking the provider and
    // the counters would stay at 0.
    ASSERT_EQ(nullptr, InstanceIDToObjectIfLoaded(kStoredID));
    PersistentObjectProvider* previous = GetPersistentObjectProvider();
    // Read on the test's own thread, which already runs managed code, and handed to the worker so
    // that it can attach to the same domain.
    void* domain = GetCurrentManagedDomain();
    for (int options : {int(kThreadedSerialization), 0})
    {
        // Restores b in every round, because the round before replaced it with the stored object
        // and the table maps only b.
        SetObjectField(*a, "partner", GetOrCreateManagedObject(b));
        PathRecordingProvider provider(kStoredID, stored);
        SetPersistentObjectProvider(&provider);
        // Off the main thread, as the loading thread runs it.
        std::thread worker([&] {
            // A native thread has to be attached before it touches managed objects, and it is
            // detached again before it ends.
            AttachCurrentThreadToManagedRuntime(domain);
            RecordingFunctor functor;
            functor.table[b->GetInstanceID()] = kStoredID;
            ReferenceRemapTransfer transfer(functor, true, options);
            EXPECT_EQ(options, transfer.GetFlags());
            a->VirtualTransferRemap(transfer);
            DetachCurrentThreadFromManagedRuntime();
        });
        worker.join();
        // The provider lives on the stack of this round, so the previous one is put back before it
        // goes out of scope.
        SetPersistentObjectProvider(previous);
        EXPECT_EQ(storedManaged, GetObjectField(*a, "partner")) << options;
        // One load on the expected path and none on the other. With the threaded option the counts
        // are 1 and 0, without it 0 and 1.
        EXPECT_EQ(options != 0 ? 1 : 0, provider.loadingThreadLoads) << options;
        EXPECT_EQ(options != 0 ? 0 : 1, provider.mainThreadLoads) << options;
    }
}

// Loading and cloning ---------------------------------------------------------------

TEST_F(ScriptFieldTest, StoredReferencesBetweenScriptsPointAtTheLoadedObjects)
{
    const std::string folder = MakeScratchFolder("nivex-script-fields");
    ASSERT_FALSE(folder.empty());
    const std::string path = std::string(folder) + "/level";
    {
        MonoBehaviour* a = NewBehaviour("Enemy");
        MonoBehaviour* b = NewBehaviour("Enemy");
        // The two components refer to each other, so neither can be loaded completely before the
        // other one exists.
        SetObjectField(*a, "partner", GetOrCreateManagedObject(b));
        SetObjectField(*b, "partner", GetOrCreateManagedObject(a));
        MonoArray* others = mono_array_new(mono_domain_get(), a->GetClass(), 2);
        mono_array_setref(others, 0, GetOrCreateManagedObject(b));
        mono_array_setref(others, 1, GetOrCreateManagedObject(a));
        SetObjectField(*a, "others", reinterpret_cast<MonoObject*>(others));
        SerializedFileWriter writer;
        // All three IDs are mapped before the first object is added, because a refers to b, which
        // is added after it. The second number must match the one given to AddObject.
        writer.MapReference(Script("Enemy")->GetInstanceID(), 0, 1);
        writer.MapReference(a->GetInstanceID(), 0, 2);
        writer.MapReference(b->GetInstanceID(), 0, 3);
        ASSERT_TRUE(writer.AddObject(1, *Script("Enemy")));
        ASSERT_TRUE(writer.AddObject(2, *a));
        ASSERT_TRUE(writer.AddObject(3, *b));
        ASSERT_TRUE(writer.WriteToFile(path));
    }

    {
        PathNamePersistentManager persistent(2);
        LogCapture log;
        const int aID = persistent.InstanceIDForPathAndLocalID(path, 2);
        const int bID = persistent.InstanceIDForPathAndLocalID(path, 3);
        // Only a is asked for. The lookup of b further down does not load anything, so finding b
        // there shows that reading a's references brought it in.
        MonoBehaviour* a = dynamic_pptr_cast<MonoBehaviour>(DereferenceInstanceID(aID));
        ASSERT_NE(nullptr, a);
        m_LooseObjects.push_back(aID);
        m_LooseObjects.push_back(bID);
        m_LooseObjects.push_back(persistent.InstanceIDForPathAndLocalID(path, 1));
        ASSERT_TRUE(a->HasInstance());
        MonoBehaviour* b = dynamic_cast<MonoBehaviour*>(InstanceIDToObjectIfLoaded(bID));
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(GetOrCreateManagedObject(b), GetObjectField(*a, "partner"));
        EXPECT_EQ(GetOrCreateManagedObject(a), GetObjectField(*b, "partner"));
        MonoArray* others = reinterpret_cast<MonoArray*>(GetObjectField(*a, "others"));
        ASSERT_NE(nullptr, others);
        ASSERT_EQ(2u, mono_array_length(others));
        // The order differs from a plain pair of self and other: b comes first and then a itself,
        // so swapped elements or a lost self-reference would be noticed.
        EXPECT_EQ(GetOrCreateManagedObject(b), mono_array_get(others, MonoObject*, 0));
        EXPECT_EQ(GetOrCreateManagedObject(a), mono_array_get(others, MonoObject*, 1));
        EXPECT_EQ(10, GetIntField(*a, "health"));
        // Each object's read ended exactly at its stored size.
        for (const LogCapture::Entry& entry : log.Entries())
            ADD_FAILURE() << entry.message;
        // The objects are deleted while the persistent manager of this block still exists. The
        // list also holds the two components from the writing block, so they go as well, and
        // clearing it leaves nothing for the teardown.
        for (int id : m_LooseObjects)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DeleteObject(object);
        m_LooseObjects.clear();
    }
    DeleteFileOrFolderRecursive(folder);
}

// Covers three kinds of reference: to a sibling component, to the component's own game object, and
// to an object outside the copied hierarchy. The first two must move to the clone and the third
// must not.
TEST_F(ScriptFieldTest, ClonedReferencesPointIntoTheClone)
{
    // The slot is filled for this test only. The manager is deleted at the end, after the game
    // objects, and the slot is set back to null so that no stale pointer remains.
    GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = Object::Produce<DelayedCallManager>();
    GameObject* outside = NewGameObjectWithComponents("Outside", "Transform", nullptr);
    GameObject* source = NewGameObjectWithComponents("Source", "Transform", nullptr);
    std::string error;
    MonoBehaviour* first = static_cast<MonoBehaviour*>(
        AddComponentToGameObject(*source, MonoBehaviour::kClassID, Script("Enemy"), &error));
    MonoBehaviour* second = static_cast<MonoBehaviour*>(
        AddComponentToGameObject(*source, MonoBehaviour::kClassID, Script("Enemy"), &error));
    MonoBehaviour* stranger = static_cast<MonoBehaviour*>(
        AddComponentToGameObject(*outside, MonoBehaviour::kClassID, Script("Enemy"), &error));
    ASSERT_TRUE(first != nullptr && second != nullptr && stranger != nullptr) << error;
    SetObjectField(*first, "partner", GetOrCreateManagedObject(second));
    SetObjectField(*second, "partner", GetOrCreateManagedObject(stranger));
    SetObjectField(*first, "where", GetOrCreateManagedObject(source));

    GameObject* clone = dynamic_pptr_cast<GameObject>(Instantiate(source));
    ASSERT_NE(nullptr, clone);
    std::vector<MonoBehaviour*> copies;
    // The Transform is among the components too, and the cast filters it out. The order is kept,
    // so copies[0] belongs to first and copies[1] to second.
    for (int i = 0; i < clone->ComponentCount(); ++i)
        if (MonoBehaviour* copy = dynamic_pptr_cast<MonoBehaviour>(clone->GetComponentPtrAtIndex(i)))
            copies.push_back(copy);
    ASSERT_EQ(2u, copies.size());
    EXPECT_EQ(GetOrCreateManagedObject(copies[1]), GetObjectField(*copies[0], "partner"));
    EXPECT_EQ(GetOrCreateManagedObject(clone), GetObjectField(*copies[0], "where"));
    // A reference out of the copied hierarchy keeps its target.
    EXPECT_EQ(GetOrCreateManagedObject(stranger), GetObjectField(*copies[1], "partner"));
    // The source is untouched.
    EXPECT_EQ(GetOrCreateManagedObject(second), GetObjectField(*first, "partner"));

    DestroyObjectImmediate(clone);
    DestroyObjectImmediate(source);
    DestroyObjectImmediate(outside);
    DeleteObject(GetGlobalManagerTable().managers[kDelayedCallManagerSlot]);
    GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = nullptr;
}

// The transfer is built by hand because the flag is given to its constructor, which ReadFields
// calls without arguments.
TEST_F(ScriptFieldTest, ReferencesReadOnTheLoadingThreadPathResolveTheSame)
{
    MonoBehaviour* a = NewBehaviour("Enemy");
    MonoBehaviour* b = NewBehaviour("Enemy");
    SetObjectField(*a, "partner", GetOrCreateManagedObject(b));
    SetObjectField(*a, "where", GetOrCreateManagedObject(b));  // not a GameObject: reads as null
    std::vector<uint8_t> bytes = WriteFields(*a);
    MonoBehaviour* copy = NewBehaviour("Enemy");
    MemoryCacher store(bytes, bytes.size());
    BinaryReadTransfer transfer(kThreadedSerialization);
    transfer.Attach(store, 0, bytes.size());
    TransferScriptFieldsOfComponent(*copy, transfer);
    // The mismatched reference still consumes its bytes. Only the field's value becomes null, so
    // the stream stays in step for whatever follows.
    EXPECT_EQ(bytes.size(), transfer.End());
    EXPECT_EQ(GetOrCreateManagedObject(b), GetObjectField(*copy, "partner"));
    EXPECT_EQ(nullptr, GetObjectField(*copy, "where"));
}

// A curve keeps its data in a native object behind the managed one, so the test sets and reads the
// native side and uses the managed field only to reach it.
TEST_F(ScriptFieldTest, CurveFieldsCarryTheirKeysAndWrapModesAndNullFieldsGetNewCurves)
{
    MonoBehaviour* source = NewBehaviour("CurveFields");
    AnimationCurve* curve = NativeCurveOfManagedCurve(GetObjectField(*source, "curve"));
    ASSERT_NE(nullptr, curve);
    // The two ends get different modes, so a swap of the pair in the stream or in the native curve
    // would be noticed.
    curve->SetPostInfinity(kWrapLoop);
    curve->SetPreInfinity(kWrapPingPong);
    const std::vector<uint8_t> bytes = WriteFields(*source);
    // The null field was given a curve, written empty.
    ASSERT_NE(nullptr, GetObjectField(*source, "missing"));
    Golden golden;
    golden.I32(3);
    // Two keys of four floats each, the second float being the key's value, so the key at time 2
    // has the value 5. The mode before the first key comes next and then the one after the last,
    // which is why ping-pong precedes repeat.
    golden.I32(2).F32(0).F32(1).F32(0).F32(0).F32(2).F32(5).F32(0).F32(0).I32(kCurvePingPong).I32(kCurveRepeat);
    // The curve made for the null field has no keys and clamps at both ends. The ints 3 and 4
    // around the curves show that neither one writes too much or too little.
    golden.I32(0).I32(kCurveClamp).I32(kCurveClamp);
    golden.I32(4);
    EXPECT_EQ(golden.bytes, bytes);

    MonoBehaviour* target = NewBehaviour("CurveFields");
    // Both fields are cleared first, so the read has to create the curve objects and cannot fill
    // existing ones.
    SetObjectField(*target, "curve", nullptr);
    SetObjectField(*target, "missing", nullptr);
    EXPECT_EQ(bytes.size(), ReadFields(*target, bytes));
    AnimationCurve* read = NativeCurveOfManagedCurve(GetObjectField(*target, "curve"));
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(2, read->GetKeyCount());
    EXPECT_EQ(5.0f, read->GetKey(1).value);
    EXPECT_EQ(kWrapLoop, read->GetPostInfinity());
    EXPECT_EQ(kWrapPingPong, read->GetPreInfinity());
    AnimationCurve* created = NativeCurveOfManagedCurve(GetObjectField(*target, "missing"));
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(0, created->GetKeyCount());
    EXPECT_EQ(bytes, WriteFields(*target));

    TypeTreeNode tree;
    TypeTreeBuilder builder(tree, 0);
    // The field transfer adds its nodes below the one that is open, so a root has to be opened and
    // closed around it. The component's own entries are absent here, unlike in a tree from
    // GenerateTypeTree.
    builder.OpenNode("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFieldsOfComponent(*target, builder);
    builder.CloseNode();
    // The second child, because an int field comes before the curve, as in the golden bytes.
    auto field = std::next(tree.m_Children.begin());
    EXPECT_EQ("curve", field->m_Name);
    EXPECT_EQ("AnimationCurve", field->m_Type);
    EXPECT_EQ(0x800, field->m_MetaFlag & 0x800);
    EXPECT_EQ(2, field->m_Version);
    EXPECT_EQ("m_Curve", field->m_Children.front().m_Name);
}

// A style read from the stream pushes its values into its native record;
// writing and type trees leave the record alone, a remap that writes back
// re-applies it.
TEST_F(ScriptFieldTest, StoredStylesReachTheirNativeRecords)
{
    MonoBehaviour* source = NewBehaviour("StyleHolder");
    Call(*source, "Fill");
    // Asks the script for a measurement that depends on the native record, so a changed managed
    // value shows up only once it has been applied.
    auto measure = [](MonoBehaviour& behaviour) {
        return ManagedStringToStdString(reinterpret_cast<MonoString*>(Call(behaviour, "Measure")));
    };
    ASSERT_EQ("12 30 33", measure(*source));
    const std::vector<uint8_t> bytes = WriteFields(*source);

    MonoBehaviour* copy = NewBehaviour("StyleHolder");
    // A component that was not filled measures zeros, so the numbers after the read must come from
    // the stream.
    ASSERT_EQ("0 0 0", measure(*copy));
    EXPECT_EQ(bytes.size(), ReadFields(*copy, bytes));
    EXPECT_EQ("12 30 33", measure(*copy));

    int left = 1;
    void* args[1] = {&left};
    // Makes the managed padding differ from the native record without applying it. From here on
    // the first number tells whether a transfer has applied the style: it stays 12 until then.
    Call(*copy, "ChangePaddingUnapplied", args, 1);
    WriteFields(*copy);
    TypeTreeNode tree;
    GenerateTypeTree(*copy, tree);
    EXPECT_EQ("12 30 33", measure(*copy)) << "writes and type trees never apply";
    {
        // The table is empty in both remaps, so no reference changes. The style is applied because
        // the remap writes back, not because an ID was replaced.
        RecordingFunctor functor;
        ReferenceRemapTransfer visit(functor, false);
        copy->VirtualTransferRemap(visit);
    }
    EXPECT_EQ("12 30 33", measure(*copy)) << "a visiting remap does not apply";
    {
        RecordingFunctor functor;
        ReferenceRemapTransfer writeBack(functor, true);
        copy->VirtualTransferRemap(writeBack);
    }
    // Only the first number moves, from 12 to 6, since the left padding was the only value
    // changed.
    EXPECT_EQ("6 30 33", measure(*copy)) << "a remap that writes back applies";
}
