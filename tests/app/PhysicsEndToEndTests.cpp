// The player runs a level whose crate falls through a trigger onto the
// ground: the crate's script logs the trigger, the collision and where the
// crate rests, the same in every run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScriptedPlayerFixture.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Checks trigger and collision messages and the resting height of a falling body through the whole
// player, by way of what a script prints. The fixture's level hook places the crate, the ground
// and the gate; the test writes that level to a data folder, runs the player on it headless and
// picks the script's lines out of the output. The script and the test share the "crate " prefix
// and the wording after it, so a change to either needs the other changed too.
const char* const kCrateScript = R"(
using NivexEngine;

public class CrateProbe : MonoBehaviour
{
    float elapsed;
    bool reported;

    void OnTriggerEnter(Collider other)
    {
        System.Console.WriteLine("crate trigger " + other.gameObject.name);
    }

    void OnCollisionEnter(Collision collision)
    {
        Vector3 n = collision.contacts[0].normal;
        System.Console.WriteLine("crate collision " + collision.gameObject.name + " contacts " + collision.contacts.Length +
                                 " normal " + n.x.ToString("F2") + "," + n.y.ToString("F2") + "," + n.z.ToString("F2"));
    }

    void Update()
    {
        elapsed += Time.deltaTime;
        if (!reported && elapsed >= 2.5f)
        {
            reported = true;
            System.Console.WriteLine("crate height " + transform.position.y.ToString("F3"));
        }
    }
}
)";

GameObject* LevelObject(const char* name, const Vector3f& position, const Vector3f& size, bool trigger)
{
    GameObject* go = NewGameObjectWithComponents(name, "Transform", "BoxCollider", nullptr);
    go->QueryComponent<Transform>()->SetLocalPosition(position);
    BoxCollider* box = go->QueryComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return go;
}

class PhysicsEndToEnd : public ScriptedPlayerFixture
{
protected:
    PhysicsEndToEnd() : ScriptedPlayerFixture("nivex-player-physics", "CrateProbe", kCrateScript)
    {
        m_AdjustLevel = [](GameObject& crate, std::vector<GameObject*>& level) {
            crate.SetName("Crate");
            crate.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 5, 0));
            AddComponentsByName(crate, "Rigidbody", "BoxCollider", nullptr);
            // The ground's top face is at y = 0 (-0.5 plus half its height of 1), and the gate
            // spans y = 2 to 3, so a crate starting at y = 5 has to cross the gate before it
            // lands.
            level.push_back(LevelObject("Ground", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20), false));
            level.push_back(LevelObject("Gate", Vector3f(0, 2.5f, 0), Vector3f(4, 1, 4), true));
        };
    }

    std::vector<std::string> CrateLines(const std::string& output)
    {
        std::vector<std::string> lines;
        size_t at = 0;
        // The search resumes at the line's end, so a second "crate " within one line adds no
        // entry. On a last line without a newline, end is npos: substr takes the rest and the next
        // find ends the loop.
        while ((at = output.find("crate ", at)) != std::string::npos)
        {
            size_t end = output.find('\n', at);
            lines.push_back(output.substr(at, end - at));
            at = end;
        }
        return lines;
    }
};
} // namespace

TEST_F(PhysicsEndToEnd, CrateFallsThroughTheTriggerOntoTheGroundAndRests)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    // 150 frames of 0.02 s make 3 s, which leaves room after the 2.5 s at which the script reports
    // the height.
    PlayerRun run = Run("--headless --frame-time 0.02 --frames 150 '" + data + "'");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines = CrateLines(run.output);
    // Exactly three, so a repeated trigger or collision message fails here, and the indexing below
    // stays in range.
    ASSERT_EQ(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines[0], "crate trigger Gate");
    EXPECT_EQ(lines[1], "crate collision Ground contacts 4 normal 0.00,1.00,0.00");
    ASSERT_EQ(lines[2].rfind("crate height ", 0), 0u);
    // The number starts after the 13 characters of "crate height ", which the check above has
    // confirmed.
    EXPECT_NEAR(std::atof(lines[2].c_str() + 13), 0.5, 0.02) << lines[2];

    PlayerRun again = Run("--headless --frame-time 0.02 --frames 150 '" + data + "'");
    EXPECT_EQ(CrateLines(again.output), lines) << again.output;
}
