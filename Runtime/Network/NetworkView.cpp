/*
 * Sends the state of one observed component to other peers, applies state that arrives, and
 * carries script calls addressed by view ID. SendState splits the players into those due a change
 * and those due a full first state, packs once for each group and sends. ReceiveState unpacks
 * against the state kept from the last message, so in delta mode both ends must advance that base
 * together. RPCCall and RPCCallSpecificTarget write view ID and mode ahead of the arguments, and
 * ReceiveNetworkViewRPC reads that header in the same order before it relays or invokes.
 */
#include "Runtime/Network/NetworkView.h"

#include <set>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetRPC.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStateSerialization.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(NetworkView, &NetworkView::InitializeClass, &NetworkView::CleanupClass)

namespace
{
// Relayed calls are rebuilt on the stack up to this many bytes.
const size_t kRelayStackBytes = 1999;

// Works with or without a network manager: script methods can be reported before one exists, and
// those names go to a static function that needs no instance.
void RegisterScriptRPCName(const char* name)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterScriptRPC(name);
    else
        NetworkManager::RememberScriptRPC(name);
}
} // namespace

// Both list nodes carry a pointer back to this view, so the manager's lists can link it without
// allocating. A new view belongs to group 0 and has received no state.
NetworkView::NetworkView(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_StateSynchronization(kNetworkSyncReliableDeltaCompressed), m_Group(0),
      m_HasReceivedInitialState(false), m_ListNode(this), m_AllViewsNode(this)
{
    // The owner stays unknown until SetViewID works it out from an ID.
    m_OwnerAddress = SystemAddress::Unassigned();
}

NetworkView::~NetworkView()
{
    // Both nodes must leave their lists here, or the lists would go on pointing at a destroyed
    // view.
    m_ListNode.RemoveFromList();
    m_AllViewsNode.RemoveFromList();
}

void NetworkView::InitializeClass()
{
    SetRPCMethodRegistrationHook(&RegisterScriptRPCName);
}

void NetworkView::CleanupClass()
{
    // Clearing the hook keeps later method reports from reaching this class after its cleanup.
    SetRPCMethodRegistrationHook(nullptr);
}

// Group, scope and owner address are not transferred, so a loaded view starts with the
// constructor's values for them.
template <class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kRecordedFieldFlag0x10);
}

IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

void NetworkView::Reset()
{
    Behaviour::Reset();
    // An observed component that is already set is kept; an empty one falls back to the game
    // object's own Transform, if it has one.
    if (m_Observed.GetInstanceID() == 0)
        if (GameObject* go = GetGameObjectPtr())
            if (Component* transform = go->FindComponentOfClass(Transform::kClassID))
                m_Observed = PPtr<Component>(transform);
}

void NetworkView::Awake(AwakeFromLoadMode mode)
{
    Behaviour::Awake(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->AddToAllViews(*this);
    // Scene IDs are numbered within a level, so the manager's current prefix is added on load to
    // tell equal numbers from different levels apart. Allocated IDs have no prefix.
    if ((mode & kDidLoadFromDisk) != 0 && m_ViewID.IsSceneID() && manager != nullptr)
        m_ViewID.SetLevelPrefix(uint32_t(manager->GetLevelPrefix()));
    // This comes last so that a prefab ends up without an ID whatever was loaded; its copies must
    // not share one number.
    if (IsPrefab())
        m_ViewID = NetworkViewID::Unassigned();
}

void NetworkView::AttachToManagers()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // The manager may answer with a different ID, so the result replaces the stored one before the
    // view enters a list.
    if (m_ViewID.IsSceneID())
        m_ViewID = manager->ValidateSceneViewID(*this, m_ViewID);
    // The list is chosen from the mode at this moment. SetStateSynchronization just stores the new
    // mode and does not move the view between lists.
    if (m_StateSynchronization != kNetworkSyncOff)
        manager->AddToSynchronisedViews(*this);
    else
        manager->AddToNonSynchronisedViews(*this);
}

