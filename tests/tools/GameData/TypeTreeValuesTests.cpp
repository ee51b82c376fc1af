/*
 * Checks the path an engine object takes from stored bytes to a tree of named values and back, and
 * the JSON edits made on the way. Parse generates the type tree, writes the object to memory and
 * reads the values out; Apply adds a JSON edit, writes the values back and reloads the object, so
 * a test can look at the live component. The type tree is shared state of the fixture: tests that
 * call ParseValues themselves read with the tree of the object parsed last.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/EngineClasses.h"
#include "tools/GameData/TypeTreeValues.h"

namespace
{
class TypeTreeValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        m_Object = NewGameObjectWithComponents("Rig", "Transform", "Camera", nullptr);
        ASSERT_NE(m_Object, nullptr);
    }
    void TearDown() override { DestroyObjectImmediate(m_Object); }

    // The object's stored bytes and their values.
    void Parse(Object& object, ValueNode& values, std::vector<uint8_t>& bytes)
    {
        GenerateTypeTree(object, m_Tree);
        WriteObjectToMemory(object, bytes, 0);
        std::string error;
        // A fatal assertion returns from Parse alone, so Parse is void and hands its results out
        // through references; the caller carries on after a failure here.
        ASSERT_TRUE(ParseValues(m_Tree, bytes.data(), bytes.size(), values, error)) << error;
    }

    // Runs one edit through the whole round trip and returns its faults. The write and reload
    // happen even when faults were reported, so a refused edit must still leave values that read
    // back. The JSON text itself must be well formed, since parse throws otherwise.
    std::vector<ValueError> Apply(Object& object, const char* json, const ReferenceResolver& resolve = {})
    {
        ValueNode values;
        std::vector<uint8_t> bytes;
        Parse(object, values, bytes);
        std::vector<ValueError> errors;
        ApplyJson(values, nlohmann::ordered_json::parse(json), resolve, Object::ClassName(&object), errors);
        WriteValues(values, bytes);
        // EXPECT_ and not ASSERT_, because a fatal assertion cannot sit in a function that returns
        // a value.
        EXPECT_TRUE(ReadObjectFromMemory(object, bytes, 0));
        return errors;
    }

    GameObject* m_Object = nullptr;
    TypeTreeNode m_Tree;
};

TEST_F(TypeTreeValuesTest, ParsedValuesWriteBackTheSameBytes)
{
    Transform* transform = m_Object->QueryComponent<Transform>();
    transform->SetLocalPosition(Vector3f(1, 2, 3));
    GameObject* child = NewGameObjectWithComponents("Lens", "Transform", nullptr);
    // The child makes the transform's list of children non-empty, so the round trip covers an
    // array with an element in it.
    child->QueryComponent<Transform>()->SetParent(transform, Transform::kLocalValuesStay);
    // A name of odd length exercises the string's padding.
    m_Object->SetName("Rig5x");
    for (Object* object : {static_cast<Object*>(m_Object), static_cast<Object*>(transform),
                           static_cast<Object*>(m_Object->QueryComponent<Camera>())})
    {
        ValueNode values;
        std::vector<uint8_t> bytes, written;
        Parse(*object, values, bytes);
        WriteValues(values, written);
        EXPECT_EQ(written, bytes) << Object::ClassName(object);
    }
    DestroyObjectImmediate(child);
}

TEST_F(TypeTreeValuesTest, JsonSetsFieldsByTheirSerializedNames)
{
    Camera& camera = *m_Object->QueryComponent<Camera>();
    // Keys are the serialized names, spaces included. The colour array runs r, g, b, a, so its
    // second value, 0.5, lands in g.
    EXPECT_TRUE(Apply(camera, R"({"field of view": 35, "m_BackGroundColor": [0.25, 0.5, 0.75, 1],
                                  "near clip plane": 0.5})")
                    .empty());
    EXPECT_FLOAT_EQ(camera.GetFov(), 35.0f);
    EXPECT_FLOAT_EQ(camera.GetBackgroundColor().g, 0.5f);
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.5f);

    Transform& transform = *m_Object->QueryComponent<Transform>();
    EXPECT_TRUE(Apply(transform, R"({"m_LocalPosition": {"y": -150}})").empty());
    EXPECT_FLOAT_EQ(transform.GetLocalPosition().y, -150.0f);
}

TEST_F(TypeTreeValuesTest, FaultsNameTheFieldAndWhatIsWrong)
{
    Camera& camera = *m_Object->QueryComponent<Camera>();
    // A nested fault joins the names with a dot, as in m_BackGroundColor.q, and a refused value is
    // quoted as compact JSON, so [1, 0] comes back as [1,0]. 1e300 fits a double but lies beyond a
    // float's largest value, about 3.4e38.
    const struct
    {
        const char* json;
        const char* path;
        const char* message;
    } kCases[] = {
        {R"({"fieldOfVeiw": 60})", "fieldOfVeiw", "Camera has no serialized field fieldOfVeiw"},
        {R"({"field of view": "wide"})", "field of view", "expected a number, got \"wide\""},
        {R"({"m_BackGroundColor": [1, 0]})", "m_BackGroundColor",
         "expected a colour, [r, g, b, a] (0 to 1), \"#rrggbb\" or \"#rrggbbaa\", got [1,0]"},
        {R"({"m_NormalizedViewPortRect": [1, 0]})", "m_NormalizedViewPortRect", "Rectf takes 4 values, got 2"},
        {R"({"m_BackGroundColor": {"q": 1}})", "m_BackGroundColor.q", "ColorRGBA has no serialized field q; did you mean r?"},
        {R"({"orthographic": 2})", "orthographic", "expected true or false, got 2"},
        {R"({"m_TargetTexture": 5})", "m_TargetTexture", "expected a reference, got 5"},
        {R"({"field of view": 1e300})", "field of view", "1e+300 is out of the range of a float"},
    };
    for (const auto& row : kCases)
    {
        const std::vector<ValueError> errors = Apply(camera, row.json);
        ASSERT_EQ(errors.size(), 1u) << row.json;
        EXPECT_EQ(errors[0].path, row.path);
        EXPECT_EQ(errors[0].message, row.message);
    }
    // A whole-number field refuses what it cannot hold.
    const std::vector<ValueError> errors = Apply(*m_Object, R"({"m_Layer": 4294967296})");
    ASSERT_EQ(errors.size(), 1u);
    // The value is 2 to the power 32, one more than the largest UInt32, 4294967295.
    EXPECT_EQ(errors[0].message, "4294967296 is out of the range of UInt32");
}

TEST_F(TypeTreeValuesTest, ReferencesGoThroughTheResolverWithTheFieldsClass)
{
    Camera& camera = *m_Object->QueryComponent<Camera>();
    std::string seenType;
    const ReferenceResolver resolve = [&](const std::string& text, const std::string& typeName, int32_t& fileID,
                                          int32_t& pathID, ValueError& error) {
        // Recorded before the text is checked, so refused references set it too; the comparison
        // with PPtr<Transform> must therefore come before the second Apply.
        seenType = typeName;
        if (text != "@/Target")
        {
            // Dropping the first character removes the @, so @/Cam/Lens is reported as /Cam/Lens.
            error.message = "no object " + text.substr(1) + " in this scene";
            return false;
        }
        fileID = m_Object->GetInstanceID();
        pathID = 0;
        return true;
    };
    EXPECT_TRUE(Apply(*m_Object->QueryComponent<Transform>(), R"({"m_Father": "@/Target"})", resolve).empty());
    EXPECT_EQ(seenType, "PPtr<Transform>");
    const std::vector<ValueError> errors = Apply(camera, R"({"m_TargetTexture": "@/Cam/Lens"})", resolve);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "no object /Cam/Lens in this scene");
}

TEST_F(TypeTreeValuesTest, BytesThatDoNotFollowTheTreeAreRefused)
{
    ValueNode values;
    std::vector<uint8_t> bytes;
    Parse(*m_Object, values, bytes);
    std::string error;
    // Cut short, one byte too many, and a component count far beyond the bytes.
    std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 3), longer = bytes, huge = bytes;
    longer.push_back(0);
    // In little-endian order ff ff ff 7f is 2147483647, the largest signed 32-bit count.
    huge[0] = 0xff, huge[1] = 0xff, huge[2] = 0xff, huge[3] = 0x7f;
    EXPECT_FALSE(ParseValues(m_Tree, shorter.data(), shorter.size(), values, error));
    EXPECT_FALSE(ParseValues(m_Tree, longer.data(), longer.size(), values, error));
    EXPECT_EQ(error, "1 bytes are left over after the last field");
    error.clear();
    EXPECT_FALSE(ParseValues(m_Tree, huge.data(), huge.size(), values, error));
    EXPECT_NE(error.find("more elements than bytes remain"), std::string::npos) << error;
}

// Build settings written to their first stored form end at m_Version: the
// values hold no digest list mark, write back the same bytes, and bytes cut
// inside the version string are still refused.
TEST_F(TypeTreeValuesTest, BytesEndingBeforeOptionalTrailingFieldsAreWhole)
{
    BuildSettings* settings = Object::Produce<BuildSettings>();
    settings->hasGameFileDigests = true;
    ValueNode values;
    std::vector<uint8_t> bytes;
    Parse(*settings, values, bytes);
    // The settings can go now: values, bytes and m_Tree hold what the rest of the test needs.
    DeleteObject(settings);
    EXPECT_EQ(ValuesToJson(values)["hasGameFileDigests"], true);

    const std::vector<uint8_t> firstForm(bytes.begin(), bytes.end() - 4);
    std::string error;
    // values still holds the full form from Parse, so this parse must replace it; a leftover
    // hasGameFileDigests would fail the check below.
    ASSERT_TRUE(ParseValues(m_Tree, firstForm.data(), firstForm.size(), values, error)) << error;
    const nlohmann::ordered_json json = ValuesToJson(values);
    EXPECT_EQ(json["m_Version"], "1.6.0");
    EXPECT_FALSE(json.contains("hasGameFileDigests")) << json.dump();
    std::vector<uint8_t> written;
    WriteValues(values, written);
    EXPECT_EQ(written, firstForm);

    // Four bytes reach past up to three bytes of padding into the five characters of 1.6.0, so the
    // stored length promises more text than is left.
    const std::vector<uint8_t> cut(firstForm.begin(), firstForm.end() - 4);
    EXPECT_FALSE(ParseValues(m_Tree, cut.data(), cut.size(), values, error));
}

TEST_F(TypeTreeValuesTest, DumpShowsValuesByName)
{
    ValueNode values;
    std::vector<uint8_t> bytes;
    m_Object->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0.1f, -150));
    Parse(*m_Object->QueryComponent<Transform>(), values, bytes);
    const nlohmann::ordered_json json = ValuesToJson(values);
    // 0.1f prints as 0.1 and not with the longer digits of its double value, and whole numbers
    // keep their .0.
    EXPECT_EQ(json["m_LocalPosition"].dump(), R"({"x":0.0,"y":0.1,"z":-150.0})");
    Parse(*m_Object, values, bytes);
    EXPECT_EQ(ValuesToJson(values)["m_Name"], "Rig");
}
} // namespace
