#pragma once
// Component: anything attached to exactly one game object. The game object
// owns its components; they are attached, detached and destroyed through
// GameObject and the component utilities, never shared.

#include <cstdint>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeMacros.h"

class GameObject;
class MessageIdentifier;
struct MessageData;

// The mode handed to Component::MakeInactive.
enum DeactivateOperation
{
    kScriptDeactivate = 0,          // a script switched the game object off
    kLevelLoadDeactivate = 1,       // a kept object is off while a level loads
    kDestroyComponentDeactivate = 2, // the component itself is destroyed
    kDestroyGameObjectDeactivate = 3, // its game object is destroyed
};

class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension, 2)
    DECLARE_OBJECT_SERIALIZE()
public:
    Component(BaseAllocator* allocator, ObjectCreationMode mode);
    // Tells the observer of "OnDestroyedComponent" for this component first.
    ~Component() override;

    // The game object's name; the class name while detached.
    const char* GetName() const override;
    void SetName(const char* name) override;
    void ResetCopiedState() override;

    // The bits of engine messages this component wants to be told about.
    virtual uint32_t MessageInterestMask() { return 0; }
    // The game object's combined mask changed to newMask.
    virtual void OnMessageInterestChanged(uint32_t /*newMask*/) {}
    // Just before the component is removed and destroyed.
    virtual void BeforeDestroy() {}
    // The game object is being deactivated, or the component destroyed.
    virtual void MakeInactive(int /*mode*/) {}

    // Null while detached.
    GameObject* GetGameObjectPtr() const;
    GameObject& GetGameObject() const { return *GetGameObjectPtr(); }
    int GetGameObjectInstanceID() const;
    // The game object as read, not looked up: for checks before it is live.
    int PeekGameObjectInstanceID() const;
    bool IsActive() const;

    void SendMessage(const MessageIdentifier& message, const MessageData& data);

    // Set by GameObject while attaching and detaching.
    void SetGameObjectInternal(GameObject* gameObject);

private:
    mutable CachedPPtr<GameObject> m_GameObject;
};

// Registered so that the class ID exists; nothing derives from it.
class Filter : public Component
{
    DECLARE_OBJECT_CLASS(Filter, Component, 16)
public:
    Filter(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
};

// A component without fields of its own.
class Pipeline : public Component
{
    DECLARE_OBJECT_CLASS(Pipeline, Component, 17)
public:
    Pipeline(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
};