void NetworkView::DetachFromManagers()
{
    // The all-views node stays linked, so a detached view can still be found there until it is
    // destroyed.
    m_ListNode.RemoveFromList();
}

Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Component* component)
{
    m_Observed = PPtr<Component>(component);
}

void NetworkView::SetGroup(int group)
{
    // The group is used as a bit position in a 32-bit mask: group 5 tests bit 0x20. A number
    // outside 0 to 31 has no bit, so the old group is kept.
    if (group < 0 || group > 31)
    {
        ErrorStringObject("Groups must be between 0 and 31.", GetInstanceID());
        return;
    }
    m_Group = group;
}

void NetworkView::GrowScopeToPlayerSlots()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    size_t slots = manager != nullptr ? manager->GetPlayerSlotCount() : 0;
    // Added slots start in scope and existing ones keep their setting. With 2 entries and 5 slots,
    // entries 2 to 4 become true. The set is not shrunk here.
    if (m_Scope.size() < slots)
        m_Scope.resize(slots, true);
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
    {
        // Logged before the assignment below, while the old ID can still be read.
        manager->NetworkLog("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                            id.ToString().c_str());
        NetPeer* peer = manager->GetPeer();
        // Ownership is looked up from the new ID, not from m_ViewID, which still holds the old
        // one.
        int owner = manager->GetViewIDOwner(id);
        // Our own ID gives our own address. Otherwise the server looks up the owner's address,
        // while a client leaves it unassigned.
        if (owner == manager->GetPlayerID() && peer != nullptr)
            m_OwnerAddress = peer->GetInternalID();
        else if (manager->IsServer())
            m_OwnerAddress = manager->GetPlayerAddress(owner);
        else
            m_OwnerAddress = SystemAddress::Unassigned();
    }
    GrowScopeToPlayerSlots();
    m_ViewID = id;
}

bool NetworkView::GetScope(int playerIndex)
{
    if (playerIndex < 0)
        return false;
    // A slot not seen before counts as in scope. The answer is stored by growing the set, so this
    // query can change the view.
    if (size_t(playerIndex) >= m_Scope.size())
    {
        SetScope(playerIndex, true);
        return true;
    }
    return m_Scope.test(size_t(playerIndex));
}

