/*
 * Tests how messages get their IDs, how handlers registered for a class become a table, and how a
 * sent message finds its receivers. The order of calls matters: callbacks are registered first,
 * BuildClassMessageTable turns them into the table, and only then are messages sent. The handlers
 * write to one global list, which tests empty just before the send they examine. Teardown rebuilds
 * the table without handlers, so that no test hears the callbacks of another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "SceneTestSupport.h"

namespace
{
struct Delivery
{
    Object* receiver;
    int messageID;
    int dataType;
};
// Handlers are plain functions without user data, so they can reach the record only through a
// global.
std::vector<Delivery> gDeliveries;

void RecordDelivery(Object* receiver, int messageID, const MessageData& data)
{
    gDeliveries.push_back({receiver, messageID, data.type});
}

// Destroys the receiver's game object from inside its own message.
void DestroyReceiverGameObject(Object* receiver, int messageID, const MessageData& data)
{
    // The delivery is noted first, because destroying the game object also destroys the receiver.
    // The noted pointer may be compared afterwards but not followed.
    RecordDelivery(receiver, messageID, data);
    DestroyObjectImmediate(static_cast<Component*>(receiver)->GetGameObjectPtr());
}

// Stands for a script's own answer whether it takes a message; a test flips it to see the receiver
// come and go.
bool gScriptWants = false;
bool ScriptReceiverCheck(Object*, int, const MessageData&)
{
    return gScriptWants;
}

class MessageTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureSceneEngine();
        // Both globals outlive a test, so each one starts from an empty list and a script that
        // wants nothing.
        gDeliveries.clear();
        gScriptWants = false;
    }
    void TearDown() override
    {
        // The objects are destroyed by ID, since a handler may already have destroyed one during
        // the test.
        for (int id : m_GameObjects)
            DestroyGameObjectIfAlive(id);
        // Back to a table without handlers for the other tests.
        GameObject::BuildClassMessageTable();
    }
    GameObject& MakeGameObject()
    {
        GameObject* gameObject = NewActiveGameObject("Receiver");
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    std::vector<int> m_GameObjects;
};
} // namespace

TEST(MessageIdentifierTest, NumbersTheThirtyNineMessagesInNameOrderAndLeavesTheNotification)
{
    EnsureSceneEngine();
    const MessageHandler& handler = GetMessageHandler();
    // With 39 messages the IDs run from 0 to 38. The notification gets -1 and takes no number.
    EXPECT_EQ(handler.GetMessageCount(), 39);
    EXPECT_EQ(kForceRecreateCollider.GetMessageID(), 0);
    EXPECT_EQ(kOnApplicationFocus.GetMessageID(), 1);
    EXPECT_EQ(kSetLightmapIndex.GetMessageID(), 37);
    EXPECT_EQ(kShiftLightmapIndex.GetMessageID(), 38);
    // The order follows the message's text and not the constant: this one is called
    // OnDidAddComponent, so it sorts among the names starting with On.
    EXPECT_EQ(kDidAddComponent.GetMessageID(), 11);
    EXPECT_EQ(kTransformChanged.GetMessageID(), 32);
    EXPECT_EQ(kDestroyedComponentNotification.GetMessageID(), -1);
    EXPECT_EQ(handler.MessageNameToID("OnDestroyedComponent"), -1);

    // The handler's copies answer by ID with the message's own record.
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
    {
        // A notification has no ID to look up, so the handler holds no copy of it.
        if (message->HasOption(MessageIdentifier::kMessageNotification))
            continue;
        const MessageIdentifier* copy = handler.MessageIDToMessageIdentifier(message->GetMessageID());
        ASSERT_NE(copy, nullptr) << message->GetName();
        EXPECT_STREQ(copy->GetName(), message->GetName());
        EXPECT_EQ(copy->GetParameterClass(), message->GetParameterClass());
        EXPECT_EQ(copy->GetOptions(), message->GetOptions());
    }
    // ID 39 is one past the last; it and the notification's -1 both give null.
    EXPECT_EQ(handler.MessageIDToMessageIdentifier(39), nullptr);
    EXPECT_EQ(handler.MessageIDToMessageIdentifier(-1), nullptr);
}

TEST(MessageIdentifierTest, ConflictingDuplicatesAreReportedAndShareTheFirstDefinitionsID)
{
    EnsureSceneEngine();
    LogCapture capture;
    {
        // Constructing an identifier registers it, so these three join the next numbering. The
        // first differs from the known definition only in its options, the second only in its
        // parameter and the third in nothing, which is why exactly two reports are expected.
        MessageIdentifier otherOptions("OnApplicationPause", 0, 100001);
        MessageIdentifier otherParameter("OnLevelWasLoaded", MessageIdentifier::kMessageToScripts, 100002);
        MessageIdentifier identical("OnApplicationQuit", MessageIdentifier::kMessageToScripts, 0);
        GameObject::NumberMessageIdentifiers();

        EXPECT_EQ(capture.Count("There are conflicting options of the message: OnApplicationPause"), 1u);
        EXPECT_EQ(capture.Count("There are conflicting definitions of the message: OnLevelWasLoaded. The parameter "
                                "of one message has to be the same across all definitions of that message."),
                  1u);
        EXPECT_EQ(capture.Entries().size(), 2u);
        EXPECT_EQ(otherOptions.GetMessageID(), kOnApplicationPause.GetMessageID());
        EXPECT_EQ(otherParameter.GetMessageID(), kLevelWasLoaded.GetMessageID());
        // Definitions of the same name share one ID, so the three duplicates do not raise the
        // count.
        EXPECT_EQ(GetMessageHandler().GetMessageCount(), 39);
        // The table keeps the first definition's options.
        const MessageIdentifier* pause = GetMessageHandler().MessageIDToMessageIdentifier(kOnApplicationPause.GetMessageID());
        EXPECT_EQ(pause->GetOptions(), MessageIdentifier::kMessageToScripts);
    }
    // The duplicates went out of scope with the block. Numbering again leaves the later tests with
    // IDs drawn from the lasting definitions alone.
    GameObject::NumberMessageIdentifiers();
    EXPECT_EQ(kShiftLightmapIndex.GetMessageID(), 38);
}

TEST_F(MessageTableTest, DerivedClassesReceiveThroughTheirBasesHandler)
{
    // The handler is registered for the base class alone. Building the table passes it on to
    // BoxCollider, while Rigidbody, which is no collider, stays without it.
    GameObject::AddMessageCallback(Collider::kClassID, kLayersChanged, &RecordDelivery, 0);
    GameObject::BuildClassMessageTable();

    const MessageHandler& handler = GetMessageHandler();
    EXPECT_TRUE(handler.HasMessageCallback(BoxCollider::kClassID, kLayersChanged.GetMessageID()));
    EXPECT_TRUE(handler.HasMessageCallback(Collider::kClassID, kLayersChanged.GetMessageID()));
    EXPECT_FALSE(handler.HasMessageCallback(Rigidbody::kClassID, kLayersChanged.GetMessageID()));
    EXPECT_FALSE(handler.HasMessageCallback(BoxCollider::kClassID, kForceRecreateCollider.GetMessageID()));

    GameObject& gameObject = MakeGameObject();
    Component* rigidbody = ProduceAndAttachComponent(gameObject, Rigidbody::kClassID, nullptr, nullptr);
    Component* box = ProduceAndAttachComponent(gameObject, BoxCollider::kClassID, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(rigidbody, nullptr);
    // Whatever was recorded while attaching is dropped, so the list shows only what SetLayer
    // sends.
    gDeliveries.clear();

    // Changing the layer sends the message by itself. The rigidbody comes first in the component
    // list but has no handler and is passed over.
    gameObject.SetLayer(3);
    ASSERT_EQ(gDeliveries.size(), 1u);
    EXPECT_EQ(gDeliveries[0].receiver, box);
    EXPECT_EQ(gDeliveries[0].messageID, kLayersChanged.GetMessageID());
    EXPECT_TRUE(gameObject.HasMessageReceiver(kLayersChanged));
    EXPECT_FALSE(gameObject.HasMessageReceiver(kTransformChanged));

    // The result tells whether the object's class has a handler. Only the box adds a delivery,
    // taking the total from 1 to 2.
    EXPECT_TRUE(SendMessageToObject(*box, kLayersChanged, MessageData()));
    EXPECT_FALSE(SendMessageToObject(*rigidbody, kLayersChanged, MessageData()));
    EXPECT_EQ(gDeliveries.size(), 2u);
}

TEST_F(MessageTableTest, AHandlerWithTheWrongParameterClassLosesTheMessage)
{
    LogCapture capture;
    // The handler declares parameter class 56 where the message carries 2. The build reports this
    // and leaves out that one entry, while the second handler of the same class is kept.
    GameObject::AddMessageCallback(MeshCollider::kClassID, kDidAddComponent, &RecordDelivery, 56);
    GameObject::AddMessageCallback(MeshCollider::kClassID, kLayersChanged, &RecordDelivery, 0);
    GameObject::BuildClassMessageTable();

    EXPECT_TRUE(capture.Contains("The message: OnDidAddComponent in the class with classID: 64 uses a parameter type "
                                 "that is different from the message's parameter type: 56 != 2."));
    EXPECT_FALSE(GetMessageHandler().HasMessageCallback(MeshCollider::kClassID, kDidAddComponent.GetMessageID()));
    EXPECT_TRUE(GetMessageHandler().HasMessageCallback(MeshCollider::kClassID, kLayersChanged.GetMessageID()));
}

TEST_F(MessageTableTest, TheScriptCatchAllTakesOnlyScriptMessagesAndItsCheckDecidesReceivers)
{
    // One forwarder serves the class for the messages meant for scripts. Engine messages such as
    // kTransformChanged get no entry from it.
    GameObject::RegisterScriptForwarder(MonoBehaviour::kClassID, &RecordDelivery, &ScriptReceiverCheck);
    GameObject::BuildClassMessageTable();

    const MessageHandler& handler = GetMessageHandler();
    EXPECT_TRUE(handler.HasMessageCallback(114, kBecameVisible.GetMessageID()));
    EXPECT_TRUE(handler.HasMessageCallback(114, kOnApplicationPause.GetMessageID()));
    EXPECT_FALSE(handler.HasMessageCallback(114, kTransformChanged.GetMessageID()));
    EXPECT_FALSE(handler.HasMessageCallback(114, kDidAddComponent.GetMessageID()));

    GameObject& gameObject = MakeGameObject();
    UpdatingBehaviour* script = NewTestObject<UpdatingBehaviour>();
    gameObject.AttachComponent(*script);

    // The table says what the class can receive, but the check has the last word for the single
    // object, so the same query changes its answer with the flag and without a rebuild.
    EXPECT_FALSE(gameObject.HasMessageReceiver(kBecameVisible));
    gScriptWants = true;
    EXPECT_TRUE(gameObject.HasMessageReceiver(kBecameVisible));

    gDeliveries.clear();
    gameObject.SendMessage(kOnApplicationPause, MessageData::FromBool(true));
    ASSERT_EQ(gDeliveries.size(), 1u);
    EXPECT_EQ(gDeliveries[0].receiver, script);
    EXPECT_EQ(gDeliveries[0].dataType, MessageData::kBoolType);
}

TEST_F(MessageTableTest, SendingToAllGameObjectsGoesByAscendingInstanceIDAndSkipsInactive)
{
    GameObject::AddMessageCallback(Rigidbody::kClassID, kOnApplicationQuit, &RecordDelivery, 0);
    GameObject::BuildClassMessageTable();

    GameObject& first = MakeGameObject();
    GameObject& second = MakeGameObject();
    GameObject& inactive = MakeGameObject();
    Component* firstBody = ProduceAndAttachComponent(first, Rigidbody::kClassID, nullptr, nullptr);
    Component* secondBody = ProduceAndAttachComponent(second, Rigidbody::kClassID, nullptr, nullptr);
    // The inactive object gets a receiver as well, so that only its inactivity can explain why it
    // is missing from the deliveries.
    ProduceAndAttachComponent(inactive, Rigidbody::kClassID, nullptr, nullptr);
    inactive.MakeInactive(kScriptDeactivate);

    gDeliveries.clear();
    SendMessageToAllGameObjects(kOnApplicationQuit, MessageData());
    // Runtime IDs count downwards, so the newer object comes first.
    ASSERT_EQ(gDeliveries.size(), 2u);
    EXPECT_EQ(gDeliveries[0].receiver, secondBody);
    EXPECT_EQ(gDeliveries[1].receiver, firstBody);
}

TEST_F(MessageTableTest, AReceiverThatDestroysItsGameObjectEndsTheWalk)
{
    // The destroying handler belongs to the component attached first, so the box is still waiting
    // for its turn when the game object goes away.
    GameObject::AddMessageCallback(Rigidbody::kClassID, kOnApplicationQuit, &DestroyReceiverGameObject, 0);
    GameObject::AddMessageCallback(BoxCollider::kClassID, kOnApplicationQuit, &RecordDelivery, 0);
    GameObject::BuildClassMessageTable();

    GameObject& gameObject = MakeGameObject();
    // The ID is read beforehand, because the reference is dead after the send.
    const int id = gameObject.GetInstanceID();
    ProduceAndAttachComponent(gameObject, Rigidbody::kClassID, nullptr, nullptr);
    ProduceAndAttachComponent(gameObject, BoxCollider::kClassID, nullptr, nullptr);

    gDeliveries.clear();
    gameObject.SendMessage(kOnApplicationQuit, MessageData());
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
    // The one delivery is the rigidbody's own, noted before it destroyed the object. Going on to
    // the box would mean reading the component list of a freed object.
    ASSERT_EQ(gDeliveries.size(), 1u) << "nothing is delivered from a destroyed game object";
}
