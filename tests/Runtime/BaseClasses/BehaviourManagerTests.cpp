/*
 * Runs scripted behaviours through the behaviour managers and checks which are called, how often
 * and in what order. AddBehaviour gives each one a callback that appends its name to m_Calls;
 * RunUpdate clears that list, runs one update pass and returns what was recorded. A test that
 * replaces onUpdate has to record the name itself. The managers are reached through global
 * accessors and outlive a test, so TearDown removes the game object before the next one starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/SceneTestSupport.h"
#include "Runtime/BaseClasses/BehaviourManager.h"

namespace
{
class BehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureSceneEngine();
        m_GameObject = NewActiveGameObject("Scripts");
        // TearDown goes by this ID because the pointer would dangle if a test had already
        // destroyed the game object.
        m_GameObjectID = m_GameObject->GetInstanceID();
    }
    void TearDown() override { DestroyGameObjectIfAlive(m_GameObjectID); }

    UpdatingBehaviour& AddBehaviour(const char* name, int executionOrder, GameObject* gameObject = nullptr)
    {
        UpdatingBehaviour* behaviour = NewTestObject<UpdatingBehaviour>();
        // The order is set before AttachComponent, since attaching to the active game object adds
        // the behaviour to its manager at once.
        behaviour->executionOrder = executionOrder;
        // The callback keeps the name pointer, not a copy of the text, so the text must outlive
        // the behaviour; the tests pass literals.
        behaviour->onUpdate = [this, name](UpdatingBehaviour&) { m_Calls.push_back(name); };
        (gameObject != nullptr ? *gameObject : *m_GameObject).AttachComponent(*behaviour);
        return *behaviour;
    }
    std::vector<std::string> RunUpdate()
    {
        m_Calls.clear();
        BehaviourManagerInstance().Update();
        return m_Calls;
    }

    GameObject* m_GameObject = nullptr;
    int m_GameObjectID = 0;
    std::vector<std::string> m_Calls;
};
typedef std::vector<std::string> Calls;
} // namespace

TEST_F(BehaviourTest, AttachmentFollowsEnabledAndActiveAndIsIdempotent)
{
    UpdatingBehaviour& behaviour = AddBehaviour("a", 0);
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_EQ(behaviour.attachCalls, 1);

    // The behaviour is already enabled and attached, so neither call may add it a second time; a
    // double entry would call it twice per pass.
    behaviour.SetEnabled(true);
    behaviour.Awake(kActivateAwakeFromLoad);
    EXPECT_EQ(behaviour.attachCalls, 1);

    behaviour.SetEnabled(false);
    behaviour.SetEnabled(false);
    EXPECT_EQ(behaviour.detachCalls, 1);
    EXPECT_EQ(RunUpdate(), Calls());

    // Disabled while inactive: activation does not attach it.
    m_GameObject->MakeInactive(kScriptDeactivate);
    m_GameObject->MakeActive();
    EXPECT_EQ(behaviour.attachCalls, 1);

    // Enabling on an active game object attaches at once, without waiting for an activation, and
    // deactivating the game object detaches again while the behaviour stays enabled.
    behaviour.SetEnabled(true);
    EXPECT_EQ(behaviour.attachCalls, 2);
    m_GameObject->MakeInactive(kScriptDeactivate);
    EXPECT_EQ(behaviour.detachCalls, 2);
    EXPECT_EQ(RunUpdate(), Calls());
}

TEST_F(BehaviourTest, ExecutionOrderDecidesWhateverTheAttachOrder)
{
    AddBehaviour("zero", 0);
    AddBehaviour("minus one", -1);
    AddBehaviour("zero again", 0);
    // Order -1 runs before 0, and equal orders keep their attach order. The second pass shows that
    // running does not reshuffle the list.
    EXPECT_EQ(RunUpdate(), Calls({"minus one", "zero", "zero again"}));
    EXPECT_EQ(RunUpdate(), Calls({"minus one", "zero", "zero again"}));
}

TEST_F(BehaviourTest, ABehaviourAttachedDuringUpdateRunsFromTheNextPass)
{
    UpdatingBehaviour& spawner = AddBehaviour("spawner", 0);
    // Limits the spawning to the first pass; otherwise each pass would add another behaviour.
    bool spawned = false;
    spawner.onUpdate = [&](UpdatingBehaviour&) {
        m_Calls.push_back("spawner");
        if (!spawned)
        {
            spawned = true;
            // A later execution order of the same pass does not pick it up either.
            AddBehaviour("late", 5);
        }
    };
    EXPECT_EQ(RunUpdate(), Calls({"spawner"}));
    EXPECT_EQ(RunUpdate(), Calls({"spawner", "late"}));
}

TEST_F(BehaviourTest, ABehaviourDestroyedBeforeItsTurnIsNotCalled)
{
    UpdatingBehaviour& killer = AddBehaviour("killer", 0);
    UpdatingBehaviour& victim = AddBehaviour("victim", 0);
    AddBehaviour("survivor", 0);
    // Cleared after the destruction so that the second pass does not destroy a dead object.
    UpdatingBehaviour* target = &victim;
    killer.onUpdate = [&](UpdatingBehaviour&) {
        m_Calls.push_back("killer");
        if (target != nullptr)
        {
            DestroyObjectImmediate(target);
            target = nullptr;
        }
    };
    // The victim is the entry right after the one running, so its removal must not make the pass
    // stop or skip the survivor.
    EXPECT_EQ(RunUpdate(), Calls({"killer", "survivor"}));
    EXPECT_EQ(RunUpdate(), Calls({"killer", "survivor"}));
}

TEST_F(BehaviourTest, ABehaviourThatReattachesDuringThePassMovesToTheEndForTheNextPass)
{
    UpdatingBehaviour& first = AddBehaviour("first", 0);
    AddBehaviour("second", 0);
    bool toggled = false;
    first.onUpdate = [&](UpdatingBehaviour& self) {
        m_Calls.push_back("first");
        if (!toggled)
        {
            toggled = true;
            // The toggle detaches and reattaches the behaviour inside its own callback. The new
            // entry must wait for the next pass, or "first" would be called twice in this one.
            self.SetEnabled(false);
            self.SetEnabled(true);
        }
    };
    EXPECT_EQ(RunUpdate(), Calls({"first", "second"}));
    EXPECT_EQ(RunUpdate(), Calls({"second", "first"}));
}

TEST_F(BehaviourTest, FixedStepBucketsKeepAttachOrderAndTheSecondUpdatePassCallsNothing)
{
    UpdatingBehaviour& a = AddBehaviour("a", -1);
    a.fixedUpdates = true;
    UpdatingBehaviour& b = AddBehaviour("b", -1);
    b.fixedUpdates = true;
    // Both were attached before fixedUpdates was set, so they are toggled to attach again with the
    // flag in place. b comes back first, and the fixed pass calls b before a although a was
    // created earlier.
    a.SetEnabled(false);
    b.SetEnabled(false);
    b.SetEnabled(true);
    a.SetEnabled(true);
    m_Calls.clear();
    FixedBehaviourManagerInstance().Update();
    EXPECT_EQ(m_Calls, Calls({"b", "a"}));

    // Both behaviours are still enabled here, so an empty list means that these two managers do
    // not reach them.
    m_Calls.clear();
    UpdateManagerInstance().Update();
    LateBehaviourManagerInstance().Update();
    EXPECT_TRUE(m_Calls.empty());
}
