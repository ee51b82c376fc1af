// The default GUI skin the built-in resources builder wrote, read back by the
// engine from the build's file: every style, state, image and setting
// against the tables it was written from (tools/lib/DefaultSkin.h).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "ScriptSceneFixture.h"
#include "Support/PersistentObjects.h"
#include "tools/lib/DefaultSkin.h"

namespace
{
// Loads built-in resources through a persistent manager of its own, then reads the managed objects
// field by field through Mono reflection. The read helpers record a failure and return null or
// zero when an object or field is missing, so one bad field doesn't hide the results of the
// others.
class DefaultSkinTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Manager = new PathNamePersistentManager(2);
        // Clears what an earlier test registered. The path remap must be in place before a lookup,
        // because it tells the manager which file holds the built-in resources.
        GetBuiltinResourceManager().ResetForTests();
        AddBuiltinResourcesPathRemap(*m_Manager, NIVEX_TEST_DATA_FOLDER);
        GetBuiltinResourceManager().RegisterBuiltinResources();
    }
    void TearDown() override
    {
        // The order matters: the registry is emptied first, then the loaded objects go while their
        // manager still exists, and the script scene comes down last.
        GetBuiltinResourceManager().ResetForTests();
        DeleteLoadedPersistentObjects();
        delete m_Manager;
        ScriptSceneFixture::TearDown();
    }

    // A null object gives a null field and a non-fatal failure, so callers may pass on the result
    // of a failed Object() without checking it.
    static MonoClassField* Field(MonoObject* object, const char* name)
    {
        MonoClassField* field =
            object != nullptr ? mono_class_get_field_from_name(mono_object_get_class(object), name) : nullptr;
        EXPECT_NE(nullptr, field) << name;
        return field;
    }
    // For fields of reference type, where Mono writes the object pointer itself. Inside the
    // fixture this name hides the engine's Object class, so the tests spell that one ::Object.
    static MonoObject* Object(MonoObject* object, const char* name)
    {
        MonoObject* value = nullptr;
        if (MonoClassField* field = Field(object, name))
            mono_field_get_value(object, field, &value);
        return value;
    }
    // Mono copies the field's raw bytes into value, so T must have the size and layout of the
    // managed field: int32_t for an enum, uint8_t for a bool, a plain struct of floats for a
    // colour or vector. A larger managed field would write past the end of value.
    template <class T> static T Value(MonoObject* object, const char* name)
    {
        T value{};
        if (MonoClassField* field = Field(object, name))
            mono_field_get_value(object, field, &value);
        return value;
    }
    // Compares exactly, without a tolerance, because the floats are stored and read back, not
    // computed.
    static void ExpectColor(const float expected[4], MonoObject* object, const char* name, const std::string& what)
    {
        struct Color { float c[4]; } read = Value<Color>(object, name);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(expected[i], read.c[i]) << what << " " << name << " channel " << i;
    }
    // The offsets are a managed object of their own and not a struct inside the style, so the
    // reference is followed first and its four integers are read from there.
    static void ExpectOffsets(const DefaultSkinOffsets& expected, MonoObject* style, const char* name,
                              const std::string& what)
    {
        MonoObject* edges = Object(style, name);
        EXPECT_EQ(expected.left, Value<int32_t>(edges, "m_Left")) << what << " " << name;
        EXPECT_EQ(expected.right, Value<int32_t>(edges, "m_Right")) << what << " " << name;
        EXPECT_EQ(expected.top, Value<int32_t>(edges, "m_Top")) << what << " " << name;
        EXPECT_EQ(expected.bottom, Value<int32_t>(edges, "m_Bottom")) << what << " " << name;
    }

    PathNamePersistentManager* m_Manager = nullptr;
};
} // namespace

