#include <gtest/gtest.h>

#include <cstring>

#include "ManagedRuntimeFixture.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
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
    const char* inputs[] = {"\xFF\xFE", "ok\xC3", nullptr};
    for (const char* input : inputs)
    {
        MonoString* managed = CStringToManagedString(input);
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(0, mono_string_length(managed));
    }
    // An embedded NUL ends the text; the buffer form copies exactly its bytes.
    EXPECT_EQ("ab", ManagedStringToStdString(StdStringToManagedString(std::string("ab\0cd", 5))));
    EXPECT_EQ("abc", ManagedStringToStdString(ManagedStringFromBuffer("abcdef", 3)));
}

TEST(ManagedArrays, BufferCopiesIntoANewArray)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    const int values[] = {4, -1, 7};
    MonoArray* array = CreateManagedArrayFromBuffer(values, 3, mono_get_int32_class());
    ASSERT_EQ(3, ManagedArrayLength(array));
    EXPECT_EQ(0, std::memcmp(values, mono_array_addr_with_size(array, sizeof(int), 0), sizeof(values)));
    EXPECT_EQ(0, ManagedArrayLength(CreateManagedArrayFromBuffer(nullptr, 5, mono_get_int32_class())));
    EXPECT_EQ(0, ManagedArrayLengthOrZero(nullptr));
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

    int id = asset->GetInstanceID();
    DeleteObject(asset);
    EXPECT_EQ(nullptr, GetWrapperCachedNativePointer(wrapper));
    EXPECT_EQ(id, GetWrapperInstanceID(wrapper));
    EXPECT_EQ(nullptr, NativeObjectFromManagedIfExists(wrapper));
    EXPECT_TRUE(CompareBaseObjects(wrapper, nullptr));
    EXPECT_EQ(nullptr, GetOrCreateManagedObject(nullptr));
    EXPECT_EQ(nullptr, ManagedObjectForInstanceID(0, false));
}

TEST(ManagedWrappers, BooleanTestAcceptsOnlyATrueBoxedBoolean)
{
    ASSERT_TRUE(EnsureManagedRuntime().started);
    mono_bool yes = 1;
    int one = 1;
    EXPECT_TRUE(IsManagedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(IsManagedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_int32_class(), &one)));
    EXPECT_FALSE(IsManagedBooleanTrue(nullptr));
}
