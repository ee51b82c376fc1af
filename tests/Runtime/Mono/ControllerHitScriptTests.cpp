// A C# receiver of "OnControllerColliderHit" reads the managed hit that a
// character controller's move fills through the runtime's field offsets.
#include <gtest/gtest.h>

#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptSceneFixture.h"

namespace
{
class ControllerHitScriptTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A fatal failure in the base SetUp returns only from that function, so without the check
        // above this would run on a half-built scene.
        PlacePhysicsManager();
    }
};
} // namespace

TEST_F(ControllerHitScriptTest, ReceiverReadsColliderPointAndMoveLength)
{
    GameObject* floor = NewGameObject("Floor");
    // A box 1 high centred at -0.5 has its top face at y = 0.
    floor->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
    AddComponentsByName(*floor, "BoxCollider", nullptr);
    floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(20, 1, 20));
    GameObject* walker = NewGameObject("Walker");
    walker->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1.2f, 0));
    AddComponentsByName(*walker, "CharacterController", nullptr);
    AddScript(*walker, "ControllerHitReader");
    // Empties the output collected so far, so the last Take() returns only what the move caused.
    Take();
    CharacterController* controller = walker->QueryComponent<CharacterController>();
    ASSERT_NE(controller->GetController(), nullptr);
    // The message is delivered inside Move, so its output can be taken right after. The 0.50 in it
    // equals the length of this request.
    EXPECT_EQ(controller->Move(Vector3f(0, -0.5f, 0)), 4);
    EXPECT_EQ(Take(), "hit Floor 0.00 0.50 1.00 Walker False");
}
