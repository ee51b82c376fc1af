#pragma once
// The project-wide network manager (manager slot 15): owns the one kit peer,
// runs the game as a server or as a client of one server, keeps the
// connected players, the group switches and the view-ID batches, and drains
// the kit's packets once per frame.

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetKit.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/DynamicBitset.h"
#include "Runtime/Utilities/IntrusiveList.h"

class NetworkView;
class Object;
class PingTime;
class ConnectionTester;
struct Quaternionf;
struct Vector3f;

// An asset's 128-bit identity as the prefab map stores it: four words, the
// first compared first, each unsigned.
struct AssetGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool operator<(const AssetGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
    bool operator==(const AssetGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }

    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// One connected system.
struct ConnectedPlayer
{
    int playerID = -1;
    int slotIndex = 0;
    SystemAddress address;
    uint32_t receivingGroups = 0xFFFFFFFFu;
    uint32_t sendingGroups = 0xFFFFFFFFu;
    bool leaving = false;
    bool proxied = false;
    std::string guid;
};

// A call the server keeps for players who join later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int playerID = 0;
    uint32_t group = 0;
    // The call's bytes (its bit count rounded up).
    std::vector<uint8_t> data;
};

// Engine message identifiers of the join.
enum NetworkEngineMessage
{
    kNetMsgStateUpdate = 127,
    kNetMsgStateUpdateReliable = 128,
    kNetMsgPlayerIDAndBatches = 129,
    kNetMsgRemoveRPCs = 130,
    kNetMsgClientInit = 131,
    kNetMsgRelayToServer = 133,
    kNetMsgRelayToClient = 134,
    kNetMsgProxyClientMessage = 135,
    kNetMsgProxyServerInit = 136,
    kNetMsgMasterServerRedirect = 201,
};

enum NetworkPeerType
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2,
};

class NetworkManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager, 149)
    // Serialized: "m_DebugLevel", "m_Sendrate", "m_AssetToPrefab".
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::map<AssetGUID, PPtr<GameObject>> AssetToPrefab;

    static const int kProtocolVersion = 1;
    static const uint16_t kDefaultConnectionTesterPort = 10737;
    // Never looked up: a name under ".invalid" does not resolve, so a tester
    // must be set before a test can run.
    static constexpr const char* kDefaultConnectionTesterHost = "tester.nivex.invalid";
    static const int kBatchSize = 50;
    static const uint16_t kDefaultFacilitatorPort = 50005;
    static const uint16_t kDefaultProxyPort = 10746;
    // Never looked up either: the facilitator and the proxy must be set.
    static constexpr const char* kDefaultFacilitatorHost = "facilitator.nivex.invalid";
    static constexpr const char* kDefaultProxyHost = "proxy.nivex.invalid";
    static const int kProxyVersion = 1;

    NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~NetworkManager() override;

    void Awake(AwakeFromLoadMode mode) override;
    bool IgnoreInUnusedAssetWalk() const override { return true; }
    void NetworkFrameUpdate() override;
    void BeforeQuit() override;

    // Connections; 0 or a negative connection error.
    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const std::string& host, int remotePort, int localPort, const std::string& password);
    int ConnectToIPs(const std::vector<std::string>& hosts, int remotePort, int localPort, const std::string& password);
    // Through the facilitator's NAT punch-through to the system it knows by target.
    int ConnectToGUID(const NetGUID& target, int localPort, const std::string& password);
    void Disconnect(int timeoutMs, bool resetSettings);
    void CloseConnection(int playerID, bool sendNotification);

    // Measures an ICMP echo on the ping worker: retains the record, starts
    // the worker with it or queues it behind the running one.
    void Ping(PingTime* record);
    size_t GetPendingPingCountForTests() const { return m_PendingPings.size(); }

    // The connection test: the stored result unless forced (the NAT form
    // forces both); a tester is made on first use.
    int TestConnection(bool forceNAT, bool force);
    std::string GetConnectionTesterIP();
    int GetConnectionTesterPort() const { return m_ConnectionTesterAddress.port; }
    // Stores the tester's address and port and resets the tester.
    void SetConnectionTesterAddress(const std::string& ip, int port);
    void SetConnectionTesterPort(int port);
    ConnectionTester* GetConnectionTesterForTests() { return m_ConnectionTester.get(); }
    // The facilitator's address, resolved first when asked and unset.
    SystemAddress GetFacilitatorAddress(bool resolve = false);
    // Takes a new facilitator (the master server's redirect): the old
    // connection closes and, when it was up, the new one is made.
    void ChangeFacilitator(const SystemAddress& facilitator);
    void ResolveProxyAddress();
    const NetGUID& GetNatTarget() const { return m_NatTarget; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    void InitializeSecurity();

    std::string GetIncomingPassword() const;
    void SetIncomingPassword(const std::string& password);
    bool HasIncomingPassword() const { return !GetIncomingPassword().empty(); }
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetMaxConnections(int count);
    bool GetUseNat() const { return m_UseNat; }
    // Attaches or detaches the NAT punch-through client.
    void SetUseNat(bool use);
    int GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }

    void SetReceivingEnabled(int playerID, int group, bool enabled);
    void SetSendingEnabled(int playerID, int group, bool enabled);
    void SetSendingGlobal(int group, bool enabled);
    uint32_t GetGlobalSendingGroups() const { return m_GlobalSendingGroups; }
    bool GetReceivingEnabled(const SystemAddress& address, int group) const;
    bool GetSendingEnabled(const SystemAddress& address, int group) const;

    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    float GetSendRate() const { return m_SendRate; }
    void SetSendRate(float rate) { m_SendRate = rate; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetMinimumAllocatableViewIDs(int count);

    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kNetworkServer; }
    bool IsClient() const { return m_PeerType == kNetworkClient; }
    int GetPlayerID() const { return m_PlayerID; }
    std::vector<int> GetConnections() const;
    const std::vector<ConnectedPlayer>& GetPlayers() const { return m_Players; }

    std::string GetIPAddress(int playerID) const;
    int GetPort(int playerID) const;
    std::string GetGUID(int playerID) const;
    int GetLocalPort() const;
    std::string GetLocalGUID() const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    int GetAveragePing(int playerID) const;
    int GetLastPing(int playerID) const { return GetAveragePing(playerID); }
    // The kit's clock in seconds.
    double GetTime() const { return double(GetNetTime()) / 1000.0; }

    // View IDs.
    NetworkViewID AllocateViewID();
    int GetViewIDOwner(const NetworkViewID& id) const { return m_Allocator.FindOwner(id); }
    bool IsViewIDMine(const NetworkViewID& id) const { return m_Allocator.FindOwner(id) == m_PlayerID; }
    NetworkViewIDAllocator& GetAllocator() { return m_Allocator; }

    // The views: every view, and the attached ones with and without state
    // synchronisation. Adding moves a view out of the list it was in.
    void AddToAllViews(NetworkView& view);
    void AddToSynchronisedViews(NetworkView& view);
    void AddToNonSynchronisedViews(NetworkView& view);
    // The attached view with this ID; null (with an error) when none.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& id);
    NetworkView* FindAttachedView(const NetworkViewID& id);
    NetworkViewID ValidateSceneViewID(NetworkView& view, const NetworkViewID& id);
    size_t GetPlayerSlotCount() const { return m_PlayerSlots.size(); }
    int GetServerPlayerID() const { return m_PeerType == kNetworkServer ? m_PlayerID : m_Allocator.GetServerPlayer(); }

    // Remote calls.
    void SendRPC(const std::string& name, int mode, const BitStream& stream, const NetworkViewID& viewID, int group);
    void SendRPCToPlayer(const std::string& name, const ConnectedPlayer& target, const BitStream& stream, int group);
    // Players sent to (all but the excluded address).
    int SendRPCToAll(const std::string& name, const BitStream& stream, NetPriority priority,
                     const SystemAddress& excluded, const uint64_t* timestamp, int group);
    // A call the server received from a client: passed on and buffered by its mode.
    void RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, int group, uint64_t timestamp,
                  const SystemAddress& sender, const BitStream& stream);
    void RelayRPCToPlayer(const std::string& name, const BitStream& stream, int targetPlayerID);
    void AddToRPCBuffer(const std::string& name, int playerID, const NetworkViewID& viewID, int group,
                        const BitStream& stream);
    void SendRPCBuffer(const ConnectedPlayer& player);
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // A script method name remote calls may name; registered with the peer.
    void RegisterScriptRPC(const char* name);
    // Names reported before any manager existed.
    static void RememberScriptRPC(const char* name);

    // Networked objects.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    void Destroy(const NetworkViewID& viewID);
    void DestroyPlayerObjects(int playerID);

    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    SystemAddress GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyAddress(const SystemAddress& address) { m_ProxyAddress = address; }
    // The scripts' service settings: address texts without port (a text
    // that does not resolve is reported and leaves the address as it was).
    std::string GetProxyIP() const { return m_ProxyAddress.ToString(false); }
    void SetProxyIP(const std::string& ip) { SetServiceAddress(m_ProxyAddress, ip, "proxy"); }
    int GetProxyPort() const { return m_ProxyAddress.port; }
    void SetProxyPort(int port) { m_ProxyAddress.port = uint16_t(port); }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    // Reading resolves the facilitator first; setting its port does not.
    std::string GetFacilitatorIP() { return GetFacilitatorAddress(true).ToString(false); }
    void SetFacilitatorIP(const std::string& ip);
    int GetFacilitatorPort() { return GetFacilitatorAddress(true).port; }
    void SetFacilitatorPort(int port);

    // Helpers of the other network parts.
    ConnectedPlayer* GetPlayer(int playerID);
    const ConnectedPlayer* GetPlayer(int playerID) const;
    int GetPlayerIDFromAddress(const SystemAddress& address) const;
    SystemAddress GetPlayerAddress(int playerID) const;
    NetPeer* GetPeer() { return m_Peer.get(); }
    SystemAddress GetServerAddress() const { return m_ServerAddress; }
    double GetLastStateSendTime() const { return m_LastStateSendTime; }
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    AssetToPrefab& GetAssetToPrefabForWriting() { return m_AssetToPrefab; }
    const std::map<int, AssetGUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // Loggers by kind: informational (level above 0), full (above 1) and the
    // leveled error (level 0 or more). Texts from peers go in as arguments.
    void NetworkInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void NetworkLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void NetworkError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The kit's remote procedure handlers of the view-ID batches.
    static void RPCRequestViewIDBatch(const NetRPCParameters& call);
    static void RPCReceiveViewIDBatch(const NetRPCParameters& call);
    static void RPCNetworkInstantiate(const NetRPCParameters& call);
    static void RPCNetworkDestroy(const NetRPCParameters& call);