TEST_F(DefaultSkinTest, TheImagesReadBackAsTheTableDrawsThem)
{
    // The fixed count makes a row added to or dropped from the table fail here, where the loop
    // alone would just run longer or shorter.
    ASSERT_EQ(26u, kDefaultSkinTextureCount);
    for (size_t i = 0; i < kDefaultSkinTextureCount; ++i)
    {
        const DefaultSkinTexture& row = kDefaultSkinTextures[i];
        // Row 0 must have ID 11001 and row 25, the last, ID 11026.
        EXPECT_EQ(11001 + int(i), row.localID) << "the table lists the images in the registry's order";
        // Other sides are padded by the device, and nine-slicing would then
        // reach into the padding.
        EXPECT_TRUE((row.width & (row.width - 1)) == 0 && (row.height & (row.height - 1)) == 0) << row.name;
        Texture2D* texture = ResourceManager::GetBuiltinResource<Texture2D>(row.name);
        ASSERT_NE(nullptr, texture) << row.name;
        EXPECT_EQ(row.width, texture->GetDataWidth()) << row.name;
        EXPECT_EQ(row.height, texture->GetDataHeight()) << row.name;
        // Fatal, because the byte comparison below counts on four bytes per texel.
        ASSERT_EQ(kTexFormatRGBA32, texture->GetTextureFormat()) << row.name;
        EXPECT_EQ(int(kTexWrapClamp), texture->GetWrapMode()) << row.name;
        std::vector<uint8_t> expected(size_t(row.width * row.height * 4));
        // Draws the row afresh with the shared table code, so the stored bytes are compared with
        // what the table gives now.
        FillDefaultSkinTexels(row, expected.data());
        ASSERT_NE(nullptr, texture->GetRawImageData(0)) << row.name;
        EXPECT_EQ(0, std::memcmp(expected.data(), texture->GetRawImageData(0), expected.size())) << row.name;
    }
    // An image has its outline colour on its edge's middle texel and the
    // fill (or a toggle's mark) inside; nothing outside the rounded corner.
    const DefaultSkinTexture& button = *FindDefaultSkinTexture(11006);
    std::vector<uint8_t> image(size_t(button.width * button.height * 4));
    DrawDefaultSkinImage(button, image.data());
    // Four bytes per texel, rows one after another: in a 16 by 16 image this is byte 4 * 8 * 16 =
    // 512, the first texel of row 8. The next line adds half a row and lands on byte 544, the
    // middle of the image.
    const uint8_t* edge = &image[size_t(4 * (button.height / 2) * button.width)];
    const uint8_t* inside = &image[size_t(4 * ((button.height / 2) * button.width + button.width / 2))];
    EXPECT_EQ(0, std::memcmp(edge, button.outline, 4));
    EXPECT_EQ(0, std::memcmp(inside, button.fill, 4));
    EXPECT_EQ(0, image[3]) << "the corner is transparent";
}

