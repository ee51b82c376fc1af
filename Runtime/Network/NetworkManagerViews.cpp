// The network manager's side of the network views: its view lists and
// lookup, remote calls sent, relayed and buffered, the removal of buffered
// calls, the state-update reader, and objects instantiated and destroyed on
// every peer.

#include <cmath>
#include <set>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ObjectServices.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetRPC.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Both the sending methods here and the peers' registered handlers depend on these exact texts,
// because a remote call is matched by its name. When a server passes such a call on, it reuses the
// name from the call itself.
const char* const kNetworkInstantiate = "__RPCNetworkInstantiate";
const char* const kNetworkDestroy = "__RPCNetworkDestroy";
// View-ID lists of instantiate stay on the stack up to this many IDs.
const size_t kStackViewIDs = 166;
// Stands for "the game object itself" where a component index is expected. It travels as one char,
// so 0 to 254 remain for real components, and the reader must widen it through uint8_t to get 255
// back instead of -1.
const int kGameObjectComponentIndex = 255;

// The set lives inside the function so that it is built on first use. Names can therefore be
// remembered before a manager or a peer exists, and they outlast both. A name reported twice is
// held once.
std::set<std::string>& ScriptRPCNames()
{
    static std::set<std::string> names;
    return names;
}

// Looks at the low eight bits and yields a mask bit for groups 0 to 31, otherwise 0. Group 3 gives
// 8, group 259 also gives 8 (259 & 0xFF is 3), and group 40 gives 0. The range test is needed
// because shifting a 32-bit value by 32 or more is undefined. A result of 0 matches no mask, so
// callers treat such a group as not selected.
uint32_t GroupBit(uint32_t group)
{
    uint32_t g = group & 0xFFu;
    return g < 32 ? (1u << g) : 0u;
}

// The casts are unchecked: the node must come from one of the manager's view lists, whose nodes
// are BehaviourListNodes owned by a NetworkView.
NetworkView* ViewOfNode(IntrusiveListNode* node)
{
    return static_cast<NetworkView*>(static_cast<BehaviourListNode*>(node)->owner);
}

// The iterator steps on from the current node after the callback returns, so the callback must not
// unlink the view it is given. Code that sends or destroys first copies views or IDs into a vector
// and works from that.
template <class Function>
void ForEachView(IntrusiveList& list, Function function)
{
    for (IntrusiveList::iterator it = list.begin(); it != list.end(); ++it)
        function(*ViewOfNode(it.GetNode()));
}

// The network views of a hierarchy in walk order: the game object's
// components in order, then each child's hierarchy, depth first.
void CollectViews(GameObject& gameObject, std::vector<NetworkView*>& views, std::vector<MonoBehaviour*>* scripts)
{
    // The walk order is part of the instantiate protocol. Instantiate allocates one ID per view of
    // the prefab in this order, and InstantiateReceived hands them to the clone's views in the
    // same order. With one view on the root and one on a child, the root takes ids[0] and the
    // child ids[1]. A change to the order has to reach all peers together, or the same ID would
    // name different views.
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        if (Object::IsDerivedFrom(component, NetworkView::kClassID))
            views.push_back(static_cast<NetworkView*>(component));
        else if (scripts != nullptr && Object::IsDerivedFrom(component, MonoBehaviour::kClassID))
            scripts->push_back(static_cast<MonoBehaviour*>(component));
    }
    // Children are reached through the transform, so an object without one ends its branch here.
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int c = 0; c < transform->GetChildrenCount(); ++c)
        if (Transform* child = transform->GetChild(c))
            if (GameObject* childObject = child->GetGameObjectPtr())
                CollectViews(*childObject, views, scripts);
}

// Maps a game object to itself and a component to the object it sits on. Null, or an object of
// another kind, gives null, which callers use as the test for "not something that can be
// instantiated".
GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (Object::IsDerivedFrom(object, GameObject::kClassID))
        return static_cast<GameObject*>(object);
    if (Object::IsDerivedFrom(object, Component::kClassID))
        return static_cast<Component*>(object)->GetGameObjectPtr();
    return nullptr;
}

// A list of view IDs on the stack while it is small, on the heap beyond.
class ViewIDList
{
public:
    void PushBack(const NetworkViewID& id)
    {
        if (m_Count < kStackViewIDs)
            m_Stack[m_Count] = id;
        else
        {
            // The first ID that no longer fits moves the whole list over: with 166 IDs on the
            // stack, the 167th copies those 166 and is then appended. Later pushes find the heap
            // filled and just append. Since the heap then holds the complete list, operator[] can
            // choose the storage by asking whether the heap is empty.
            if (m_Heap.empty())
                m_Heap.assign(m_Stack, m_Stack + kStackViewIDs);
            m_Heap.push_back(id);
        }
        ++m_Count;
    }
    size_t Size() const { return m_Count; }
    // The index is not checked, so callers stay below Size(). A reference obtained here may dangle
    // after another PushBack, since the vector can reallocate.
    const NetworkViewID& operator[](size_t i) const { return m_Heap.empty() ? m_Stack[i] : m_Heap[i]; }

private:
    NetworkViewID m_Stack[kStackViewIDs];
    std::vector<NetworkViewID> m_Heap;
    size_t m_Count = 0;
};
} // namespace

