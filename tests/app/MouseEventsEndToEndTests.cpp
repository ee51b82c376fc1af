// The player turns a scripted touch into mouse messages on the box under it:
// a camera at (0, 0, -10) looking along +z at a unit box "Target" whose
// script logs its messages and, when the touch begins, casts the camera's
// ray through the pointer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "ScriptedPlayerFixture.h"

namespace
{
const char* const kTargetScript = R"(
using NivexEngine;

public class MouseTarget : MonoBehaviour
{
    static void Log(string line) { System.Console.WriteLine("probe " + line); }
    void OnMouseDown() { Log("OnMouseDown"); }
    void OnMouseDrag() { Log("OnMouseDrag"); }
    void OnMouseUp() { Log("OnMouseUp"); }
    void OnMouseEnter() { Log("OnMouseEnter"); }
    void OnMouseOver() { Log("OnMouseOver"); }
    void OnMouseExit() { Log("OnMouseExit"); }
    void Update()
    {
        if (Input.touchCount == 0 || Input.GetTouch(0).phase != TouchPhase.Began)
            return;
        RaycastHit hit;
        if (Physics.Raycast(Camera.main.ScreenPointToRay(Input.mousePosition), out hit))
            Log("hit " + hit.collider.name + " " + hit.distance.ToString("F1"));
    }
}
)";

class MouseEventsEndToEnd : public ScriptedPlayerFixture
{
protected:
    MouseEventsEndToEnd() : ScriptedPlayerFixture("nivex-player-mouse", "MouseTarget", kTargetScript)
    {
        m_AdjustLevel = [](GameObject& target, std::vector<GameObject*>& level) {
            target.SetName("Target");
            AddComponentsByName(target, "BoxCollider", nullptr);
            GameObject* eye = NewGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
            eye->SetTag(kMainCameraTag);
            eye->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -10));
            eye->QueryComponent<Camera>()->SetNear(0.3f);
            level.push_back(eye);
        };
    }

    // What the target's script printed, without the prefix.
    static std::vector<std::string> TargetLines(const std::string& output)
    {
        std::vector<std::string> lines = LinesStartingWith(output, "probe ");
        for (std::string& line : lines)
            line.erase(0, 6);
        return lines;
    }
};
} // namespace

TEST_F(MouseEventsEndToEnd, ATapPressesHoldsAndReleasesTheBoxUnderIt)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    std::string touches = WriteText("tap.txt", "# seconds finger phase x y\n"
                                               "0.1 1 began 160 240\n"
                                               "0.3 1 ended 160 240\n");
    PlayerRun run = Run("--headless --size 320x480 --frame-time 0.02 --frames 40 --touches '" + touches + "' '" +
                        data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = TargetLines(run.output);
    // The press frame: the messages before Update, then the ray from the
    // near plane (z = -9.7) to the box's face (z = -0.5).
    const std::vector<std::string> press = {"OnMouseDown", "OnMouseDrag", "OnMouseEnter", "OnMouseOver",
                                            "hit Target 9.2"};
    ASSERT_GE(lines.size(), press.size()) << run.output;
    EXPECT_EQ(press, std::vector<std::string>(lines.begin(), lines.begin() + press.size())) << run.output;
    auto up = std::find(lines.begin(), lines.end(), "OnMouseUp");
    ASSERT_NE(up, lines.end()) << run.output;
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "OnMouseUp"));
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "OnMouseDown"));
    // Every held frame between: a drag, then the hover's over.
    const long held = std::count(lines.begin() + press.size(), up, "OnMouseDrag");
    EXPECT_GE(held, 5) << run.output;
    EXPECT_EQ(held, std::count(lines.begin() + press.size(), up, "OnMouseOver")) << run.output;
    EXPECT_EQ(2 * held, up - (lines.begin() + press.size())) << run.output;
}