TEST_F(DefaultSkinTest, TheSkinReadsBackWithItsTableValues)
{
    // The cast gives null both when nothing is found under the name and when the object found has
    // another type.
    MonoBehaviour* skin =
        dynamic_cast<MonoBehaviour*>(ResourceManager::GetBuiltinResource(MonoBehaviour::kClassID, "GameSkin/GameSkin.guiskin"));
    ASSERT_NE(nullptr, skin);
    // The values below are read from the managed instance, so a behaviour whose script class could
    // not be created must stop the test here.
    ASSERT_NE(nullptr, skin->GetInstance());
    EXPECT_STREQ("GUISkin", mono_class_get_name(mono_object_get_class(skin->GetInstance())));
    EXPECT_STREQ("GameSkin", skin->GetName());
    MonoObject* instance = skin->GetInstance();
    EXPECT_EQ(nullptr, Object(instance, "m_Font")) << "the built-in font through a null font";
    // The field must hold an array of length 0, not null.
    MonoArray* custom = reinterpret_cast<MonoArray*>(Object(instance, "m_CustomStyles"));
    ASSERT_NE(nullptr, custom);
    EXPECT_EQ(0u, mono_array_length(custom));

    ASSERT_EQ(20u, kDefaultSkinStyleCount);
    for (size_t s = 0; s < kDefaultSkinStyleCount; ++s)
    {
        const DefaultSkinStyle& row = kDefaultSkinStyles[s];
        MonoObject* style = Object(instance, row.field);
        ASSERT_NE(nullptr, style) << row.field;
        const std::string what = row.field;
        // The table's states and the list of state field names share one index, so entry 0 of both
        // describes the same state.
        for (int state = 0; state < 8; ++state)
        {
            MonoObject* record = Object(style, kDefaultSkinStateFields[state]);
            const std::string stateName = what + "." + kDefaultSkinStateFields[state];
            ::Object* background = NativeObjectFromManagedIfExists(Object(record, "m_Background"));
            // No table image under the background's ID means the style has no background in this
            // state, and the managed field must then be null. Otherwise the pointers are compared:
            // the style must refer to the very texture a lookup by name returns, not to an equal
            // copy.
            const DefaultSkinTexture* image = FindDefaultSkinTexture(row.states[state].background);
            if (image == nullptr)
                EXPECT_EQ(nullptr, background) << stateName;
            else
                EXPECT_EQ(ResourceManager::GetBuiltinResource<Texture2D>(image->name), background) << stateName;
            ExpectColor(row.states[state].textColor, record, "m_TextColor", stateName);
        }
        ExpectOffsets(row.border, style, "m_Border", what);
        ExpectOffsets(row.padding, style, "m_Padding", what);
        ExpectOffsets(row.margin, style, "m_Margin", what);
        ExpectOffsets(row.overflow, style, "m_Overflow", what);
        // Managed enums are read as their 32-bit integers.
        EXPECT_EQ(row.imagePosition, Value<int32_t>(style, "m_ImagePosition")) << what;
        EXPECT_EQ(row.alignment, Value<int32_t>(style, "m_Alignment")) << what;
        // A managed bool takes one byte; the comparison with 0 turns it into a C++ bool.
        EXPECT_EQ(row.wordWrap, Value<uint8_t>(style, "m_WordWrap") != 0) << what;
        EXPECT_EQ(row.clipping, Value<int32_t>(style, "m_Clipping")) << what;
        struct Pair { float x, y; } offset = Value<Pair>(style, "m_ContentOffset");
        EXPECT_EQ(row.contentOffset[0], offset.x) << what;
        EXPECT_EQ(row.contentOffset[1], offset.y) << what;
        EXPECT_EQ(row.fixedWidth, Value<float>(style, "m_FixedWidth")) << what;
        EXPECT_EQ(row.fixedHeight, Value<float>(style, "m_FixedHeight")) << what;
        EXPECT_EQ(row.stretchWidth, Value<uint8_t>(style, "m_StretchWidth") != 0) << what;
        EXPECT_EQ(row.stretchHeight, Value<uint8_t>(style, "m_StretchHeight") != 0) << what;

        // Reading pushed the values into the style's native record.
        GUIStyle* native = Value<GUIStyle*>(style, "m_Ptr");
        // A sample of the fields is enough here: one side each of border and padding, an integer,
        // a float and an object reference show that the native record was filled.
        ASSERT_NE(nullptr, native) << what;
        EXPECT_EQ(row.border.left, native->m_Border.left) << what;
        EXPECT_EQ(row.padding.top, native->m_Padding.top) << what;
        EXPECT_EQ(row.alignment, native->m_Alignment) << what;
        EXPECT_EQ(row.fixedHeight, native->m_FixedHeight) << what;
        // State 0 again, now on the native side. Without a table image both sides of the
        // comparison are null.
        const DefaultSkinTexture* normal = FindDefaultSkinTexture(row.states[0].background);
        EXPECT_EQ(normal != nullptr ? ResourceManager::GetBuiltinResource<Texture2D>(normal->name) : nullptr,
                  static_cast<Texture2D*>(native->m_States[0].m_Background))
            << what;
    }

    // The settings belong to the skin as a whole, so they are read once, outside the style loop.
    MonoObject* settings = Object(instance, "m_Settings");
    ExpectColor(kDefaultSkinSettings.cursorColor, settings, "m_CursorColor", "settings");
    EXPECT_EQ(kDefaultSkinSettings.cursorFlashSpeed, Value<float>(settings, "m_CursorFlashSpeed"));
    ExpectColor(kDefaultSkinSettings.selectionColor, settings, "m_SelectionColor", "settings");
}
