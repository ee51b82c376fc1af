#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectLinkCheck.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(Component)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(Filter)
IMPLEMENT_OBJECT_CLASS(Pipeline)

namespace
{
// The owner is a strong reference the reference collector follows.
const int kGameObjectFieldFlags =
    kRecordedFieldFlag0x10000 | kStrongReference | kRecordedFieldFlag0x20 | kRecordedFieldFlag0x1;
static_assert(kGameObjectFieldFlags == 0x10061, "stored field flags");
} // namespace

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_GameObject, "m_GameObject", kGameObjectFieldFlags);
}

IMPLEMENT_OBJECT_SERIALIZE(Component)

Component::Component(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode)
{
}

Component::~Component()
{
    if (NotificationManager* notifications = NotificationManagerInstance())
        notifications->PostNotification(kDestroyedComponentNotification, this);

    // A component deleted directly while its game object lives on must not
    // leave that object's list pointing at freed memory. The destroy code takes
    // the list over (or marks the object) before it deletes, so this only acts
    // on stray deletions.
    GameObject* gameObject = nullptr;
    const uintptr_t word = m_GameObject.GetWord();
    if (word & 1u)
        gameObject = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(int(uint32_t(word & ~uintptr_t(1)))));
    else
        gameObject = reinterpret_cast<GameObject*>(word);
    if (gameObject != nullptr && !gameObject->IsBeingDestroyed())
    {
        const int index = gameObject->IndexOfComponent(this);
        if (index != -1)
            gameObject->DetachComponentAt(index);
    }
}

GameObject* Component::GetGameObjectPtr() const
{
    return m_GameObject.Resolve();
}

int Component::PeekGameObjectInstanceID() const
{
    return PeekReferencedInstanceID(m_GameObject);
}

int Component::GetGameObjectInstanceID() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetInstanceID() : 0;
}

// A component of an asset (a prefab kept in a data file) is never part of
// the running scene: it does not wake, update or draw; its copies do.
bool Component::IsActive() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInScene();
}

const char* Component::GetName() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : Object::ClassName(this).c_str();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
}

void Component::ResetCopiedState()
{
    EditorExtension::ResetCopiedState();
    m_GameObject.SetObject(nullptr);
}

void Component::SendMessage(const MessageIdentifier& message, const MessageData& data)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessage(message, data);
}

void Component::SetGameObjectInternal(GameObject* gameObject)
{
    m_GameObject.SetObject(gameObject);
}
