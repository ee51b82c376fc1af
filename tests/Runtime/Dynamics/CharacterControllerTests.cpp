// Character controllers: defaults and conversions, moves, simple moves,
// transform changes, the per-frame write-back and hits that change the world.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "tests/Runtime/Dynamics/PhysicsFixture.h"

class CharacterControllerTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(floor).SetSize(Vector3f(40, 1, 40));
        m_Time->SetFixedDeltaTime(0.02f);
    }
    CharacterController& Walker(const char* name, Vector3f at)
    {
        GameObject& go = Make(name, at);
        return Add<CharacterController>(go);
    }
};

TEST_F(CharacterControllerTest, ResetValuesAndKitConversions)
{
    CharacterController& c = Walker("Walker", Vector3f(0, 1.1f, 0));
    c.Reset();
    c.CreateShape(nullptr);
    EXPECT_EQ(c.GetHeight(), 2);
    EXPECT_FLOAT_EQ(c.GetRadius(), 0.3f);
    EXPECT_EQ(c.GetSlopeLimit(), 45);
    EXPECT_FLOAT_EQ(c.GetStepOffset(), 0.3f);
    EXPECT_FLOAT_EQ(c.GetSkinWidth(), 0.08f);
    EXPECT_EQ(c.GetMinMoveDistance(), 0);
    EXPECT_TRUE(c.GetDetectCollisions());
    ASSERT_NE(c.GetController(), nullptr);
    EXPECT_NEAR(c.GetController()->getSlopeLimit(), std::cos(45 * 3.14159265f / 180), 1e-6f);
    EXPECT_NEAR(c.GetController()->getHeight(), 1.4f, 1e-6f);
    EXPECT_EQ(c.GetShape()->userData, &c);
    EXPECT_EQ(c.GetShape()->getActor().userData, nullptr);

    c.SetSlopeLimit(120);
    ASSERT_NE(c.GetController(), nullptr);
    EXPECT_EQ(c.GetController()->getSlopeLimit(), 0);
    c.SetHeight(0.4f);
    EXPECT_FLOAT_EQ(c.GetController()->getHeight(), 0.00001f);
}

TEST_F(CharacterControllerTest, SimpleMoveGathersGravityAndKeepsTheLastGroundedSpeedInTheAir)
{
    CharacterController& c = Walker("Walker", Vector3f(0, 5, 0));
    // In the air from the start: no grounded speed yet, only the fall.
    EXPECT_FALSE(c.SimpleMove(Vector3f(3, 0, 0)));
    EXPECT_LT(c.GetVerticalSpeed(), 0);
    for (int i = 0; i < 200 && !c.IsGrounded(); ++i)
        c.SimpleMove(Vector3f(0, 0, 0));
    ASSERT_TRUE(c.IsGrounded());
    EXPECT_EQ(c.GetVerticalSpeed(), 0);
    c.SimpleMove(Vector3f(2, 0, 0));
    // Off the ground by a teleport: the speed of the last grounded move repeats.
    c.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 10, 0));
    EXPECT_EQ(c.GetVerticalSpeed(), 0);
    // The first move still counts as grounded (the last move was) and takes its speed.
    c.SimpleMove(Vector3f(-7, 0, 5));
    EXPECT_FALSE(c.IsGrounded());
    Vector3f before = PositionOf(c.GetGameObject());
    c.SimpleMove(Vector3f(9, 0, 1));
    c.SimpleMove(Vector3f(1, 0, -8));
    Vector3f after = PositionOf(c.GetGameObject());
    float dt = m_Time->GetDeltaTime();
    EXPECT_NEAR(after.x - before.x, 2 * -7 * dt, 1e-3f);
    EXPECT_NEAR(after.z - before.z, 2 * 5 * dt, 1e-3f);
}

TEST_F(CharacterControllerTest, MovesWriteTheTransformAndVelocityAndRotationIsIgnored)
{
    CharacterController& c = Walker("Walker", Vector3f(0, 1.1f, 0));
    Transform& t = *c.GetGameObject().QueryComponent<Transform>();
    t.SetRotation(Quaternionf(0, 0.7071f, 0, 0.7071f));
    nivex::physkit::DVec3 p = c.GetController()->getPosition();
    EXPECT_NEAR(p.x, 0, 1e-6);
    int flags = c.Move(Vector3f(0.5f, -0.5f, 0));
    EXPECT_EQ(flags, 4);
    EXPECT_NEAR(t.GetPosition().x, 0.5f, 1e-3f);
    EXPECT_NEAR(c.GetVelocity().x, 0.5f * m_Time->GetInvDeltaTime(), 1e-2f);
    // The per-frame write-back places children too (the move wrote without notification).
    m_Manager->AfterBehaviourUpdate();
    EXPECT_NEAR(t.GetPosition().x, 0.5f, 1e-3f);
}

TEST_F(CharacterControllerTest, ARefusedControllerMovesNothingButSimpleMoveStillFalls)
{
    // A negative skin width only comes with stored data.
    CharacterController& c = Walker("Bad", Vector3f(0, 3, 0));
    c.Reset();
    std::vector<uint8_t> bytes = WriteObject(c);
    const float skin = 0.08f, negative = -0.1f;
    auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&skin),
                          reinterpret_cast<const uint8_t*>(&skin) + 4);
    ASSERT_NE(at, bytes.end());
    std::memcpy(&*at, &negative, 4);
    LogCapture log;
    ASSERT_TRUE(ReadObject(c, bytes));
    c.Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(c.GetController(), nullptr);
    EXPECT_TRUE(log.Contains("Controller: the skin width and the step offset must not be negative"));
    EXPECT_EQ(c.Move(Vector3f(1, 0, 0)), 0);
    EXPECT_FALSE(c.SimpleMove(Vector3f(1, 0, 0)));
    EXPECT_LT(c.GetVerticalSpeed(), 0);
    EXPECT_EQ(PositionOf(c.GetGameObject()).y, 3);
}

TEST_F(CharacterControllerTest, HitHandlersMayFreeThisControllerOrMoveAnother)
{
    std::vector<std::string> log;
    CharacterController& a = Walker("A", Vector3f(0, 1.1f, 0));
    CharacterController& b = Walker("B", Vector3f(10, 1.1f, 0));
    MessageRecorder& ra = Recorder(a.GetGameObject(), log);
    MessageRecorder& rb = Recorder(b.GetGameObject(), log);
    // A's handler moves B, whose hits fill the shared array again.
    ra.onMessage = [&] { b.Move(Vector3f(0, -0.3f, 0)); };
    EXPECT_EQ(a.Move(Vector3f(0, -0.3f, 0)), 4);
    EXPECT_EQ(log, (std::vector<std::string>{"A OnControllerColliderHit", "B OnControllerColliderHit"}));
    // B's handler frees B's own controller: Move returns the flags and touches nothing.
    log.clear();
    ra.onMessage = nullptr;
    rb.onMessage = [&] { b.DestroyShape(); };
    Vector3f before = PositionOf(b.GetGameObject());
    EXPECT_EQ(b.Move(Vector3f(0.5f, -0.3f, 0)), 4);
    EXPECT_EQ(b.GetController(), nullptr);
    EXPECT_EQ(PositionOf(b.GetGameObject()).x, before.x);
    EXPECT_EQ(log.size(), 1u);
}
