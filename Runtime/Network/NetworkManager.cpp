/*
 * Runs a networked session as server or client over one kit peer, including the player list, view
 * IDs and helper services. NetworkFrameUpdate drives it: it takes packets from the peer and
 * HandlePacket passes them to a handler by identifier. A client joins in steps: Connect, the
 * acceptance, its client init, then the player ID message that HandleClientJoin completes through
 * RegisterServer. The server's side of that exchange is JoinClient and RegisterNewClient. These
 * steps share m_PeerType, m_AwaitingPlayerID, m_ServerAddress and m_Players, which
 * ResetConnectionState clears between sessions.
 */
#include "Runtime/Network/NetworkManager.h"

#include <cstdio>
#include <ctime>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(NetworkManager)

namespace
{
// These names travel in the packets, so both ends must use the same strings; renaming one cuts off
// peers that still send or expect the old name.
const char* const kRequestViewIDBatch = "__RPCRequestViewIDBatch";
const char* const kReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
const char* const kNetworkInstantiate = "__RPCNetworkInstantiate";
const char* const kNetworkDestroy = "__RPCNetworkDestroy";
const int kConnectAttempts = 12;
const int kConnectIntervalMs = 500;
// Seconds that NetworkFrameUpdate waits for a pong after ConnectToIPs has pinged its hosts.
const double kInternalConnectTimeout = 5.0;
const char* const kFacilitatorUnresolved =
    "Cannot resolve facilitator address, make sure you are connected to the internet before attempting operations "
    "which require access to the facilitator (like connection testing) or set the address to something accessible "
    "to you.";

// Looks at the host part only. A service address can hold its default port while its host is still
// unresolved, as after BeforeQuit, and must then count as unassigned.
bool IsAssigned(const SystemAddress& address)
{
    return address.binaryAddress != SystemAddress::Unassigned().binaryAddress;
}

// The manager whose packet is being handled; the kit's RPC handlers find it here.
NetworkManager* gHandlingManager = nullptr;

// Names the manager for the length of one RPC dispatch. The handlers are registered as plain
// function pointers and get no object, so they read gHandlingManager instead. Restoring the
// previous value, rather than null, keeps an outer dispatch working after a nested one ends.
struct HandlingScope
{
    explicit HandlingScope(NetworkManager* manager) : previous(gHandlingManager) { gHandlingManager = manager; }
    ~HandlingScope() { gHandlingManager = previous; }
    NetworkManager* previous;
};

// Despite its name this reads the monotonic clock, so a change of the system time cannot stretch
// or cut a time-out. Its zero point is arbitrary; only differences between two readings mean
// anything.
double WallClockSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The static clock is the fallback when there is no TimeManager instance, so state updates can
// still be timed.
double RealtimeSinceStartup()
{
    if (TimeManager* time = TimeManagerInstanceIfExists())
        return time->GetRealtimeSinceStartup();
    return TimeManager::GetRealTime();
}

void SendToAll(const MessageIdentifier& message, int value)
{
    SendMessageToAllGameObjects(message, MessageData::FromInt(value));
}

void SendToAll(const MessageIdentifier& message)
{
    SendMessageToAllGameObjects(message, MessageData());
}
} // namespace

// The cast is unchecked and relies on the slot holding a NetworkManager. Callers must be ready for
// a null result when no manager exists.
NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetGlobalManagerIfExists(kNetworkManagerSlot));
}

NetworkManager::NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode)
{
    // The peer comes first so that Disconnect, called with resetSettings, has something on which
    // to clear the security layer and the password. Without a kit m_Peer stays null; the methods
    // that start a session call EnsurePeer again.
    EnsurePeer();
    Disconnect(0, true);
    m_ServerAddress = SystemAddress::Unassigned();
    m_ConnectPassword.clear();
    m_MaxConnections = 0;
    m_ConnectionTesterAddress.port = kDefaultConnectionTesterPort;
}

NetworkManager::~NetworkManager()
{
    if (m_Peer != nullptr)
        m_Peer->Shutdown(0);
    m_Peer.reset();
    m_PingThread.Join(false);
    // Records still in the queue never reached a worker, so the reference that Ping took for each
    // is given back here. The record being measured is no longer in the queue, and the join above
    // has already waited for its thread.
    for (PingTime* record : m_PendingPings)
        record->Release();
    m_PendingPings.clear();
}

namespace
{
void* PingThreadEntry(void* record)
{
    PingWorker(static_cast<PingTime*>(record));
    return nullptr;
}
} // namespace

// Call this only when no worker is running, as Ping and NetworkFrameUpdate check first; otherwise
// the join would hold up the calling thread until the current measurement ends.
void NetworkManager::StartPingWorker(PingTime* record)
{
    // The previous measurement has ended; its thread is joined before the
    // handle is reused.
    m_PingThread.Join(false);
    m_PingThread.Start(&PingThreadEntry, record);
}

// An address that is already set, by a caller or an earlier lookup, is kept. A failed lookup is
// only reported, and the caller goes on with the address as it stands.
void NetworkManager::ResolveConnectionTesterAddress()
{
    if (m_ConnectionTesterAddress.binaryAddress != SystemAddress::Unassigned().binaryAddress)
        return;
    if (!m_ConnectionTesterAddress.SetBinaryAddress(kDefaultConnectionTesterHost))
        ErrorString("Cannot resolve connection tester address, you must be connected to the internet before "
                    "performing this or set the address to something accessible to you.");
}

// A finished result is returned from the cache unless force is set. The tester is created on first
// use and lives on, so later address changes have to reach it through ResetConnectionTester. The
// value stored here is refreshed by NetworkFrameUpdate, which calls the tester's Update once per
// frame.
int NetworkManager::TestConnection(bool forceNAT, bool force)
{
    if (m_ConnectionTestResult != kConnectionTestUndetermined && !force)
        return m_ConnectionTestResult;
    if (m_ConnectionTester == nullptr)
    {
        ResolveConnectionTesterAddress();
        m_ConnectionTester.reset(new ConnectionTester(*this, m_ConnectionTesterAddress));
    }
    m_ConnectionTestResult = m_ConnectionTester->Run(forceNAT);
    return m_ConnectionTestResult;
}

std::string NetworkManager::GetConnectionTesterIP()
{
    return m_ConnectionTesterAddress.ToString(false);
}

void NetworkManager::ResetConnectionTester()
{
    if (m_ConnectionTester == nullptr)
        m_ConnectionTester.reset(new ConnectionTester(*this, m_ConnectionTesterAddress));
    else
        m_ConnectionTester->SetAddress(m_ConnectionTesterAddress);
    // An earlier result belongs to the earlier address. Marking it undetermined makes the next
    // TestConnection run again instead of returning it from the cache.
    m_ConnectionTestResult = kConnectionTestUndetermined;
}

void NetworkManager::SetConnectionTesterAddress(const std::string& ip, int port)
{
    SystemAddress address;
    if (!address.SetBinaryAddress(ip.c_str()))
        ErrorString(StringPrintf("The connection tester address %s does not resolve", ip.c_str()));
    m_ConnectionTesterAddress.binaryAddress = address.binaryAddress;
    m_ConnectionTesterAddress.port = uint16_t(port);
    ResetConnectionTester();
}

// The lookup goes into a temporary, so a name that does not resolve leaves the old address in
// place. Only the host part is copied and the port stays as configured. Callers have to refresh
// whatever holds a copy of the address, as SetFacilitatorIP does for the NAT plugin.
void NetworkManager::SetServiceAddress(SystemAddress& address, const std::string& ip, const char* service)
{
    SystemAddress parsed;
    if (!parsed.SetBinaryAddress(ip.c_str()))
    {
        ErrorString(StringPrintf("The %s address %s does not resolve", service, ip.c_str()));
        return;
    }
    address.binaryAddress = parsed.binaryAddress;
}

void NetworkManager::SetConnectionTesterPort(int port)
{
    m_ConnectionTesterAddress.port = uint16_t(port);
    ResetConnectionTester();
}

void NetworkManager::Ping(PingTime* record)
{
    if (record == nullptr)
        return;
    // The reference covers the time the record waits in the queue or is being measured, so the
    // caller may drop its own at once. One worker runs at a time; further records are started by
    // NetworkFrameUpdate in the order they came.
    record->Retain();
    if (m_PingThread.IsRunning())
        m_PendingPings.push_back(record);
    else
        StartPingWorker(record);
}

// Creates the peer when it is first needed; once there is one, the call returns at once. False
// means there is no kit or it gave no peer, and m_Peer is then null, so callers test the result
// before they use it.
bool NetworkManager::EnsurePeer()
{
    if (m_Peer != nullptr)
        return true;
    NetKit* kit = GetNetKit();
    if (kit == nullptr)
        return false;
    m_Peer = kit->CreatePeer();
    if (m_Peer == nullptr)
        return false;
    // The registrations belong to the peer object, so they are made together right after it is
    // created. A handler added elsewhere would be missing on a peer created later.
    m_Peer->RegisterAsRemoteProcedureCall(kNetworkInstantiate, &NetworkManager::RPCNetworkInstantiate);
    m_Peer->RegisterAsRemoteProcedureCall(kReceiveViewIDBatch, &NetworkManager::RPCReceiveViewIDBatch);
    m_Peer->RegisterAsRemoteProcedureCall(kRequestViewIDBatch, &NetworkManager::RPCRequestViewIDBatch);
    m_Peer->RegisterAsRemoteProcedureCall(kNetworkDestroy, &NetworkManager::RPCNetworkDestroy);
    RegisterScriptRPCs();
    m_Peer->SetOccasionalPing(true);
    return true;
}