void NetworkView::SetScope(int playerIndex, bool inScope)
{
    // A negative index would turn into a huge size_t below, so it is dropped first.
    if (playerIndex < 0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    const char* state = inScope ? "in" : "out of";
    if (size_t(playerIndex) >= m_Scope.size())
    {
        m_Scope.resize(size_t(playerIndex) + 1, false);
        m_Scope.set(size_t(playerIndex), inScope);
        if (manager != nullptr)
            manager->NetworkInfo("New scope index %d is now %s scope for %s", playerIndex, state,
                                 m_ViewID.ToString().c_str());
        return;
    }
    m_Scope.set(size_t(playerIndex), inScope);
    if (manager != nullptr)
        manager->NetworkInfo("Scope index %d is now %s scope for %s", playerIndex, state, m_ViewID.ToString().c_str());
}

void NetworkView::ClearInitialStateSent()
{
    // With the set empty, each player counts as new and gets the full state on the next send.
    m_InitialStateSent.resize(0);
    m_OwnerAddress = SystemAddress::Unassigned();
}

// Returns the slot to its starting condition, so the next player there inherits neither the sent
// mark nor a scope that was switched off. Slots beyond either set need no work.
void NetworkView::ForgetPlayerSlot(int playerIndex)
{
    if (playerIndex >= 0 && size_t(playerIndex) < m_InitialStateSent.size())
        m_InitialStateSent.reset(size_t(playerIndex));
    if (playerIndex >= 0 && size_t(playerIndex) < m_Scope.size())
        m_Scope.set(size_t(playerIndex), true);
}

std::string NetworkView::UnsupportedObservedMessage(const char* className)
{
    return StringPrintf("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                        className);
}

// State.

NetworkView::PackResult NetworkView::PackState(BitStream& stream, int messageID, bool deltaAgainstLastSent,
                                               std::vector<uint8_t>& snapshot)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // SendState passes the same stream and snapshot for both of its packings, so what the first
    // one left must be cleared.
    stream.Reset();
    snapshot.clear();
    Component* observed = GetObserved();
    if (observed == nullptr || manager == nullptr)
        return kPackNothing;
    // A client that uses the proxy puts this byte ahead of the whole message, before the
    // timestamp.
    if (manager->GetUseProxy() && manager->IsClient())
        stream.WriteUInt8(133);
    stream.WriteUInt8(kNetMsgTimestamp);
    stream.WriteUInt64(GetNetTime());
    stream.WriteUInt8(uint8_t(messageID));
    // An ID too large for its wire forms cannot be addressed by the receiver, so nothing is sent.
    if (!m_ViewID.Write(stream))
        return kPackNothing;

    const bool delta = m_StateSynchronization == kNetworkSyncReliableDeltaCompressed;
    const std::vector<uint8_t> empty;
    // The reference and the packer's pointer both look into one of these vectors, so neither may
    // be changed or destroyed while the packer is in use.
    const std::vector<uint8_t>& base = deltaAgainstLastSent ? m_LastSentState : empty;
    // A snapshot is collected in delta mode alone. In the other modes it stays empty, and the
    // caller's swap then leaves an empty base.
    BitstreamPacker packer(stream, delta ? &snapshot : nullptr, base.data(), base.size(), false);
    NetworkMessageInfoData info;
    info.viewID = m_ViewID;
    ObservedStateResult result = SerializeObservedState(*observed, packer, info);
    if (result == kObservedStateUnsupported)
    {
        ErrorStringObject(UnsupportedObservedMessage(Object::ClassName(observed).c_str()), GetInstanceID());
        return kPackNothing;
    }
    // Unchanged still means that a complete message is in the stream: SendState ignores it for
    // updates but sends it as a first state.
    return packer.HasChanged() ? kPackChanged : kPackUnchanged;
}

namespace
{
// Sends straight to the player, or wrapped for the proxy when the player is reached through it.
// False means that there is no peer or that its Send failed.
bool SendStateTo(NetworkManager& manager, const ConnectedPlayer& player, const BitStream& stream,
                 NetReliability reliability)
{
    NetPeer* peer = manager.GetPeer();
    if (peer == nullptr)
        return false;
    if (!player.proxied)
        return peer->Send(stream, kNetPriorityHigh, reliability, 0, player.address, false);
    // Through the proxy: 134, the player's address in its wire form, then the message.
    BitStream relayed;
    relayed.WriteUInt8(134);
    player.address.Write(relayed);
    relayed.WriteBytes(stream.GetData(), stream.GetNumberOfBytesUsed());
    return peer->Send(relayed, kNetPriorityHigh, reliability, 0, manager.GetProxyAddress(), false);
}
} // namespace

void NetworkView::SendState(const SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // The two lists below hold pointers into this local vector, so it must stay alive and
    // unmodified until the sends are done.
    const std::vector<ConnectedPlayer> players = manager->GetPlayers();
    std::vector<const ConnectedPlayer*> updates;
    std::vector<const ConnectedPlayer*> initials;
    for (const ConnectedPlayer& player : players)
    {
        if (manager->IsServer())
        {
            // A broadcast skips the target, a plain send picks it alone. With players A, B, C and
            // target B, the first reaches A and C, the second B. A client applies no address or
            // group filter.
            bool addressed = broadcast ? player.address != target : player.address == target;
            if (!addressed || !manager->GetSendingEnabled(player.address, m_Group))
                continue;
        }
        // GetScope answers false for a negative slot, which keeps the conversion to size_t below
        // valid.
        if (!GetScope(player.slotIndex))
            continue;
        size_t slot = size_t(player.slotIndex);
        // A marked slot already holds a base to apply changes to; an unmarked one needs the full
        // state first.
        if (slot < m_InitialStateSent.size() && m_InitialStateSent.test(slot))
        {
            updates.push_back(&player);
            continue;
        }
        if (slot < m_InitialStateSent.size())
            manager->NetworkInfo("Initial state being sent to index %d", player.slotIndex);
        else
            m_InitialStateSent.resize(slot + 1, false);
        m_InitialStateSent.set(slot);
        initials.push_back(&player);
    }

    const bool unreliable = m_StateSynchronization == kNetworkSyncUnreliable;
    BitStream stream;
    std::vector<uint8_t> snapshot;
    if (!updates.empty())
    {
        // One packing serves the whole group, since they share m_LastSentState as base. Without a
        // change nothing goes out and the base stays.
        if (PackState(stream, kNetMsgStateUpdate, true, snapshot) == kPackChanged)
        {
            // Delta messages build on each other and must arrive complete and in order. In
            // unreliable mode a lost message is replaced by the next one.
            NetReliability reliability = unreliable ? kNetUnreliableSequenced : kNetReliableOrdered;
            for (const ConnectedPlayer* player : updates)
                if (!SendStateTo(*manager, *player, stream, reliability))
                    manager->NetworkError(player->proxied ? "Failed to send relayed state update"
                                                          : "Failed to send state update");
            // The state just sent becomes the base for the next change.
            m_LastSentState.swap(snapshot);
        }
    }
    // Full states are packed after the updates because the swap below replaces the base. In the
    // reverse order the update would be compared with the state just taken and could find nothing
    // to send.
    if (!initials.empty() && PackState(stream, kNetMsgStateUpdateReliable, false, snapshot) != kPackNothing)
    {
        // The first state goes reliably whatever the changed flag says.
        for (const ConnectedPlayer* player : initials)
            if (!SendStateTo(*manager, *player, stream, kNetReliableOrdered))
                manager->NetworkError(player->proxied ? "Failed to send relayed initial update"
                                                      : "Failed to send initial update");
        m_LastSentState.swap(snapshot);
    }
}

void NetworkView::ReceiveState(BitStream& stream, const NetworkMessageInfoData& info, int messageID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const bool delta = m_StateSynchronization == kNetworkSyncReliableDeltaCompressed;
    // A change can't be applied without the full state it builds on, so early updates are dropped
    // until that state arrives.
    if (messageID == kNetMsgStateUpdate && delta && !m_HasReceivedInitialState)
    {
        LogString(StringPrintf("Received state update for view ID %s but no initial state has ever been sent. "
                               "Ignoring message.\n",
                               m_ViewID.ToString().c_str()));
        return;
    }
    const bool initial = messageID == kNetMsgStateUpdateReliable;
    const std::vector<uint8_t> empty;
    // The full state was packed against an empty base, so it must be read against one too; updates
    // use the last state received.
    const std::vector<uint8_t>& base = initial ? empty : m_LastReceivedState;
    std::vector<uint8_t> snapshot;
    BitstreamPacker packer(stream, delta ? &snapshot : nullptr, base.data(), base.size(), true);

    Component* observed = GetObserved();
    if (observed == nullptr)
    {
        WarningString("Receiving state for an object whose network view exists but the observed object no longer "
                      "exists");
        return;
    }
    ObservedStateResult result = SerializeObservedState(*observed, packer, info);
    if (result == kObservedStateUnsupported)
    {
        ErrorStringObject("Network View synchronization error. Received packet but the observed class is not "
                          "supported as a synchronization type",
                          GetInstanceID());
        return;
    }
    // Returning before the swap keeps the previous base in place after a failed read.
    if (result == kObservedStateReadFailed)
    {
        if (manager != nullptr)
            manager->NetworkError("State update for view ID %s could not be read and was dropped",
                                  m_ViewID.ToString().c_str());
        return;
    }
    if (initial)
        m_HasReceivedInitialState = true;
    // Reached after a successful read alone. Outside delta mode the snapshot is empty, so this
    // clears the kept state.
    m_LastReceivedState.swap(snapshot);
}

// Remote calls.

NetworkManager* NetworkView::ManagerForSendingRPC(const std::string& name) const
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPeerType() == kNetworkDisconnected)
    {
        ErrorStringObject("Can't send RPC function since no connection was started.", GetInstanceID());
        return nullptr;
    }
    // The view's group selects one bit of the sending mask; group 3 tests 0x8. A cleared bit drops
    // the call with an information message instead of an error.
    if ((manager->GetGlobalSendingGroups() & (1u << (m_Group & 31))) == 0)
    {
        manager->NetworkInfo("RPC %s is ignored since the group of its network view is disabled.", name.c_str());
        return nullptr;
    }
    // Callers dereference the game object without checking it, so a view without one yields null
    // as well.
    return GetGameObjectPtr() != nullptr ? manager : nullptr;
}

