/*
 * Implements NetPeer on ENet, with state shared between the threads that call the public methods
 * and the service thread in m_Thread. Received data belongs to a Connection found through
 * m_Connections and waits in m_Queue as a NetPacket for ReceiveIgnoreRPC. Punch-through has two
 * inputs: orders arrive over a Connection, while punch datagrams carry just an address and a GUID.
 * The atomic flags can be read without m_Mutex; the containers cannot, since a standard container
 * does not tolerate a change during another thread's access.
 */
#pragma once
// One kit peer over one ENet host. Every ENet call runs under the peer's
// mutex; the service thread takes the host's events, runs the handshake,
// watches the deadlines and queues what the engine may see.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Network/NetKit.h"
#include "Runtime/Network/NetRPC.h"

// Pointers and references need no full type, so includers of this header are spared the ENet
// headers. These are the struct tags, because a typedef name such as ENetHost cannot be
// forward-declared as a struct.
struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

// The mutex, thread and atomics make a peer neither copyable nor movable, so its address stays the
// same for its whole life.
class ENetNetPeer : public NetPeer
{
public:
    ENetNetPeer();
    ~ENetNetPeer() override;

    bool Startup(int maxPeers, int threadSleepMs, uint16_t localPort) override;
    // Stores the value without taking m_Mutex or touching m_Host, so the call itself does not
    // rebind a running host.
    void SetBindAddress(uint32_t addressNetworkOrder) override { m_BindAddress = addressNetworkOrder; }
    void Shutdown(int blockMs) override;
    bool IsActive() const override;

    void SetMaximumIncomingConnections(int count) override;
    int GetMaximumIncomingConnections() const override;
    int NumberOfConnections() const override;
    void SetIncomingPassword(const char* data, int length) override;
    std::string GetIncomingPassword() const override;
    void InitializeSecurity() override;
    void DisableSecurity() override;
    void SetOccasionalPing(bool) override {}

    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, int attempts,
                 int intervalMs) override;
    void CloseConnection(const SystemAddress& target, bool sendNotification) override;
    bool IsConnected(const SystemAddress& target) const override;
    bool IsConnecting(const SystemAddress& target) const override;
    bool Ping(const char* host, uint16_t port) override;
    int GetAveragePing(const SystemAddress& target) const override;
    SystemAddress GetInternalID() const override;
    SystemAddress GetExternalID(const SystemAddress& target) const override;
    NetGUID GetGuidFromSystemAddress(const SystemAddress& target) const override;

    bool Send(const BitStream& stream, NetPriority priority, NetReliability reliability, int channel,
              const SystemAddress& target, bool broadcast) override;
    bool Send(const uint8_t* data, size_t length, NetPriority priority, NetReliability reliability, int channel,
              const SystemAddress& target, bool broadcast) override;
    // Reports in m_PendingErrors are written out here, so they stay unseen until the engine polls.
    NetPacket* ReceiveIgnoreRPC() override;
    void DeallocatePacket(NetPacket* packet) override;

    void RegisterAsRemoteProcedureCall(const char* name, NetRPCHandler handler) override;
    bool RPC(const char* name, const BitStream* parameters, NetPriority priority, NetReliability reliability,
             int channel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp,
             const NetRPCRelay& relay) override;
    bool HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender,
                         std::string& error) override;

    void AttachNatPunchthrough(const SystemAddress& facilitator) override;
    void DetachNatPunchthrough() override;
    bool IsNatPunchthroughAttached() const override;
    bool OpenNAT(const NetGUID& target, const SystemAddress& facilitator) override;

    // Called by the host's datagram intercept.
    int InterceptDatagram(_ENetHost* host);

private:
    // Zero reads the same in either byte order, so the default needs no conversion.
    uint32_t m_BindAddress = 0;  // ENET_HOST_ANY
    struct Connection;

    void ServiceLoop();
    void ServiceOnce();
    void HandleEvent(_ENetEvent& event);
    void HandleReceive(Connection& connection, const uint8_t* data, size_t length);
    void HandleHandshakeMessage(Connection& connection, const uint8_t* data, size_t length);
    void CheckDeadlines();
    void Refuse(Connection& connection, uint32_t code);
    void QueuePacket(uint8_t identifier, const Connection& connection);
    // Takes address and GUID separately, so a packet can be queued without a Connection.
    void QueuePacket(const uint8_t* data, size_t length, const SystemAddress& address, const NetGUID& guid);
    bool SendRaw(Connection& connection, const uint8_t* data, size_t length, NetReliability reliability);
    void SendHandshake(Connection& connection, const BitStream& stream);
    bool Seal(Connection& connection, const uint8_t* data, size_t length, std::vector<uint8_t>& out);
    bool Open(Connection& connection, const uint8_t* data, size_t length, std::vector<uint8_t>& out);
    void SendHello(Connection& connection);
    // The map stores pointers, so even this const method can hand out a Connection that may be
    // changed.
    Connection* FindConnection(const SystemAddress& address) const;
    void ForgetConnection(_ENetPeer* peer);
    int AcceptedCount() const;
    void DropQueue();
    void WakeServiceThread();
    void HandlePunchOrder(const Connection& connection, const uint8_t* data, size_t length);
    void HandlePunchDatagram(const SystemAddress& from, const NetGUID& sender);
    void SendPunchDatagram(const SystemAddress& to);
    void CheckPunches(uint64_t now);

    // Recursive, so a method holding the lock may call another that takes it; mutable, so const
    // queries can lock too.
    mutable std::recursive_mutex m_Mutex;
    _ENetHost* m_Host = nullptr;
    // Must be joined before the peer is destroyed: destroying a joinable std::thread ends the
    // program.
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    // Written when packets wait to be sent, so the service thread sends them
    // without waiting out its sleep.
    int m_Wake = -1;
    std::atomic<bool> m_WakePending{false};
    int m_SleepMs = 1;
    uint16_t m_BoundPort = 0;
    NetGUID m_GUID;
    std::string m_Password;
    int m_MaxIncoming = 0;
    bool m_Security = false;
    // Erasing an entry does not free its Connection. ENet reuses its peer slots, so an entry left
    // behind after a disconnect would be found again under a later connection's key.
    std::map<_ENetPeer*, Connection*> m_Connections;
    // Holds raw pointers, so clearing the deque frees no packet.
    std::deque<NetPacket*> m_Queue;
    // Reports of the service thread, written out by ReceiveIgnoreRPC.
    std::vector<std::string> m_PendingErrors;
    NetRPCRegistry m_RPC;

    // The NAT punch-through client: attached or not, the facilitator whose
    // orders it follows, and the attempts those orders started.
    struct PunchAttempt
    {
        NetGUID other;
        SystemAddress address;
        bool initiator = false;
        bool done = false;
        // This and nextPunch must be on the same clock as the time passed to CheckPunches.
        uint64_t deadline = 0;
        uint64_t nextPunch = 0;
    };
    bool m_NatAttached = false;
    SystemAddress m_NatFacilitator;
    // Attempts are held by value, so adding or erasing one can move the others; keep no reference
    // across such a change.
    std::vector<PunchAttempt> m_Punches;
};
