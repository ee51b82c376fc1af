#pragma once
// GameObject: a named container of components with a layer, a tag and an
// active flag. It delivers engine messages to the components whose class
// receives them and keeps the active objects in two global lists for the tag
// queries.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/IntrusiveList.h"
#include "Runtime/Utilities/StlBaseAllocator.h"

class GameObject;
class MonoScript;

// A list node that knows the game object embedding it.
struct GameObjectListNode : public IntrusiveListNode
{
    explicit GameObjectListNode(GameObject* owner_) : owner(owner_) {}
    GameObject* owner;
};

class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The class ID sits beside the reference so class tests need no dereference.
    struct ComponentPair
    {
        DECLARE_SERIALIZE(pair)
        int classID;
        CachedPPtr<Component> component;
    };
    typedef ObjectVector<ComponentPair> Container;

    static constexpr uint32_t kSupportedMessagesNotComputed = 0xFFFFFFFFu;
    static constexpr int kLayerCount = 32;

    GameObject(BaseAllocator* allocator, ObjectCreationMode mode);
    // Unlinks from the active lists and releases the name and the list; the
    // components themselves are deleted by the destroy code beforehand.
    ~GameObject() override;

    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void ResetCopiedState() override;
    void SetHideFlags(int flags) override;

    // Queries.
    int ComponentCount() const { return int(m_Component.size()); }
    int GetComponentClassIDAt(int index) const { return m_Component[size_t(index)].classID; }
    Component* GetComponentPtrAtIndex(int index);
    Component* FindComponentOfClass(int classID);
    template <class T> T* QueryComponent() { return static_cast<T*>(FindComponentOfClass(T::kClassID)); }
    Component* FindComponentOfScriptClass(int classID, MonoScript* script);
    int IndexOfComponent(const Component* component);
    int CountComponentsDerivedFrom(int classID) const;
    const Container& GetComponentContainer() const { return m_Component; }
    // For the destroy code, which takes the list over before deleting.
    Container& GetComponentContainerInternal() { return m_Component; }

    // Changes.
    void AttachComponent(Component& component);
    void DetachComponentAt(int index);

    // The stored flag, as scripts read and Instantiate copies it.
    bool IsActive() const { return m_IsActive != 0; }
    // Whether the object takes part in the running scene: active and not an
    // asset. A prefab is stored active, yet only its copies are woken, listed,
    // broadcast to and drawn. Every scene rule asks this one question.
    bool IsActiveInScene() const { return m_IsActive != 0 && !IsReadFromAssetFile(); }
    // The flag alone, nothing activated: copies set it before their awake.
    void SetActiveFlagInternal(bool active) { m_IsActive = active ? 1 : 0; }
    void MakeActive();
    void MakeInactive(int mode);

    int GetLayer() const { return int(m_Layer); }
    void SetLayer(int layer);
    int GetTag() const { return m_Tag; }
    void SetTag(int tag);

    bool IsBeingDestroyed() const { return m_IsDestroying != 0; }
    void SetBeingDestroyedInternal() { m_IsDestroying = 1; }
    // First phase of destroying this object: mark, deactivate, tell every component.
    void PrepareForDestruction();

    // For walks over many game objects (destroying a level): start fetching
    // what a later step of the walk reads, one level per call so each call
    // reads only what the previous one brought in. Only hints; nothing changes.
    void PrefetchComponentList() const;
    // The components whose entries hold their pointer.
    void PrefetchComponents() const;
    // The same components' first four cache lines: destroying a component
    // reads and unlinks far more of it than its class and ID.
    void PrefetchComponentsWhole() const;
    // The ID-map buckets of those components (their removal starts there).
    void PrefetchComponentSlots() const;

    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    uint32_t CollectSupportedMessages();
    void RefreshSupportedMessages();

    // Messages.
    void SendMessage(const MessageIdentifier& message, const MessageData& data);
    void SendMessageWithData(const MessageIdentifier& message, intptr_t pointer, int type)
    {
        SendMessage(message, MessageData(type, pointer));
    }
    bool HasMessageReceiver(const MessageIdentifier& message);

    // Registration of message functions by the classes' init callbacks.
    static void AddMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback,
                                   int parameterClass);
    static void RegisterScriptForwarder(int classID, MessageCallback catchAll, CanHandleMessageCallback canHandle);
    // Start-up steps: numbering before the init callbacks, the table after them.
    static void NumberMessageIdentifiers();
    static void BuildClassMessageTable();

private:
    void RelinkActiveNode();

    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    uint8_t m_IsActive;
    uint8_t m_IsDestroying;
    uint32_t m_SupportedMessages;
    ObjectString m_Name;
    GameObjectListNode m_ActiveNode;
};

template <class TransferFunction>
void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(classID, "first");
    transfer.Transfer(component, "second");
}

// The active game objects, tagged (tag other than 0) and untagged.
IntrusiveList& GetTaggedActiveGameObjects();
IntrusiveList& GetUntaggedActiveGameObjects();

GameObject* FindFirstActiveWithTag(int tag);
void CollectActiveWithTag(int tag, std::vector<GameObject*>& out);

// Delivers to every active game object in ascending instance-ID order.
void SendMessageToAllGameObjects(const MessageIdentifier& message, MessageData data);
