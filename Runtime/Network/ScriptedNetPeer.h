/*
 * Stands in for a network peer by turning incoming traffic into a hand-filled queue and outgoing
 * calls into public lists. A test sets the public switches and lists, runs the code that uses the
 * peer, then inspects what was recorded. Nothing moves between the lists by itself: a successful
 * Connect does not make IsConnecting or IsConnected true, the test must add the address. Startup
 * has to succeed before Connect, Ping or Send accept anything. The kit at the end creates such
 * peers and remembers the newest one.
 */
#pragma once
// A kit peer without a network, for tests and the fuzzers: packets are
// queued by hand, everything sent is recorded, and remote procedure calls
// run through the same registry as the real kit's.

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetKit.h"
#include "Runtime/Network/NetRPC.h"

class ScriptedNetPeer : public NetPeer
{
public:
    // One accepted Send. The bytes are copied, so the caller's stream may change or go away
    // afterwards; priority and channel are not recorded.
    struct Sent
    {
        std::vector<uint8_t> data;
        SystemAddress target;
        NetReliability reliability;
        bool broadcast;
    };

    ~ScriptedNetPeer() override { DropQueue(); }

    // The packets the next Receive calls hand out, in order.
    void Queue(const std::vector<uint8_t>& data, const SystemAddress& sender, NetGUID guid = NetGUID(7))
    {
        // The queue owns the packet until ReceiveIgnoreRPC hands it out; from then on the receiver
        // must return it through DeallocatePacket.
        NetPacket* packet = new NetPacket;
        packet->address = sender;
        packet->guid = guid;
        packet->length = uint32_t(data.size());
        // One byte more than the payload is allocated, but length does not count it.
        packet->data = new uint8_t[data.size() + 1];
        if (!data.empty())
            std::memcpy(packet->data, data.data(), data.size());
        m_Queue.push_back(packet);
    }
    size_t QueuedCount() const { return m_Queue.size(); }

