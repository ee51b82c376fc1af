/*
 * Checks the native side of the Mono bridge against a live managed runtime: strings, arrays,
 * object wrappers, garbage collection and compiled method thunks. Values are pushed through a
 * bridge function and read back either through its counterpart or through the Mono API itself, so
 * that an error shared by both bridge directions still shows. The runtime is process-wide state,
 * and so is the recorded exception, which a test has to discard after provoking it. Native objects
 * belong to the test that produces them, and their wrappers outlive them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "ManagedRuntimeFixture.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Support/SanitizerSkips.h"

namespace
{
// Gives the reference answer that the bridge's own conversion is compared with. Mono allocates the
// UTF-8 buffer and hands it over, so it is copied into the result before mono_free releases it.
// The text must not be null: the pointer goes straight into a std::string constructor.
std::string RuntimeConversion(MonoString* text)
{
    char* utf8 = mono_string_to_utf8(text);
    std::string result(utf8);
    mono_free(utf8);
    return result;
}
}

TEST(ManagedStrings, FastAndRuntimeConversionsAgreeAroundTheLengthLimit)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    const std::string ascii256(256, 'a');
    // Lengths sit on both sides of 256, with and without text outside ASCII. The fifth case is 256
    // characters but 257 bytes, since its last character takes two bytes in UTF-8. The sixth puts
    // two three-byte characters first, giving 258 characters in 262 bytes, so a conversion that
    // assumes one byte per character fails at the very start.
    const std::string cases[] = {
        "", "x", ascii256, ascii256 + "b", std::string(255, 'c') + "\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC" + ascii256,
    };
    for (const std::string& text : cases)
    {
        MonoString* managed = StdStringToManagedString(text);
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(text, ManagedStringToStdString(managed));
        EXPECT_EQ(RuntimeConversion(managed), ManagedStringToStdString(managed));
    }
    EXPECT_EQ("", ManagedStringToStdString(nullptr));
}

TEST(ManagedStrings, InvalidOrMissingTextGivesTheEmptyString)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    // The byte 0xFF cannot occur in UTF-8, and 0xC3 opens a two-byte sequence that the second
    // input cuts short. The valid "ok" before it is dropped as well: the result is an empty string
    // object, not a prefix and not null.
    const char* inputs[] = {"\xFF\xFE", "ok\xC3", nullptr};
    for (const char* input : inputs)
    {
        MonoString* managed = CStringToManagedString(input);
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(0, mono_string_length(managed));
    }
    // An embedded NUL ends the text; the buffer form copies exactly its bytes.
    EXPECT_EQ("ab", ManagedStringToStdString(StdStringToManagedString(std::string("ab\0cd", 5))));
    // The count, not a terminator, decides the length: three of the six characters are taken.
    EXPECT_EQ("abc", ManagedStringToStdString(ManagedStringFromBuffer("abcdef", 3)));
}

TEST(ManagedArrays, BufferCopiesIntoANewArray)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    const int values[] = {4, -1, 7};
    // The count is in elements, not bytes, and the element class has to match the native element
    // size, here four bytes for an int.
    MonoArray* array = CreateManagedArrayFromBuffer(values, 3, mono_get_int32_class());
    ASSERT_EQ(3, ManagedArrayLength(array));
    EXPECT_EQ(0, std::memcmp(values, mono_array_addr_with_size(array, sizeof(int), 0), sizeof(values)));
    // A null buffer wins over the count: the result is an empty array, not five zeroed elements.
    EXPECT_EQ(0, ManagedArrayLength(CreateManagedArrayFromBuffer(nullptr, 5, mono_get_int32_class())));
    EXPECT_EQ(0, ManagedArrayLengthOrZero(nullptr));
}

TEST(ManagedArrays, ObjectArraysFromAndToNativeRecords)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    // Instance IDs to wrappers: live objects wrapped once, missing ones null.
    TextAsset* text = Object::Produce<TextAsset>();
    // One live object, one empty reference and one ID that belongs to no object. The array keeps a
    // slot for each, so indices still line up with the vector.
    const std::vector<PPtr<TextAsset>> references = {PPtr<TextAsset>(text), PPtr<TextAsset>(), PPtr<TextAsset>::FromInstanceID(-987654)};
    MonoArray* wrapped = ManagedObjectArrayFromPPtrVector(references, TextAsset::kClassID);
    ASSERT_EQ(3, ManagedArrayLength(wrapped));
    EXPECT_EQ(GetOrCreateManagedObject(text), GetManagedArrayReference(wrapped, 0));
    EXPECT_EQ(nullptr, GetManagedArrayReference(wrapped, 1));
    EXPECT_EQ(nullptr, GetManagedArrayReference(wrapped, 2));
    DeleteObject(text);

    // Records to new objects and back, one converter call per element.
    const std::vector<int> records = {3, 5};
    int made = 0;
    // The converter gets the record and the object already created for it. It only counts here, so
    // two records must give two calls.
    MonoArray* objects = ManagedObjectArrayFromVector(records, mono_get_object_class(),
                                                      [&made](int, MonoObject*) { ++made; });
    ASSERT_EQ(2, ManagedArrayLength(objects));
    EXPECT_EQ(2, made);
    std::vector<MonoObject*> back;
    EXPECT_TRUE(VectorFromManagedObjectArray(objects, back, [](MonoObject* o, MonoObject*& out) { out = o; }));
    EXPECT_EQ(GetManagedArrayReference(objects, 1), back[1]);
    EXPECT_FALSE(HasRecordedException());

    // A null element or array records a NullReferenceException.
    SetManagedArrayReference(objects, 1, nullptr);
    // Element 0 converts, then the null at index 1 stops the walk. The vector held two entries
    // from the call before and now holds one, so old contents are replaced, not appended to.
    EXPECT_FALSE(VectorFromManagedObjectArray(objects, back, [](MonoObject* o, MonoObject*& out) { out = o; }));
    EXPECT_EQ(1u, back.size());
    EXPECT_TRUE(HasRecordedException());
    // Without this, the check after the null array would pass on the exception left by the null
    // element.
    DiscardRecordedException();
    EXPECT_FALSE(VectorFromManagedObjectArray(nullptr, back, [](MonoObject* o, MonoObject*& out) { out = o; }));
    EXPECT_TRUE(back.empty());
    EXPECT_TRUE(HasRecordedException());
    DiscardRecordedException();
}

TEST(ManagedWrappers, OneWrapperPerObjectDetachedOnDestruction)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    TextAsset* asset = Object::Produce<TextAsset>();
    MonoObject* wrapper = GetOrCreateManagedObject(asset);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_STREQ("TextAsset", mono_class_get_name(mono_object_get_class(wrapper)));
    EXPECT_EQ(wrapper, GetOrCreateManagedObject(asset));
    EXPECT_EQ(wrapper, ManagedObjectForInstanceID(asset->GetInstanceID(), false));
    EXPECT_EQ(asset, NativeObjectFromManagedIfExists(wrapper));
    EXPECT_EQ(asset->GetInstanceID(), GetWrapperInstanceID(wrapper));

    // The ID is read while the object is alive, because the asset pointer dangles after
    // DeleteObject and the checks below still need the value.
    int id = asset->GetInstanceID();
    DeleteObject(asset);
    // The wrapper survives its native object: its cached pointer is cleared but its ID stays. That
    // is why it compares equal to null while still being a real managed object.
    EXPECT_EQ(nullptr, GetWrapperCachedNativePointer(wrapper));
    EXPECT_EQ(id, GetWrapperInstanceID(wrapper));
    EXPECT_EQ(nullptr, NativeObjectFromManagedIfExists(wrapper));
    EXPECT_TRUE(CompareBaseObjects(wrapper, nullptr));
    EXPECT_EQ(nullptr, GetOrCreateManagedObject(nullptr));
    EXPECT_EQ(nullptr, ManagedObjectForInstanceID(0, false));
}

// Makes new wrappers' allocations from native code, outside any managed
// call, until the collector has run twice; the collections counted.
int CollectionsStartedByNativeAllocation()
{
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), mono_get_object_class());
    const int before = mono_gc_collection_count(0);
    // The bound ends the loop when the collector does not run, and the caller then sees fewer than
    // two collections and fails instead of hanging. The new objects are dropped at once, so they
    // are garbage for the next collection.
    for (int i = 0; i < 4000000 && mono_gc_collection_count(0) < before + 2; ++i)
        mono_object_new_specific(vtable);
    return mono_gc_collection_count(0) - before;
}

// The player's frame makes wrappers from native code (a message to a
// script names its collider), on the thread that started the runtime and on
// the loading thread: a collection started there must not abort the process
// for the thread's state. Under ThreadSanitizer the collection's signal to
// the thread that waits for the attached one is held back, and the
// collection waits for it until the test's timeout.
TEST(ManagedWrappers, ACollectionStartedByANativeAllocationStopsTheWorld)
{
    NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER();
    ASSERT_TRUE(EnsureManagedRuntime().started);
    EXPECT_GE(CollectionsStartedByNativeAllocation(), 2) << "on the thread that started the runtime";

    int attachedCollections = 0;
    // Attaching comes before the first managed allocation on this thread, and detaching before the
    // thread ends. The counter is a plain int because join orders its write before the read that
    // follows.
    std::thread attached([&attachedCollections] {
        AttachCurrentThreadToManagedRuntime(GetRootManagedDomain());
        attachedCollections = CollectionsStartedByNativeAllocation();
        DetachCurrentThreadFromManagedRuntime();
    });
    attached.join();
    EXPECT_GE(attachedCollections, 2) << "on an attached thread";
}

TEST(ManagedWrappers, BooleanTestAcceptsOnlyATrueBoxedBoolean)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    mono_bool yes = 1;
    // Boxed as an int, the value 1 is just as nonzero as the boolean, so this case shows that the
    // class of the box is checked and not just its contents.
    int one = 1;
    EXPECT_TRUE(IsManagedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(IsManagedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_int32_class(), &one)));
    EXPECT_FALSE(IsManagedBooleanTrue(nullptr));
}

// Each shape the callers call without arguments gives the same result, and
// the same exception, through its compiled entry point as through the
// runtime's invoke; other shapes have no entry point.
TEST(CompiledEntryPoints, EachShapeAnswersAsTheRuntimesInvoke)
{
    MonoObject* target = NewTestObject("EntryPointShapes");
    ASSERT_NE(target, nullptr);
    MonoClass* klass = mono_object_get_class(target);
    MonoDomain* domain = mono_domain_get();
    auto method = [&](const char* name) { return mono_class_get_method_from_name(klass, name, 0); };
    EXPECT_EQ(GetCompiledMethodThunk(domain, method("Number")), nullptr) << "returns a value type";
    EXPECT_EQ(GetCompiledMethodThunk(domain, method("Static")), nullptr) << "static";

    for (bool throughEntryPoint : {false, true})
    {
        SCOPED_TRACE(throughEntryPoint ? "entry point" : "runtime invoke");
        // The thunk is looked up and required in both passes, but handed on in one. A null thunk
        // makes the Invoke functions take the runtime's invoke, so the same expectations cover
        // both routes.
        auto entry = [&](const char* name) {
            void* thunk = GetCompiledMethodThunk(domain, method(name));
            EXPECT_NE(thunk, nullptr) << name;
            return throughEntryPoint ? thunk : nullptr;
        };
        MonoObject* exception = nullptr;
        InvokeWithoutArguments(method("Nothing"), entry("Nothing"), target, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_TRUE(InvokeBoolWithoutArguments(method("Yes"), entry("Yes"), target, &exception));
        EXPECT_FALSE(InvokeBoolWithoutArguments(method("No"), entry("No"), target, &exception));
        EXPECT_EQ(InvokeObjectWithoutArguments(method("Self"), entry("Self"), target, &exception), target);
        EXPECT_EQ(InvokeObjectWithoutArguments(method("Nothing"), entry("Nothing"), target, &exception), nullptr)
            << "a method returning nothing";
        EXPECT_EQ(exception, nullptr);
        // The return value alone cannot tell a throw from a plain false, as "No" gives false too;
        // the exception slot makes the difference.
        EXPECT_FALSE(InvokeBoolWithoutArguments(method("Throws"), entry("Throws"), target, &exception));
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "InvalidOperationException");
    }
    int calls = 0;
    mono_field_get_value(target, mono_class_get_field_from_name(klass, "calls"), &calls);
    // Read from the target itself, which shows that the methods ran on this instance on both
    // routes. Each pass makes six invocations, five of which add to the field.
    EXPECT_EQ(calls, 10) << "five calls each way";
}
