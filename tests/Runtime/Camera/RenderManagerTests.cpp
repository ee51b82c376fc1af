// The render manager: camera order by depth, the off-screen list, changes
// made while cameras render, the current camera, the window rectangle and
// the camera layers.
#include "CameraFixture.h"

#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
// The cameras that were culled (and so rendered), by name, from the log.
std::vector<std::string> Culled(const std::vector<std::string>& log)
{
    std::vector<std::string> names;
    const std::string suffix = " OnPreCull";
    // A line counts only when it is longer than the suffix, so an empty name is never returned:
    // "First OnPreCull" gives "First" and other messages drop out. The names keep the order of the
    // log, which is the order the tests compare.
    for (const std::string& line : log)
        if (line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(line.substr(0, line.size() - suffix.size()));
    return names;
}
} // namespace

TEST_F(CameraTest, CamerasRenderByDepthOffScreenFirst)
{
    Camera& one = MakeCamera("One", Vector3f(0, 0, 0), 1);
    Camera& minusOne = MakeCamera("MinusOne", Vector3f(0, 0, 0), -1);
    Camera& zero = MakeCamera("Zero", Vector3f(0, 0, 0), 0);
    // Same depth as Zero, so the expected order also shows that cameras of equal depth keep the
    // order they were made in.
    Camera& secondZero = MakeCamera("SecondZero", Vector3f(0, 0, 0), 0);
    // Depth 5 would put this camera last among the others. The target texture moves it to the
    // off-screen list, whose position is decided by which list is rendered first and not by depth.
    Camera& offscreen = MakeCamera("Offscreen", Vector3f(0, 0, 0), 5);
    RenderTexture* texture = Object::Produce<RenderTexture>();
    m_Assets.push_back(texture->GetInstanceID());
    offscreen.SetTargetTexture(PPtr<RenderTexture>(texture));
    ASSERT_EQ(m_RenderManager->GetOffscreenCameras().size(), 1u);
    for (Camera* camera : {&one, &minusOne, &zero, &secondZero, &offscreen})
        Recorder(camera->GetGameObject());

    m_RenderManager->RenderOffscreenCameras();
    m_RenderManager->RenderCameras();
    EXPECT_EQ(Culled(m_Log), (std::vector<std::string>{"Offscreen", "MinusOne", "Zero", "SecondZero", "One"}));
    // One, at depth 1, was rendered last and stays current after the list is done.
    EXPECT_EQ(m_RenderManager->GetCurrentCamera(), &one);

    // A new depth re-sorts the camera.
    m_Log.clear();
    // From -1 to 3 the camera passes One at depth 1 and goes from first to last. Offscreen is
    // missing from the second log because only the on-screen list is rendered here.
    minusOne.SetDepth(3);
    m_RenderManager->RenderCameras();
    EXPECT_EQ(Culled(m_Log), (std::vector<std::string>{"Zero", "SecondZero", "One", "MinusOne"}));
}

TEST_F(CameraTest, CameraChangesDuringRenderingWaitForTheEndOfTheList)
{
    Camera& first = MakeCamera("First", Vector3f(0, 0, 0), 0);
    Camera& late = MakeCamera("Late", Vector3f(0, 0, 0), 1);
    Camera& shy = MakeCamera("Shy", Vector3f(0, 0, 0), 2);
    // Disabled before the render, Late is out of the list when the walk starts, and First's
    // callback asks for it back in the middle of the walk.
    late.SetEnabled(false);
    Recorder(first.GetGameObject()).onMessage = [&](const std::string& message) {
        if (message == "OnPreCull")
            late.SetEnabled(true);
    };
    Recorder(shy.GetGameObject()).onMessage = [&](const std::string& message) {
        if (message == "OnPreCull")
            shy.SetEnabled(false);
    };
    Recorder(late.GetGameObject());
    m_RenderManager->RenderCameras();
    // Late waits for the end of the list; Shy is culled and then, disabled
    // by its own cull, not rendered.
    EXPECT_EQ(Culled(m_Log), (std::vector<std::string>{"First", "Shy"}));
    EXPECT_FALSE(shy.GetEnabled());
    EXPECT_FALSE(m_RenderManager->IsInsideRender());
    m_Log.clear();
    // The waiting changes have been applied by now: Late, at depth 1, follows First, and Shy has
    // left. First's callback runs again, but enabling Late a second time adds no second entry.
    m_RenderManager->RenderCameras();
    EXPECT_EQ(Culled(m_Log), (std::vector<std::string>{"First", "Late"}));
}