    bool Startup(int maxPeers, int, uint16_t localPort) override
    {
        // A second Startup without a Shutdown in between fails, like one with startupFails set.
        if (m_Active || startupFails)
            return false;
        m_Active = true;
        m_MaxPeers = maxPeers;
        // Port 0 becomes a fixed number, so GetInternalID gives the same answer on every run.
        m_Port = localPort != 0 ? localPort : 50123;
        return true;
    }
    void Shutdown(int) override
    {
        // Undelivered packets are freed, but the recorded lists and counters stay for the test to
        // look at.
        m_Active = false;
        DropQueue();
    }
    bool IsActive() const override { return m_Active; }
    void SetMaximumIncomingConnections(int count) override { maxIncoming = count; }
    int GetMaximumIncomingConnections() const override { return maxIncoming; }
    int NumberOfConnections() const override { return connections; }
    void SetIncomingPassword(const char* data, int length) override
    {
        // Built from pointer and length, so zero bytes inside the password survive. Null or a
        // length of zero or less clears it.
        password = data != nullptr && length > 0 ? std::string(data, size_t(length)) : std::string();
    }
    std::string GetIncomingPassword() const override { return password; }
    void InitializeSecurity() override { security = true; }
    void DisableSecurity() override { security = false; }
    void SetOccasionalPing(bool) override {}
    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, int, int) override
    {
        // Filled by ResolveIPv4 inside the condition below; IsConnecting has to stay after it
        // there, because it uses the result.
        uint32_t address;
        // Like the real kit, a system already being connected to is refused.
        if (!m_Active || connectRefused || !ResolveIPv4(host, address) || IsConnecting(SystemAddress(address, port)))
            return false;
        // Both lists grow by one on each accepted call, so the same index gives the target and its
        // password; no password is stored as an empty string.
        connectTargets.push_back(SystemAddress(address, port));
        bool hasPassword = password != nullptr && passwordLength > 0;
        connectPasswords.push_back(hasPassword ? std::string(password, size_t(passwordLength)) : std::string());
        return true;
    }
    // Only noted: the address stays in connected until the test removes it.
    void CloseConnection(const SystemAddress& target, bool) override { closed.push_back(target); }
    bool IsConnected(const SystemAddress& target) const override
    {
        return std::find(connected.begin(), connected.end(), target) != connected.end();
    }
    bool IsConnecting(const SystemAddress& target) const override
    {
        return std::find(connecting.begin(), connecting.end(), target) != connecting.end();
    }
    bool Ping(const char* host, uint16_t port) override
    {
        uint32_t address;
        if (!m_Active || !ResolveIPv4(host, address))
            return false;
        pinged.push_back(SystemAddress(address, port));
        return true;
    }
    int GetAveragePing(const SystemAddress&) const override { return -1; }
    SystemAddress GetInternalID() const override
    {
        SystemAddress own;
        own.SetBinaryAddress("127.0.0.1");
        // The port is reported only while the peer is active; otherwise it is 0.
        own.port = m_Active ? m_Port : 0;
        return own;
    }
    SystemAddress GetExternalID(const SystemAddress&) const override { return SystemAddress::Unassigned(); }
    NetGUID GetGuidFromSystemAddress(const SystemAddress& target) const override
    {
        // The unassigned address asks for the peer's own GUID, 42, which differs from the 7 that
        // Queue gives senders by default. Any other address has no known GUID here.
        return target.IsUnassigned() ? NetGUID(42) : NetGUID::Unassigned();
    }
    bool Send(const BitStream& stream, NetPriority priority, NetReliability reliability, int channel,
              const SystemAddress& target, bool broadcast) override
    {
        return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, target,
                    broadcast);
    }
    bool Send(const uint8_t* data, size_t length, NetPriority, NetReliability reliability, int,
              const SystemAddress& target, bool broadcast) override
    {
        // Refused messages leave no entry in sent.
        if (!m_Active || length == 0)
            return false;
        sent.push_back({std::vector<uint8_t>(data, data + length), target, reliability, broadcast});
        return true;
    }
    NetPacket* ReceiveIgnoreRPC() override
    {
        if (m_Queue.empty())
            return nullptr;
        NetPacket* packet = m_Queue.front();
        m_Queue.pop_front();
        // Counted against released: after a test the two are equal when every packet handed out
        // was given back.
        ++received;
        return packet;
    }
    void DeallocatePacket(NetPacket* packet) override
    {
        if (packet == nullptr)
            return;
        ++released;
        delete[] packet->data;
        delete packet;
    }
    void RegisterAsRemoteProcedureCall(const char* name, NetRPCHandler handler) override
    {
        m_RPC.Register(name, handler);
    }
    bool RPC(const char* name, const BitStream* parameters, NetPriority priority, NetReliability reliability,
             int channel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp,
             const NetRPCRelay& relay) override
    {
        BitStream packet;
        // When the packet cannot be written, Send is not reached and nothing is recorded.
        // Otherwise the call shows up in sent as ordinary packet bytes.
        return NetRPCRegistry::WritePacket(packet, name, parameters, timestamp, relay) &&
               Send(packet, priority, reliability, channel, target, broadcast);
    }
    bool HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender,
                         std::string& error) override
    {
        return m_RPC.HandlePacket(data, length, sender, error);
    }
    NetRPCRegistry& Registry() { return m_RPC; }
    void AttachNatPunchthrough(const SystemAddress& facilitator) override
    {
        natAttached = true;
        natFacilitator = facilitator;
    }
    // The facilitator address is kept, so a test can still read it after detaching.
    void DetachNatPunchthrough() override { natAttached = false; }
    bool IsNatPunchthroughAttached() const override { return natAttached; }
    bool OpenNAT(const NetGUID& target, const SystemAddress& facilitator) override
    {
        // The facilitator must also be listed in connected; being attached is not enough.
        if (!natAttached || !IsConnected(facilitator))
            return false;
        openedNAT.push_back(target);
        return true;
    }

    bool startupFails = false;
    // Connect answers false, as a kit out of connection slots does.
    bool connectRefused = false;
    int maxIncoming = 0;
    int connections = 0;
    std::string password;
    bool security = false;
    int received = 0;
    int released = 0;
    std::vector<SystemAddress> connectTargets;
    std::vector<std::string> connectPasswords;
    std::vector<SystemAddress> pinged;
    std::vector<SystemAddress> closed;
    std::vector<Sent> sent;
    // The systems IsConnected answers true for.
    std::vector<SystemAddress> connected;
    // The systems IsConnecting answers true for (and Connect refuses).
    std::vector<SystemAddress> connecting;
    bool natAttached = false;
    SystemAddress natFacilitator;
    std::vector<NetGUID> openedNAT;

private:
    void DropQueue()
    {
        // These packets were never handed out, so they count in neither received nor released.
        for (NetPacket* packet : m_Queue)
        {
            delete[] packet->data;
            delete packet;
        }
        m_Queue.clear();
    }

    bool m_Active = false;
    int m_MaxPeers = 0;
    uint16_t m_Port = 0;
    std::deque<NetPacket*> m_Queue;
    NetRPCRegistry m_RPC;
};

// A kit that hands out scripted peers and keeps the last one.
class ScriptedNetKit : public NetKit
{
public:
    std::unique_ptr<NetPeer> CreatePeer() override
    {
        std::unique_ptr<ScriptedNetPeer> peer(new ScriptedNetPeer());
        // A borrowed pointer: the caller owns the peer, and last may be used only while that owner
        // keeps it alive.
        last = peer.get();
        return std::unique_ptr<NetPeer>(peer.release());
    }
    ScriptedNetPeer* last = nullptr;
};
