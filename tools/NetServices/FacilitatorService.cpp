/*
 * Introduces two connected peers to each other so that both can start punching at the same time.
 * Handle keeps m_Peers in step with connections, and an open request looks up its target there by
 * GUID. Accepted requests are also kept in m_Attempts, whose only use is to tell the initiator
 * when the target leaves early. Poll has to run regularly to expire those entries.
 */
#include "tools/NetServices/FacilitatorService.h"

#include "Platform/Network/NatPunchthrough.h"
#include "Runtime/Network/BitStream.h"
#include "tools/NetServices/ServiceHost.h"

namespace
{
const std::chrono::milliseconds kAttemptWindow(netlayer::kPunchAttemptMs);
}

void FacilitatorService::Report(const SystemAddress& to, uint8_t identifier, const NetGUID& target)
{
    BitStream out;
    netlayer::WriteNatTargetReport(out, identifier, target);
    m_Peer.Send(out, kNetPriorityHigh, kNetReliableOrdered, 0, to, false);
}

void FacilitatorService::Handle(const NetPacket& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    switch (packet.data[0])
    {
        case kNetMsgNewIncomingConnection:
            m_Peers[packet.address] = packet.guid;
            return;
        case kNetMsgDisconnectionNotification:
        case kNetMsgConnectionLost:
            Forget(packet.address);
            return;
        case netlayer::kNatOpenRequest:
            HandleOpenRequest(packet);
            return;
        default:
            ServiceLine("dropped message %d from %s", int(packet.data[0]), packet.address.ToString().c_str());
            return;
    }
}

// The sender must already be in m_Peers, that is, its connection packet must have been handled
// first, because its GUID for the target's order is taken from there.
void FacilitatorService::HandleOpenRequest(const NetPacket& packet)
{
    NetGUID target;
    if (m_Peers.count(packet.address) == 0 || !netlayer::ReadNatOpenRequest(packet.data, packet.length, target))
    {
        ServiceLine("dropped a malformed NAT open request from %s", packet.address.ToString().c_str());
        return;
    }
    const SystemAddress* targetAddress = nullptr;
    // The map is keyed by address, so finding a GUID takes a full scan. A peer cannot be its own
    // target, and an unassigned GUID matches nobody. Should two addresses share the GUID, the
    // later one in map order is used.
    for (const auto& entry : m_Peers)
        if (entry.second == target && entry.first != packet.address && !target.IsUnassigned())
            targetAddress = &entry.first;
    if (targetAddress == nullptr)
    {
        Report(packet.address, kNetMsgNatTargetNotConnected, target);
        return;
    }
    // Each order describes the opposite side: the target gets the requester's GUID and address,
    // the requester gets the target's. Only the requester's order has initiator set.
    netlayer::PunchOrder toInitiator, toTarget;
    toInitiator.otherGUID = target.value;
    toInitiator.otherAddress = *targetAddress;
    toInitiator.initiator = true;
    toTarget.otherGUID = m_Peers[packet.address].value;
    toTarget.otherAddress = packet.address;
    toTarget.initiator = false;
    BitStream out;
    netlayer::WritePunchOrder(out, toTarget);
    m_Peer.Send(out, kNetPriorityHigh, kNetReliableOrdered, 0, *targetAddress, false);
    // The stream is reused, so it must be emptied or the second message would follow the first in
    // the same buffer.
    out.Reset();
    netlayer::WritePunchOrder(out, toInitiator);
    m_Peer.Send(out, kNetPriorityHigh, kNetReliableOrdered, 0, packet.address, false);
    m_Attempts.push_back({packet.address, *targetAddress, target, std::chrono::steady_clock::now() + kAttemptWindow});
}

// Removes a departed peer from both containers. Attempts it was the target of are reported to
// their initiator, while attempts it started vanish silently.
void FacilitatorService::Forget(const SystemAddress& address)
{
    m_Peers.erase(address);
    // The index advances only when nothing was erased, since an erase moves the next attempt into
    // slot i. The report comes before the erase because attempt refers to that slot.
    for (size_t i = 0; i < m_Attempts.size();)
    {
        Attempt& attempt = m_Attempts[i];
        if (attempt.target == address)
            Report(attempt.initiator, kNetMsgNatConnectionToTargetLost, attempt.targetGUID);
        if (attempt.target == address || attempt.initiator == address)
            m_Attempts.erase(m_Attempts.begin() + long(i));
        else
            ++i;
    }
}

// Expiry sends nothing; it only means that a target leaving from now on is no longer reported for
// that attempt.
void FacilitatorService::Poll()
{
    auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < m_Attempts.size();)
        if (m_Attempts[i].deadline < now)
            m_Attempts.erase(m_Attempts.begin() + long(i));
        else
            ++i;
}
