// The player runs three C# OnGUI scripts under a touch script: every queued
// event gets the layout-off script first, then a layout pass in attachment
// order and the event in depth order; every repaint the same, drawn back to
// front.

#include <gtest/gtest.h>

#include <string>

#include "ScriptedPlayerFixture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const char* const kGUIScripts = R"(
using NivexEngine;

public static class GUILog
{
    public static void Line(string name)
    {
        Event e = Event.current;
        string line = "gui " + name + " " + e.rawType;
        if (e.rawType == 0 || e.rawType == 1)
            line += " at " + e.mousePosition.x + "," + e.mousePosition.y;
        System.Console.WriteLine(line);
    }
}

public class GuiA : MonoBehaviour
{
    void OnGUI() { GUI.depth = -1; GUILog.Line("A"); }
}

public class GuiB : MonoBehaviour
{
    void OnGUI() { GUILog.Line("B"); }
}

public class GuiC : MonoBehaviour
{
    void Awake() { useGUILayout = false; }
    void OnGUI() { GUILog.Line("C"); }
}
)";

class PlayerGUIEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerGUIEndToEndTest() : ScriptedPlayerFixture("/tmp/nivex-player-gui-XXXXXX", "GuiA", kGUIScripts) {}

    // B and C on game objects of their own, after A's.
    void AddScripts()
    {
        m_AdjustLevel = [this](GameObject&, std::vector<GameObject*>& level) {
            for (const char* name : {"GuiB", "GuiC"})
            {
                MonoScript* script = Object::Produce<MonoScript>();
                script->SetName(name);
                script->SetScriptClassName(name);
                script->SetNameSpace("");
                script->SetAssemblyName("Assembly-CSharp.dll");
                m_ExtraObjects.push_back(script);
                GameObject* holder = NewGameObjectWithComponents(name, "Transform", nullptr);
                MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
                behaviour->SetScript(PPtr<MonoScript>(script));
                holder->AttachComponent(*behaviour);
                level.push_back(holder);
            }
        };
    }
};
} // namespace

TEST_F(PlayerGUIEndToEndTest, QueuedEventsAndRepaintsReachTheScriptsInDepthOrder)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(LinkBuiltinResources(data));
    AddScripts();
    ASSERT_TRUE(WriteMainData(data));
    // One tap at window (30, 20): the emulated mouse goes down and up there.
    std::string touches = WriteText("touches.txt", "# seconds finger phase x y\n"
                                                   "0.030 1 began 30 20\n"
                                                   "0.050 1 ended 30 20\n");
    PlayerRun run = Run("--headless --frames 8 --frame-time 0.02 --touches '" + touches + "' '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const char* const expected[] = {
        // The press: C alone, layout of A and B, then A (depth -1) before B.
        "gui C 0 at 30,20\ngui A 8\ngui B 8\ngui A 0 at 30,20\ngui B 0 at 30,20\n",
        "gui C 1 at 30,20\ngui A 8\ngui B 8\ngui A 1 at 30,20\ngui B 1 at 30,20\n",
        // Repaint: B (depth 1) draws first, A in front.
        "gui C 7\ngui A 8\ngui B 8\ngui B 7\ngui A 7\n",
    };
    for (const char* sequence : expected)
        EXPECT_NE(run.output.find(sequence), std::string::npos) << sequence << "\n" << run.output;
}

namespace
{
const char* const kMenuScript = R"(
using NivexEngine;

public class MenuScript : MonoBehaviour
{
    void OnGUI()
    {
        GUI.Label(new Rect(20, 20, 120, 30), "Score 42");
        if (GUI.Button(new Rect(20, 60, 120, 40), "Play"))
            Debug.Log("Play pressed");
    }
}
)";

class PlayerGUIControlsEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerGUIControlsEndToEndTest() : ScriptedPlayerFixture("/tmp/nivex-player-menu-XXXXXX", "MenuScript", kMenuScript) {}
};
} // namespace

// A scripted tap pressed and released inside the button makes it fire
// exactly once, in the release.
TEST_F(PlayerGUIControlsEndToEndTest, ATapOnTheButtonFiresItOnce)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(LinkBuiltinResources(data));
    ASSERT_TRUE(WriteMainData(data));
    std::string touches = WriteText("touches.txt", "# seconds finger phase x y\n"
                                                   "0.030 1 began 40 80\n"
                                                   "0.090 1 ended 41 81\n");
    PlayerRun run = Run("--headless --size 160x120 --frames 10 --frame-time 0.02 --touches '" + touches + "' '" +
                        data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t first = run.output.find("Play pressed");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Play pressed", first + 1), std::string::npos) << run.output;
}