// View lists.

void NetworkManager::AddToAllViews(NetworkView& view)
{
    // This node is separate from the one the other two lists use, so a view can be in m_AllViews
    // and in one of those lists at the same time.
    m_AllViews.PushBack(view.GetAllViewsNode());
}

void NetworkManager::AddToSynchronisedViews(NetworkView& view)
{
    // The synchronised and non-synchronised lists share the view's single list node, so a view is
    // in at most one of them.
    m_SynchronisedViews.PushBack(view.GetListNode());
}

void NetworkManager::AddToNonSynchronisedViews(NetworkView& view)
{
    m_NonSynchronisedViews.PushBack(view.GetListNode());
}

NetworkView* NetworkManager::FindAttachedView(const NetworkViewID& id)
{
    // A linear search through the two attached lists. A view that is in m_AllViews alone is not
    // found, and a miss is silent, unlike in ViewIDToNetworkView.
    for (IntrusiveList* list : {&m_SynchronisedViews, &m_NonSynchronisedViews})
        for (IntrusiveList::iterator it = list->begin(); it != list->end(); ++it)
            if (ViewOfNode(it.GetNode())->GetViewID() == id)
                return ViewOfNode(it.GetNode());
    return nullptr;
}

NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id)
{
    NetworkView* view = FindAttachedView(id);
    if (view == nullptr)
        NetworkError("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
    return view;
}

NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView& view, const NetworkViewID& id)
{
    // An ID is kept when it is a scene ID, its number is not 0 and no other attached view uses it.
    // Otherwise a new one is derived from the highest scene number in m_AllViews: with 1, 2 and 7
    // present the result is 8, and with none it is 1. The view itself is not changed, so the
    // caller has to store the result.
    bool taken = false;
    for (IntrusiveList* list : {&m_SynchronisedViews, &m_NonSynchronisedViews})
        ForEachView(*list, [&](NetworkView& other) {
            // The view being checked may already be in a list with this very ID, which must not
            // count as a clash.
            if (&other != &view && other.GetViewID() == id)
                taken = true;
        });
    if (id.IsSceneID() && id.GetIDNumber() != 0 && !taken)
        return id;
    LogString(StringPrintf("Fixing invalid scene view ID %s", id.ToString().c_str()));
    uint32_t highest = 0;
    // The search for the highest number covers m_AllViews rather than the attached lists, so
    // numbers held by views that are currently not attached are avoided too.
    ForEachView(m_AllViews, [&](NetworkView& other) {
        if (other.GetViewID().IsSceneID() && other.GetViewID().GetIDNumber() > highest)
            highest = other.GetViewID().GetIDNumber();
    });
    return NetworkViewID::Scene(highest + 1);
}

void NetworkManager::SendStates()
{
    // Views are gathered before the first send, so the loop does not depend on the list's links
    // staying unchanged. The vector holds plain pointers, so sending must not delete a view.
    std::vector<NetworkView*> views;
    ForEachView(m_SynchronisedViews, [&](NetworkView& view) { views.push_back(&view); });
    // The peer is used without a test; this must run while one exists.
    const SystemAddress own = m_Peer->GetInternalID();
    for (NetworkView* view : views)
    {
        // The global mask decides per group whether state goes out at all. With a mask of 5 (bits
        // 0 and 2), views in groups 0 and 2 are sent and those in group 1 are skipped.
        if ((m_GlobalSendingGroups & GroupBit(uint32_t(view->GetGroup()))) == 0)
            continue;
        // A server passes on state for each remaining view but leaves out the owner, from whom
        // that state comes. A client sends just the views whose owner address is its own, and to
        // the server alone. This mirrors the checks in HandleStateUpdate, which would drop
        // anything else.
        if (m_PeerType == kNetworkServer)
            view->SendStateToAllButOwner();
        else if (m_PeerType == kNetworkClient && view->GetOwnerAddress() == own)
            view->SendState(m_ServerAddress, false);
    }
}

void NetworkManager::ForgetViewStates()
{
    // Walking m_AllViews instead of the synchronised list also reaches views that are in neither
    // attached list at the moment, so none keeps an outdated flag for when it is attached again.
    ForEachView(m_AllViews, [](NetworkView& view) { view.ClearInitialStateSent(); });
    m_RPCBuffer.clear();
}

void NetworkManager::ForgetPlayerSlot(int slot)
{
    ForEachView(m_AllViews, [slot](NetworkView& view) { view.ForgetPlayerSlot(slot); });
}

// The state-update reader.

