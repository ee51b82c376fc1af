// Scripts driving renderers and screen elements in the player: the level's
// camera has a GUI layer, and the script colours and sizes a GUI texture,
// sets a GUI text, draws a green line through two points, emits one orange
// particle of known size at a known point and sets a text mesh's text, then
// asks the GUI layer what lies under the GUI texture's centre. Frame 3 is
// compared with a golden, and probes read the GUI texture's colour inside
// its inset, the line's colour at its middle and the particle's at its
// centre, at the screen points the script logged.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptedPlayerFixture.h"
#include "Support/GoldenImage.h"

namespace
{
const char* const kRendererScript = R"(
using NivexEngine;

public class RendererProbe : MonoBehaviour
{
    int m_Frame;

    static void LogPoint(string what, Vector3 world)
    {
        Vector3 p = Camera.main.WorldToScreenPoint(world);
        System.Console.WriteLine("probe " + what + " " + (int)p.x + " " + (int)p.y);
    }

    void Start()
    {
        GUITexture panel = GameObject.Find("Panel").guiTexture;
        panel.color = new Color(0.25f, 0.5f, 0.125f, 0.5f);
        panel.pixelInset = new Rect(-16, -16, 32, 32);
        GameObject.Find("Label").guiText.text = "Nivex";

        LineRenderer line = (LineRenderer)GameObject.Find("Line").renderer;
        line.SetVertexCount(2);
        line.SetPosition(0, new Vector3(-3, -2, 0));
        line.SetPosition(1, new Vector3(3, -2, 0));
        line.SetWidth(0.5f, 0.5f);
        line.SetColors(Color.green, Color.green);
        LogPoint("line", new Vector3(0, -2, 0));

        ParticleEmitter sparks = GameObject.Find("Sparks").particleEmitter;
        sparks.Emit(new Vector3(2, 1.5f, 0), Vector3.zero, 1.5f, 100, new Color(1, 0.5f, 0, 1));
        System.Console.WriteLine("particles: " + sparks.particleCount);
        LogPoint("particle", new Vector3(2, 1.5f, 0));

        TextMesh sign = (TextMesh)GameObject.Find("Sign").GetComponent(typeof(TextMesh));
        sign.text = "3D";
    }

    void Update()
    {
        // The GUI layer hit-tests the elements it has drawn, from its first render on.
        if (++m_Frame != 2)
            return;
        GUILayer layer = (GUILayer)Camera.main.GetComponent(typeof(GUILayer));
        GUIElement hit = layer.HitTest(new Vector3(32, 96, 0));
        System.Console.WriteLine("hit test: " + (hit != null ? hit.gameObject.name : "nothing"));
    }
}
)";

// Local IDs of the built-in resources file.
const int32_t kBuiltinFontMaterialLocalID = 10100;
const int32_t kBuiltinFontLocalID = 10102;
const int32_t kDefaultParticleMaterialLocalID = 10301;

const int kSize = 128;

class ScriptRendererEndToEndTest : public ScriptedPlayerFixture
{
protected:
    ScriptRendererEndToEndTest()
        : ScriptedPlayerFixture("nivex-script-renderer", "RendererProbe", kRendererScript)
    {
        m_AdjustMainDataWriter = [this](SerializedFileWriter& writer)
        {
            ReferToBuiltinResources(writer);
            m_Font = BuiltinResourceStandIn<Font>(writer, kBuiltinFontLocalID);
            m_FontMaterial = BuiltinResourceStandIn<Material>(writer, kBuiltinFontMaterialLocalID);
            m_ParticleMaterial = BuiltinResourceStandIn<Material>(writer, kDefaultParticleMaterialLocalID);
        };
        m_AdjustLevel = [this](GameObject&, std::vector<GameObject*>& level)
        {
            GameObject* eye =
                NewGameObjectWithComponents("Main Camera", "Transform", "Camera", "GUILayer", nullptr);
            eye->SetTag(kMainCameraTag);
            eye->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -10));
            Camera* camera = eye->QueryComponent<Camera>();
            camera->SetClearFlags(Camera::kClearSolidColor);
            camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
            level.push_back(eye);

