// The game skin, made through the engine assembly in the managed runtime:
// the built-in controls over the built-in images, the body font, custom
// styles in the constants' order, shadow styles, and the refusals.

#include <gtest/gtest.h>

#include <map>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Support/ObjectStreams.h"
#include "tools/DefaultResources/DefaultSkinWriter.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/AssetTestSupport.h"
#include "tools/GameData/Assets/BuiltinDataFixture.h"
#include "tools/lib/ManagedToolRuntime.h"

namespace
{
// Tests copy this description and replace single parts of it. The parser keeps object keys sorted,
// so walking "styles" gives Panel, Title, TitleShadow, the reverse of the order the fixture asks
// for; a skin that followed the description's order would fail the order check. The border numbers
// run left, right, top, bottom, so the top edge here is 6.
const nlohmann::json kSkin = nlohmann::json::parse(R"({
  "font": "Body24",
  "styles": {
    "Title": {"like": "label", "font": "Title40", "textColor": "#ffee00", "alignment": "middle-center"},
    "TitleShadow": {"like": "label", "font": "Title40", "shadow": true, "alignment": "middle-center"},
    "Panel": {"like": "box", "background": "Panel", "border": [8, 8, 6, 6], "states": {"hover": {"textColor": "#00ff00"}}}
  }
})");

// Reads a field that holds a reference: mono writes one pointer into value. A field of a value
// type would have its own bytes written over that pointer, so numbers, vectors and colours go
// through Value instead. The object must not be null, as its class is read from it to find the
// field.
MonoObject* Field(MonoObject* object, const char* name)
{
    MonoObject* value = nullptr;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}

// Copies a value-type field out of a managed object. Mono writes as many bytes as the managed
// field has, so T must match that field's size and layout; an enum such as the alignment is read
// as int32_t.
template <class T>
T Value(MonoObject* object, const char* name)
{
    T value{};
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}

// Receives a managed colour byte for byte through Value, so the four floats must keep this order
// and nothing may be added.
struct Colour
{
    float r, g, b, a;
};

// Holds what MakeSkin needs from outside the description: the runtime, two real fonts, one texture
// and the lookups that find them by name. GoogleTest builds a new fixture for each test, so a test
// may change m_Inputs freely without touching the next one.
class SkinMaker : public BuiltinDataTest
{
protected:
    static MonoManager* Runtime()
    {
        // One runtime per process: the managed runtime cannot start twice.
        static std::string error;
        // The start runs on the first call only, and later tests get the same pointer, null
        // included if it failed. The error text is static as well, so each later test can still
        // print the reason.
        static MonoManager* manager = StartManagedToolRuntime(NIVEX_SAMPLE_DATA_FOLDER, {"NivexEngine.dll"}, error);
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns one. SetUp does the ASSERT on the result.
        EXPECT_NE(nullptr, manager) << error;
        return manager;
    }

    void SetUp() override
    {
        BuiltinDataTest::SetUp();
        m_Inputs.manager = Runtime();
        // A fatal failure in SetUp keeps the test body from running, so no test reaches MakeSkin
        // without a runtime.
        ASSERT_NE(nullptr, m_Inputs.manager);
        const nlohmann::json fonts = ReadContentFile("fonts.jsonc");
        for (const char* name : {"Body24", "Title40"})
        {
            GameFont font;
            std::vector<std::string> errors;
            ASSERT_TRUE(MakeFont(fonts[name], NIVEX_GAME_CONTENT, font, errors)) << JoinMessages(errors);
            // A made font comes as three objects, and all three are kept for deletion; the map
            // below takes only the font, which is what a skin looks up.
            m_Objects.insert(m_Objects.end(), {font.font, font.material, font.texture});
            m_Fonts[name] = font.font;
        }
        Texture2D* panel = Object::Produce<Texture2D>();
        panel->Reset();
        std::vector<std::string> errors;
        ASSERT_TRUE(MakeTexture({{"size", {16, 16}}, {"format", "RGBA32"}, {"flat", "#336699"}}, ".", *panel, errors));
        m_Objects.push_back(panel);
        m_Textures["Panel"] = panel;
        // The count comes first because operator[] on a missing name would add a null entry to the
        // map. An unknown name gives null, which the refusal tests rely on for "Body12" and
        // "Nothing". Both lookups capture this, so they may be called only while the fixture
        // lives.
        m_Inputs.font = [this](const std::string& name) { return m_Fonts.count(name) ? m_Fonts[name] : nullptr; };
        m_Inputs.texture = [this](const std::string& name) {
            return m_Textures.count(name) ? m_Textures[name] : nullptr;
        };
        // Stands for the style names listed in the game's constants; the custom styles must come
        // out in this order.
        m_Inputs.styleNames = {"TitleShadow", "Title", "Panel"};
    }