void NetworkManager::HandleStateUpdate(NetPacket& packet)
{
    // The packet holds an optional timestamp header, the message identifier, the view ID and then
    // the state. It is checked in stages: readable, view known, group enabled for this sender, and
    // finally whether the sender may speak for the view. The view is not touched until all stages
    // have passed.
    BitStream in(packet.data, packet.length, false);
    uint8_t identifier = 0;
    NetworkMessageInfoData info;
    in.ReadUInt8(identifier);
    // With a timestamp in front, the first byte only announces it, and the real identifier follows
    // the 64-bit time. It is read into the same variable so the code below handles both forms
    // alike. The time is in milliseconds and stored as seconds: 2500 becomes 2.5.
    if (identifier == kNetMsgTimestamp)
    {
        uint64_t time = 0;
        if (!in.ReadUInt64(time) || !in.ReadUInt8(identifier))
        {
            ReportMalformed(kNetMsgTimestamp, packet.address);
            return;
        }
        info.timestamp = double(time) / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Read(in))
    {
        ReportMalformed(identifier, packet.address);
        return;
    }
    // An unknown address gives -1 here; the server branch below refuses it.
    info.sender = GetPlayerIDFromAddress(packet.address);
    info.viewID = viewID;
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        NetworkError("Received state update for view id' %s' but the NetworkView doesn't exist",
                     viewID.ToString().c_str());
        return;
    }
    if (!GetReceivingEnabled(packet.address, view->GetGroup()))
    {
        NetworkInfo("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (m_PeerType == kNetworkClient)
    {
        // On a client, a view with an assigned owner address counts as its own. Its state
        // originates here, so an incoming update must not overwrite it.
        if (!view->GetOwnerAddress().IsUnassigned())
        {
            NetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // When the proxy is in use, the server's packets arrive from the proxy's address, so that
        // is the address to compare with.
        SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (packet.address != expected)
        {
            NetworkError("State update was received from someone else than the server. Packet was ignored. Sender "
                         "was %s",
                         packet.address.ToString().c_str());
            return;
        }
    }
    else if (m_PeerType == kNetworkServer)
    {
        // Only the view's owner sends its state; the server owns scene views.
        int owner = m_Allocator.FindOwner(viewID);
        if (info.sender == -1 || owner != info.sender)
        {
            NetworkError("State update for view ID %s from %s was ignored because that player does not own the view",
                         viewID.ToString().c_str(), packet.address.ToString().c_str());
            return;
        }
    }
    else
        return;
    // The stream now stands just behind the view ID, where the state begins. The identifier goes
    // along so the view can tell the reliable from the plain kind of update.
    view->ReceiveState(in, info, identifier);
}

// Remote calls.

void NetworkManager::RememberScriptRPC(const char* name)
{
    if (name != nullptr && name[0] != '\0')
        ScriptRPCNames().insert(name);
}

void NetworkManager::RegisterScriptRPC(const char* name)
{
    // Remembering comes first and needs no peer, so a name reported early is still there when
    // RegisterScriptRPCs runs for a new peer. Null and empty names are ignored in both steps.
    RememberScriptRPC(name);
    if (m_Peer != nullptr && name != nullptr && name[0] != '\0')
        m_Peer->RegisterAsRemoteProcedureCall(name, &NetworkView::ReceiveNetworkViewRPC);
}

void NetworkManager::RegisterScriptRPCs()
{
    // Needs an existing peer, whose registrations start out without the script names. One handler
    // serves them all; it tells the methods apart by the call, not by the registration.
    for (const std::string& name : ScriptRPCNames())
        m_Peer->RegisterAsRemoteProcedureCall(name.c_str(), &NetworkView::ReceiveNetworkViewRPC);
}

bool NetworkManager::SendRPCPlain(const std::string& name, const BitStream& stream, NetPriority priority,
                                  const SystemAddress& target, const uint64_t* timestamp, const NetRPCRelay& relay)
{
    if (m_Peer == nullptr)
        return false;
    // A relayed call is addressed to the proxy, and its real destination travels in relay.client.
    // The target argument is then not used.
    const SystemAddress& to = relay.kind == NetRPCRelay::kNone ? target : m_ProxyAddress;
    // Delivery is reliable and ordered because later calls depend on earlier ones: an instantiate
    // has to arrive before calls on the views it creates. A null timestamp sends the call without
    // one.
    return m_Peer->RPC(name.c_str(), &stream, priority, kNetReliableOrdered, 0, to, false, timestamp, relay);
}

void NetworkManager::SendRPC(const std::string& name, int mode, const BitStream& stream, const NetworkViewID& viewID,
                             int group)
{
    const uint64_t now = GetNetTime();
    // A client hands its call to the server and does not look at mode or viewID here; passing on
    // and buffering happen in the server's RelayRPC. A server sends to its players directly and
    // buffers the call itself. When disconnected, nothing is sent.
    if (m_PeerType == kNetworkClient)
    {
        if (m_UseProxy && GetSendingEnabled(m_ServerAddress, group))
        {
            NetworkLog("Performing proxied RPC '%s' to server %s", name.c_str(), m_ServerAddress.ToString().c_str());
            NetRPCRelay relay;
            relay.kind = NetRPCRelay::kToServer;
            // Despite its name, this field holds the final destination in both directions: the
            // server's address for kToServer, the player's for kToClient.
            relay.client = m_ServerAddress;
            if (!SendRPCPlain(name, stream, kNetPriorityHigh, m_ServerAddress, &now, relay))
                NetworkError("Couldn't send proxied RPC function '%s' to proxy server\n", name.c_str());
            return;
        }
        if (!SendRPCPlain(name, stream, kNetPriorityHigh, m_ServerAddress, &now, NetRPCRelay()))
            NetworkError("Couldn't send RPC function '%s' to server\n", name.c_str());
        return;
    }
    if (m_PeerType != kNetworkServer)
        return;
    // An unassigned address as the exclusion leaves no player out. The call is not run on this
    // machine by this method, so a caller that wants that, such as Instantiate, does it
    // separately.
    SendRPCToAll(name, stream, kNetPriorityHigh, SystemAddress::Unassigned(), &now, group);
    NetworkInfo("Sent RPC call '%s' to all connected clients\n", name.c_str());
    // The entry is stored under the server's own player ID, which is what RemoveRPCs later
    // compares with.
    if (mode & kRPCBuffered)
        AddToRPCBuffer(name, m_PlayerID, viewID, group, stream);
}

void NetworkManager::SendRPCToPlayer(const std::string& name, const ConnectedPlayer& target, const BitStream& stream,
                                     int group)
{
    const uint64_t now = GetNetTime();
    // A group disabled for this target drops the call without an error.
    if (!GetSendingEnabled(target.address, group))
        return;
    NetRPCRelay relay;
    bool sent;
    if (m_PeerType == kNetworkClient && m_UseProxy)
    {
        NetworkLog("Client sending specific target RPC '%s' to %s", name.c_str(), target.address.ToString().c_str());
        relay.kind = NetRPCRelay::kToServer;
        relay.client = target.address;
        sent = SendRPCPlain(name, stream, kNetPriorityHigh, target.address, &now, relay);
    }
    else if (m_PeerType == kNetworkServer && target.proxied)
    {
        NetworkLog("Server sending specific target RPC '%s' to %s", name.c_str(), target.address.ToString().c_str());
        relay.kind = NetRPCRelay::kToClient;
        relay.client = target.address;
        sent = SendRPCPlain(name, stream, kNetPriorityHigh, target.address, &now, relay);
    }
    else
        sent = SendRPCPlain(name, stream, kNetPriorityHigh, target.address, &now, relay);
    if (!sent)
        NetworkError("Couldn't send RPC function '%s'\n", name.c_str());
}

int NetworkManager::SendRPCToAll(const std::string& name, const BitStream& stream, NetPriority priority,
                                 const SystemAddress& excluded, const uint64_t* timestamp, int group)
{
    // Works on a copy, so a change to m_Players during the sends cannot invalidate the loop.
    const std::vector<ConnectedPlayer> players = m_Players;
    for (const ConnectedPlayer& player : players)
    {
        // Players on their way out are skipped along with the excluded address and those for whom
        // the group is switched off.
        if (player.address == excluded || player.leaving || !GetSendingEnabled(player.address, group))
            continue;
        if (player.proxied)
        {
            NetRPCRelay relay;
            relay.kind = NetRPCRelay::kToClient;
            relay.client = player.address;
            if (!SendRPCPlain(name, stream, priority, player.address, timestamp, relay))
                NetworkError("Couldn't send RPC function '%s' through proxy\n", name.c_str());
        }
        else if (!SendRPCPlain(name, stream, priority, player.address, timestamp, NetRPCRelay()))
            NetworkError("Couldn't send RPC function '%s'\n", name.c_str());
    }
    return int(players.size());
}

void NetworkManager::RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, int group,
                              uint64_t timestamp, const SystemAddress& sender, const BitStream& stream)
{
    // The name came from a peer, so it is escaped for the log. The sends below use it unescaped,
    // since the receivers look it up by its exact text.
    NetworkLog("Relay RPC - name: %s - mode %d - sender %s", EscapeWireText(name).c_str(), mode & 3,
               sender.ToString().c_str());
    if (m_PeerType != kNetworkServer)
        return;
    // A time of 0 means the call came without a timestamp, and it is passed on without one too.
    // Otherwise the original time is kept, so receivers see when the caller sent it and not when
    // the server relayed it.
    const uint64_t* stamp = timestamp != 0 ? &timestamp : nullptr;
    // The low two bits of the mode name the targets and the buffered flag is tested separately, so
    // a call can be buffered whether or not it is passed on now. The sender is left out for "all"
    // as well; in the case of instantiate, it has already run the call itself.
    if ((mode & 3) == kRPCOthers || (mode & 3) == kRPCAll)
        SendRPCToAll(name, stream, kNetPriorityHigh, sender, stamp, group);
    // Filed under the sender's ID, not the server's, so that player's later removal request finds
    // it.
    if (mode & kRPCBuffered)
        AddToRPCBuffer(name, GetPlayerIDFromAddress(sender), viewID, group, stream);
}

void NetworkManager::RelayRPCToPlayer(const std::string& name, const BitStream& stream, int targetPlayerID)
{
    const std::string text = EscapeWireText(name);
    const ConnectedPlayer* target = GetPlayer(targetPlayerID);
    if (target == nullptr)
    {
        NetworkError("Couldn't relay RPC call '%s' because the player %d is not connected", text.c_str(),
                     targetPlayerID);
        return;
    }
    // Unlike RelayRPC, this stamps the call with the server's current time.
    const uint64_t now = GetNetTime();
    NetRPCRelay relay;
    if (target->proxied)
    {
        NetworkLog("Server sending proxied relay specific target RPC '%s' to %s", text.c_str(),
                   target->address.ToString().c_str());
        relay.kind = NetRPCRelay::kToClient;
        relay.client = target->address;
    }
    if (!SendRPCPlain(name, stream, kNetPriorityHigh, target->address, &now, relay))
        NetworkError("Couldn't relay RPC call '%s'", text.c_str());
}

void NetworkManager::AddToRPCBuffer(const std::string& name, int playerID, const NetworkViewID& viewID, int group,
                                    const BitStream& stream)
{
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.playerID = playerID;
    entry.group = uint32_t(group);
    // The bytes are copied because the stream belongs to the caller and may be a local variable,
    // while the entry stays until it is removed. Whole bytes are kept: a call of 13 bits is stored
    // as 2 bytes and replayed as 16 bits.
    entry.data.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(entry);
    NetworkInfo("Added RPC '%s' to buffer.", EscapeWireText(name).c_str());
}

void NetworkManager::SendRPCBuffer(const ConnectedPlayer& player)
{
    // Replayed calls carry the time of the replay, not that of the original call. They go out in
    // the order they were buffered, so an instantiate precedes later calls on its views. The
    // buffer is left as it is for the next player.
    const uint64_t now = GetNetTime();
    for (const BufferedRPC& entry : m_RPCBuffer)
    {
        BitStream stream(entry.data.data(), entry.data.size(), false);
        NetRPCRelay relay;
        if (player.proxied)
        {
            relay.kind = NetRPCRelay::kToClient;
            relay.client = player.address;
        }
        if (!SendRPCPlain(entry.name, stream, kNetPriorityHigh, player.address, &now, relay))
            NetworkError(player.proxied ? "Couldn't send buffered RPCs to proxied client"
                                        : "Couldn't send buffered RPCs to client");
    }
}

void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    // The buffer belongs to the server, so a client sends a request and changes nothing locally.
    // The fields must be written in the order HandleRemoveRPCs reads them: identifier, player,
    // view ID, group mask.
    if (m_PeerType == kNetworkClient)
    {
        // m_Scratch is a shared member, so what an earlier message left in it has to be cleared
        // first.
        m_Scratch.Reset();
        m_Scratch.WriteUInt8(kNetMsgRemoveRPCs);
        m_Scratch.WriteInt32(playerID);
        viewID.Write(m_Scratch);
        m_Scratch.WriteUInt32(groupMask);
        if (m_Peer != nullptr && m_Peer->Send(m_Scratch, kNetPriorityHigh, kNetReliableOrdered, 0, m_ServerAddress, false))
            NetworkInfo("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    RemoveRPCsFromBuffer(playerID, viewID, groupMask);
}

void NetworkManager::RemoveRPCsFromBuffer(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    int removed = 0;
    for (size_t i = 0; i < m_RPCBuffer.size();)
    {
        const BufferedRPC& entry = m_RPCBuffer[i];
        // An entry goes when its group is in the mask and both filters match, where an unassigned
        // view ID matches every view and -1 every player. Player 2 with an unassigned view and
        // mask 0xFFFFFFFF removes that player's calls in groups 0 to 31. An entry of group 40 has
        // no mask bit and stays.
        bool stays = (groupMask & GroupBit(entry.group)) == 0 ||
                     (entry.viewID != viewID && viewID != NetworkViewID::Unassigned()) ||
                     (playerID != -1 && playerID != entry.playerID);
        if (stays)
        {
            ++i;
            continue;
        }
        // Logged before the erase because entry refers into the vector. The index is not advanced
        // afterwards, as the next entry moves into this place, and erase keeps the others in the
        // order the replay relies on.
        NetworkInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                    EscapeWireText(entry.name).c_str(), entry.viewID.ToString().c_str(), entry.playerID,
                    int(entry.group));
        m_RPCBuffer.erase(m_RPCBuffer.begin() + long(i));
        ++removed;
    }
    NetworkInfo("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleRemoveRPCs(NetPacket& packet)
{
    if (m_PeerType != kNetworkServer)
    {
        ReportUnhandled(kNetMsgRemoveRPCs, packet.address);
        return;
    }
    BitStream in(packet.data, packet.length, false);
    // The first byte is the message identifier that brought the packet here.
    in.SkipBits(8);
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t mask = 0;
    if (!in.ReadInt32(playerID) || !viewID.Read(in) || !in.ReadUInt32(mask))
    {
        ReportMalformed(kNetMsgRemoveRPCs, packet.address);
        return;
    }
    // A client removes only its own entries; -1 stands for its own ID.
    int sender = GetPlayerIDFromAddress(packet.address);
    if (sender == -1 || (playerID != -1 && playerID != sender))
    {
        NetworkError("Removing buffered RPCs of player %d was refused: the request came from %s", int(playerID),
                     packet.address.ToString().c_str());
        return;
    }
    // Passes the sender's ID rather than the requested one. A -1 handed through would match the
    // entries of every player.
    RemoveRPCsFromBuffer(sender, viewID, mask);
}

// Instantiate.

Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    if (m_PeerType == kNetworkDisconnected)
    {
        NetworkError("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    // The prefab may be given as a game object or as one of its components. The asset is looked up
    // by the game object in both cases, and the component is described by its index.
    GameObject* prefabObject = GameObjectOf(&prefab);
    if (prefabObject == nullptr)
    {
        NetworkError("The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    std::map<int, AssetGUID>::const_iterator asset = m_PrefabToAsset.find(prefabObject->GetInstanceID());
    if (asset == m_PrefabToAsset.end())
    {
        NetworkError("The object %s must be a prefab in the project view.", prefabObject->GetName());
        return nullptr;
    }
    char componentIndex = char(kGameObjectComponentIndex);
    if (&prefab != prefabObject)
        for (int i = 0; i < prefabObject->ComponentCount(); ++i)
            if (prefabObject->GetComponentPtrAtIndex(i) == &prefab)
                componentIndex = char(i);

    // The IDs are allocated here, once, and sent along, so the object's views carry the same IDs
    // on each peer.
    std::vector<NetworkView*> views;
    CollectViews(*prefabObject, views, nullptr);
    ViewIDList ids;
    for (size_t i = 0; i < views.size(); ++i)
        ids.PushBack(AllocateViewID());

    // The message holds the group, four GUID words, the component index, position, rotation, the
    // ID count and the IDs. InstantiateReceived must read in the same order, and the group must
    // stay first because RPCNetworkInstantiate reads it alone before anything else.
    BitStream stream;
    BitstreamPacker packer(stream, nullptr, nullptr, 0, false);
    int groupValue = group;
    packer.Serialize(groupValue);
    AssetGUID guid = asset->second;
    for (int w = 0; w < 4; ++w)
    {
        // The round trip through int keeps the bits: 0xFFFFFFFF travels as -1 and is cast back on
        // arrival.
        int word = int(guid.data[w]);
        packer.Serialize(word);
    }
    packer.Serialize(componentIndex);
    Vector3f p = position;
    Quaternionf q = rotation;
    packer.Serialize(p, 0.0f);
    packer.Serialize(q, 0.0f);
    int count = int(ids.Size());
    packer.Serialize(count);
    for (size_t i = 0; i < ids.Size(); ++i)
    {
        NetworkViewID id = ids[i];
        packer.Serialize(id);
    }
    // On a server the buffered entry is filed under the first view's ID, so removing that view's
    // calls removes the instantiate as well.
    SendRPC(kNetworkInstantiate, kRPCAllBuffered, stream,
            ids.Size() != 0 ? ids[0] : NetworkViewID::Unassigned(), group);

    // The local object is made by reading back the message just sent, so this peer and the others
    // follow the same path. The ownership check is off, since the IDs were allocated a moment ago.
    stream.ResetReadPointer();
    bool refused = false;
    SystemAddress own = m_Peer != nullptr ? m_Peer->GetInternalID() : SystemAddress::Unassigned();
    return InstantiateReceived(stream, own, GetNetTime(), false, refused);
}

Object* NetworkManager::InstantiateReceived(BitStream& stream, const SystemAddress& sender, uint64_t timestamp,
                                            bool requireSendersIDs, bool& refused)
{
    // Set to true for a message that cannot be read or that names IDs of others. The remaining
    // failures, such as an unknown asset, return null with refused still false, and
    // RPCNetworkInstantiate then passes the call on: other peers may be able to carry it out.
    refused = false;
    BitstreamPacker packer(stream, nullptr, nullptr, 0, true);
    int group = 0;
    int words[4] = {0, 0, 0, 0};
    char componentIndex = 0;
    Vector3f position;
    Quaternionf rotation;
    int count = 0;
    packer.Serialize(group);
    for (int& word : words)
        packer.Serialize(word);
    packer.Serialize(componentIndex);
    packer.Serialize(position, 0.0f);
    packer.Serialize(rotation, 0.0f);
    packer.Serialize(count);
    // One test covers all reads above. NaN and infinity are readable floats but would spoil the
    // transform, so they are rejected here.
    if (!packer.IsOk() || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
        !std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
        !std::isfinite(rotation.w))
    {
        NetworkError("Network.Instantiate from %s could not be read and was dropped", sender.ToString().c_str());
        refused = true;
        return nullptr;
    }
    // Only as many IDs as the message holds.
    ViewIDList ids;
    // The count comes from the message and is not relied on: a count of 1000 followed by two IDs
    // ends with two, and a negative count reads none.
    for (int i = 0; i < count; ++i)
    {
        NetworkViewID id;
        if (!id.Read(stream))
            break;
        ids.PushBack(id);
    }
    // Runs before anything is cloned, so a refusal leaves no object behind. One foreign ID is
    // enough to refuse the whole call.
    if (requireSendersIDs)
    {
        int senderID = GetPlayerIDFromAddress(sender);
        for (size_t i = 0; i < ids.Size(); ++i)
        {
            if (senderID == -1 || m_Allocator.FindOwner(ids[i]) != senderID)
            {
                NetworkError("Network.Instantiate from %s was refused: view ID %s is not one of its own",
                             sender.ToString().c_str(), ids[i].ToString().c_str());
                refused = true;
                return nullptr;
            }
        }
    }

    AssetGUID guid;
    for (int w = 0; w < 4; ++w)
        guid.data[w] = uint32_t(words[w]);
    AssetToPrefab::const_iterator asset = m_AssetToPrefab.find(guid);
    if (asset == m_AssetToPrefab.end())
    {
        NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                     "project");
        return nullptr;
    }
    GameObject* prefab = asset->second;
    if (prefab == nullptr)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    // Char may be signed: an index of 200 would read as -56 and slip under the bounds test. Going
    // through uint8_t keeps it at 200.
    const int index = int(uint8_t(componentIndex));
    if (index != kGameObjectComponentIndex)
    {
        if (index >= prefab->ComponentCount())
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentPtrAtIndex(index);
    }
    Object* clone = InstantiateAt(source, position, rotation);
    GameObject* cloneObject = GameObjectOf(clone);
    if (cloneObject == nullptr)
        return clone;

    std::vector<NetworkView*> views;
    std::vector<MonoBehaviour*> scripts;
    CollectViews(*cloneObject, views, &scripts);
    size_t next = 0;
    bool mismatch = false;
    // A count that does not match is reported, but the clone stays. With three views and two IDs
    // the first two views are set and the loop stops; with two views and three IDs the last ID is
    // left over and next != ids.Size() catches it.
    for (NetworkView* view : views)
    {
        if (next == ids.Size())
        {
            mismatch = true;
            break;
        }
        view->SetViewID(ids[next++]);
    }
    if (mismatch || next != ids.Size())
        NetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");

    NetworkMessageInfoData info;
    info.timestamp = double(timestamp) / 1000.0;
    info.sender = GetPlayerIDFromAddress(sender);
    // When the call is run locally, the sender is this peer's own address, and its ID comes from
    // m_PlayerID instead of the lookup among connected players.
    if (sender == (m_Peer != nullptr ? m_Peer->GetInternalID() : SystemAddress::Unassigned()))
        info.sender = m_PlayerID;
    info.viewID = ids.Size() != 0 ? ids[0] : NetworkViewID::Unassigned();
    // Fetched before the handlers run, because cloneObject cannot be asked once one of them has
    // destroyed it.
    const int cloneID = cloneObject->GetInstanceID();
    // Handlers run after all IDs are assigned, so a script can already use its network view.
    for (MonoBehaviour* script : scripts)
    {
        if (script->GetScript() == nullptr)
        {
            NetworkError("Network instantiated object, %s, has a missing script component attached",
                         cloneObject->GetName());
            continue;
        }
        if (MonoMethod* method = script->GetMethod(kNetworkInstantiateSlot))
            InvokeWithMessageInfo(*script, method, info);
        // A handler may destroy the clone.
        if (InstanceIDToObjectIfLoaded(cloneID) == nullptr)
            return nullptr;
    }
    return clone;
}

void NetworkManager::RPCNetworkInstantiate(const NetRPCParameters& call)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // Rounds the bit count up to whole bytes: 13 bits give (13 + 7) / 8 = 2.
    BitStream stream(call.input, (size_t(call.numberOfBitsOfData) + 7) / 8, false);
    int32_t group = 0;
    if (!stream.ReadInt32(group))
    {
        manager->NetworkError("Network.Instantiate from %s could not be read and was dropped",
                              call.sender.ToString().c_str());
        return;
    }
    // On a server, a disabled group also ends the call here, so it is neither relayed nor
    // buffered.
    if (!manager->GetReceivingEnabled(call.sender, group))
    {
        manager->NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    stream.ResetReadPointer();
    bool refused = false;
    // Ownership of the IDs is demanded on a server only. A client receives objects of other
    // players through the server, so there the IDs rightly differ from the sender's.
    manager->InstantiateReceived(stream, call.sender, call.remoteTimestamp, manager->IsServer(), refused);
    if (refused)
        return;
    // Reading moved the position, so the stream is rewound before it is passed on whole. RelayRPC
    // does nothing on a client, so just the server relays.
    stream.ResetReadPointer();
    manager->RelayRPC(call.functionName, kRPCAllBuffered, NetworkViewID::Unassigned(), group, call.remoteTimestamp,
                      call.sender, stream);
}

// Destroy.

void NetworkManager::DestroyViewObject(NetworkView& view)
{
    // The whole game object goes, not just the view component.
    if (GameObject* go = view.GetGameObjectPtr())
        DestroyObjectFromScript(go->GetInstanceID(), -1.0f);
}

void NetworkManager::Destroy(const NetworkViewID& viewID)
{
    if (m_DebugLevel > 0)
        LogString(StringPrintf("Destroying object with view ID '%s'", viewID.ToString().c_str()));
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        ErrorString("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // The group is read first because the view must not be used after the destroy. viewID is still
    // needed below, so it must not refer into the view itself.
    const int group = view->GetGroup();
    DestroyViewObject(*view);
    BitStream stream;
    viewID.Write(stream);
    if (m_PeerType == kNetworkClient)
    {
        // A client tells the server, listed as player 0, and the server passes the destroy on. It
        // is sent unbuffered, and this method does not remove a buffered instantiate of the
        // object; that takes a RemoveRPCs call.
        const ConnectedPlayer* server = GetPlayer(0);
        if (server != nullptr)
        {
            ConnectedPlayer copy = *server;
            SendRPCToPlayer(kNetworkDestroy, copy, stream, group);
        }
    }
    else if (m_PeerType == kNetworkServer)
        SendRPCToAll(kNetworkDestroy, stream, kNetPriorityHigh, SystemAddress::Unassigned(), nullptr, group);
}

void NetworkManager::RPCNetworkDestroy(const NetRPCParameters& call)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    BitStream stream(call.input, (size_t(call.numberOfBitsOfData) + 7) / 8, false);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        manager->NetworkError("Network.Destroy from %s could not be read and was dropped",
                              call.sender.ToString().c_str());
        return;
    }
    manager->NetworkLog("Network destroying view ID '%s'", viewID.ToString().c_str());
    // Clients skip this check, as their destroys come through the server. Returning here also
    // keeps a refused call from being relayed.
    if (manager->IsServer())
    {
        // A client destroys only views of its own batches.
        int sender = manager->GetPlayerIDFromAddress(call.sender);
        if (sender == -1 || manager->m_Allocator.FindOwner(viewID) != sender)
        {
            manager->NetworkError("Network.Destroy of view ID %s from %s was refused: the view is not its own",
                                  viewID.ToString().c_str(), call.sender.ToString().c_str());
            return;
        }
    }
    // Group 0 is used when the view is not found. A server still relays in that case, so peers
    // that do have the object can destroy it.
    int group = 0;
    if (NetworkView* view = manager->FindAttachedView(viewID))
    {
        group = view->GetGroup();
        manager->DestroyViewObject(*view);
    }
    else
        manager->NetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be "
                              "located.",
                              viewID.ToString().c_str());
    if (manager->IsServer())
    {
        // Rewound so the full view ID is sent again. The caller is excluded because it destroyed
        // its own object before sending.
        stream.ResetReadPointer();
        manager->SendRPCToAll(call.functionName, stream, kNetPriorityHigh, call.sender, nullptr, group);
    }
}

void NetworkManager::DestroyPlayerObjects(int playerID)
{
    // A server may do this for any player, a client for itself alone.
    if (m_PeerType == kNetworkClient && playerID != m_PlayerID)
    {
        NetworkError("A client can only destroy his own player objects, %d is a remote player", playerID);
        return;
    }
    NetworkInfo("Destroying objects belonging to player %d", playerID);
    // IDs first: each destroy takes its view out of the lists.
    std::vector<NetworkViewID> owned;
    for (IntrusiveList* list : {&m_SynchronisedViews, &m_NonSynchronisedViews})
        ForEachView(*list, [&](NetworkView& view) {
            if (m_Allocator.FindOwner(view.GetViewID()) == playerID)
                owned.push_back(view.GetViewID());
        });
    // The ID is looked up again because destroying one object can take others along: if a parent
    // and its child both carry views of this player, the parent's destroy may already have removed
    // the child's.
    for (const NetworkViewID& id : owned)
        if (FindAttachedView(id) != nullptr)
            Destroy(id);
    if (owned.empty())
        LogString(StringPrintf("No objects for the given player ID were deleted %d", playerID));
}
