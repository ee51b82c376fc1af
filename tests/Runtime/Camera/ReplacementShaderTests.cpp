// Cameras drawing their visible list with a replacement shader, on the
// headless context.
#include "RenderSceneFixture.h"

#include "Support/HeadlessGL.h"

namespace
{
// Subshader 0 answers "RenderType" A in red, subshader 1 answers B in blue;
// neither tests depth, so the later draw shows.
const char* const kReplacement =
    "Shader \"Test/Replacement\" { "
    "SubShader { Tags { \"RenderType\" = \"A\" } Pass { ZTest Always Cull Off Color (1,0,0,1) } } "
    "SubShader { Tags { \"RenderType\" = \"B\" } Pass { ZTest Always Cull Off Color (0,0,1,1) } } }";

// Builds a shader whose single subshader carries the given "RenderType" value, or no tag at all
// for null. It draws green, a colour no check expects, so a camera that used an object's own
// shader instead of the replacement would fail the comparison.
std::string OwnShader(const char* renderType)
{
    const std::string tags =
        renderType != nullptr ? std::string("Tags { \"RenderType\" = \"") + renderType + "\" } " : "";
    return "Shader \"Test/Own" + std::string(renderType != nullptr ? renderType : "None") + "\" { SubShader { " +
           tags + "Pass { Cull Off Color (0,1,0,1) } } }";
}

const ColorRGBA32 kBackground(0, 0, 0, 255), kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255);

class ReplacementShaderTest : public RenderSceneTest
{
protected:
    // New renderers are still pending, so they are linked first; without that the camera would
    // have nothing to draw. m_Replacement must be set before this is called.
    void Draw(Camera& camera, const std::string& tag)
    {
        Renderer::ProcessPendingSceneUpdates();
        renderManager->SetCurrentCamera(&camera);
        camera.RenderFromScript(Camera::kRenderFlagSetTarget, m_Replacement, tag);
    }
    Shader* m_Replacement = nullptr;
};
} // namespace

TEST_F(ReplacementShaderTest, ATagPicksTheSubshaderByTheObjectsOwnValue)
{
    m_Replacement = MakeMaterial(kReplacement).GetShader();
    Camera& camera = MakeCamera(Vector3f(0, 0, -3));
    Mesh& quad = MakeQuad();
    // The objects stand one unit apart and the samples 18 pixels apart around the centre at 32, so
    // each sample falls on its own quad.
    const Vector3f size(0.8f, 0.8f, 1);
    MakeRenderer("B", quad, MakeMaterial(OwnShader("B")), Vector3f(-1, 0, 0), Vector3f::zero, size);
    MakeRenderer("None", quad, MakeMaterial(OwnShader(nullptr)), Vector3f(0, 0, 0), Vector3f::zero, size);
    MakeRenderer("C", quad, MakeMaterial(OwnShader("C")), Vector3f(1, 0, 0), Vector3f::zero, size);
    MeshRenderer& empty =
        MakeRenderer("Empty", quad, MakeMaterial(OwnShader("A")), Vector3f(0, 1, 0), Vector3f::zero, size);
    // The renderer was made with an "A" material; clearing slot 0 leaves it without a material to
    // take a tag value from.
    empty.SetMaterial(PPtr<Material>(), 0);

    struct Case
    {
        const char* tag;
        ColorRGBA32 b, none, c;
    };
    // In the first row "B" finds the second subshader and turns blue, while a missing tag and "C"
    // match neither subshader and are not drawn at all, leaving the background. The second row
    // expects the first subshader's red for all three.
    const Case cases[] = {
        {"RenderType", kBlue, kBackground, kBackground},
        {"", kRed, kRed, kRed},
    };
    // The pixel checked after the loop belongs to the last case drawn, so the order of the rows
    // matters.
    for (const Case& c : cases)
    {
        Draw(camera, c.tag);
        EXPECT_TRUE(ColorNear(c.b, ReadPixel(14, 32), 1)) << "tag [" << c.tag << "] B";
        EXPECT_TRUE(ColorNear(c.none, ReadPixel(32, 32), 1)) << "tag [" << c.tag << "] no tag";
        EXPECT_TRUE(ColorNear(c.c, ReadPixel(50, 32), 1)) << "tag [" << c.tag << "] C";
    }
    // The empty slot drew with the default replacement material: the first subshader.
    EXPECT_TRUE(ColorNear(kRed, ReadPixel(32, 50), 1)) << "the empty slot";
}

TEST_F(ReplacementShaderTest, SubshaderZeroDrawsComeFirstWhateverTheDepth)
{
    m_Replacement = MakeMaterial(kReplacement).GetShader();
    Camera& camera = MakeCamera(Vector3f(0, 0, -3));
    Mesh& quad = MakeQuad();
    // Nearest first would draw B, then A over it.
    MakeRenderer("A far", quad, MakeMaterial(OwnShader("A")), Vector3f(0, 0, 2));
    // B is 3 units from the camera and A is 5, and both cover the centre pixel. Blue there means A
    // was drawn first despite being farther away.
    MakeRenderer("B near", quad, MakeMaterial(OwnShader("B")), Vector3f(0, 0, 0));
    Draw(camera, "RenderType");
    EXPECT_TRUE(ColorNear(kBlue, ReadPixel(32, 32), 1));
}