    void TearDown() override
    {
        // The fonts and the texture go before the base class takes down the built-in data. Skins
        // are not in this list: the test that makes one deletes it, while the assets it points to
        // still exist.
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        BuiltinDataTest::TearDown();
    }

    SkinInputs m_Inputs;
    std::map<std::string, Font*> m_Fonts;
    std::map<std::string, Texture2D*> m_Textures;
    // The one list TearDown deletes from. The two maps above only point to objects that are also
    // in here, so deleting through them too would free an object twice.
    std::vector<Object*> m_Objects;
};
} // namespace

// The results are read back from the fields of the skin's managed instance. Fonts and images are
// compared as native pointers, which shows that the skin refers to the very objects the lookups
// returned and not to equal copies.
TEST_F(SkinMaker, TheGameSkinHasTheBuiltinControlsTheBodyFontAndTheCustomStylesInOrder)
{
    MonoBehaviour* skin = nullptr;
    std::vector<BuildFault> errors;
    ASSERT_TRUE(MakeSkin(kSkin, NIVEX_GAME_CONTENT, m_Inputs, skin, errors)) << JoinMessages(errors);
    ASSERT_NE(nullptr, skin);
    MonoObject* instance = skin->GetInstance();
    EXPECT_EQ(m_Fonts["Body24"], NativeObjectFromManagedIfExists(Field(instance, "m_Font")));

    // The built-in box draws the built-in box image.
    MonoObject* box = Field(instance, "m_Box");
    Object* boxImage = NativeObjectFromManagedIfExists(Field(Field(box, "m_Normal"), "m_Background"));
    ASSERT_NE(nullptr, boxImage);
    // Row 0 is taken to be the box, and the next check stops the test if the table is ever
    // reordered. The expected image is then found through the table: the row's normal background,
    // its texture entry, and the built-in resource of that name.
    const DefaultSkinStyle* boxRow = &kDefaultSkinStyles[0];
    ASSERT_STREQ("m_Box", boxRow->field);
    EXPECT_EQ(ResourceManager::GetBuiltinResource<Texture2D>(FindDefaultSkinTexture(boxRow->states[0].background)->name),
              boxImage);

    // Mono's arrays and strings are objects too, so Field can fetch them and the pointer is then
    // cast to the fuller type.
    MonoArray* custom = reinterpret_cast<MonoArray*>(Field(instance, "m_CustomStyles"));
    ASSERT_EQ(3u, mono_array_length(custom));
    const char* const order[] = {"TitleShadow", "Title", "Panel"};
    for (size_t i = 0; i < 3; ++i)
    {
        MonoString* name = reinterpret_cast<MonoString*>(Field(mono_array_get(custom, MonoObject*, i), "m_Name"));
        // Mono allocates this copy of the text for the caller, who must hand it back with
        // mono_free.
        char* text = mono_string_to_utf8(name);
        EXPECT_STREQ(order[i], text);
        mono_free(text);
    }
    MonoObject* shadow = mono_array_get(custom, MonoObject*, 0);
    MonoObject* title = mono_array_get(custom, MonoObject*, 1);
    MonoObject* panel = mono_array_get(custom, MonoObject*, 2);
    // The description gives the text colour once per style and names none of these states, so the
    // loop shows that it reaches hover and a checked state as well as normal. Title's #ffee00 has
    // green 0xee, which is 238 and reads back as 238 / 255, about 0.933.
    for (const char* state : {"m_Normal", "m_Hover", "m_OnActive"})
    {
        const Colour black = Value<Colour>(Field(shadow, state), "m_TextColor");
        EXPECT_EQ(0, black.r + black.g + black.b);
        EXPECT_EQ(1, black.a);
        EXPECT_FLOAT_EQ(238.0f / 255, Value<Colour>(Field(title, state), "m_TextColor").g);
    }
    // Neither style writes an offset. The 2, 2 comes from "shadow": true alone, and Title, without
    // it, stays at 0.
    const Vector2f offset = Value<Vector2f>(shadow, "m_ContentOffset");
    EXPECT_EQ(2, offset.x);
    EXPECT_EQ(2, offset.y);
    EXPECT_EQ(Value<Vector2f>(title, "m_ContentOffset").x, 0);
    // The text "middle-center" is stored as the number 4.
    EXPECT_EQ(4, Value<int32_t>(shadow, "m_Alignment"));
    EXPECT_EQ(m_Fonts["Title40"], NativeObjectFromManagedIfExists(Field(shadow, "m_Font")));
    EXPECT_EQ(m_Textures["Panel"], NativeObjectFromManagedIfExists(Field(Field(panel, "m_Normal"), "m_Background")));
    // The border is given as 8, 8, 6, 6, and its third number is the top.
    EXPECT_EQ(6, Value<int32_t>(Field(panel, "m_Border"), "m_Top"));
    // Only the hover state sets #00ff00, whose green byte 255 reads back as 1.
    EXPECT_EQ(1, Value<Colour>(Field(panel, "m_Hover"), "m_TextColor").g);

    // A finished skin must also serialize, so an empty stream counts as a failure.
    EXPECT_FALSE(WriteObject(*skin).empty());
    DeleteObject(skin);
}