            // Placed at (0.25, 0.75) of the screen with no size of its own:
            // the script's pixel inset makes it 32 pixels square.
            Texture2D* white = Object::Produce<Texture2D>();
            white->Reset();
            white->SetName("White");
            white->InitTexture(2, 2, kTexFormatRGBA32, 0, 1);
            std::fill(white->GetRawImageData(), white->GetRawImageData() + 16, uint8_t(255));
            m_ExtraObjects.push_back(white);
            GameObject* panel = NewGameObjectWithComponents("Panel", "Transform", "GUITexture", nullptr);
            panel->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.25f, 0.75f, 0));
            panel->QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 1));
            panel->QueryComponent<GUITexture>()->m_Texture = white;
            level.push_back(panel);

            GameObject* label = NewGameObjectWithComponents("Label", "Transform", "GUIText", nullptr);
            label->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.6f, 0.9f, 0));
            label->QueryComponent<GUIText>()->SetFont(m_Font);
            level.push_back(label);

            GameObject* line = NewGameObjectWithComponents("Line", "Transform", "LineRenderer", nullptr);
            LineRenderer* renderer = line->QueryComponent<LineRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(m_ParticleMaterial), 0);
            level.push_back(line);

            GameObject* sparks = NewGameObjectWithComponents(
                "Sparks", "Transform", "EllipsoidParticleEmitter", "ParticleRenderer", nullptr);
            // Only the script's particle: the emitter emits nothing itself.
            sparks->QueryComponent<EllipsoidParticleEmitter>()->m_Emit = false;
            ParticleRenderer* particles = sparks->QueryComponent<ParticleRenderer>();
            particles->SetMaterialCount(1);
            particles->SetMaterial(PPtr<Material>(m_ParticleMaterial), 0);
            level.push_back(sparks);

            GameObject* sign =
                NewGameObjectWithComponents("Sign", "Transform", "MeshRenderer", "TextMesh", nullptr);
            sign->QueryComponent<Transform>()->SetLocalPosition(Vector3f(-2, 0.5f, 0));
            MeshRenderer* signRenderer = sign->QueryComponent<MeshRenderer>();
            signRenderer->SetMaterialCount(1);
            signRenderer->SetMaterial(PPtr<Material>(m_FontMaterial), 0);
            sign->QueryComponent<TextMesh>()->m_Font = m_Font;
            level.push_back(sign);
        };
    }

    Font* m_Font = nullptr;
    Material* m_FontMaterial = nullptr;
    Material* m_ParticleMaterial = nullptr;
};
} // namespace

TEST_F(ScriptRendererEndToEndTest, AScriptsLineParticleTextAndGUIElementsShowInThePicture)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    ASSERT_TRUE(SerializedFileWriter().WriteToFile(PathJoin(data, "sharedassets0.assets")));
    ASSERT_TRUE(LinkBuiltinResources(data));
    const std::string shot = PathJoin(m_Folder, "frame3.png");
    PlayerRun run = Run("--headless --frames 4 --frame-time 0.02 --size 128x128 --screenshot 3:'" + shot +
                        "' '" + data + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("particles: 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("hit test: Panel"), std::string::npos) << run.output;

    int width = 0, height = 0;
    std::vector<unsigned char> frame;
    ASSERT_TRUE(ReadPNGFile(shot, width, height, frame));
    ASSERT_EQ(width, kSize);
    ASSERT_EQ(height, kSize);

    // The GUI texture: white texels times its colour bytes, doubled by the
    // GUI texture shader: (64, 128, 32) x 2, alpha 128 x 2 clamped opaque.
    const ColorRGBA32 panel = PixelOf(frame, width, height, 32, 96);
    EXPECT_TRUE(PixelNear(panel, 128, 255, 64)) << DescribePixel(panel);
    // Just outside the inset: the background.
    const ColorRGBA32 beside = PixelOf(frame, width, height, 32 + 18, 96);
    EXPECT_TRUE(PixelNear(beside, 0, 0, 0)) << DescribePixel(beside);

    // Line and particle draw additively with the soft round default texture,
    // which is nearly full at its centre: about the vertex colour there.
    const std::pair<int, int> middle = LoggedPoint(run.output, "probe line ");
    ASSERT_NE(middle.first, -1) << run.output;
    const ColorRGBA32 line = PixelOf(frame, width, height, middle.first, middle.second);
    EXPECT_TRUE(line.r < 16 && line.g > 200 && line.b < 16) << DescribePixel(line);
    const std::pair<int, int> centre = LoggedPoint(run.output, "probe particle ");
    ASSERT_NE(centre.first, -1) << run.output;
    const ColorRGBA32 particle = PixelOf(frame, width, height, centre.first, centre.second);
    EXPECT_TRUE(particle.r > 200 && std::abs(int(particle.g) * 2 - int(particle.r)) <= 12 && particle.b < 16)
        << DescribePixel(particle);

    EXPECT_TRUE(
        MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/script-renderer-frame3.png", kSize, kSize, frame));
}
