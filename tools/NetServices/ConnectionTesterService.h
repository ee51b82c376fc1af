#pragma once
// The connection tester service. A connection test request (253, int32
// port) makes it connect back from its listening port to the requester's
// address at that port, and close again once accepted; no acceptance within
// 3 s answers 254. A NAT-type request (107, the address the client sees as
// its own) answers 108 with the type found: 0 when that address is the one
// the request came from, else 3 (port-restricted cone), or the type set
// with --nat-type.

#include <chrono>
#include <map>

#include "Runtime/Network/NetKit.h"

// A request as read from a packet; false for a malformed one.
bool ReadConnectionTestRequest(const uint8_t* data, size_t length, int& port);
bool ReadNatTypeRequest(const uint8_t* data, size_t length, SystemAddress& reported);

class ConnectionTesterService
{
public:
    // natType -1: the probe decides.
    ConnectionTesterService(NetPeer& peer, int natType) : m_Peer(peer), m_NatType(natType) {}

    void Handle(const NetPacket& packet);
    // Answers 254 for connect-backs that were not accepted in time.
    void Poll();

private:
    struct ConnectBack
    {
        SystemAddress requester;
        std::chrono::steady_clock::time_point deadline;
    };
    void Answer(const SystemAddress& to, std::initializer_list<uint8_t> bytes);
    void ConnectBackFailed(const SystemAddress& target);

    NetPeer& m_Peer;
    int m_NatType;
    std::map<SystemAddress, ConnectBack> m_ConnectBacks;  // by the address connected to
};
