#pragma once
// NetworkView: names its game object on the wire by a view ID, sends the
// state of one observed component from the owner to the other peers, and is
// the target of remote calls into the scripts of its game object. The
// network manager keeps every view in its lists, decides when state goes out
// and hands arriving state and calls to the view.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetKit.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/DynamicBitset.h"
#include "Runtime/Utilities/IntrusiveList.h"

class NetworkManager;
class NetworkView;
struct _MonoArray;

enum NetworkStateSynchronization
{
    kNetworkSyncOff = 0,
    kNetworkSyncReliableDeltaCompressed = 1,
    kNetworkSyncUnreliable = 2,
};

// The two low bits choose the targets, bit 4 asks for buffering.
enum RPCMode
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCSpecificTarget = 3,
    kRPCBuffered = 4,
    kRPCOthersBuffered = 5,
    kRPCAllBuffered = 6,
};

// What a script learns about an arriving call or state.
struct NetworkMessageInfoData
{
    double timestamp = -1.0;
    int sender = -1;
    NetworkViewID viewID;
};

class NetworkView : public Behaviour
{
    DECLARE_OBJECT_CLASS(NetworkView, Behaviour, 148)
    DECLARE_OBJECT_SERIALIZE()
public:
    NetworkView(BaseAllocator* allocator, ObjectCreationMode mode);
    ~NetworkView() override;

    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // Class callbacks: the script method cache reports its remote-callable
    // methods to the view class from start-up on.
    static void InitializeClass();
    static void CleanupClass();

    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    Component* GetObserved() const;
    void SetObserved(Component* component);
    int GetGroup() const { return m_Group; }
    void SetGroup(int group);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }

    // Scope by player slot.
    bool GetScope(int playerIndex);
    void SetScope(int playerIndex, bool inScope);

    // State synchronisation.
    void SendState(const SystemAddress& target, bool broadcast);
    void SendStateToAllButOwner() { SendState(m_OwnerAddress, true); }
    void ReceiveState(BitStream& stream, const NetworkMessageInfoData& info, int messageID);
    void ClearInitialStateSent();
    // A player left: whoever takes its slot next gets the full state first.
    void ForgetPlayerSlot(int playerIndex);
    bool HasReceivedInitialState() const { return m_HasReceivedInitialState; }
    const std::vector<uint8_t>& GetLastSentState() const { return m_LastSentState; }
    const std::vector<uint8_t>& GetLastReceivedState() const { return m_LastReceivedState; }

    // Remote calls; args is the script's object array.
    void RPCCall(const std::string& name, int mode, _MonoArray* args);
    void RPCCallSpecificTarget(const std::string& name, int playerID, _MonoArray* args);
    // The one handler the kit runs for every arriving script call.
    static void ReceiveNetworkViewRPC(const NetRPCParameters& call);

    BehaviourListNode& GetListNode() { return m_ListNode; }
    BehaviourListNode& GetAllViewsNode() { return m_AllViewsNode; }

    // The unsupported-observed error's text, with the observed class's name.
    static std::string UnsupportedObservedMessage(const char* className);

private:
    enum PackResult
    {
        kPackNothing,    // no observed component, or one of no supported kind
        kPackUnchanged,
        kPackChanged,
    };
    PackResult PackState(BitStream& stream, int messageID, bool deltaAgainstLastSent, std::vector<uint8_t>& snapshot);
    void GrowScopeToPlayerSlots();
    // The manager when a call may go out now; null after logging why not.
    NetworkManager* ManagerForSendingRPC(const std::string& name) const;

    int m_StateSynchronization;
    PPtr<Component> m_Observed;
    NetworkViewID m_ViewID;
    int m_Group;
    SystemAddress m_OwnerAddress;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    DynamicBitset m_InitialStateSent;
    DynamicBitset m_Scope;
    bool m_HasReceivedInitialState;
    BehaviourListNode m_ListNode;
    BehaviourListNode m_AllViewsNode;
};
