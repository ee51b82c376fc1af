/*
 * Keeps a game object's component list together with what depends on it: the owner link in each
 * component, the combined message mask and the object's place in the tagged or untagged active
 * list. Attaching, detaching and switching the object on or off update these in a fixed order.
 * Message handlers are gathered in a staging vector first; BuildClassMessageTable merges in the
 * handlers of base classes, passes the result to the message handler and empties the vector.
 * Handlers must therefore be registered after NumberMessageIdentifiers and before
 * BuildClassMessageTable, and SendMessage then dispatches by the class ID stored beside each
 * component.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include <algorithm>
#include <string>

#include "Runtime/BaseClasses/ScriptingHooks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(GameObject)

namespace
{
enum
{
    kMonoBehaviourClassID = 114,
    // The hide flags the engine gives its internal objects.
    kInternalObjectHideFlags = 13,
};

// The message functions classes register before the table is built.
std::vector<MessageForwarder>& StagingForwarders()
{
    // Constructed on the first call, so no registration can reach the vector before it exists.
    static std::vector<MessageForwarder> forwarders;
    return forwarders;
}

// Grows the staging forwarders so classID has an entry; false for a class ID
// no component class can have.
bool PrepareStagingForwarder(int classID)
{
    std::vector<MessageForwarder>& forwarders = StagingForwarders();
    // One more than the highest ID, because the ID is the index: a highest ID of 114 needs 115
    // entries. The vector only grows here, which keeps handlers registered earlier.
    const int wanted = HighestComponentClassID() + 1;
    if (forwarders.size() < size_t(wanted))
        forwarders.resize(size_t(wanted));
    if (classID < 0 || size_t(classID) >= forwarders.size())
    {
        ErrorString("A message function can only be registered for a component class.");
        return false;
    }
    return true;
}
} // namespace

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(3);
    // The components are strong references the reference collector follows.
    const int kComponentFieldFlags =
        kRecordedFieldFlag0x10000 | kStrongReference | kRecordedFieldFlag0x20 | kRecordedFieldFlag0x1;
    transfer.Transfer(m_Component, "m_Component", kComponentFieldFlags);
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    // The name has a variable length, so the position after it can fall anywhere; aligning gives
    // the tag a regular start.
    transfer.Align();
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive", kRecordedFieldFlag0x1);
}

IMPLEMENT_OBJECT_SERIALIZE(GameObject)

GameObject::GameObject(BaseAllocator* allocator, ObjectCreationMode mode)
    : EditorExtension(allocator, mode)
    , m_Component(StlBaseAllocator<ComponentPair>(allocator))
    , m_Layer(0)
    , m_Tag(0)
    , m_IsActive(0)
    , m_IsDestroying(0)
    , m_SupportedMessages(0)
    , m_Name(StlBaseAllocator<char>(allocator))
    , m_ActiveNode(this)
{
}

GameObject::~GameObject()
{
    // The node is a member of this object, so it has to leave its list before the memory goes.
    m_ActiveNode.RemoveFromList();
    // Components still listed here outlive this object only after a stray
    // deletion; they must not keep pointing at it.
    for (ComponentPair& entry : m_Component)
    {
        // The raw word is decoded by hand so that nothing gets loaded during destruction. A set
        // low bit marks an instance ID and a clear one a pointer or null: 1235 is odd, so it
        // stands for ID 1234. This encoding needs even instance IDs.
        const uintptr_t word = entry.component.GetWord();
        Component* component = nullptr;
        if (word & 1u)
            component = dynamic_pptr_cast<Component>(InstanceIDToObjectIfLoaded(int(uint32_t(word & ~uintptr_t(1)))));
        else
            component = reinterpret_cast<Component*>(word);
        // Only a link back to this object is cleared; a component that names another owner keeps
        // it.
        if (component != nullptr && component->GetGameObjectPtr() == this)
            component->SetGameObjectInternal(nullptr);
    }
}

void GameObject::Awake(AwakeFromLoadMode mode)
{
    EditorExtension::Awake(mode);
    // Neither the message mask nor the list membership is serialized, so both are worked out again
    // from the components, the active flag and the tag.
    RefreshSupportedMessages();
    RelinkActiveNode();
}

void GameObject::Reset()
{
    EditorExtension::Reset();
    m_Tag = 0;
    m_Layer = 0;
}

void GameObject::SetName(const char* name)
{
    // Null becomes the empty string, since assigning a null pointer to a string is undefined.
    m_Name = name != nullptr ? name : "";
}

void GameObject::ResetCopiedState()
{
    EditorExtension::ResetCopiedState();
    // A component has exactly one owner, so a copy must not keep entries for components it does
    // not own. Component::ResetCopiedState drops the link in the other direction.
    m_Component.clear();
}

void GameObject::SetHideFlags(int flags)
{
    EditorExtension::SetHideFlags(flags);
    // Components carry the same flags as their game object; AttachComponent does this for those
    // added later.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component.Resolve())
            component->SetHideFlags(flags);
    }
}

// Works in three passes: drop the entries that cannot be loaded, resolve the rest, then drop those
// that still came out null or name a different owner.
void GameObject::CheckConsistency()
{
    EditorExtension::CheckConsistency();

    // Entries whose component neither lives nor can be loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        // Zero is an empty reference, an odd word is an instance ID that still has to be checked,
        // and any other word is a pointer to a component already in memory.
        const uintptr_t word = m_Component[i].component.GetWord();
        bool available = true;
        if (word == 0)
            available = false;
        else if (word & 1u)
            available = IsInstanceIDAvailable(int(uint32_t(word & ~uintptr_t(1))));
        if (available)
        {
            ++i;
            continue;
        }
        ReportMessageString(std::string("Component ") + Object::ClassNameOf(m_Component[i].classID) +
                                " could not be loaded when loading game object. Cleaning up!",
                            0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        // The index stays put after an erase, because the next entry has moved into this position.
        m_Component.erase(m_Component.begin() + std::ptrdiff_t(i));
    }

    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].component.Resolve();

    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component.Resolve();
        if (component == nullptr)
        {
            ReportMessageString("Failed to load component (" + Object::ClassNameOf(m_Component[i].classID) +
                                    ")! Removing it!",
                                0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            m_Component.erase(m_Component.begin() + std::ptrdiff_t(i));
        }
        else if (component->GetGameObjectPtr() != this)
        {
            // The component exists but does not name this object as its owner. Only the list entry
            // goes; the component itself is not deleted, just given the flags of internal objects.
            ReportMessageString("Failed to load component (" + Object::ClassName(component) + ")! Removing it!", 0,
                                __FILE__, __LINE__, kLogModeError, GetInstanceID());
            component->SetHideFlags(kInternalObjectHideFlags);
            m_Component.erase(m_Component.begin() + std::ptrdiff_t(i));
        }
        else
        {
            ++i;
        }
    }

    // The list may have shrunk, and the mask must not keep bits of removed components.
    RefreshSupportedMessages();
}

Component* GameObject::GetComponentPtrAtIndex(int index)
{
    if (index < 0 || size_t(index) >= m_Component.size())
        return nullptr;
    return m_Component[size_t(index)].component.Resolve();
}

Component* GameObject::FindComponentOfClass(int classID)
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // The class ID stored in the entry is enough for the test, so components that do not match
        // are never resolved. The first match in list order decides the result.
        if (Object::IsClassDerivedFrom(m_Component[i].classID, classID))
            return m_Component[i].component.Resolve();
    }
    return nullptr;
}

Component* GameObject::FindComponentOfScriptClass(int classID, MonoScript* script)
{
    // Script components share one class ID, so the ID alone cannot tell them apart. For any other
    // class the script argument is ignored.
    if (classID != kMonoBehaviourClassID)
        return FindComponentOfClass(classID);

    ScriptingHooks* hooks = GetScriptingHooks();
    if (script == nullptr || hooks == nullptr)
        return nullptr;
    ScriptingClassPtr wanted = hooks->GetScriptClass(*script);
    if (wanted == nullptr)
        return nullptr;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (!Object::IsClassDerivedFrom(m_Component[i].classID, kMonoBehaviourClassID))
            continue;
        Component* component = m_Component[i].component.Resolve();
        if (component == nullptr)
            continue;
        ScriptingClassPtr klass = hooks->GetComponentScriptClass(*component);
        // A component whose script derives from the wanted one counts as well, and the first such
        // component in list order wins.
        if (klass != nullptr && hooks->IsSameOrSubclass(klass, wanted))
            return component;
    }
    return nullptr;
}

int GameObject::IndexOfComponent(const Component* component)
{
    if (component == nullptr)
        return -1;
    // Compared without resolving: an entry still holding an instance ID names
    // this component exactly when the IDs agree, and nothing needs loading.
    const uintptr_t pointerWord = reinterpret_cast<uintptr_t>(component);
    // Builds the word an unresolved entry would hold: ID 1234 gives 1235. Going through uint32_t
    // keeps a negative ID from filling the upper half of a 64-bit word, which matches how the
    // destructor decodes it.
    const uintptr_t idWord = uintptr_t(uint32_t(component->GetInstanceID())) | 1u;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const uintptr_t word = m_Component[i].component.GetWord();
        if (word == pointerWord || word == idWord)
            return int(i);
    }
    return -1;
}

int GameObject::CountComponentsDerivedFrom(int classID) const
{
    int count = 0;
    for (const ComponentPair& entry : m_Component)
    {
        // Counts by the stored class ID, so entries whose component is not loaded are included.
        if (Object::IsClassDerivedFrom(entry.classID, classID))
            ++count;
    }
    return count;
}

// The component must be detached beforehand, since nothing here takes it out of a former owner's
// list.
void GameObject::AttachComponent(Component& component)
{
    ComponentPair entry;
    entry.classID = component.ClassID();
    entry.component.SetObject(&component);
    m_Component.push_back(entry);

    component.SetHideFlags(GetHideFlags());
    // The owner is set before Awake so that the component can already reach its game object there.
    component.SetGameObjectInternal(this);
    // On an inactive object the component gets only the default mode; MakeActive calls Awake again
    // with the activating mode later.
    component.Awake(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);

    // Sent after Awake, so receivers find the new component awake. It is in the list by now and
    // can receive the message itself.
    SendMessage(kDidAddComponent, MessageData::FromObject(MessageIdentifier::kComponentParameter, &component));
    RefreshSupportedMessages();
}

void GameObject::DetachComponentAt(int index)
{
    if (index < 0 || size_t(index) >= m_Component.size())
    {
        ErrorString("Component index out of range.");
        return;
    }
    // Fetched before the erase removes the entry. The component is not deleted, only left without
    // an owner.
    Component* component = m_Component[size_t(index)].component.Resolve();
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    // The removed component may have been the only one to ask for some message, so the mask is
    // worked out again.
    RefreshSupportedMessages();
}

void GameObject::MakeActive()
{
    if (IsActive())
        return;
    // Set before the loop, so a component attached during it is woken as active, and a nested call
    // returns at the check above.
    m_IsActive = 1;
    // The count is re-read every step: a component attached meanwhile is told too.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].component.Resolve();
        if (component == nullptr)
            continue;
        component->SetGameObjectInternal(this);
        component->Awake(kActivateAwakeFromLoad);
    }
    RelinkActiveNode();
}

void GameObject::MakeInactive(int mode)
{
    if (!IsActive())
        return;
    // Cleared before the components are told, so a nested call returns at the check above instead
    // of telling them twice.
    m_IsActive = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component.Resolve())
            component->MakeInactive(mode);
    }
    // Unlinked last, so a look-up by tag can still find this object while its components are being
    // switched off.
    m_ActiveNode.RemoveFromList();
}

void GameObject::RelinkActiveNode()
{
    // Unlinking first keeps the node in at most one list and makes repeated calls harmless. An
    // object that is linked again goes to the end of its list.
    m_ActiveNode.RemoveFromList();
    // The look-ups by tag and by path must find a prefab's copies, never the
    // asset itself. The loader sets the asset mark before the object's Awake
    // links it here.
    if (!IsActiveInScene())
        return;
    if (m_Tag != 0)
        GetTaggedActiveGameObjects().PushBack(m_ActiveNode);
    else
        GetUntaggedActiveGameObjects().PushBack(m_ActiveNode);
}

void GameObject::SetLayer(int layer)
{
    // Tested before the conversion to unsigned, where -1 would become 4294967295. A rejected layer
    // leaves the old one in place and sends no message.
    if (layer < 0 || layer >= kLayerCount)
    {
        ReportMessage("A game object can only be in one layer. The layer needs to be in the range [0...32]", 0,
                      __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_Layer = uint32_t(layer);
    SendMessage(kLayersChanged, MessageData());
}

void GameObject::SetTag(int tag)
{
    // A tag has to fit in 16 bits; 65537 would be stored as 1.
    m_Tag = uint16_t(tag);
    // The tag decides the list: going from 0 to 5 moves an active object from the untagged list to
    // the tagged one.
    RelinkActiveNode();
    // Tag changes share the message of layer changes, and the empty data does not say which of the
    // two happened.
    SendMessage(kLayersChanged, MessageData());
}

void GameObject::PrepareForDestruction()
{
    // Must come first: with the mark set, a component's destructor no longer detaches itself from
    // this list, and RefreshSupportedMessages stops early.
    m_IsDestroying = 1;
    MakeInactive(kDestroyGameObjectDeactivate);
    // A separate loop, because MakeInactive returns at once for an object that is already
    // inactive, while BeforeDestroy has to reach the components either way.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component.Resolve())
            component->BeforeDestroy();
    }
}

void GameObject::PrefetchComponentList() const
{
    // Fetches only the entry array. The other prefetch methods read that array, so this one helps
    // if it runs some time before them.
    __builtin_prefetch(m_Component.data());
}

void GameObject::PrefetchComponents() const
{
    for (const ComponentPair& entry : m_Component)
    {
        const uintptr_t word = entry.component.GetWord();
        // An odd word is an instance ID, not an address, so there is nothing to fetch for it.
        if ((word & 1u) == 0)
            PrefetchObject(reinterpret_cast<const Object*>(word));
    }
}

void GameObject::PrefetchComponentsWhole() const
{
    for (const ComponentPair& entry : m_Component)
    {
        const uintptr_t word = entry.component.GetWord();
        if ((word & 1u) == 0)
        {
            const char* bytes = reinterpret_cast<const char*>(word);
            // Covers the first 256 bytes, as four steps of 64. A prefetch does not fault on a bad
            // address, so a null word or a smaller component does no harm.
            for (int line = 0; line < 4; ++line)
                __builtin_prefetch(bytes + line * 64);
        }
    }
}

void GameObject::PrefetchComponentSlots() const
{
    for (const ComponentPair& entry : m_Component)
    {
        const uintptr_t word = entry.component.GetWord();
        // Null has to be ruled out here, because GetInstanceID really reads the component, unlike
        // a mere prefetch.
        if (word != 0 && (word & 1u) == 0)
            PrefetchInstanceIDSlot(reinterpret_cast<const Object*>(word)->GetInstanceID());
    }
}

uint32_t GameObject::CollectSupportedMessages()
{
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Bits are combined with OR, so components asking for 0x1 and 0x2 give 0x3.
        if (Component* component = m_Component[i].component.Resolve())
            mask |= component->MessageInterestMask();
    }
    m_SupportedMessages = mask;
    return mask;
}

void GameObject::RefreshSupportedMessages()
{
    const uint32_t oldMask = m_SupportedMessages;
    // An inactive or dying object keeps this marker instead of a mask. For an active one,
    // CollectSupportedMessages overwrites it below.
    m_SupportedMessages = kSupportedMessagesNotComputed;
    if (IsBeingDestroyed() || !IsActive())
        return;
    const uint32_t newMask = CollectSupportedMessages();
    // Components are told only of a real change: if the mask goes from 0x3 to 0x1, each one hears
    // 0x1, but replacing one component by another with the same bits stays silent.
    if (newMask == oldMask)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component.Resolve())
            component->OnMessageInterestChanged(newMask);
    }
}

void GameObject::SendMessage(const MessageIdentifier& message, const MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int messageID = message.GetMessageID();
    // Read up front, since the ID can no longer be asked of this object once a receiver has
    // destroyed it.
    const int selfID = GetInstanceID();
    // The count is re-read every step; receivers may attach or detach components.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].classID;
        // Decided by class ID alone, so components without a handler are not resolved for this
        // message.
        if (!handler.HasMessageCallback(classID, messageID))
            continue;
        if (Component* component = m_Component[i].component.Resolve())
        {
            handler.Dispatch(component, classID, messageID, data);
            // A receiver may destroy this game object outright; its component
            // list is gone with it, so the walk stops there.
            if (InstanceIDToObjectIfLoaded(selfID) != this)
                return;
        }
    }
}

bool GameObject::HasMessageReceiver(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    const int messageID = message.GetMessageID();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].classID;
        if (!handler.HasMessageCallback(classID, messageID))
            continue;
        Component* component = m_Component[i].component.Resolve();
        // The class test above is only a cheap filter. The component itself is asked too, because
        // a catch-all handler comes with its own check of what it can handle.
        if (component != nullptr && handler.ComponentWantsMessage(component, classID, messageID))
            return true;
    }
    return false;
}

void GameObject::AddMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback,
                                    int parameterClass)
{
    if (message.GetMessageID() < 0)
    {
        ErrorString(std::string("The message ") + message.GetName() +
                    " has no message ID; handlers can only be registered after the messages are numbered.");
        return;
    }
    if (!PrepareStagingForwarder(classID))
        return;
    // Reaches only the staging vector; SendMessage sees the handler once BuildClassMessageTable
    // has run.
    StagingForwarders()[size_t(classID)].AddCallback(message.GetMessageID(), callback, parameterClass);
}

void GameObject::RegisterScriptForwarder(int classID, MessageCallback catchAll, CanHandleMessageCallback canHandle)
{
    if (!PrepareStagingForwarder(classID))
        return;
    StagingForwarders()[size_t(classID)].SetCatchAll(catchAll, canHandle);
}

void GameObject::NumberMessageIdentifiers()
{
    GetMessageHandler().AssignMessageIDs();
}

void GameObject::BuildClassMessageTable()
{
    std::vector<MessageForwarder>& forwarders = StagingForwarders();

    // The vector is indexed by class ID, so it must reach the highest class that can have
    // instances. Abstract classes with higher IDs need no entry and are skipped below.
    int highestConcrete = 0;
    const std::map<int, ClassInfo>& classes = Object::GetRegisteredClasses();
    for (const auto& entry : classes)
    {
        if (!entry.second.isAbstract && entry.first > highestConcrete)
            highestConcrete = entry.first;
    }
    // Never shrink: that would drop handlers already registered.
    if (forwarders.size() < size_t(highestConcrete) + 1)
        forwarders.resize(size_t(highestConcrete) + 1);

    for (const auto& entry : classes)
    {
        const int classID = entry.first;
        if (classID < 0 || size_t(classID) >= forwarders.size())
            continue;
        // Nearest ancestor first, so its handler wins over farther ones.
        for (const ClassInfo* base = entry.second.base; base != nullptr && base->classID != 0; base = base->base)
        {
            if (size_t(base->classID) < forwarders.size())
                forwarders[size_t(classID)].InheritFrom(forwarders[size_t(base->classID)]);
        }
    }

    GetMessageHandler().BuildClassMessageBits(forwarders);
    // The staging copy is no longer needed once the table is built; dispatch goes through the
    // message handler from here on.
    forwarders.clear();
}

IntrusiveList& GetTaggedActiveGameObjects()
{
    // The nodes are members of the game objects, so the list owns nothing and each object has to
    // unlink itself before it dies.
    static IntrusiveList list;
    return list;
}

IntrusiveList& GetUntaggedActiveGameObjects()
{
    static IntrusiveList list;
    return list;
}

GameObject* FindFirstActiveWithTag(int tag)
{
    // Untagged objects are linked into the other list, so this search is meant for tags other than
    // 0. Objects are appended as they are linked, so the one linked earliest is found first.
    IntrusiveList& list = GetTaggedActiveGameObjects();
    for (IntrusiveList::iterator it = list.begin(); it != list.end(); ++it)
    {
        GameObject* gameObject = static_cast<GameObjectListNode&>(*it).owner;
        if (gameObject->GetTag() == tag)
            return gameObject;
    }
    return nullptr;
}

// Appends to the vector without clearing it, so results of several tags can be gathered in one.
void CollectActiveWithTag(int tag, std::vector<GameObject*>& out)
{
    IntrusiveList& list = GetTaggedActiveGameObjects();
    for (IntrusiveList::iterator it = list.begin(); it != list.end(); ++it)
    {
        GameObject* gameObject = static_cast<GameObjectListNode&>(*it).owner;
        if (gameObject->GetTag() == tag)
            out.push_back(gameObject);
    }
}

namespace
{
// Whether any class has a handler for the message: when none has, delivering
// it to every game object would call nothing.
bool AnyClassReceives(const MessageHandler& handler, int messageID)
{
    for (int classID = 0; classID < handler.GetClassCount(); ++classID)
    {
        if (handler.HasMessageCallback(classID, messageID))
            return true;
    }
    return false;
}
} // namespace

void SendMessageToAllGameObjects(const MessageIdentifier& message, MessageData data)
{
    if (!AnyClassReceives(GetMessageHandler(), message.GetMessageID()))
        return;
    // The walk hands out the objects themselves: nothing runs between it and
    // the activity test, so they need no look-up by ID there.
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfClassID(GameObject::kClassID, &gameObjects);
    // IDs are kept instead of pointers because a receiver may destroy game objects that are still
    // waiting for their turn. Objects created during delivery are not in this snapshot and get no
    // message.
    std::vector<int> active;
    active.reserve(gameObjects.size());
    for (Object* object : gameObjects)
    {
        if (static_cast<GameObject*>(object)->IsActiveInScene())
            active.push_back(object->GetInstanceID());
    }
    // Instance IDs are unique, so a sorted vector is the ordered set.
    std::sort(active.begin(), active.end());
    for (int instanceID : active)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(instanceID));
        // Tested again just before delivery: an object destroyed meanwhile comes back as null, and
        // one switched off meanwhile is passed over.
        if (gameObject != nullptr && gameObject->IsActiveInScene())
            gameObject->SendMessage(message, data);
    }
}