// Each case breaks one thing in the description or the name list and looks for the fault it
// causes. The first leaves the styles whole and asks for one name too many; the others keep the
// name Title and spoil its style.
TEST_F(SkinMaker, RefusesAStyleTheConstantsNameButTheSkinLacksAndStylesItCannotMake)
{
    struct Case
    {
        std::vector<std::string> styleNames;
        nlohmann::json styles;
        const char* message;
    };
    const Case cases[] = {
        {{"Title", "Missing"}, kSkin["styles"], "style \"Missing\" (named in the constants' styles) is not in this skin"},
        {{"Title"}, {{"Title", {{"like", "slider"}}}}, "styles.Title: like \"slider\" is no built-in style"},
        {{"Title"}, {{"Title", {{"colour", "#ffffff"}}}}, "styles.Title: no style field \"colour\""},
        {{"Title"}, {{"Title", {{"font", "Body12"}}}}, "styles.Title: font \"Body12\" is none of the game's fonts"},
        {{"Title"}, {{"Title", {{"background", "Nothing"}}}}, "background \"Nothing\" is none of the game's textures"},
        {{"Title"}, {{"Title", {{"shadow", true}, {"textColor", "#ffffff"}}}}, "a shadow style sets no textColor"},
        {{"Title"}, {{"Title", {{"alignment", "centre"}}}}, "alignment \"centre\" is none of"},
        {{"Title"}, {{"Title", {{"border", {2, -1, 0, 0}}}}},
         "styles.Title: border (left, right, top, bottom): -1 is out of the range of a size (0 or more)"},
    };
    for (const Case& c : cases)
    {
        m_Inputs.styleNames = c.styleNames;
        // A fresh copy for each case, so that the styles of one refusal cannot carry over into the
        // next.
        nlohmann::json description = kSkin;
        description["styles"] = c.styles;
        MonoBehaviour* skin = nullptr;
        std::vector<BuildFault> errors;
        EXPECT_FALSE(MakeSkin(description, NIVEX_GAME_CONTENT, m_Inputs, skin, errors)) << c.message;
        // A refusal leaves the caller's pointer null, so there is nothing to delete here.
        EXPECT_EQ(nullptr, skin);
        EXPECT_TRUE(HasMessage(errors, c.message)) << c.message << " not in\n" << JoinMessages(errors);
    }
}

