/*
 * Checks the C# source generated from constants and text keys, and the road mesh built from a
 * graph of nodes and links. The source tests look for exact fragments of the output, so spacing
 * and line breaks count, while the failure test compares the whole error list. The mesh test
 * instead derives vertex and triangle counts from the shape and checks size and winding on the
 * result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Support/EngineClasses.h"
#include "tools/GameData/GameLiterals.h"
#include "tools/GameData/RoadMesh.h"

namespace
{
TEST(GameLiteralsTest, ConstantsBecomeOneClassPerSection)
{
    const Description constants = Description::parse(R"({
        "timing": {"fixed step": 0.1, "max_steps": 3, "paused": false},
        "texts": {"quote": "a\"b\\c", "lines": ["x", "y"]}})");
    std::string source;
    std::vector<std::string> errors;
    ASSERT_TRUE(WriteGameLiterals(constants, source, errors));
    // Each value picks its declaration: 0.1 a float, 3 an int, and the array static readonly,
    // since C# allows no const array with elements. The parsed text a"b\c has to be escaped again
    // on the way out.
    for (const char* line : {"public static class Timing\n{\n", "    public const float FixedStep = 0.1f;\n",
                             "    public const int MaxSteps = 3;\n", "    public const bool Paused = false;\n",
                             "public static class Texts\n", "    public const string Quote = \"a\\\"b\\\\c\";\n",
                             "    public static readonly string[] Lines = { \"x\", \"y\" };\n"})
        EXPECT_NE(source.find(line), std::string::npos) << line << "\nin\n" << source;
}

TEST(GameLiteralsTest, TwoKeysOfOneCSharpNameFail)
{
    const Description constants =
        Description::parse(R"({"clips": {"walk_done": "a", "walkDone": "b"}, "Clips": {}, "bad": {"x": {"y": 1}}})");
    std::string source;
    std::vector<std::string> errors;
    EXPECT_FALSE(WriteGameLiterals(constants, source, errors));
    // The list follows the order of the JSON, with the later of two clashing keys at fault. One
    // error doesn't stop the walk, so all three arrive in one run.
    const std::vector<std::string> expected = {
        "constants.jsonc: /clips/walkDone: WalkDone is also the C# name of walk_done",
        "constants.jsonc: /Clips: Clips is also the C# name of clips",
        "constants.jsonc: /bad/x: no C# literal holds {\"y\":1}",
    };
    EXPECT_EQ(errors, expected);
}

TEST(GameLiteralsTest, FloatsReadBackToTheSameFloat)
{
    EXPECT_EQ(CSharpFloat(0.1f), "0.1f");
    EXPECT_EQ(CSharpFloat(2.0f), "2f");
    // 1/3 needs nine significant digits to come back exactly, 16777217 already rounds to 16777216
    // as a float, and the last value is the largest finite float. strtof stops at the f suffix.
    for (float value : {0.1f, 1.0f / 3.0f, 16777217.0f, 1e-7f, -0.02f, 3.4028235e38f})
    {
        const std::string text = CSharpFloat(value);
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    }
    EXPECT_EQ(CSharpName("Mouse ScrollWheel"), "MouseScrollWheel");
    // A C# identifier can't begin with a digit, hence the underscore.
    EXPECT_EQ(CSharpName("2d"), "_2d");
}

TEST(GameLiteralsTest, TextKeysAreNumberedFromOne)
{
    const std::string source = WriteGameTexts({"ChapterNames", "Options"});
    EXPECT_NE(source.find("public enum DictKey\n{\n    None = 0,\n    ChapterNames = 1,\n    Options = 2,\n}"),
              std::string::npos)
        << source;
    EXPECT_NE(source.find("public enum Language\n{\n    English,\n    Deutsch,\n}"), std::string::npos);
}

TEST(RoadMeshTest, StripsAlongLinksAndDiscsAtNodesFaceTheCamera)
{
    EnsureEngineClassRegistry();
    Mesh* mesh = Object::Produce<Mesh>();
    RoadShape shape;
    BuildRoadMesh({Vector2f(0, 0), Vector2f(32, 0)}, {{0, 1}}, shape, *mesh);
    const auto& vertices = mesh->GetVertices();
    // One link gives a strip of 4 corners; each of the two nodes gives a disc of one centre and
    // discSegments rim points.
    ASSERT_EQ(vertices.size(), size_t(4 + 2 * (1 + shape.discSegments)));
    float highestV = 0, widest = 0;
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        EXPECT_FLOAT_EQ(vertices[i].z, 1.0f);
        highestV = std::max(highestV, mesh->GetUV()[i].y);
        widest = std::max(widest, std::fabs(vertices[i].y));
    }
    // v runs one unit per road width of length; the strip is 16 wide.
    EXPECT_FLOAT_EQ(highestV, 2.0f);
    // Measured from the centre line at y = 0, so half of 16; the discs may not reach further
    // either.
    EXPECT_FLOAT_EQ(widest, 8.0f);
    Mesh::TriangleList triangles;
    mesh->GetTriangles(triangles, 0);
    ASSERT_EQ(triangles.size(), size_t(3 * (2 + 2 * shape.discSegments)));
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        const Vector3f a = vertices[size_t(triangles[t])], b = vertices[size_t(triangles[t + 1])],
                       c = vertices[size_t(triangles[t + 2])];
        // A negative z means clockwise with x right and y up, as seen looking along +z.
        EXPECT_LT(Cross(b - a, c - a).z, 0.0f) << "triangle " << t / 3 << " faces away from the camera";
    }
    DeleteObject(mesh);
}
} // namespace