private:
    enum PacketResult
    {
        kContinue,
        kStopThisFrame,
    };

    bool EnsurePeer();
    bool StartClientPeer(int localPort);
    int ConnectStep(const std::string& host, int port, const std::string& password);
    PacketResult HandlePacket(NetPacket& packet);
    void HandleRPC(NetPacket& packet);
    void HandleClientJoin(NetPacket& packet);
    void HandleServerJoin(NetPacket& packet);
    void HandlePong(NetPacket& packet);
    void ReportUnhandled(int identifier, const SystemAddress& sender);
    void ReportMalformed(int identifier, const SystemAddress& sender);
    void RegisterNewClient(const SystemAddress& address, const NetGUID& guid, bool proxied);
    void JoinClient(BitStream& in, const SystemAddress& address, const NetGUID& guid, bool proxied);
    void RegisterServer(int serverPlayerID, const SystemAddress& address, const NetGUID& guid);
    void RemovePlayer(const SystemAddress& address);
    void LoseServer(int identifier);
    void SendStates();
    void ResetConnectionState();
    void SendRequestViewIDBatch();
    void HandleStateUpdate(NetPacket& packet);
    // The views forget which players got their state; the buffer empties.
    void ForgetViewStates();
    void ForgetPlayerSlot(int slot);
    void HandleRemoveRPCs(NetPacket& packet);
    void RemoveRPCsFromBuffer(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    bool SendRPCPlain(const std::string& name, const BitStream& stream, NetPriority priority,
                      const SystemAddress& target, const uint64_t* timestamp, const NetRPCRelay& relay);
    // refused: a client's instantiate naming view IDs of other players.
    Object* InstantiateReceived(BitStream& stream, const SystemAddress& sender, uint64_t timestamp,
                                bool requireSendersIDs, bool& refused);
    void DestroyViewObject(NetworkView& view);
    void RegisterScriptRPCs();
    void HandleMasterServerPacket(class MasterServerInterface& master, NetPacket& packet, int identifier);
    void HandleMasterServerRedirect(class MasterServerInterface& master, NetPacket& packet);
    bool IsFacilitator(const SystemAddress& address) const;
    bool IsProxy(const SystemAddress& address) const;
    bool ResolveFacilitatorAddress(const char* failure);
    bool ConnectToFacilitator();
    void RefreshNatPlugin();
    void HandleNatMessage(NetPacket& packet, int identifier);
    PacketResult HandleConnectionAccepted(NetPacket& packet);
    PacketResult HandleConnectionClosedBy(NetPacket& packet, int identifier);
    void HandleProxyServerInit(NetPacket& packet);
    void HandleProxiedMessage(NetPacket& packet);

    bool m_MessageQueueRunning = true;
    float m_SendRate = 15.0f;
    double m_LastStateSendTime = -1.0;
    int m_PeerType = kNetworkDisconnected;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    std::unique_ptr<NetPeer> m_Peer;
    NetPacket* m_Packet = nullptr;
    int m_LevelPrefix = 0;
    BitStream m_Scratch;
    SystemAddress m_ServerAddress;
    std::string m_ConnectPassword;
    std::vector<ConnectedPlayer> m_Players;
    int m_DebugLevel = 0;
    NetworkViewIDAllocator m_Allocator;
    uint32_t m_GlobalSendingGroups = 0;
    bool m_UseNat = false;
    bool m_DoingInternalConnect = false;
    double m_InternalConnectStart = 0.0;
    // A client that sent its init waits for the server's answer from there.
    bool m_AwaitingPlayerID = false;
    DynamicBitset m_PlayerSlots;
    int m_MaxConnections = 0;
    // The addresses of the services the manager talks to besides the game's
    // peers; unassigned until those services are set up.
    SystemAddress m_MasterServerAddress;
    SystemAddress m_FacilitatorAddress = SystemAddress(SystemAddress::Unassigned().binaryAddress, kDefaultFacilitatorPort);
    SystemAddress m_ConnectionTesterAddress;
    SystemAddress m_ProxyAddress = SystemAddress(SystemAddress::Unassigned().binaryAddress, kDefaultProxyPort);
    // Passed to the proxy only; never logged.
    std::string m_ProxyPassword;
    bool m_UseProxy = false;
    uint16_t m_RelayPort = 0;
    // The server a connect-by-GUID asked the facilitator for.
    NetGUID m_NatTarget;
    // Left by a redirect; their closing connections are not the game's.
    SystemAddress m_PreviousMasterServerAddress;
    SystemAddress m_PreviousFacilitatorAddress;
    AssetToPrefab m_AssetToPrefab;
    std::map<int, AssetGUID> m_PrefabToAsset;
    IntrusiveList m_AllViews;
    IntrusiveList m_SynchronisedViews;
    IntrusiveList m_NonSynchronisedViews;
    std::vector<BufferedRPC> m_RPCBuffer;
    // The ping worker measures one record at a time; the rest wait here.
    // Both are used on the main thread only.
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int m_ConnectionTestResult = -1;
    Thread m_PingThread;
    std::deque<PingTime*> m_PendingPings;

    void StartPingWorker(PingTime* record);
    void ResolveConnectionTesterAddress();
    void ResetConnectionTester();
    static void SetServiceAddress(SystemAddress& address, const std::string& ip, const char* service);
};

// The manager in slot 15, null when there is none.
NetworkManager* GetNetworkManagerPtr();