template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    // The stored name is m_Sendrate, spelled unlike the member. Where fields are matched by name,
    // correcting it would stop existing data from reaching m_SendRate.
    transfer.Transfer(m_SendRate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", kRecordedFieldFlag0x1);
}

IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

void NetworkManager::Awake(AwakeFromLoadMode)
{
    // Only m_AssetToPrefab is serialized. This reverse index, from instance ID to asset, is
    // rebuilt from it on every load, and clearing it first removes entries of prefabs that are no
    // longer listed.
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset.insert({entry.second.GetInstanceID(), entry.first});
}

// Loggers.

namespace
{
// The text is formatted once and then reported as a finished string, so a percent sign that came
// in through an argument is not read as a format again. The file and line reported are those of
// this function, not of the logger's caller.
void ReportFormatted(int mode, const char* format, va_list arguments)
{
    std::string text = StringPrintfV(format, arguments);
    ReportMessageString(text, 0, __FILE__, __LINE__, mode);
}
} // namespace

// Shown from debug level 1 up, while NetworkLog needs level 2. NetworkError shows from level 0 and
// is silenced only by a negative level, so at level 0 errors appear without the progress messages.
void NetworkManager::NetworkInfo(const char* format, ...)
{
    if (m_DebugLevel <= 0)
        return;
    va_list arguments;
    va_start(arguments, format);
    ReportFormatted(kLogModeLog, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkLog(const char* format, ...)
{
    if (m_DebugLevel <= 1)
        return;
    va_list arguments;
    va_start(arguments, format);
    ReportFormatted(kLogModeLog, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkError(const char* format, ...)
{
    if (m_DebugLevel < 0)
        return;
    va_list arguments;
    va_start(arguments, format);
    ReportFormatted(kLogModeError, format, arguments);
    va_end(arguments);
}

// Connections.

int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // False keeps the security layer and the incoming password, which are set on the peer before
    // the server starts. The client paths Connect and ConnectToGUID pass true and clear both.
    Disconnect(200, false);
    m_MaxConnections = connections;
    SetUseNat(useNat);
    // EnsurePeer stands first so that m_Peer is not touched when it is null, and the port is
    // checked before the cast to 16 bits could wrap it. Startup gets two connections more than the
    // incoming limit set below: with 8 players, 10 in all, which leaves two for connections this
    // host opens itself, such as those to the facilitator and the proxy.
    if (!EnsurePeer() || connections < 0 || listenPort < 0 || listenPort > 65535 ||
        !m_Peer->Startup(connections + 2, 1, uint16_t(listenPort)))
    {
        ErrorString("Failed to initialize network interface. Is the listen port already in use?");
        return -2;
    }
    m_Peer->SetMaximumIncomingConnections(connections);
    // A server starts with all 32 group bits set; between sessions the mask is zero.
    m_GlobalSendingGroups = 0xFFFFFFFFu;
    m_PlayerID = 0;
    // RegisterNewClient increments this before use, so the first client becomes player 1 and 0
    // stays the server's own ID.
    m_LastPlayerID = 0;
    // The server hands out the view ID batches. It allocates the first one to itself and feeds it
    // straight back, so AllocateViewID has IDs to give without sending a request.
    m_Allocator.Initialize(kBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
    m_Allocator.FeedAvailableBatch(uint32_t(m_Allocator.AllocateBatch(0)));
    m_PeerType = kNetworkServer;
    NetworkInfo("Running as server. Player ID is 0.");
    // Trouble with the facilitator is reported but does not undo the start: the server keeps
    // running and clients that can reach it directly may still join.
    if (m_UseNat && !m_Peer->IsConnected(m_FacilitatorAddress))
    {
        ResolveFacilitatorAddress(kFacilitatorUnresolved);
        if (!ConnectToFacilitator())
            ErrorString("Failed to connect to NAT facilitator\n");
    }
    // Without a proxy the server is ready now and scripts are told at once with code 0. With one,
    // HandleProxyServerInit sends the event when the answer arrives.
    if (!m_UseProxy)
    {
        SendToAll(kServerInitialized, 0);
        return 0;
    }
    // The relayed client init carries no password, so the proxy lets every
    // client through whatever this server asks of direct ones.
    if (HasIncomingPassword())
        WarningString("This server uses an incoming password and the proxy: clients that join through the proxy are "
                      "not asked for the password.");
    ResolveProxyAddress();
    std::string proxy = m_ProxyAddress.ToString(false);
    if (!IsAssigned(m_ProxyAddress) ||
        !m_Peer->Connect(proxy.c_str(), m_ProxyAddress.port, m_ProxyPassword.data(), int(m_ProxyPassword.size()),
                         kConnectAttempts, kConnectIntervalMs))
        ErrorString(StringPrintf("Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str()));
    // The start completes when the proxy answers.
    return 0;
}

void NetworkManager::SetUseNat(bool use)
{
    // An unchanged value returns before the plugin is touched. Code that changes the facilitator
    // address must therefore call RefreshNatPlugin itself.
    if (use == m_UseNat)
        return;
    m_UseNat = use;
    RefreshNatPlugin();
}

// Brings the peer's NAT plugin in line with m_UseNat and the facilitator address. Attaching passes
// the address along, so this has to run after a change to either of them.
void NetworkManager::RefreshNatPlugin()
{
    if (m_Peer == nullptr)
        return;
    if (m_UseNat)
        m_Peer->AttachNatPunchthrough(m_FacilitatorAddress);
    else
        m_Peer->DetachNatPunchthrough();
}

// The assigned test is needed because an unset facilitator address could otherwise equal a
// packet's unassigned address. IsProxy follows the same rule.
bool NetworkManager::IsFacilitator(const SystemAddress& address) const
{
    return IsAssigned(m_FacilitatorAddress) && address == m_FacilitatorAddress;
}

bool NetworkManager::IsProxy(const SystemAddress& address) const
{
    return IsAssigned(m_ProxyAddress) && address == m_ProxyAddress;
}

bool NetworkManager::ResolveFacilitatorAddress(const char* failure)
{
    if (IsAssigned(m_FacilitatorAddress))
        return true;
    SystemAddress resolved;
    if (!resolved.SetBinaryAddress(kDefaultFacilitatorHost))
    {
        ErrorString(failure);
        return false;
    }
    // Only the host is taken from the lookup, so a port chosen through SetFacilitatorPort
    // survives. The plugin was attached with the unresolved address, if at all, and has to be
    // given the new one.
    m_FacilitatorAddress.binaryAddress = resolved.binaryAddress;
    RefreshNatPlugin();
    return true;
}

// Without resolve the result may have a port but no host, so callers should not take it for a
// usable address.
SystemAddress NetworkManager::GetFacilitatorAddress(bool resolve)
{
    if (resolve)
        ResolveFacilitatorAddress(kFacilitatorUnresolved);
    return m_FacilitatorAddress;
}

void NetworkManager::SetFacilitatorIP(const std::string& ip)
{
    SetServiceAddress(m_FacilitatorAddress, ip, "NAT facilitator");
    RefreshNatPlugin();
}

void NetworkManager::SetFacilitatorPort(int port)
{
    m_FacilitatorAddress.port = uint16_t(port);
    RefreshNatPlugin();
}

bool NetworkManager::ConnectToFacilitator()
{
    // An address that never resolved is not tried (it would be broadcast).
    if (m_Peer == nullptr || !IsAssigned(m_FacilitatorAddress))
        return false;
    RefreshNatPlugin();
    std::string host = m_FacilitatorAddress.ToString(false);
    // True says only that the attempt has started. The outcome arrives later as a packet, and
    // HandleConnectionAccepted goes on from there.
    return m_Peer->Connect(host.c_str(), m_FacilitatorAddress.port, nullptr, 0, kConnectAttempts, kConnectIntervalMs);
}

void NetworkManager::ResolveProxyAddress()
{
    if (IsAssigned(m_ProxyAddress))
        return;
    SystemAddress resolved;
    if (resolved.SetBinaryAddress(kDefaultProxyHost))
        m_ProxyAddress.binaryAddress = resolved.binaryAddress;
    else
        ErrorString("Cannot resolve proxy address, make sure you are connected to the internet before connecting to "
                    "a server.");
}

// Connects to a server known by its GUID, through NAT. This call only gets as far as contacting
// the facilitator. Once that accepts, HandleConnectionAccepted asks for the punch-through to
// m_NatTarget, and when it succeeds HandleNatMessage opens the connection to the server itself.
// Returns 0 when the first step has started and -2 otherwise.
int NetworkManager::ConnectToGUID(const NetGUID& target, int localPort, const std::string& password)
{
    SetUseNat(true);
    Disconnect(200, true);
    if (!StartClientPeer(localPort))
        return -2;
    ResolveFacilitatorAddress("Cannot resolve facilitator address, make sure you are connected to the internet "
                              "before connecting to a server with NAT punchthrough enabled");
    if (!ConnectToFacilitator())
    {
        ErrorString(StringPrintf("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
        return -2;
    }
    NetworkInfo("Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
    // Target and password are stored only now because Disconnect above clears m_ConnectPassword.
    // That is early enough, since the facilitator's answer is not handled before a later
    // NetworkFrameUpdate.
    m_NatTarget = target;
    m_ConnectPassword = password;
    return 0;
}

// Shared by the client paths. As in InitializeServer, the checks run from left to right, so
// Startup is reached only with a peer and with a port that fits 16 bits.
bool NetworkManager::StartClientPeer(int localPort)
{
    if (!EnsurePeer() || localPort < 0 || localPort > 65535 || !m_Peer->Startup(2, 1, uint16_t(localPort)))
    {
        ErrorString("Failed to initialize network connection before connecting.");
        return false;
    }
    return true;
}

// Ends the current session, starts the peer as a client and opens the connection. It returns 0
// when an attempt is under way, not when the client has joined: scripts learn that from
// kConnectedToServer or kFailedToConnect.
int NetworkManager::Connect(const std::string& host, int remotePort, int localPort, const std::string& password)
{
    Disconnect(200, true);
    if (!StartClientPeer(localPort))
        return -2;
    return ConnectStep(host, remotePort, password);
}

// The second half of Connect, which HandlePong also uses once a pinged host has answered, so the
// peer must already be started. NAT goes off because the target is now reached directly or through
// the proxy. Returns 0 for a started attempt, -2 when the proxy route fails and -3 when the direct
// one does.
int NetworkManager::ConnectStep(const std::string& host, int port, const std::string& password)
{
    SetUseNat(false);
    if (m_UseProxy && m_Peer != nullptr)
    {
        ResolveProxyAddress();
        std::string proxy = m_ProxyAddress.ToString(false);
        SystemAddress server;
        if (!IsAssigned(m_ProxyAddress) || port < 0 || port > 65535 || !server.SetBinaryAddress(host.c_str()) ||
            !m_Peer->Connect(proxy.c_str(), m_ProxyAddress.port, m_ProxyPassword.data(), int(m_ProxyPassword.size()),
                             kConnectAttempts, kConnectIntervalMs))
        {
            ErrorString(StringPrintf("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
            return -2;
        }
        NetworkInfo("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        server.port = uint16_t(port);
        // The connection goes to the proxy, so the real server is remembered here until
        // HandleConnectionAccepted writes it into the proxied client init. After the join
        // RegisterServer replaces it with the proxy's address.
        m_ServerAddress = server;
        // It travels in the proxied client init.
        if (!password.empty())
            m_ConnectPassword = password;
        NetworkInfo("Running as client. No player ID set yet.");
        return 0;
    }
    // The direct route leaves m_ServerAddress alone; HandleConnectionAccepted fills it in from the
    // address that actually answered.
    if (port < 0 || port > 65535 || m_Peer == nullptr ||
        !m_Peer->Connect(host.c_str(), uint16_t(port), password.data(), int(password.size()), kConnectAttempts,
                         kConnectIntervalMs))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                    "connections.");
        return -3;
    }
    NetworkInfo("Running as client. No player ID set yet.");
    return 0;
}

// Finds out which of several addresses of a server can be reached: every non-empty host is pinged,
// and the first pong makes HandlePong connect to its sender. A single host needs no such contest
// and goes to Connect. An empty list returns -4.
int NetworkManager::ConnectToIPs(const std::vector<std::string>& hosts, int remotePort, int localPort,
                                 const std::string& password)
{
    if (hosts.size() == 1)
        return Connect(hosts[0], remotePort, localPort, password);
    if (hosts.empty())
    {
        ErrorString("Empty host IP list given in Connect\n");
        return -4;
    }
    // Kept because the connection is made later, in HandlePong, when this call's argument is gone.
    if (!password.empty())
        m_ConnectPassword = password;
    for (const std::string& host : hosts)
    {
        if (host.empty())
            continue;
        if (m_Peer == nullptr || !m_Peer->IsActive())
        {
            if (!StartClientPeer(localPort))
                return -2;
        }
        if (remotePort >= 0 && remotePort <= 65535)
            m_Peer->Ping(host.c_str(), uint16_t(remotePort));
        // Set again for each host, so the time-out runs from the last ping. The flag is what makes
        // HandlePong act on a pong and NetworkFrameUpdate watch the clock.
        m_DoingInternalConnect = true;
        m_InternalConnectStart = WallClockSeconds();
    }
    return 0;
}

// Clears what belongs to one session. Settings such as m_UseNat, m_UseProxy, m_MaxConnections and
// the service addresses are left alone, so they carry over to the next one. A player ID of -1
// means that none has been given.
void NetworkManager::ResetConnectionState()
{
    m_Players.clear();
    m_PeerType = kNetworkDisconnected;
    m_MessageQueueRunning = true;
    m_GlobalSendingGroups = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = SystemAddress::Unassigned();
    m_ConnectPassword.clear();
    m_PlayerID = -1;
    m_LastPlayerID = 0;
    // A time before the start of the clock makes the first state update due at once: at 20 updates
    // a second, 0.05 - 1.0 is -0.95, which is below any current time.
    m_LastStateSendTime = -1.0;
    m_DoingInternalConnect = false;
    m_AwaitingPlayerID = false;
    m_PlayerSlots.resize(0);
}

void NetworkManager::Disconnect(int timeoutMs, bool resetSettings)
{
    // Scripts hear of the end first, while the player list and peer type still describe the
    // session that is closing. A peer that was neither server nor client sends no event.
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
        SendToAll(kDisconnectedFromServer, kNetMsgDisconnectionNotification);
    // The registration lives on this peer: dropped before the peer goes, so
    // the row's removal still leaves and no periodic update reconnects a
    // peer that is no longer running. A host list query runs on the master
    // server client's own peer and carries on.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        master->UnregisterHost();
        master->ResetConnectionState();
    }
    ForgetViewStates();
    if (m_Peer != nullptr)
    {
        // The peer is shut down but not destroyed, so its registrations remain and a later Startup
        // can use it again. Security and password outlive the shutdown unless resetSettings asks
        // for them to go.
        m_Peer->Shutdown(timeoutMs);
        if (resetSettings)
        {
            m_Peer->DisableSecurity();
            m_Peer->SetIncomingPassword(nullptr, 0);
        }
    }
    ResetConnectionState();
}

// Only asks the kit to close the connection. The player's record stays in m_Players until
// RemovePlayer or a reset of the session takes it out, so GetConnections can still list the ID
// right after this call.
void NetworkManager::CloseConnection(int playerID, bool sendNotification)
{
    SystemAddress address = GetPlayerAddress(playerID);
    if (address.IsUnassigned() || m_Peer == nullptr)
    {
        ErrorString("Couldn't close connection because the player is not connected.");
        return;
    }
    m_Peer->CloseConnection(address, sendNotification);
}

void NetworkManager::InitializeSecurity()
{
    // Refused while the peer is active. A peer that does not exist yet is no obstacle, as
    // EnsurePeer creates it below.
    if (m_Peer != nullptr && m_Peer->IsActive())
    {
        ErrorString("You may not be connected when initializing security layer.");
        return;
    }
    if (EnsurePeer())
        m_Peer->InitializeSecurity();
}

std::string NetworkManager::GetIncomingPassword() const
{
    return m_Peer != nullptr ? m_Peer->GetIncomingPassword() : std::string();
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    if (!EnsurePeer())
        return;
    // An empty password becomes a null pointer with length 0, the same call Disconnect uses to
    // clear the password.
    m_Peer->SetIncomingPassword(password.empty() ? nullptr : password.data(), int(password.size()));
}

void NetworkManager::SetMaxConnections(int count)
{
    // -1 freezes the limit at the connections open now. The stored count is the kit's limit less
    // two, in step with the other branch, which adds two: with 6 open the limit is 6 and 4 is
    // stored, and asking for 4 also gives a limit of 6.
    if (count == -1)
    {
        int open = m_Peer != nullptr ? m_Peer->NumberOfConnections() : 0;
        if (m_Peer != nullptr)
            m_Peer->SetMaximumIncomingConnections(open);
        m_MaxConnections = open - 2;
        return;
    }
    if (m_Peer != nullptr)
        m_Peer->SetMaximumIncomingConnections(count + 2);
    m_MaxConnections = count;
}

void NetworkManager::SetMinimumAllocatableViewIDs(int count)
{
    // Stored as well as passed on: the running allocator takes the new minimum now, and the field
    // supplies it when the allocator is next initialized and when RegisterNewClient works out how
    // many batches to send.
    m_MinimumAllocatableViewIDs = count;
    m_Allocator.SetMinimumFree(count);
}

// Groups: taken modulo 256; only 0 to 31 select a bit.

namespace
{
// Group 3 gives bit 3, or 8, and group 256 wraps to group 0. Groups 32 to 255 give 0, so setting
// them changes nothing and asking for them answers false. A negative group wraps as well: -1
// becomes 255 and selects no bit.
uint32_t GroupBit(int group)
{
    unsigned g = unsigned(group) & 0xFFu;
    return g < 32 ? (1u << g) : 0u;
}

void SetGroupBit(uint32_t& mask, int group, bool enabled)
{
    if (enabled)
        mask |= GroupBit(group);
    else
        mask &= ~GroupBit(group);
}
} // namespace

void NetworkManager::SetReceivingEnabled(int playerID, int group, bool enabled)
{
    // The group masks live in the player's record, so they can be set only while the player is
    // listed and are gone once it leaves.
    ConnectedPlayer* player = GetPlayer(playerID);
    if (player == nullptr)
    {
        ErrorString("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    SetGroupBit(player->receivingGroups, group, enabled);
}

void NetworkManager::SetSendingEnabled(int playerID, int group, bool enabled)
{
    ConnectedPlayer* player = GetPlayer(playerID);
    if (player == nullptr)
    {
        ErrorString("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    NetworkInfo(enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d", group,
                playerID);
    SetGroupBit(player->sendingGroups, group, enabled);
}

void NetworkManager::SetSendingGlobal(int group, bool enabled)
{
    SetGroupBit(m_GlobalSendingGroups, group, enabled);
}

bool NetworkManager::GetReceivingEnabled(const SystemAddress& address, int group) const
{
    // An address that belongs to no player gives ID -1 and so no record, and the answer is false
    // rather than an error. GetSendingEnabled works the same way.
    const ConnectedPlayer* player = GetPlayer(GetPlayerIDFromAddress(address));
    return player != nullptr && (player->receivingGroups & GroupBit(group)) != 0;
}

bool NetworkManager::GetSendingEnabled(const SystemAddress& address, int group) const
{
    const ConnectedPlayer* player = GetPlayer(GetPlayerIDFromAddress(address));
    return player != nullptr && (player->sendingGroups & GroupBit(group)) != 0;
}

// Players and addresses.

ConnectedPlayer* NetworkManager::GetPlayer(int playerID)
{
    // The pointer leads into the m_Players vector and is invalid once a player is added or
    // removed. Do not keep it across an event sent to scripts; RemovePlayer searches again for
    // this reason.
    for (ConnectedPlayer& player : m_Players)
        if (player.playerID == playerID)
            return &player;
    return nullptr;
}

const ConnectedPlayer* NetworkManager::GetPlayer(int playerID) const
{
    // Casting const away is harmless to the object here, as the other overload only reads; it
    // spares a second copy of the search.
    return const_cast<NetworkManager*>(this)->GetPlayer(playerID);
}

// Returns -1 when no player has this address, a value the callers test for. The whole address
// including the port is compared, so two clients behind one host remain distinct.
int NetworkManager::GetPlayerIDFromAddress(const SystemAddress& address) const
{
    for (const ConnectedPlayer& player : m_Players)
        if (player.address == address)
            return player.playerID;
    return -1;
}

SystemAddress NetworkManager::GetPlayerAddress(int playerID) const
{
    const ConnectedPlayer* player = GetPlayer(playerID);
    return player != nullptr ? player->address : SystemAddress::Unassigned();
}

// On a server these are the clients. On a client the list holds one entry, the server, under the
// ID that the server reported for itself.
std::vector<int> NetworkManager::GetConnections() const
{
    std::vector<int> ids;
    for (const ConnectedPlayer& player : m_Players)
        ids.push_back(player.playerID);
    return ids;
}

namespace
{
// Scripts see the proxy of a proxied server as this player.
const int kProxyPlayerID = -2;
} // namespace

std::string NetworkManager::GetIPAddress(int playerID) const
{
    if (playerID == kProxyPlayerID && m_UseProxy && m_PeerType == kNetworkServer)
        return m_ProxyAddress.ToString(false);
    const ConnectedPlayer* player = GetPlayer(playerID);
    return player != nullptr ? player->address.ToString(false) : std::string();
}

int NetworkManager::GetPort(int playerID) const
{
    // This is the port the proxy opened for this server, reported by HandleProxyServerInit. It
    // differs in purpose from m_ProxyAddress.port, which is used to connect to the proxy itself.
    if (playerID == kProxyPlayerID && m_UseProxy && m_PeerType == kNetworkServer)
        return m_RelayPort;
    const ConnectedPlayer* player = GetPlayer(playerID);
    return player != nullptr ? player->address.port : 0;
}

std::string NetworkManager::GetGUID(int playerID) const
{
    if (playerID == kProxyPlayerID && m_UseProxy && m_PeerType == kNetworkServer && m_Peer != nullptr)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    const ConnectedPlayer* player = GetPlayer(playerID);
    return player != nullptr ? player->guid : std::string();
}

int NetworkManager::GetLocalPort() const
{
    // A peer that exists but is not running has no port to report, hence the test for an active
    // one.
    return m_Peer != nullptr && m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

std::string NetworkManager::GetLocalGUID() const
{
    // The unassigned address asks the kit about this peer itself instead of a remote system.
    return m_Peer != nullptr ? m_Peer->GetGuidFromSystemAddress(SystemAddress::Unassigned()).ToString()
                             : NetGUID::Unassigned().ToString();
}

std::string NetworkManager::GetExternalIP() const
{
    SystemAddress external = m_Peer != nullptr ? m_Peer->GetExternalID(SystemAddress::Unassigned())
                                               : SystemAddress::Unassigned();
    return external.ToString(false);
}

int NetworkManager::GetExternalPort() const
{
    SystemAddress external = m_Peer != nullptr ? m_Peer->GetExternalID(SystemAddress::Unassigned())
                                               : SystemAddress::Unassigned();
    return external.port;
}

int NetworkManager::GetAveragePing(int playerID) const
{
    // -1 stands for having no peer at all, so it must not be read as a time.
    return m_Peer != nullptr ? m_Peer->GetAveragePing(GetPlayerAddress(playerID)) : -1;
}

// The per-frame step.

void NetworkManager::NetworkFrameUpdate()
{
    // With the message queue stopped no packet is taken from the peer, but the connect time-out,
    // the connection tester, the queued pings and the state updates below still go on. Packets
    // with RPCs are returned like others, so that HandleRPC can run them with the manager set.
    m_Packet = nullptr;
    if (m_MessageQueueRunning && m_Peer != nullptr)
        m_Packet = m_Peer->ReceiveIgnoreRPC();

    if (m_DoingInternalConnect && WallClockSeconds() - m_InternalConnectStart > kInternalConnectTimeout)
    {
        m_DoingInternalConnect = false;
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        // -5 is this manager's own code for the time-out; the other kFailedToConnect events in
        // this code carry the identifier of the packet that reported the failure.
        SendToAll(kFailedToConnect, -5);
    }

    if (m_ConnectionTester != nullptr)
        m_ConnectionTestResult = m_ConnectionTester->Update();

    // One queued ping starts per frame, once the worker is free.
    if (!m_PendingPings.empty() && !m_PingThread.IsRunning())
    {
        PingTime* record = m_PendingPings.front();
        m_PendingPings.pop_front();
        StartPingWorker(record);
    }

    while (m_Packet != nullptr)
    {
        NetPacket* packet = m_Packet;
        PacketResult result = HandlePacket(*packet);
        // The one release point of every packet.
        if (m_Peer != nullptr)
            m_Peer->DeallocatePacket(packet);
        m_Packet = nullptr;
        // Ends the whole step, so packets still waiting and the state update are left for the next
        // frame.
        if (result == kStopThisFrame)
            return;
        // Tested again after each packet, because a handler or a script that reacts to its event
        // may have stopped the queue.
        if (m_MessageQueueRunning && m_Peer != nullptr)
            m_Packet = m_Peer->ReceiveIgnoreRPC();
    }

    if (m_Peer == nullptr || !m_Peer->IsActive())
        return;
    float now = float(RealtimeSinceStartup());
    // Sends when more than one interval has passed since the last update: at a rate of 20 and a
    // last send at 3.00 seconds, the next is due after 3.05. With no players nothing is sent and
    // the stored time stays, so the first player to join does not wait out an interval.
    if (1.0f / m_SendRate + float(m_LastStateSendTime) < now && !m_Players.empty())
    {
        SendStates();
        m_LastStateSendTime = now;
    }
}

void NetworkManager::ReportUnhandled(int identifier, const SystemAddress& sender)
{
    NetworkError("Unhandled message %d from %s", identifier, sender.ToString().c_str());
}

// For packets that end before the fields their identifier calls for. Handlers report here and
// return before they change any state.
void NetworkManager::ReportMalformed(int identifier, const SystemAddress& sender)
{
    NetworkError("Malformed message %d from %s was dropped", identifier, sender.ToString().c_str());
}

// Finds the identifier, gives the master server's packets to their own handler and sends the rest
// on by the switch. The packet stays the property of NetworkFrameUpdate, which frees it after this
// returns, so handlers must not keep pointers into it.
NetworkManager::PacketResult NetworkManager::HandlePacket(NetPacket& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
    {
        ReportMalformed(0, packet.address);
        return kContinue;
    }
    int identifier = packet.data[0];
    if (identifier == kNetMsgTimestamp)
    {
        // A stamped packet has its marker in byte 0, the eight-byte time in bytes 1 to 8 and the
        // real identifier in byte 9, so at least 10 bytes are needed.
        if (packet.length < 10)
        {
            ReportUnhandled(kNetMsgTimestamp, packet.address);
            return kContinue;
        }
        identifier = packet.data[9];
    }
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    // This comes before the switch because the master server's connection uses the same
    // identifiers as a player's. Its loss must lead to a reconnect, not to the removal of a
    // player.
    if (master != nullptr && master->IsFromMasterServer(packet.address))
    {
        HandleMasterServerPacket(*master, packet, identifier);
        return kContinue;
    }

    switch (identifier)
    {
        case kNetMsgUnusedKitMessage:
            break;
        case kNetMsgRPC:
            HandleRPC(packet);
            break;
        case kNetMsgConnectionRequestAccepted:
            return HandleConnectionAccepted(packet);
        case kNetMsgConnectionAttemptFailed:
            ErrorString(StringPrintf(
                "The connection request to %s failed. Are you sure the server can be connected to?",
                packet.address.ToString().c_str()));
            SendToAll(kFailedToConnect, kNetMsgConnectionAttemptFailed);
            break;
        case kNetMsgNewIncomingConnection:
            if (packet.address == m_ConnectionTesterAddress)
            {
                // The tester reached this host's server from outside.
                if (m_ConnectionTester != nullptr)
                {
                    m_ConnectionTestResult = kConnectionTestPublicConnectable;
                    m_ConnectionTester->ReportPublicAddressConfirmed();
                }
                return kStopThisFrame;
            }
            // A new connection is only logged here. The player gets its record and ID when its
            // client init message arrives.
            if (m_PeerType == kNetworkServer)
                NetworkInfo("New connection established (%s)", packet.address.ToString().c_str());
            else
            {
                // A peer that is not a server accepts nobody, so the connection is closed again
                // and the other side is notified.
                m_Peer->CloseConnection(packet.address, true);
                NetworkError("New incoming connection but not a server.");
                return kStopThisFrame;
            }
            break;
        case kNetMsgNoFreeIncomingConnections:
            ErrorString("The system we attempted to connect to is not accepting new connections.");
            SendToAll(kFailedToConnect, kNetMsgNoFreeIncomingConnections);
            break;
        case kNetMsgDisconnectionNotification:
        case kNetMsgConnectionLost:
            return HandleConnectionClosedBy(packet, identifier);
        case kNetMsgNatTargetNotConnected:
        case kNetMsgNatConnectionToTargetLost:
        case kNetMsgNatPunchthroughFailed:
        case kNetMsgNatPunchthroughSucceeded:
            HandleNatMessage(packet, identifier);
            break;
        case kNetMsgRSAPublicKeyMismatch:
            ErrorString("We preset an RSA public key which does not match what the system we connected to is using.");
            SendToAll(kFailedToConnect, kNetMsgRSAPublicKeyMismatch);
            break;
        case kNetMsgConnectionBanned:
            ErrorString("We are banned from the system we attempted to connect to.");
            SendToAll(kFailedToConnect, kNetMsgConnectionBanned);
            break;
        case kNetMsgInvalidPassword:
            if (m_ProxyAddress.binaryAddress != SystemAddress::Unassigned().binaryAddress && packet.address == m_ProxyAddress)
                ErrorString("The proxy server is using a password and has refused our connection because we did not "
                            "set it correctly.");
            else
                ErrorString("The remote system is using a password and has refused our connection because we did not "
                            "set the correct password.");
            SendToAll(kFailedToConnect, kNetMsgInvalidPassword);
            break;
        case kNetMsgModifiedPacket:
            ErrorString("A packet has been tampered with in transit.");
            break;
        case kNetMsgPong:
            HandlePong(packet);
            break;
        case kNetMsgPlayerIDAndBatches:
            HandleClientJoin(packet);
            break;
        case kNetMsgClientInit:
            HandleServerJoin(packet);
            break;
        case kNetMsgStateUpdate:
        case kNetMsgStateUpdateReliable:
            HandleStateUpdate(packet);
            break;
        case kNetMsgRemoveRPCs:
            HandleRemoveRPCs(packet);
            break;
        case kNetMsgProxyClientMessage:
        case kNetMsgProxyServerInit:
            // Only the proxy this server uses may speak for proxied clients or
            // confirm a relay: from anyone else these would add or drop
            // players and fake the server's start.
            if (!m_UseProxy || m_PeerType != kNetworkServer || !IsProxy(packet.address))
            {
                NetworkError("Dropped proxy message %d from %s, which is not the proxy in use", identifier,
                             packet.address.ToString().c_str());
                break;
            }
            // Past the check above, the init answer concerns this server itself, while the other
            // message wraps something that a relayed client sent.
            if (identifier == kNetMsgProxyServerInit)
                HandleProxyServerInit(packet);
            else
                HandleProxiedMessage(packet);
            break;
        default:
            // A redirect counts only from the master server, which the
            // master server client's handler took above.
            ReportUnhandled(identifier, packet.address);
            break;
    }
    return kContinue;
}

// Treats the master server's connection events and its redirect here and leaves other messages to
// the client's own handler, with kHostPeer telling it that they came over this manager's peer.
void NetworkManager::HandleMasterServerPacket(MasterServerInterface& master, NetPacket& packet, int identifier)
{
    switch (identifier)
    {
        case kNetMsgConnectionAttemptFailed:
            ErrorString(StringPrintf(
                "The connection request to master server at %s failed. Are you sure it can be connected to?",
                packet.address.ToString().c_str()));
            SendToAll(kFailedToConnectToMasterServer, kNetMsgConnectionAttemptFailed);
            master.ResetConnectionState();
            break;
        case kNetMsgDisconnectionNotification:
        case kNetMsgConnectionLost:
            ErrorString("Lost connection to master server, reconnecting and resending host info");
            // The reset has to come before the update, so that SendHostUpdate does not count on
            // the connection that was just lost.
            master.ResetConnectionState();
            master.SendHostUpdate();
            break;
        case kNetMsgMasterServerRedirect:
            HandleMasterServerRedirect(master, packet);
            break;
        default:
            master.HandlePacket(packet, MasterServerInterface::kHostPeer);
            break;
    }
}

void NetworkManager::HandleMasterServerRedirect(MasterServerInterface& master, NetPacket& packet)
{
    BitStream in(packet.data, packet.length, false);
    SystemAddress newMaster, newFacilitator;
    // Both addresses are read before anything is changed, so a packet that is too short leaves the
    // current master server and facilitator in use.
    if (!in.SkipBits(8) || !newMaster.Read(in) || !newFacilitator.Read(in))
    {
        ReportMalformed(kNetMsgMasterServerRedirect, packet.address);
        return;
    }
    ChangeFacilitator(newFacilitator);
    // Remembered because closing this connection can bring a notice back. HandleConnectionClosedBy
    // ignores notices from this address on a server, which would otherwise look for a player to
    // remove.
    m_PreviousMasterServerAddress = master.GetMasterAddress();
    master.SetMasterAddress(newMaster);
    m_Peer->CloseConnection(m_PreviousMasterServerAddress, true);
    master.ResetConnectionState();
    NetworkInfo("Redirecting master server host updates to %s", newMaster.ToString().c_str());
    NetworkInfo("Changing facilitator location to %s", newFacilitator.ToString().c_str());
    master.SendHostUpdate();
}

void NetworkManager::ChangeFacilitator(const SystemAddress& facilitator)
{
    if (m_Peer != nullptr && IsAssigned(m_FacilitatorAddress))
        m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // Kept for the same reason as the old master server address. The plugin is refreshed after the
    // new address is in place, since it is attached with that address.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = facilitator;
    RefreshNatPlugin();
    if (m_Peer == nullptr || !m_Peer->IsConnected(m_PreviousFacilitatorAddress))
        return;
    if (!ConnectToFacilitator())
        ErrorString("Internal problem connecting to new facilitator address");
}

void NetworkManager::HandleProxyServerInit(NetPacket& packet)
{
    // The version is only logged; the port decides the outcome. Scripts receive kServerInitialized
    // with -2 when the relay is ready and -1 when the proxy had no port to offer, while a server
    // without a proxy reports 0.
    int32_t version = 0;
    uint16_t relayPort = 0;
    if (!ReadProxyServerInitAnswer(packet.data, packet.length, version, relayPort))
    {
        ReportMalformed(kNetMsgProxyServerInit, packet.address);
        return;
    }
    NetworkLog("Proxy version %d", int(version));
    if (relayPort == 0)
    {
        NetworkLog("Failed to initialize relay service from proxy server. No available ports reported.");
        SendToAll(kServerInitialized, -1);
        return;
    }
    // Stored before the event is sent, so that a script reacting to it can already ask GetPort for
    // the relay port.
    m_RelayPort = relayPort;
    NetworkLog("Successfully initialized relay service from proxy server. Using port %u.", unsigned(relayPort));
    SendToAll(kServerInitialized, -2);
}

void NetworkManager::HandleProxiedMessage(NetPacket& packet)
{
    // 135, the client's address, then the client's own message from byte 7
    // (a time-stamped one names its identifier at byte 16).
    const size_t kInner = 7, kInnerStamped = 16;
    BitStream in(packet.data, packet.length, false);
    SystemAddress client;
    // Checks that the byte holding the inner identifier exists before it is read. A plain inner
    // message needs a packet of at least 8 bytes, a stamped one at least 17, because 9 bytes of
    // marker and time precede its identifier.
    if (packet.length <= kInner || !in.SkipBits(8) || !client.Read(in) ||
        (packet.data[kInner] == kNetMsgTimestamp && packet.length <= kInnerStamped))
    {
        ReportMalformed(kNetMsgProxyClientMessage, packet.address);
        return;
    }
    int inner = packet.data[kInner] == kNetMsgTimestamp ? packet.data[kInnerStamped] : packet.data[kInner];
    // The client's message as if the client had sent it.
    NetPacket relayed;
    // This view shares the outer packet's memory, so it is never freed on its own and is valid
    // only during this call. The address is the client's, but the GUID is that of the proxy's
    // connection, the only one the packet carries.
    relayed.address = client;
    relayed.guid = packet.guid;
    relayed.data = packet.data + kInner;
    relayed.length = packet.length - uint32_t(kInner);
    const ConnectedPlayer* player = GetPlayer(GetPlayerIDFromAddress(client));
    // A client init is the one message that may come for an unknown client. Others must name a
    // player that joined through the proxy, so a relayed message cannot act for a directly
    // connected one.
    if (inner != kNetMsgClientInit && (player == nullptr || !player->proxied))
    {
        NetworkError("Dropped relayed message %d for %s, which is not a proxied player", inner,
                     client.ToString().c_str());
        return;
    }
    switch (inner)
    {
        case kNetMsgRPC:
        {
            std::string error;
            HandlingScope scope(this);
            // The client, not the proxy, is passed as the sender, so that handlers which look up
            // the player by address find the right one.
            if (!m_Peer->HandleRPCPacket(relayed.data, relayed.length, client, error))
                NetworkError("Error receiving proxy RPC: %s", error.c_str());
            return;
        }
        case kNetMsgDisconnectionNotification:
            NetworkInfo("A proxied client has disconnected from this server. Player ID %d, IP %s",
                        GetPlayerIDFromAddress(client), client.ToString().c_str());
            RemovePlayer(client);
            return;
        case kNetMsgStateUpdate:
        case kNetMsgStateUpdateReliable:
            NetworkLog("State update from client %s, through proxy", client.ToString().c_str());
            HandleStateUpdate(relayed);
            return;
        case kNetMsgClientInit:
        {
            // A relayed init carries the proxy's version between the identifier and the protocol
            // version. It is read off here, which leaves the stream where JoinClient expects it,
            // just as HandleServerJoin does for a direct client.
            BitStream join(relayed.data, relayed.length, false);
            int32_t proxyVersion = 0;
            if (!join.SkipBits(8) || !join.ReadInt32(proxyVersion))
            {
                ReportMalformed(kNetMsgProxyClientMessage, packet.address);
                return;
            }
            NetworkLog("Proxy version %d", int(proxyVersion));
            JoinClient(join, client, packet.guid, true);
            return;
        }
        default:
            NetworkError("Unhandled relayed message %d from %s", inner, packet.address.ToString().c_str());
            return;
    }
}

// Handles the news about a punch-through. The reports about targets come from the facilitator and
// carry the target's GUID; the failure and success messages name the other side through
// packet.guid and say whether this peer was the one that asked.
void NetworkManager::HandleNatMessage(NetPacket& packet, int identifier)
{
    BitStream in(packet.data, packet.length, false);
    in.SkipBits(8);
    switch (identifier)
    {
        case kNetMsgNatTargetNotConnected:
        case kNetMsgNatConnectionToTargetLost:
        {
            // Only the facilitator speaks of NAT targets.
            NetGUID target;
            if (!IsFacilitator(packet.address))
            {
                NetworkError("Dropped NAT message %d from %s, which is not the facilitator", identifier,
                             packet.address.ToString().c_str());
                return;
            }
            if (!in.ReadUInt64(target.value))
            {
                ReportMalformed(identifier, packet.address);
                return;
            }
            if (identifier == kNetMsgNatTargetNotConnected)
                ErrorString(StringPrintf("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                                         packet.address.ToString().c_str()));
            else
                ErrorString(StringPrintf("Connection to target %s lost\n", target.ToString().c_str()));
            SendToAll(kFailedToConnect, identifier);
            return;
        }
        case kNetMsgNatPunchthroughFailed:
        {
            // The failure message carries this flag as a single bit. Only the side that started
            // the attempt tells scripts, because the other side was not trying to connect to
            // anyone.
            bool initiator = false;
            if (!in.ReadBit(initiator))
            {
                ReportMalformed(identifier, packet.address);
                return;
            }
            if (initiator)
            {
                ErrorString(StringPrintf("Initiating NAT punchthrough attempt to target %s failed\n",
                                         packet.guid.ToString().c_str()));
                SendToAll(kFailedToConnect, kNetMsgNatPunchthroughFailed);
            }
            else
                ErrorString(StringPrintf("Receiving NAT punchthrough attempt from target %s failed\n",
                                         packet.guid.ToString().c_str()));
            return;
        }
        default:
        {
            // Here the flag is a whole byte, unlike the bit in the failure message, so the two
            // cannot share one read. The accepting side has nothing more to do; the initiator
            // opens the connection.
            uint8_t initiator = 0;
            if (!in.ReadUInt8(initiator))
            {
                ReportMalformed(identifier, packet.address);
                return;
            }
            if (initiator == 0)
            {
                NetworkInfo("Successfully accepted NAT punchthrough connection from %s\n",
                            packet.address.ToString().c_str());
                return;
            }
            // Only the server this client asked for, while it waits for it.
            if (!m_UseNat || m_PeerType != kNetworkDisconnected || m_NatTarget.IsUnassigned() ||
                packet.guid != m_NatTarget)
            {
                NetworkError("Dropped a NAT punch-through outcome from %s that this peer did not ask for",
                             packet.address.ToString().c_str());
                return;
            }
            NetworkInfo("Successfully performed NAT punchthrough to %s\n", packet.address.ToString().c_str());
            m_ServerAddress = packet.address;
            std::string host = packet.address.ToString(false);
            // The password is the one ConnectToGUID stored. If the server accepts,
            // HandleConnectionAccepted continues with the client init as for a direct connect.
            if (!m_Peer->Connect(host.c_str(), packet.address.port, m_ConnectPassword.data(),
                                 int(m_ConnectPassword.size()), kConnectAttempts, kConnectIntervalMs))
                ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                            "existing connections.");
            return;
        }
    }
}

void NetworkManager::HandleRPC(NetPacket& packet)
{
    std::string error;
    // Must be in place before the call below, as the view ID handlers give up when
    // gHandlingManager is null.
    HandlingScope scope(this);
    if (!m_Peer->HandleRPCPacket(packet.data, packet.length, packet.address, error))
        NetworkError("%s", error.c_str());
}

NetworkManager::PacketResult NetworkManager::HandleConnectionAccepted(NetPacket& packet)
{
    const std::string from = packet.address.ToString();
    // The facilitator is tested first. A client in the middle of a NAT connect still counts as
    // disconnected, so without this branch it would send its client init to the facilitator.
    if (IsFacilitator(packet.address))
    {
        if (m_PeerType == kNetworkServer)
        {
            NetworkInfo("Connected to facilitator at %s\n", from.c_str());
            return kContinue;
        }
        if (m_UseNat)
        {
            NetworkInfo("Connected to facilitator at %s\n", from.c_str());
            NetworkInfo("Doing NAT punch through to %s using %s\n", m_NatTarget.ToString().c_str(), from.c_str());
            // Only asks for the punch-through; its result comes back as a packet for
            // HandleNatMessage.
            if (!m_Peer->OpenNAT(m_NatTarget, m_FacilitatorAddress))
                ErrorString(StringPrintf("Failed to ask the NAT facilitator at %s for a punch-through", from.c_str()));
            return kContinue;
        }
    }
    if (m_PeerType == kNetworkServer && IsProxy(packet.address))
    {
        if (!m_UseProxy)
        {
            ErrorString("Connected to proxy server but proxy support not enabled.");
            return kStopThisFrame;
        }
        // One stream is reused for outgoing messages. Without the reset the previous message would
        // still stand in front of the new identifier.
        m_Scratch.Reset();
        WriteProxyServerInit(m_Scratch);
        if (!m_Peer->Send(m_Scratch, kNetPriorityHigh, kNetReliableOrdered, 0, m_ProxyAddress, false))
            ErrorString("Failed to send server init to proxy server.");
        else
            NetworkInfo("Sending init req. to proxy server at %s", from.c_str());
        return kContinue;
    }
    // Only a peer that is not yet in a session waits for an acceptance, and with a proxy in use it
    // can come only from the proxy. Going on from any other address would restart the join with
    // the wrong system.
    if (m_PeerType != kNetworkDisconnected || (m_UseProxy && !IsProxy(packet.address)))
    {
        NetworkError("Unexpected connection acceptance from %s was ignored", from.c_str());
        return kContinue;
    }
    m_Scratch.Reset();
    bool sent = false;
    if (m_UseProxy)
    {
        // The proxy needs the real server's address to pass the init on, and the password travels
        // inside the message because the kit's connect used the proxy's own password.
        WriteProxiedClientInit(m_Scratch, m_ServerAddress, m_ConnectPassword, m_UseNat);
        sent = m_Peer->Send(m_Scratch, kNetPriorityHigh, kNetReliableOrdered, 0, m_ProxyAddress, false);
        NetworkInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        // The address that accepted becomes the server's. HandleClientJoin and
        // HandleConnectionClosedBy compare later packets with it.
        m_ServerAddress = packet.address;
        m_Scratch.WriteUInt8(kNetMsgClientInit);
        m_Scratch.WriteInt32(kProtocolVersion);
        sent = m_Peer->Send(m_Scratch, kNetPriorityHigh, kNetReliableOrdered, 0, m_ServerAddress, false);
    }
    // Opens the way for a single player ID message. The peer type stays disconnected until
    // HandleClientJoin has taken that message.
    m_AwaitingPlayerID = true;
    if (!sent)
        ErrorString("Failed to send client init to server.");
    NetworkInfo("Connected to %s\n", from.c_str());
    return kContinue;
}

// Works out whose connection ended by comparing addresses, from the helper services down to the
// players. The order matters on a server: what is left at the end is taken for a client and
// removed from the list.
NetworkManager::PacketResult NetworkManager::HandleConnectionClosedBy(NetPacket& packet, int identifier)
{
    const bool server = m_PeerType == kNetworkServer;
    // The previous addresses are unassigned until a redirect has happened, so a notice with an
    // unassigned address must not be allowed to match them. A real match is a connection that this
    // server closed itself.
    if (server && IsAssigned(packet.address) &&
        (packet.address == m_PreviousMasterServerAddress || packet.address == m_PreviousFacilitatorAddress))
        return kContinue;
    if (packet.address == m_ConnectionTesterAddress)
        return kContinue;
    if (server && IsFacilitator(packet.address))
    {
        if (!ConnectToFacilitator())
        {
            ErrorString(StringPrintf("Failed to reconnect to NAT facilitator at %s\n", packet.address.ToString().c_str()));
            return kStopThisFrame;
        }
        LogString("Connection lost to NAT facilitator, reconnecting.\n");
        return kContinue;
    }
    // A client reaches its server only through the proxy, so losing the proxy means losing the
    // server. A proxied server itself goes on running.
    if (IsProxy(packet.address) && m_UseProxy)
    {
        NetworkLog("Lost connection to proxy server at %s", packet.address.ToString().c_str());
        if (!server)
            LoseServer(identifier);
        return kContinue;
    }
    if (m_PeerType == kNetworkServer)
    {
        NetworkInfo("A client has disconnected from this server. Player ID %d, IP %s",
                    GetPlayerIDFromAddress(packet.address), packet.address.ToString().c_str());
        RemovePlayer(packet.address);
        return kContinue;
    }
    if (m_PeerType == kNetworkClient && packet.address != m_ServerAddress)
    {
        NetworkError("Disconnection notice %d from %s, which is not the server, was ignored", identifier,
                     packet.address.ToString().c_str());
        return kContinue;
    }
    // What remains is the server's own connection, or one that ended before this peer had joined.
    LogString("The server has disconnected from the client. Most likely the server has shut down.");
    LoseServer(identifier);
    return kContinue;
}

void NetworkManager::RemovePlayer(const SystemAddress& address)
{
    int playerID = GetPlayerIDFromAddress(address);
    if (playerID == -1)
    {
        ErrorString("A client which was not in the connected player list disconnected. ???");
        return;
    }
    ConnectedPlayer* player = GetPlayer(playerID);
    // The record is marked but stays in the list during the event, so a script handling
    // kPlayerDisconnected can still ask for the player's address or GUID by its ID.
    player->leaving = true;
    SendToAll(kPlayerDisconnected, playerID);
    // The handlers may have changed the records; look the player up again.
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].playerID != playerID)
            continue;
        // Clearing the bit lets RegisterNewClient give the slot to the next player. The size is
        // tested because a handler may have reset the session, which empties the bit set.
        size_t slot = size_t(m_Players[i].slotIndex);
        if (slot < m_PlayerSlots.size())
            m_PlayerSlots.reset(slot);
        ForgetPlayerSlot(int(slot));
        m_Players.erase(m_Players.begin() + long(i));
        break;
    }
}

void NetworkManager::LoseServer(int identifier)
{
    // Sent before the list is cleared, so scripts can still look up the server's record while they
    // handle the event.
    SendToAll(kDisconnectedFromServer, identifier);
    m_Players.clear();
    m_PeerType = kNetworkDisconnected;
    m_AwaitingPlayerID = false;
}

void NetworkManager::HandlePong(NetPacket& packet)
{
    LogString(StringPrintf("Received pong from %s", packet.address.ToString().c_str()));
    // Outside ConnectToIPs a pong is only logged. Clearing the flag makes the first answer win:
    // later pongs change nothing and the time-out in NetworkFrameUpdate is called off.
    if (!m_DoingInternalConnect)
        return;
    m_DoingInternalConnect = false;
    ConnectStep(packet.address.ToString(false), packet.address.port, m_ConnectPassword);
}

void NetworkManager::HandleServerJoin(NetPacket& packet)
{
    BitStream in(packet.data, packet.length, false);
    in.SkipBits(8);
    JoinClient(in, packet.address, packet.guid, false);
}

// The common path of direct and relayed clients; the stream must stand at the protocol version.
// Nothing is registered until the message has passed the checks.
void NetworkManager::JoinClient(BitStream& in, const SystemAddress& address, const NetGUID& guid, bool proxied)
{
    if (m_PeerType != kNetworkServer)
    {
        NetworkError("Client init message from %s was ignored because this peer is not a server",
                     address.ToString().c_str());
        return;
    }
    // An address that is already listed is refused, since a second record would give one client
    // two IDs and two slots.
    if (GetPlayerIDFromAddress(address) != -1)
    {
        NetworkError("Client init message from %s was ignored because that player is already connected",
                     address.ToString().c_str());
        return;
    }
    int32_t version = 0;
    if (!in.ReadInt32(version))
    {
        ReportMalformed(kNetMsgClientInit, address);
        return;
    }
    NetworkLog("Network protocol version %d connected", int(version));
    RegisterNewClient(address, guid, proxied);
}

// Gives a client its ID, slot and record, sends it the player ID message and the buffered calls,
// and only then tells scripts. A script that reacts to kPlayerConnected therefore finds the player
// listed and its initial messages already handed to the peer.
void NetworkManager::RegisterNewClient(const SystemAddress& address, const NetGUID& guid, bool proxied)
{
    ConnectedPlayer record;
    // IDs only count up within a session, while slots are reused from the lowest free one. If
    // players 1, 2 and 3 hold slots 0, 1 and 2 and player 2 leaves, the next client becomes player
    // 4 in slot 1.
    record.playerID = ++m_LastPlayerID;
    size_t slot = 0;
    while (slot < m_PlayerSlots.size() && m_PlayerSlots.test(slot))
        ++slot;
    if (slot == m_PlayerSlots.size())
        m_PlayerSlots.resize(slot + 1, true);
    m_PlayerSlots.set(slot);
    record.slotIndex = int(slot);
    record.address = address;
    record.proxied = proxied;
    record.guid = guid.ToString();
    if (proxied)
        NetworkInfo("Registering new proxied client %s", address.ToString().c_str());
    m_Players.push_back(record);

    // The player-ID message: the new player's ID and its view-ID batches.
    int batchSize = m_Allocator.GetBatchSize();
    // Rounds up to whole batches: a minimum of 100 with a batch size of 50 gives 99 / 50 + 1 = 2,
    // and 101 gives 3. A negative minimum can bring the result below 1, and the next lines then
    // raise it, so at least one batch is tried.
    int batchCount = (m_MinimumAllocatableViewIDs - 1) / batchSize + 1;
    if (batchCount < 1)
        batchCount = 1;
    std::vector<uint32_t> batches;
    for (int i = 0; i < batchCount; ++i)
    {
        int batch = m_Allocator.AllocateBatch(record.playerID);
        // When the allocator has no batch left the client gets those found so far. The message
        // below therefore writes the size of the list, not the number wanted.
        if (batch < 0)
            break;
        batches.push_back(uint32_t(batch));
    }
    m_Scratch.Reset();
    // A proxied client is reached through the proxy, behind a relay header.
    if (proxied)
    {
        m_Scratch.WriteUInt8(kNetMsgRelayToClient);
        address.Write(m_Scratch);
    }
    // HandleClientJoin reads these fields back in this order: a number it does not use, the
    // server's ID, the client's ID, the batch size, the batch count and the batches. A change here
    // needs the same change there.
    m_Scratch.WriteUInt8(kNetMsgPlayerIDAndBatches);
    m_Scratch.WriteInt32(1);
    m_Scratch.WriteInt32(m_PlayerID);
    m_Scratch.WriteInt32(record.playerID);
    m_Scratch.WriteUInt32(uint32_t(batchSize));
    m_Scratch.WriteUInt32(uint32_t(batches.size()));
    for (uint32_t batch : batches)
        m_Scratch.WriteUInt32(batch);
    NetworkLog("Allocated %d batches of size %d for player %d", int(batches.size()), batchSize, record.playerID);
    if (!m_Peer->Send(m_Scratch, kNetPriorityHigh, kNetReliableOrdered, 0, proxied ? m_ProxyAddress : address, false))
        ErrorString("Failed to send initialization message to new client");
    else
        NetworkInfo("Sent initalization to player %d", record.playerID);
    // The buffered calls reach the new player before its connect message.
    if (const ConnectedPlayer* joined = GetPlayer(record.playerID))
        SendRPCBuffer(*joined);
    SendToAll(kPlayerConnected, record.playerID);
}

void NetworkManager::HandleClientJoin(NetPacket& packet)
{
    // Only the answer to our own client init counts, once.
    const SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    // Both sides of a join are checked: this peer must have sent its init and still be without a
    // session, and the sender must be the system it went to, which is the proxy when one is in
    // use.
    if (!m_AwaitingPlayerID || m_PeerType != kNetworkDisconnected || packet.address != expected)
    {
        NetworkError("Player ID message from %s was ignored because this peer is not waiting for one from there",
                     packet.address.ToString().c_str());
        return;
    }
    BitStream in(packet.data, packet.length, false);
    in.SkipBits(8);
    int32_t unused = 0, serverPlayer = 0, ownPlayer = 0;
    uint32_t batchSize = 0, batchCount = 0;
    if (!in.ReadInt32(unused) || !in.ReadInt32(serverPlayer) || !in.ReadInt32(ownPlayer) || !in.ReadUInt32(batchSize) ||
        !in.ReadUInt32(batchCount))
    {
        ReportMalformed(kNetMsgPlayerIDAndBatches, packet.address);
        return;
    }
    // Zero would give batches without IDs. The upper bound, 536,870,912, keeps the cast to int
    // below from turning negative.
    if (batchSize == 0 || batchSize > (1u << 29))
    {
        NetworkError("Player ID message from %s was refused: view ID batch size %u is out of range",
                     packet.address.ToString().c_str(), batchSize);
        return;
    }
    // The new allocator is built on the side and copied over m_Allocator only when every batch
    // read has passed the range check, so a refused message changes nothing.
    NetworkViewIDAllocator allocator;
    allocator.Initialize(int(batchSize), m_MinimumAllocatableViewIDs, serverPlayer, ownPlayer);
    std::vector<uint32_t> batches;
    uint32_t batch = 0;
    // The loop also ends when the data runs out, so a count larger than the list cannot make it
    // run on; the batches read up to then are used.
    for (uint32_t i = 0; i < batchCount && in.ReadUInt32(batch); ++i)
    {
        if (!allocator.IsBatchInRange(batch))
        {
            NetworkError("Player ID message from %s was refused: view ID batch %u is out of range",
                         packet.address.ToString().c_str(), batch);
            return;
        }
        batches.push_back(batch);
    }
    for (uint32_t b : batches)
        allocator.FeedReceivedBatch(b);
    m_Allocator = allocator;
    // The ID and the flag are set before RegisterServer, which sends kConnectedToServer: scripts
    // see the final ID, and a repeated message is refused from here on.
    m_PlayerID = ownPlayer;
    m_AwaitingPlayerID = false;
    RegisterServer(serverPlayer, packet.address, packet.guid);
}

void NetworkManager::RegisterServer(int serverPlayerID, const SystemAddress& address, const NetGUID& guid)
{
    ConnectedPlayer record;
    record.playerID = serverPlayerID;
    // The server is the only entry in a client's list, so it takes slot 0 without a search.
    record.slotIndex = 0;
    record.address = address;
    // The server's identity as the kit knows it, so that a client sees the
    // server's GUID as the server itself does.
    record.guid = guid.ToString();
    m_Players.push_back(record);
    m_PeerType = kNetworkClient;
    m_GlobalSendingGroups = 0xFFFFFFFFu;
    // From here on the server is addressed through the proxy. View ID requests go to
    // m_ServerAddress, and the sender of their answers is compared with it, so it has to be the
    // system this peer really talks to.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToAll(kConnectedToServer);
    NetworkInfo("Set player ID to %d\n", m_PlayerID);
}

// View IDs.

NetworkViewID NetworkManager::AllocateViewID()
{
    // The pool is topped up before an ID is taken. A server adds the batches on the spot. A client
    // can only ask for them and gets its ID from what it already holds, since the answer arrives
    // in a later packet.
    int needed = m_Allocator.ShouldRequestMoreBatches();
    for (int i = 0; i < needed; ++i)
    {
        if (m_PeerType == kNetworkServer)
        {
            int batch = m_Allocator.AllocateBatch(m_PlayerID);
            if (batch >= 0)
                m_Allocator.FeedAvailableBatch(uint32_t(batch));
        }
        else
        {
            // Counts the batch as on its way, which RPCReceiveViewIDBatch takes back when it
            // arrives.
            m_Allocator.AddRequestedBatches(1);
            SendRequestViewIDBatch();
        }
    }
    NetworkViewID id = m_Allocator.AllocateViewID();
    // The unassigned ID is still returned after the error, so callers have to test for it.
    if (id == NetworkViewID::Unassigned())
        ErrorString("Failed to allocate view id because no NetworkView's were available to allocate from. You should "
                    "increase the minimum client NetworkViewID count.");
    NetworkInfo("Allocating view ID %s.\n", id.ToString().c_str());
    return id;
}

void NetworkManager::SendRequestViewIDBatch()
{
    // The request has no arguments, because the server identifies the client by the address the
    // call came from.
    BitStream empty;
    if (m_Peer == nullptr || !m_Peer->RPC(kRequestViewIDBatch, &empty, kNetPriorityHigh, kNetReliableOrdered, 0,
                                          m_ServerAddress, false, nullptr))
        ErrorString("Failed to request view id batch");
}

void NetworkManager::RPCRequestViewIDBatch(const NetRPCParameters& call)
{
    NetworkManager* manager = gHandlingManager;
    if (manager == nullptr)
        return;
    // A peer that is not a server gets -1 as well, so both that case and an unknown sender end in
    // the same refusal.
    int player = manager->IsServer() ? manager->GetPlayerIDFromAddress(call.sender) : -1;
    if (player == -1)
    {
        manager->NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    int batch = manager->m_Allocator.AllocateBatch(player);
    // A negative number means that the allocator has no batch to give. The client is sent no
    // answer, so its count of requested batches stays as it was.
    if (batch < 0)
    {
        manager->NetworkError("Failed to send RPC batch to client!");
        return;
    }
    BitStream parameters;
    parameters.WriteUInt32(uint32_t(batch));
    if (!manager->m_Peer->RPC(kReceiveViewIDBatch, &parameters, kNetPriorityHigh, kNetReliableOrdered, 0, call.sender,
                              false, nullptr))
    {
        manager->NetworkError("Failed to send RPC batch to client!");
        return;
    }
    manager->NetworkLog("Sent batch %d of size %d to %d\n", batch, manager->m_Allocator.GetBatchSize(), player);
}

void NetworkManager::RPCReceiveViewIDBatch(const NetRPCParameters& call)
{
    NetworkManager* manager = gHandlingManager;
    if (manager == nullptr)
        return;
    // The size is given in bits and rounded up to whole bytes: 32 bits make 39 / 8 = 4 bytes and
    // 33 make 5.
    BitStream in(call.input, (call.numberOfBitsOfData + 7) / 8, true);
    uint32_t batch = 0;
    // A batch counts only when all its 32 bits are there, this peer is a client, the call came
    // from its server and the number is in range. Otherwise neither the pool nor the count of
    // requested batches changes.
    if (call.numberOfBitsOfData >= 32 && in.ReadUInt32(batch) && manager->IsClient() &&
        call.sender == manager->m_ServerAddress && manager->m_Allocator.IsBatchInRange(batch))
    {
        manager->m_Allocator.FeedReceivedBatch(batch);
        manager->m_Allocator.RemoveRequestedBatch();
        return;
    }
    manager->NetworkError("Failed receiving RPC batch index");
}

// Quitting.

void NetworkManager::BeforeQuit()
{
    InputManager* input = InputManagerInstanceIfExists();
    // Without a quit request the session and its settings are left running.
    if (input == nullptr || !input->GetQuitRequested())
        return;
    // The ping worker ends within its one-second time-out.
    m_PingThread.Join(false);
    // Ends the session first and then puts back the settings that Disconnect does not touch, so
    // that a later run starts from the defaults.
    Disconnect(100, true);
    // An unassigned host with a default port makes the next use look up the default host again.
    // The proxy and facilitator addresses below are reset in the same way.
    m_ConnectionTesterAddress = SystemAddress(SystemAddress::Unassigned().binaryAddress, kDefaultConnectionTesterPort);
    // Dropped together with its address, so the next TestConnection resolves again and creates a
    // new tester.
    m_ConnectionTester.reset();
    m_ConnectionTestResult = kConnectionTestUndetermined;
    m_MinimumAllocatableViewIDs = 100;
    m_UseNat = false;
    m_MaxConnections = 0;
    m_UseProxy = false;
    m_ProxyAddress = SystemAddress(SystemAddress::Unassigned().binaryAddress, kDefaultProxyPort);
    m_ProxyPassword.clear();
    m_FacilitatorAddress = SystemAddress(SystemAddress::Unassigned().binaryAddress, kDefaultFacilitatorPort);
    m_RelayPort = 0;
    // m_UseNat was written directly instead of through SetUseNat, so the plugin has to be detached
    // here.
    RefreshNatPlugin();
}