TEST_F(CameraTest, CameraDestroyedWhileTheListRendersIsSkippedAndLeavesIt)
{
    Camera& first = MakeCamera("First", Vector3f(0, 0, 0), 0);
    Camera& doomed = MakeCamera("Doomed", Vector3f(0, 0, 0), 1);
    Camera& last = MakeCamera("Last", Vector3f(0, 0, 0), 2);
    GameObject* doomedObject = &doomed.GetGameObject();
    // The recorder goes on before the render, since the doomed reference must not be used once
    // First's callback has destroyed the object.
    Recorder(doomed.GetGameObject());
    Recorder(first.GetGameObject()).onMessage = [&](const std::string& message) {
        if (message == "OnPreCull" && doomedObject != nullptr)
        {
            // Clearing the pointer after the destroy keeps a further OnPreCull from destroying the
            // object twice.
            DestroyObjectImmediate(doomedObject);
            doomedObject = nullptr;
        }
    };
    Recorder(last.GetGameObject());
    m_RenderManager->RenderCameras();
    EXPECT_EQ(Culled(m_Log), (std::vector<std::string>{"First", "Last"}));
    // Two cameras left means the destroyed one is really out of the list, not just passed over
    // during the walk.
    EXPECT_EQ(m_RenderManager->GetOnscreenCameras().size(), 2u);
}

TEST_F(CameraTest, RemovingTheCurrentCameraMakesTheFirstOnScreenCameraCurrent)
{
    Camera& a = MakeCamera("A", Vector3f(0, 0, 0), 0);
    Camera& b = MakeCamera("B", Vector3f(0, 0, 0), 1);
    m_RenderManager->SetCurrentCamera(&b);
    // Disabling the current camera takes it off the list, and the first one left, here A, takes
    // its place. When A goes as well the list is empty and the current camera becomes null.
    b.SetEnabled(false);
    EXPECT_EQ(m_RenderManager->GetCurrentCamera(), &a);
    m_RenderManager->SetCurrentCamera(&a);
    a.SetEnabled(false);
    EXPECT_EQ(m_RenderManager->GetCurrentCamera(), nullptr);
}

TEST_F(CameraTest, WindowRectangleReachesTheCameras)
{
    Camera& camera = MakeCamera("Eye", Vector3f(0, 0, 0));
    m_RenderManager->SetWindowRect(Rectf(0, 0, 300, 100));
    EXPECT_EQ(m_RenderManager->GetSecondWindowRect(), Rectf(0, 0, 300, 100));
    // The aspect follows the window rectangle: 300 / 100 = 3.
    EXPECT_FLOAT_EQ(camera.GetAspect(), 3.0f);
    EXPECT_EQ(m_RenderManager->GetWindowSizeRect(), Rectf(0, 0, 300, 100));

    // Awakened, the manager asks the screen for its size, and hears of every
    // resolution set later. The second rectangle is the panel as it is, here
    // a landscape one the portrait picture is turned on.
    CreateScreenManager();
    ScreenManagerIPhone& screen = ScreenManagerInstance();
    // The panel size has to be set before Awake, which reads the screen's size.
    screen.SetPhysicalSize(640, 480);
    m_RenderManager->Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(m_RenderManager->GetWindowRect().width, float(screen.GetWidth()));
    EXPECT_EQ(m_RenderManager->GetSecondWindowRect(), Rectf(0, 0, 640, 480));
    ASSERT_TRUE(screen.SetResolutionImmediate(200, 400, true, 0));
    // The expected size is asked of the screen and not written as 200 by 400, so the check holds
    // whichever way the screen turns the picture.
    EXPECT_EQ(m_RenderManager->GetWindowRect().width, float(screen.GetWidth()));
    EXPECT_EQ(m_RenderManager->GetWindowRect().height, float(screen.GetHeight()));
    EXPECT_FLOAT_EQ(camera.GetAspect(), float(screen.GetWidth()) / float(screen.GetHeight()));
    // The callback is cleared before the screen manager is released, so no later resolution change
    // calls back into this test's render manager.
    SetScreenWindowRectCallback(nullptr);
    // The later tests draw on no turned panel.
    ReleaseScreenManager();
}

TEST_F(CameraTest, RenderLayersJoinTheirCameraWhileAttached)
{
    Camera& camera = MakeCamera("Eye", Vector3f(0, 0, 0));
    FlareLayer& flares = AddComponent<FlareLayer>(camera.GetGameObject());
    AddComponent<GUILayer>(camera.GetGameObject());
    // Two layers are attached but only one renderable is listed: the flare layer joins the camera,
    // the GUI layer does not.
    ASSERT_EQ(camera.GetRenderables().size(), 1u);
    EXPECT_EQ(camera.GetRenderables()[0], static_cast<CameraRenderable*>(&flares));
    flares.SetEnabled(false);
    EXPECT_TRUE(camera.GetRenderables().empty());
    // Enabling again puts the layer back once, so turning it off and on leaves no duplicate entry.
    flares.SetEnabled(true);
    EXPECT_EQ(camera.GetRenderables().size(), 1u);
}
