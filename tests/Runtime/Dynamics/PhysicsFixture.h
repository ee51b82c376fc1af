/*
 * Gives physics tests a running world and a way to see the messages it sends. SetUp registers
 * classes and message callbacks on the first test only, then makes new managers for every test and
 * puts them in the global table; TearDown destroys objects and managers and restarts the kit.
 * Make, Add and Recorder build the scene, and Steps advances it. A message travels from the engine
 * to Record, which turns it into a line of text in a log owned by the test.
 */
#pragma once
// The physics kit started once per process, a physics manager and a time
// manager in their slots, game objects made in code and cleaned up after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/BaseClasses/SceneTestSupport.h"

// Records the physics messages that reach it (class ID of Component: the
// handlers registered for class 2 filter on this type).
class MessageRecorder : public Component
{
public:
    using Component::Component;
    std::string label;
    // Not owned: it points at the test's vector. While it is null, Record ignores this recorder.
    std::vector<std::string>* log = nullptr;
    // Optional; runs after the message has been logged, so a test can change the scene from inside
    // a handler.
    std::function<void()> onMessage;
};

class PhysicsTest : public ::testing::Test
{
protected:
    // Static, because it is registered as a plain function pointer. It writes label, message name
    // and a value or object name, choosing how to read the data by the parameter class the message
    // was registered with.
    static void Record(Object* receiver, int messageID, const MessageData& data)
    {
        // The callbacks are registered for Component, so receivers of other types can arrive here
        // and are skipped.
        auto* recorder = dynamic_cast<MessageRecorder*>(receiver);
        if (recorder == nullptr || recorder->log == nullptr)
            return;
        std::string line = recorder->label + " " + GetMessageHandler().MessageIDToName(messageID);
        if (GetMessageHandler().MessageIDToParameterClass(messageID) == 100002)
            line += " " + std::to_string(data.GetFloat());
        else if (GetMessageHandler().MessageIDToParameterClass(messageID) == MessageIdentifier::kControllerHitParameter)
            ;  // the managed hit; null without the runtime
        else if (GetMessageHandler().MessageIDToParameterClass(messageID) == GameObject::kClassID)
            line += std::string(" ") + data.GetObject<GameObject>()->GetName();
        else if (MessageIdentifier::kCollisionParameter == GetMessageHandler().MessageIDToParameterClass(messageID))
        {
            auto* record = reinterpret_cast<ContactRecord*>(data.data);
            // One contact record names both colliders; flipped tells which of them is the other
            // one for this receiver.
            Collider* other = record->flipped ? record->collider0 : record->collider1;
            line += std::string(" ") + other->GetGameObject().GetName();
        }
        else
        {
            Collider* other = data.GetObject<Collider>();
            line += std::string(" ") + (other != nullptr ? other->GetGameObject().GetName() : "null");
        }
        // The line is stored before the hook runs, so the hook may rely on it being there.
        recorder->log->push_back(line);
        if (recorder->onMessage)
            recorder->onMessage();
    }

    void SetUp() override
    {
        EnsureSceneEngine();
        // The registrations are global to the process while SetUp runs before every test, so a
        // static flag limits them to the first.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            Rigidbody::InitializeClass();
            Collider::InitializeClass();
            MeshCollider::InitializeClass();
            RaycastCollider::InitializeClass();
            WheelCollider::InitializeClass();
            // The last argument is the parameter class that Record branches on, so the two must
            // agree for each message.
            for (const MessageIdentifier* m : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay})
                GameObject::AddMessageCallback(Component::kClassID, *m, &Record, Collider::kClassID);
            for (const MessageIdentifier* m : {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay})
                GameObject::AddMessageCallback(Component::kClassID, *m, &Record, MessageIdentifier::kCollisionParameter);
            GameObject::AddMessageCallback(Component::kClassID, kOnJointBreak, &Record, 100002);
            GameObject::AddMessageCallback(Component::kClassID, kOnParticleCollision, &Record, GameObject::kClassID);
            GameObject::AddMessageCallback(Component::kClassID, kControllerColliderHit, &Record,
                                           MessageIdentifier::kControllerHitParameter);
            PhysicsManager::InitializePhysics();
            GameObject::BuildClassMessageTable();
        }
        ASSERT_NE(GetPhysicsSDK(), nullptr);
        m_Time = Object::Produce<TimeManager>();
        // The tests' step counts rest on this value: 50 steps are one second.
        m_Time->SetFixedDeltaTime(0.02f);
        GetGlobalManagerTable().managers[kTimeManagerSlot] = m_Time;
        m_Manager = Object::Produce<PhysicsManager>();
        GetGlobalManagerTable().managers[kPhysicsManagerSlot] = m_Manager;
        m_Manager->Reset();
        m_Manager->Awake(kDefaultAwakeFromLoad);
    }

    void TearDown() override
    {
        // Objects go first, while the managers and the physics scene they belong to still exist.
        for (int id : m_Objects)
            DestroyGameObjectIfAlive(id);
        // The slots are emptied before the managers are deleted, so the global table does not hold
        // pointers to freed objects.
        GetGlobalManagerTable().managers[kPhysicsManagerSlot] = nullptr;
        GetGlobalManagerTable().managers[kTimeManagerSlot] = nullptr;
        DeleteObject(m_Manager);
        DeleteObject(m_Time);
        // Leave an empty scene for the next test.
        PhysicsManager::CleanupPhysics();
        // Needed here because SetUp starts the kit only in its first run; later tests use the one
        // started by the previous TearDown.
        PhysicsManager::InitializePhysics();
    }

    // Makes an active object at a world position and records its ID for TearDown.
    GameObject& Make(const char* name, Vector3f position, int layer = 0)
    {
        GameObject* go = NewActiveGameObject(name);
        m_Objects.push_back(go->GetInstanceID());
        go->SetLayer(layer);
        Transform* t = static_cast<Transform*>(ProduceAndAttachComponent(*go, Transform::kClassID, nullptr, nullptr));
        // If attaching gives nothing, the Transform already on the object is used.
        if (t == nullptr)
            t = go->QueryComponent<Transform>();
        t->SetPosition(position);
        return *go;
    }
    template <class T> T& Add(GameObject& go)
    {
        return *static_cast<T*>(ProduceAndAttachComponent(go, T::kClassID, nullptr, nullptr));
    }
    // The label is a copy of the object's name at this moment. The log must stay alive as long as
    // messages can reach the recorder.
    MessageRecorder& Recorder(GameObject& go, std::vector<std::string>& log)
    {
        MessageRecorder* r = NewTestObject<MessageRecorder>();
        go.AttachComponent(*r);
        r->label = go.GetName();
        r->log = &log;
        // Run after the recorder is attached, so that the object takes its messages into account.
        go.RefreshSupportedMessages();
        return *r;
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            m_Manager->FixedStep();
    }
    Vector3f PositionOf(GameObject& go) { return go.QueryComponent<Transform>()->GetPosition(); }

    TimeManager* m_Time = nullptr;
    PhysicsManager* m_Manager = nullptr;
    // IDs rather than pointers, so an object that a test has already destroyed can be looked up
    // and passed over.
    std::vector<int> m_Objects;
};