TEST_F(SkinMaker, TheBuiltinSectionRestylesTheDefaultControls)
{
    nlohmann::json description = kSkin;
    // The button needs hover, active and focused faces beside its own, or the face rule would
    // refuse it. The box gets a single background and still passes, as the rule does not ask those
    // faces of it.
    description["builtin"] = nlohmann::json::parse(R"({
      "button": {"background": "Panel", "padding": [12, 12, 6, 6],
                 "states": {"hover": {"background": "Panel"}, "active": {"background": "Panel"},
                            "focused": {"background": "Panel"}}},
      "box": {"background": "Panel", "textColor": "#00ff00"}})");
    MonoBehaviour* skin = nullptr;
    std::vector<BuildFault> errors;
    ASSERT_TRUE(MakeSkin(description, NIVEX_GAME_CONTENT, m_Inputs, skin, errors)) << JoinMessages(errors);
    MonoObject* instance = skin->GetInstance();
    MonoObject* button = Field(instance, "m_Button");
    for (const char* state : {"m_Normal", "m_Hover", "m_Active", "m_Focused"})
        EXPECT_EQ(m_Textures["Panel"], NativeObjectFromManagedIfExists(Field(Field(button, state), "m_Background")))
            << state;
    // Padding starts with the left side, as the border does: 12, 12, 6, 6 gives left 12.
    EXPECT_EQ(12, Value<int32_t>(Field(button, "m_Padding"), "m_Left"));
    // What the section leaves alone keeps the built-in look: the button's
    // centred text, the toggle's built-in image.
    EXPECT_EQ(4, Value<int32_t>(button, "m_Alignment"));
    MonoObject* toggle = Field(instance, "m_Toggle");
    EXPECT_NE(m_Textures["Panel"], NativeObjectFromManagedIfExists(Field(Field(toggle, "m_Normal"), "m_Background")));
    // The box's text colour is set once, outside "states", yet must show in the active state too:
    // #00ff00 reads back with green 1.
    EXPECT_EQ(1, Value<Colour>(Field(Field(instance, "m_Box"), "m_Active"), "m_TextColor").g);
    DeleteObject(skin);
}

// A face on a pressable style without its other states' faces shows the
// built-in grey under the pointer; each file is held to the faces it sets,
// a chapter's skin that only swaps a background included.
TEST_F(SkinMaker, TheFaceRuleHoldsEachFileToTheFacesItSets)
{
    // A button style with every face the rule asks for. It serves twice: as the complete style
    // beneath a chapter's incomplete one, and as the style that passes at the end.
    const nlohmann::json allFaces = nlohmann::json::parse(R"({"like": "button", "background": "Panel",
        "states": {"hover": {"background": "Panel"}, "active": {"background": "Panel"},
                   "focused": {"background": "Panel"}}})");
    struct Case
    {
        nlohmann::json styles;
        // The styles one file sets by itself, while "styles" holds what the skin is made from. In
        // the third case the styles have all the faces, but the file's own Title swaps only the
        // background, so it is refused all the same. Null means there is no such separate file.
        nlohmann::json ownStyles;
        nlohmann::json builtin;
        const char* message;
    };
    const Case cases[] = {
        {{{"Title", {{"like", "button"}, {"background", "Panel"}}}}, nullptr, nullptr,
         "styles.Title: a face but no hover, active or focused face"},
        {{{"Title", {{"like", "toggle"}, {"background", "Panel"}, {"states", {{"hover", {{"background", "Panel"}}}}}}}},
         nullptr, nullptr, "styles.Title: a face but no active or focused face"},
        {{{"Title", allFaces}}, {{"Title", {{"background", "Panel"}}}}, nullptr,
         "styles.Title: a face but no hover, active or focused face"},
        {{{"Title", {{"like", "label"}}}}, nullptr, {{"textfield", {{"background", "Panel"}}}},
         "builtin.textfield: a face but no hover, active or focused face"},
        {{{"Title", {{"like", "label"}}}}, nullptr, {{"slider2", nlohmann::json::object()}},
         "builtin.slider2: no built-in style of that name"},
        // The text area shares the text field's faces; a thumb is hovered
        // and pressed; a window is drawn on while focused.
        {{{"Title", {{"like", "textarea"}, {"background", "Panel"}}}}, nullptr, nullptr,
         "styles.Title: a face but no hover, active or focused face"},
        {{{"Title", {{"like", "label"}}}}, nullptr, {{"horizontalsliderthumb", {{"background", "Panel"}}}},
         "builtin.horizontalsliderthumb: a face but no hover or active face"},
        {{{"Title", {{"like", "window"}, {"background", "Panel"}}}}, nullptr, nullptr,
         "styles.Title: a face but no onNormal face: a focused window draws onNormal"},
    };
    for (const Case& c : cases)
    {
        m_Inputs.styleNames = {"Title"};
        // Set in every round, null included, so that the own styles of an earlier case do not stay
        // in force.
        m_Inputs.ownStyles = c.ownStyles;
        nlohmann::json description = kSkin;
        description["styles"] = c.styles;
        // The base description has no builtin section, and a case with null leaves it that way
        // instead of adding a section that holds null.
        if (!c.builtin.is_null())
            description["builtin"] = c.builtin;
        MonoBehaviour* skin = nullptr;
        std::vector<BuildFault> errors;
        EXPECT_FALSE(MakeSkin(description, NIVEX_GAME_CONTENT, m_Inputs, skin, errors)) << c.message;
        EXPECT_EQ(nullptr, skin);
        EXPECT_TRUE(HasMessage(errors, c.message)) << c.message << " not in\n" << JoinMessages(errors);
    }
    // A label may carry a face alone, and a style with every face passes.
    m_Inputs.ownStyles = nullptr;
    nlohmann::json description = kSkin;
    description["styles"] = {{"Title", allFaces}, {"Panel", {{"like", "label"}, {"background", "Panel"}}}};
    m_Inputs.styleNames = {"Title", "Panel"};
    MonoBehaviour* skin = nullptr;
    std::vector<BuildFault> errors;
    EXPECT_TRUE(MakeSkin(description, NIVEX_GAME_CONTENT, m_Inputs, skin, errors)) << JoinMessages(errors);
    // The check above does not end the test when it fails, and the pointer may then still be null.
    if (skin != nullptr)
        DeleteObject(skin);
}

