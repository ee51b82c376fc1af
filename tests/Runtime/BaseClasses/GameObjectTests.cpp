/*
 * Tests how a game object drives the components attached to it: awakening, activity, list order,
 * layers, tags, message interest and destruction notices. The fixture remembers created game
 * objects by instance ID, and teardown destroys those still alive, so a test may destroy objects
 * itself. The components are recorders: they note the modes or masks they are told, and the tests
 * compare those records in order. The notification tests reuse the fixture, but put a manager of
 * their own into the global table before any object is made and remove it only after the objects
 * are gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Camera/CameraClasses.h"
#include "SceneTestSupport.h"

namespace
{
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureSceneEngine(); }
    void TearDown() override
    {
        for (int id : m_GameObjects)
            DestroyGameObjectIfAlive(id);
    }
    GameObject& Track(GameObject* gameObject)
    {
        // The ID is kept instead of the pointer, because a test may destroy the object first;
        // teardown can look an ID up again without touching freed memory.
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    GameObject& MakeActive(const char* name) { return Track(NewActiveGameObject(name)); }
    GameObject& MakeInactiveObject(const char* name)
    {
        // The object is switched off while it has no components yet, so components attached later
        // have no record of this deactivation.
        GameObject& gameObject = MakeActive(name);
        gameObject.MakeInactive(kScriptDeactivate);
        return gameObject;
    }
    CallbackComponent& Attach(GameObject& gameObject)
    {
        // The attach itself awakens the component, so an onAwake set on the returned reference
        // misses that first awakening and sees only later ones.
        CallbackComponent* component = NewTestObject<CallbackComponent>();
        gameObject.AttachComponent(*component);
        return *component;
    }

    std::vector<int> m_GameObjects;
};
} // namespace

TEST_F(GameObjectTest, AttachAwakensWithModeByActivityAndActivationTellsComponentsInOrder)
{
    GameObject& inactive = MakeInactiveObject("Holder");
    CallbackComponent& first = Attach(inactive);
    CallbackComponent& second = Attach(inactive);
    // Attaching to an inactive object still awakens the component, but with the default mode; the
    // activating mode follows when the object is made active.
    EXPECT_EQ(first.awakeModes, std::vector<int>({kDefaultAwakeFromLoad}));
    EXPECT_EQ(&first.GetGameObject(), &inactive);
    EXPECT_FALSE(first.IsActive());

    std::vector<CallbackComponent*> order;
    // Both hooks are set after the attach, so order holds just the awakenings caused by
    // MakeActive, in attach order.
    first.onAwake = [&] { order.push_back(&first); };
    second.onAwake = [&] { order.push_back(&second); };
    inactive.MakeActive();
    EXPECT_EQ(order, std::vector<CallbackComponent*>({&first, &second}));
    EXPECT_EQ(first.awakeModes.back(), kActivateAwakeFromLoad);
    EXPECT_TRUE(first.IsActive());

    // Activating again tells nobody.
    inactive.MakeActive();
    EXPECT_EQ(order.size(), 2u);

    // Only a real change from active to inactive is told. The second call finds the object already
    // inactive, so each list keeps one entry, the mode of the first call.
    inactive.MakeInactive(kLevelLoadDeactivate);
    inactive.MakeInactive(kScriptDeactivate);
    EXPECT_EQ(first.inactiveModes, std::vector<int>({kLevelLoadDeactivate}));
    EXPECT_EQ(second.inactiveModes, std::vector<int>({kLevelLoadDeactivate}));

    GameObject& active = MakeActive("Active");
    // On an active object the attach awakens with the activating mode straight away, so there is
    // no default entry before it.
    EXPECT_EQ(Attach(active).awakeModes, std::vector<int>({kActivateAwakeFromLoad}));
}

// A prefab read from a data file is persistent: its components stay out of
// the running scene (no updates, no drawing) though its flag says active.
// An asset's component stays out of the scene also once no file backs the
// asset (its bundle forgot the file): the asset mark decides, not the
// persistent one.
TEST_F(GameObjectTest, AComponentOfAnAssetIsNeverActive)
{
    GameObject& prefab = MakeActive("Prefab");
    CallbackComponent& component = Attach(prefab);
    ASSERT_TRUE(component.IsActive());
    prefab.SetIsPersistent(true);
    prefab.SetIsReadFromAssetFile(true);
    EXPECT_TRUE(prefab.IsActive()) << "the stored flag";
    EXPECT_FALSE(prefab.IsActiveInScene());
    EXPECT_FALSE(component.IsActive());
    // The two marks are dropped one at a time to tell them apart: without the persistent mark the
    // component is still inactive, and only clearing the asset mark brings it back. No MakeActive
    // is needed then, as the stored flag was true throughout.
    prefab.SetIsPersistent(false);
    EXPECT_FALSE(component.IsActive()) << "the file forgotten, still an asset";
    prefab.SetIsReadFromAssetFile(false);
    EXPECT_TRUE(component.IsActive());
}

// The object already counts as active while it tells its components, so a component attached from
// a hook is awakened by the attach at once. The walk then reaches it at the end of the list and
// awakens it again. Code run on awakening has to bear the second call.
TEST_F(GameObjectTest, AComponentAttachedDuringActivationIsToldTwice)
{
    GameObject& gameObject = MakeInactiveObject("Holder");
    CallbackComponent& first = Attach(gameObject);
    CallbackComponent* late = nullptr;
    first.onAwake = [&] {
        // The check limits the hook to one attach, however often the first component is awakened.
        if (late == nullptr)
        {
            late = NewTestObject<CallbackComponent>();
            gameObject.AttachComponent(*late);
        }
    };
    gameObject.MakeActive();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->awakeModes, std::vector<int>({kActivateAwakeFromLoad, kActivateAwakeFromLoad}));
}

TEST_F(GameObjectTest, ComponentListQueriesAndDetach)
{
    GameObject& gameObject = MakeActive("Holder");
    CallbackComponent& first = Attach(gameObject);
    CallbackComponent& second = Attach(gameObject);
    EXPECT_EQ(gameObject.ComponentCount(), 2);
    EXPECT_EQ(gameObject.IndexOfComponent(&second), 1);
    // With several matches the earliest attached component is returned, and without a match the
    // result is null.
    EXPECT_EQ(gameObject.FindComponentOfClass(Component::kClassID), &first);
    EXPECT_EQ(gameObject.FindComponentOfClass(Behaviour::kClassID), nullptr);
    // The count accepts a base class, so both components are found through EditorExtension.
    EXPECT_EQ(gameObject.CountComponentsDerivedFrom(EditorExtension::kClassID), 2);
    // An attached component has no name of its own: reading and writing go to the game object, so
    // renaming the component renames its holder.
    EXPECT_STREQ(first.GetName(), "Holder");
    first.SetName("Renamed");
    EXPECT_STREQ(gameObject.GetName(), "Renamed");

    // Detaching clears the component's pointer to the game object and closes the gap in the list:
    // second moves from index 1 to 0. Indices taken before a detach must not be used after it.
    gameObject.DetachComponentAt(0);
    EXPECT_EQ(first.GetGameObjectPtr(), nullptr);
    EXPECT_EQ(gameObject.IndexOfComponent(&first), -1);
    EXPECT_EQ(gameObject.IndexOfComponent(&second), 0);
    EXPECT_STREQ(first.GetName(), "Component");
    // Once detached, the component is no longer reached through the tracked game object, so the
    // test has to destroy it itself.
    DestroyObjectImmediate(&first);
}

TEST_F(GameObjectTest, LayerOutOfRangeIsRefused)
{
    LogCapture capture;
    GameObject& gameObject = MakeActive("Layered");
    // Layer 31 is the highest one taken. The call with 32 logs a message and leaves the stored
    // layer at 31.
    gameObject.SetLayer(31);
    EXPECT_EQ(gameObject.GetLayer(), 31);
    gameObject.SetLayer(32);
    EXPECT_EQ(gameObject.GetLayer(), 31);
    EXPECT_TRUE(capture.Contains("A game object can only be in one layer. The layer needs to be in the range [0...32]"));
}

TEST_F(GameObjectTest, TagQueriesSeeOnlyActiveTaggedObjects)
{
    GameObject& tagged = MakeActive("Tagged");
    GameObject& inactive = MakeInactiveObject("Inactive");
    GameObject& untagged = MakeActive("Untagged");
    (void)untagged;
    EXPECT_EQ(FindFirstActiveWithTag(5), nullptr);

    tagged.SetTag(5);
    // A tag set on an inactive object is kept but not seen by the queries; activating the object
    // further down makes it appear without another SetTag.
    inactive.SetTag(5);
    EXPECT_EQ(FindFirstActiveWithTag(5), &tagged);
    std::vector<GameObject*> found;
    CollectActiveWithTag(5, found);
    EXPECT_EQ(found, std::vector<GameObject*>({&tagged}));

    // Untagged objects live in the other list.
    EXPECT_EQ(FindFirstActiveWithTag(0), nullptr);

    inactive.MakeActive();
    found.clear();
    CollectActiveWithTag(5, found);
    EXPECT_EQ(found, std::vector<GameObject*>({&tagged, &inactive}));

    // Going back to tag 0 takes the object out of the tagged ones, so the next active object with
    // tag 5 becomes the first.
    tagged.SetTag(0);
    EXPECT_EQ(FindFirstActiveWithTag(5), &inactive);
}

TEST_F(GameObjectTest, MainCameraSkipsADisabledCamera)
{
    GameObject& disabledHolder = MakeActive("First");
    GameObject& enabledHolder = MakeActive("Second");
    Behaviour* disabled = static_cast<Behaviour*>(ProduceAndAttachComponent(disabledHolder, 20, nullptr, nullptr));
    Behaviour* enabled = static_cast<Behaviour*>(ProduceAndAttachComponent(enabledHolder, 20, nullptr, nullptr));
    ASSERT_NE(disabled, nullptr);
    ASSERT_NE(enabled, nullptr);
    // Two enabled cameras exist here, but neither holder has tag 5 yet, so none is the main
    // camera.
    EXPECT_EQ(FindMainCameraComponent(), nullptr);

    disabledHolder.SetTag(5);
    enabledHolder.SetTag(5);
    EXPECT_EQ(FindMainCameraComponent(), static_cast<Camera*>(disabled));
    // Only the component is disabled; its holder stays active and tagged. The search therefore has
    // to look at the camera too and go on to the next tagged holder.
    disabled->SetEnabled(false);
    EXPECT_EQ(FindMainCameraComponent(), static_cast<Camera*>(enabled));
}

TEST_F(GameObjectTest, SupportedMessagesCombineInterestMasksAndAreNotComputedWhileInactive)
{
    struct InterestedComponent : public CallbackComponent
    {
        using CallbackComponent::CallbackComponent;
        uint32_t MessageInterestMask() override { return mask; }
        void OnMessageInterestChanged(uint32_t newMask) override { told.push_back(newMask); }
        uint32_t mask = 0;
        std::vector<uint32_t> told;
    };
    GameObject& gameObject = MakeActive("Interested");
    InterestedComponent* first = NewTestObject<InterestedComponent>();
    // The mask is set before the attach, because attaching asks the component for it.
    first->mask = 2;
    gameObject.AttachComponent(*first);
    InterestedComponent* second = NewTestObject<InterestedComponent>();
    second->mask = 16;
    gameObject.AttachComponent(*second);

    // The masks are joined bit by bit: 2 | 16 = 18.
    EXPECT_EQ(gameObject.GetSupportedMessages(), 18u);
    // The first component hears 2 while it is alone and 18 once the second joins. The second hears
    // only the joined mask.
    EXPECT_EQ(first->told, std::vector<uint32_t>({2u, 18u}));
    EXPECT_EQ(second->told, std::vector<uint32_t>({18u}));

    gameObject.MakeInactive(kScriptDeactivate);
    // Even an explicit refresh computes nothing while the object is inactive. The value is then a
    // marker and must not be read as a mask of messages.
    gameObject.RefreshSupportedMessages();
    EXPECT_EQ(gameObject.GetSupportedMessages(), GameObject::kSupportedMessagesNotComputed);
}

TEST_F(GameObjectTest, AStrayDeletedComponentLeavesItsGameObjectsList)
{
    GameObject& gameObject = MakeActive("Holder");
    CallbackComponent& doomed = Attach(gameObject);
    CallbackComponent& kept = Attach(gameObject);
    // The component is deleted without being detached first. If its entry stayed in the list,
    // destroying the holder in teardown would reach freed memory.
    DeleteObject(&doomed);
    ASSERT_EQ(gameObject.ComponentCount(), 1);
    EXPECT_EQ(gameObject.GetComponentPtrAtIndex(0), &kept);
}

namespace
{
struct NotificationRecord
{
    std::vector<std::pair<Object*, void*>> calls;
};
void RecordNotification(Object* observed, void* userData)
{
    static_cast<NotificationRecord*>(userData)->calls.push_back({observed, userData});
}

class NotificationManagerTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // The base setup has to run first, as it brings up the engine that the manager's creation
        // relies on.
        GameObjectTest::SetUp();
        m_Manager = Object::Produce<NotificationManager>();
        GetGlobalManagerTable().managers[kNotificationManagerSlot] = m_Manager;
    }
    void TearDown() override
    {
        // The objects go before the manager, because destroying a component posts a notification
        // through it. Deleting the manager then empties its slot, so no stale pointer is left for
        // later tests.
        GameObjectTest::TearDown();
        DeleteObject(m_Manager);
        EXPECT_EQ(GetGlobalManagerIfExists(kNotificationManagerSlot), nullptr);
    }
    NotificationManager* m_Manager = nullptr;
};
} // namespace

TEST_F(NotificationManagerTest, PostingCallsOnlyTheFirstObserverOfTheObject)
{
    EXPECT_EQ(kDestroyedComponentNotification.GetNotificationIndex(), 0);
    EXPECT_EQ(NotificationManagerInstance(), m_Manager);

    GameObject& gameObject = MakeActive("Observed");
    CallbackComponent& observed = Attach(gameObject);
    // The address of each record is the user data of its observer, and also the key by which
    // RemoveObserver finds it.
    NotificationRecord first, second, other;
    m_Manager->AddObserver(kDestroyedComponentNotification, &RecordNotification, &first, &observed);
    m_Manager->AddObserver(kDestroyedComponentNotification, &RecordNotification, &second, &observed);
    m_Manager->AddObserver(kDestroyedComponentNotification, &RecordNotification, &other, nullptr);

    m_Manager->PostNotification(kDestroyedComponentNotification, &observed);
    ASSERT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(first.calls[0].first, &observed);
    EXPECT_TRUE(second.calls.empty());
    EXPECT_TRUE(other.calls.empty());

    // An observer registered for null is no catch-all: it missed the post for the component above
    // and hears only a post for null.
    m_Manager->PostNotification(kDestroyedComponentNotification, nullptr);
    EXPECT_EQ(other.calls.size(), 1u);

    EXPECT_TRUE(m_Manager->RemoveObserver(kDestroyedComponentNotification, &first));
    // The first removal used up the entry, so the same call now reports that nothing was found.
    EXPECT_FALSE(m_Manager->RemoveObserver(kDestroyedComponentNotification, &first));
    // The component's destruction posts; the remaining observer is now first.
    DestroyObjectImmediate(&observed);
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(first.calls.size(), 1u);
}

TEST_F(NotificationManagerTest, NonNotificationMessagesAreRefused)
{
    LogCapture capture;
    NotificationRecord record;
    // An ordinary message is turned away by the manager, so the record stays empty even though it
    // was registered and the message posted.
    m_Manager->AddObserver(kLayersChanged, &RecordNotification, &record, nullptr);
    m_Manager->PostNotification(kLayersChanged, nullptr);
    EXPECT_TRUE(record.calls.empty());
    EXPECT_TRUE(capture.Contains("The message OnLayersChanged is not a notification message."));
}
