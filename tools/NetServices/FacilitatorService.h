#pragma once
// The NAT facilitator service. Peers are known by the GUID of their
// handshake. An open request (104, the target's GUID) sends both sides a
// punch order with the other's GUID and address as seen here (105; the
// layer's punch-through client then sends punch datagrams); an unknown
// target answers 69 with its GUID; a target that leaves within the 5 s of
// the attempt gives the asking side 71 with the target's GUID.

#include <chrono>
#include <map>
#include <vector>

#include "Runtime/Network/NetKit.h"

class FacilitatorService
{
public:
    explicit FacilitatorService(NetPeer& peer) : m_Peer(peer) {}

    void Handle(const NetPacket& packet);
    // Forgets attempts older than 5 s.
    void Poll();

private:
    struct Attempt
    {
        SystemAddress initiator;
        SystemAddress target;
        NetGUID targetGUID;
        std::chrono::steady_clock::time_point deadline;
    };
    void HandleOpenRequest(const NetPacket& packet);
    void Forget(const SystemAddress& address);
    void Report(const SystemAddress& to, uint8_t identifier, const NetGUID& target);

    NetPeer& m_Peer;
    std::map<SystemAddress, NetGUID> m_Peers;
    std::vector<Attempt> m_Attempts;
};