// A font or texture the game describes but could not make has its own
// lines: the skin fails with it, and its faults about it are records marked
// as listed, whatever their wording, so no second line is printed for one
// mistake. A name the game does not describe at all is the skin's own fault.
TEST_F(SkinMaker, AFontOrTextureWhoseFaultsAreListedGivesListedFaults)
{
    // Keys are the kind and the name, as in "fonts/Broken". The fixture's lookups return null for
    // Broken and for Nowhere alike, so this answer alone tells an asset with faults of its own
    // from a name nobody described.
    m_Inputs.listed = [](const std::string& key) { return key == "fonts/Broken" || key == "textures/Broken"; };
    m_Inputs.styleNames = {"Title", "Panel"};
    nlohmann::json description = kSkin;
    description["font"] = "Broken";
    MonoBehaviour* skin = nullptr;
    std::vector<BuildFault> faults;
    EXPECT_FALSE(MakeSkin(description, NIVEX_GAME_CONTENT, m_Inputs, skin, faults));
    // Stops the test on any other count, since the next line reads the first element.
    ASSERT_EQ(faults.size(), 1u) << JoinMessages(faults);
    EXPECT_TRUE(faults[0].listed) << faults[0].message;

    description["font"] = "Body24";
    // Three faults are due: Title's font and Title's background, both Broken and so listed, and
    // Panel's background Nowhere, which is not.
    description["styles"] = {{"Title", {{"like", "label"}, {"font", "Broken"}, {"background", "Broken"}}},
                             {"Panel", {{"like", "box"}, {"background", "Nowhere"}}}};
    // The vector is used again, so it is emptied to let the count of 3 stand for the second call
    // alone.
    faults.clear();
    EXPECT_FALSE(MakeSkin(description, NIVEX_GAME_CONTENT, m_Inputs, skin, faults));
    EXPECT_EQ(nullptr, skin);
    ASSERT_EQ(faults.size(), 3u) << JoinMessages(faults);
    // A fault must be marked as listed exactly when its message does not mention Nowhere, which
    // checks both kinds in one comparison.
    for (const BuildFault& fault : faults)
        EXPECT_EQ(fault.listed, fault.message.find("Nowhere") == std::string::npos) << fault.message;
}
