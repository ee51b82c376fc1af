// C# receivers of "OnParticleCollision" on emitters and on the floor their
// particles hit, through the world particle collider over the real physics
// kit; a handler destroying another emitter, the next one in the emitters'
// walk, leaves the rest of the walk sound (checked under AddressSanitizer
// too).
#include <gtest/gtest.h>

#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "ScriptSceneFixture.h"

namespace
{
class ParticleCollisionScriptTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        PlacePhysicsManager();
        StartFrames();
        m_Floor = NewGameObject("Floor");
        m_Floor->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
        AddComponentsByName(*m_Floor, "BoxCollider", nullptr);
        m_Floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(40, 1, 40));
        AddScript(*m_Floor, "ParticleCollisionReader");
    }

    // An emitter that emits nothing, holding one particle that has just
    // passed the floor's top at y = 0, falling at 5.
    GameObject& MakeEmitter(const char* name, float x, const char* script)
    {
        GameObject& go = *NewGameObject(name);
        go.QueryComponent<Transform>()->SetPosition(Vector3f(x, 1, 0));
        AddComponentsByName(go, "EllipsoidParticleEmitter", "WorldParticleCollider", nullptr);
        ParticleEmitter& emitter = *go.QueryComponent<ParticleEmitter>();
        emitter.m_Emit = false;
        emitter.EmitParticle(Vector3f(x, -0.01f, 0), Vector3f(0, -5, 0), 0.1f, 3, ColorRGBA32(), 0, 0);
        WorldParticleCollider& collider = *go.QueryComponent<WorldParticleCollider>();
        collider.Reset();
        collider.m_BounceFactor = 1;
        collider.m_SendCollisionMessage = true;
        AddScript(go, script);
        return go;
    }

    GameObject* m_Floor = nullptr;
};
} // namespace

TEST_F(ParticleCollisionScriptTest, BothScriptsHearEachOtherTheEmitterFirst)
{
    GameObject& emitter = MakeEmitter("Emitter", 1, "ParticleCollisionReader");
    Take();
    ParticleEmitter::UpdateAllEmitters();
    EXPECT_EQ(Take(), "Emitter OnParticleCollision Floor,Floor OnParticleCollision Emitter");
    EXPECT_GT(emitter.QueryComponent<ParticleEmitter>()->GetParticles()[0].velocity.y, 4.9f);
}

TEST_F(ParticleCollisionScriptTest, AHandlerDestroyingTheNextEmitterLeavesTheRestUpdating)
{
    GameObject& first = MakeEmitter("First", -2, "ParticleCollisionDestroyer");
    GameObject& second = MakeEmitter("Second", 0, "ParticleCollisionReader");
    const int secondID = second.GetInstanceID();
    GameObject& third = MakeEmitter("Third", 2, "ParticleCollisionReader");
    void* target[] = {GetOrCreateManagedObject(&second)};
    ASSERT_EQ("", RunCheck("ParticleCollisionDestroyer", "Aim", target, 1));
    Take();
    ParticleEmitter::UpdateAllEmitters();
    // The second never updates; the first and the third do, and both sides
    // hear of each hit.
    EXPECT_EQ(Take(), "First OnParticleCollision Floor,Floor OnParticleCollision First,"
                      "Third OnParticleCollision Floor,Floor OnParticleCollision Third");
    EXPECT_EQ(InstanceIDToObjectIfLoaded(secondID), nullptr);
    EXPECT_GT(first.QueryComponent<ParticleEmitter>()->GetParticles()[0].velocity.y, 4.9f);
    EXPECT_GT(third.QueryComponent<ParticleEmitter>()->GetParticles()[0].velocity.y, 4.9f);
    EXPECT_EQ(ParticleEmitter::GetListedEmitterCount(), 2u);
}