void NetworkView::RPCCall(const std::string& name, int mode, _MonoArray* args)
{
    NetworkManager* manager = ManagerForSendingRPC(name);
    if (manager == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    BitStream stream;
    if (!m_ViewID.Write(stream))
    {
        ErrorStringObject(StringPrintf("RPC %s can't be sent: view ID %s has no wire form", name.c_str(),
                                       m_ViewID.ToString().c_str()),
                          GetInstanceID());
        return;
    }
    // Three bits hold the target and the buffering flag: mode 6 is binary 110, target 2 (all) with
    // buffering.
    uint8_t modeBits = uint8_t(mode & 7);
    stream.WriteBits(&modeBits, 3);
    // The arguments rarely start on a byte boundary, so their position is kept in bits for the
    // local call to skip to.
    const size_t argumentStart = stream.GetNumberOfBitsUsed();
    if (!PackRPCArguments(*go, name.c_str(), stream, args, *this))
        return;

    // The local call may destroy this view: take what the send needs first.
    const NetworkViewID viewID = m_ViewID;
    const int group = m_Group;
    // Masking off the buffering flag makes modes 2 and 6 both run here. The local call reads the
    // packed arguments back, so it takes the same path as an arriving one.
    if ((mode & 3) == kRPCAll)
    {
        BitStream local(stream.GetData(), stream.GetNumberOfBytesUsed(), true);
        local.SkipBits(argumentStart);
        NetPeer* peer = manager->GetPeer();
        SystemAddress own = peer != nullptr ? peer->GetInternalID() : SystemAddress::Unassigned();
        InvokeRPC(*go, name.c_str(), local, own, viewID, GetNetTime(), *this);
    }
    // Uses the copies taken above and no member, since the view may be gone by now.
    manager->SendRPC(name, mode, stream, viewID, group);
}

void NetworkView::RPCCallSpecificTarget(const std::string& name, int playerID, _MonoArray* args)
{
    NetworkManager* manager = ManagerForSendingRPC(name);
    if (manager == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    BitStream stream;
    if (!m_ViewID.Write(stream))
        return;
    uint8_t modeBits = kRPCSpecificTarget;
    stream.WriteBits(&modeBits, 3);
    // The bit after the mode says whether a relay is needed: 0 for a player we can reach directly,
    // 1 followed by the player number when a client asks the server to pass the call on.
    const ConnectedPlayer* direct = manager->GetPlayer(playerID);
    if (direct != nullptr)
        stream.Write0();
    else if (manager->IsClient())
    {
        stream.Write1();
        stream.WriteInt32(playerID);
    }
    else
    {
        ErrorStringObject("Can't send RPC function because the target is not connected to the server.",
                          GetInstanceID());
        return;
    }
    if (!PackRPCArguments(*go, name.c_str(), stream, args, *this))
        return;
    // A relayed call goes to the server, which reads the target from the header. If no server
    // entry is found either, nothing is sent.
    const ConnectedPlayer* target = direct != nullptr ? direct : manager->GetPlayer(manager->GetServerPlayerID());
    if (target != nullptr)
    {
        ConnectedPlayer copy = *target;
        manager->SendRPCToPlayer(name, copy, stream, m_Group);
    }
}

void NetworkView::ReceiveNetworkViewRPC(const NetRPCParameters& call)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // Bits are rounded up to whole bytes: 21 bits need 3.
    const size_t byteCount = (size_t(call.numberOfBitsOfData) + 7) / 8;
    BitStream stream(call.input, byteCount, false);
    const std::string sender = call.sender.ToString();
    // The escaped name is for log texts. Lookup, relay and invocation use call.functionName as it
    // arrived.
    const std::string name = EscapeWireText(call.functionName);
    NetworkViewID viewID;
    uint8_t mode = 0;
    if (!viewID.Read(stream) || !stream.ReadBits(&mode, 3))
    {
        manager->NetworkError("RPC '%s' from %s was dropped: its header could not be read", name.c_str(),
                              sender.c_str());
        return;
    }
    manager->NetworkLog("Received RPC '%s'- mode %d - sender %s", name.c_str(), mode & 3, sender.c_str());

    if ((mode & 3) == kRPCSpecificTarget)
    {
        bool relay = false;
        if (!stream.ReadBit(relay))
        {
            manager->NetworkError("RPC '%s' from %s was dropped: its header could not be read", name.c_str(),
                                  sender.c_str());
            return;
        }
        if (relay)
        {
            int32_t target = 0;
            // Relaying is the server's job, so a client refuses the request without reading the
            // target.
            if (!manager->IsServer() || !stream.ReadInt32(target))
            {
                manager->NetworkError("RPC '%s' from %s asked for a relay that was refused", name.c_str(),
                                      sender.c_str());
                return;
            }
            // The relayed call: the same header without the target, then the
            // unread argument bits as they came.
            const size_t remaining = size_t(call.numberOfBitsOfData) - stream.GetReadOffset();
            const size_t remainingBytes = (remaining + 7) / 8;
            uint8_t stackBuffer[kRelayStackBytes];
            std::vector<uint8_t> heapBuffer;
            uint8_t* buffer = stackBuffer;
            // Up to 1999 bytes fit the stack buffer; 2000 or more move to the heap vector, which
            // frees itself on return.
            if (remainingBytes > kRelayStackBytes)
            {
                heapBuffer.resize(remainingBytes);
                buffer = heapBuffer.data();
            }
            if (remaining != 0 && !stream.ReadBits(buffer, remaining))
                return;
            BitStream relayed;
            viewID.Write(relayed);
            relayed.WriteBits(&mode, 3);
            // The relay bit is cleared, so the receiver runs the call instead of asking for
            // another relay.
            relayed.Write0();
            if (remaining != 0)
                relayed.WriteBits(buffer, remaining);
            manager->RelayRPCToPlayer(call.functionName, relayed, target);
            return;
        }
    }

    NetworkView* view = manager->ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        manager->NetworkError("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                              name.c_str(), viewID.ToString().c_str());
        return;
    }
    // The receiving check depends on both the sender and the view's group, so it has to wait until
    // the view is found.
    if (!manager->GetReceivingEnabled(call.sender, view->GetGroup()))
    {
        manager->NetworkInfo("RPC %s is ignored since the group of the network view is disabled.", name.c_str());
        return;
    }
    const size_t argumentStart = stream.GetReadOffset();
    // A second stream over the same bytes starts at the header, while the first one has already
    // moved past it.
    BitStream whole(call.input, byteCount, false);
    // Relaying comes before the local invocation because the script may destroy the view, whose
    // group is needed here.
    manager->RelayRPC(call.functionName, mode, viewID, view->GetGroup(), call.remoteTimestamp, call.sender, whole);
    GameObject* go = view->GetGameObjectPtr();
    if (go == nullptr)
        return;
    // SkipBits is relative, so the position is reset first to land exactly on the first argument
    // bit.
    stream.ResetReadPointer();
    stream.SkipBits(argumentStart);
    InvokeRPC(*go, call.functionName, stream, call.sender, viewID, call.remoteTimestamp, *view);
}
