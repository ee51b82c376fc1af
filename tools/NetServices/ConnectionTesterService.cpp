/*
 * Answers two kinds of client probe: whether a port can be reached from outside, and how the
 * client's address is translated. Handle decodes a packet through the two readers and either
 * replies at once or starts an outgoing connection recorded in m_ConnectBacks. That map joins the
 * later steps, since acceptance and failure packets carry only the address connected to. Poll must
 * be called regularly, as it alone ends attempts that got no result in time.
 */
#include "tools/NetServices/ConnectionTesterService.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/ConnectionTester.h"
#include "tools/NetServices/ServiceHost.h"

namespace
{
const std::chrono::seconds kConnectBackWindow(3);
}

// Writes port only on success. The range check lets the caller narrow the value to 16 bits without
// loss; 65536, for instance, would otherwise turn into port 0. Trailing bits also make the request
// malformed.
bool ReadConnectionTestRequest(const uint8_t* data, size_t length, int& port)
{
    BitStream stream(data, length, false);
    uint8_t identifier = 0;
    int32_t value = 0;
    if (!stream.ReadUInt8(identifier) || identifier != kNetMsgConnectionTestRequest || !stream.ReadInt32(value) ||
        stream.GetNumberOfUnreadBits() != 0 || value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

// The fields are read straight into reported, so a false return may leave it partly filled; use it
// only after true.
bool ReadNatTypeRequest(const uint8_t* data, size_t length, SystemAddress& reported)
{
    BitStream stream(data, length, false);
    uint8_t identifier = 0;
    if (!stream.ReadUInt8(identifier) || identifier != kNetMsgNatTypeDetectionRequest ||
        !stream.ReadUInt32(reported.binaryAddress) || !stream.ReadUInt16(reported.port))
        return false;
    return stream.GetNumberOfUnreadBits() == 0;
}

void ConnectionTesterService::Answer(const SystemAddress& to, std::initializer_list<uint8_t> bytes)
{
    std::vector<uint8_t> data(bytes);
    m_Peer.Send(data.data(), data.size(), kNetPriorityHigh, kNetReliableOrdered, 0, to, false);
}

// Does nothing for an address without a pending entry, so a failure that was already handled is
// not answered twice. The answer goes out before the erase because the requester is stored in the
// entry.
void ConnectionTesterService::ConnectBackFailed(const SystemAddress& target)
{
    auto found = m_ConnectBacks.find(target);
    if (found == m_ConnectBacks.end())
        return;
    ServiceLine("connect-back to %s failed", target.ToString().c_str());
    Answer(found->second.requester, {kNetMsgConnectionTestFailed});
    m_ConnectBacks.erase(found);
}

void ConnectionTesterService::Handle(const NetPacket& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    switch (packet.data[0])
    {
        case kNetMsgConnectionTestRequest:
        {
            int port = 0;
            if (!ReadConnectionTestRequest(packet.data, packet.length, port))
            {
                ServiceLine("dropped a malformed connection test request from %s", packet.address.ToString().c_str());
                return;
            }
            SystemAddress target(packet.address.binaryAddress, uint16_t(port));
            // A repeat request while the attempt is pending is ignored, which keeps the first
            // requester and its deadline.
            if (m_ConnectBacks.count(target) != 0)
                return;
            std::string host = target.ToString(false);
            if (!m_Peer.Connect(host.c_str(), target.port, nullptr, 0, 6, 500))
            {
                Answer(packet.address, {kNetMsgConnectionTestFailed});
                return;
            }
            m_ConnectBacks[target] = {packet.address, std::chrono::steady_clock::now() + kConnectBackWindow};
            return;
        }
        case kNetMsgNatTypeDetectionRequest:
        {
            SystemAddress reported;
            if (!ReadNatTypeRequest(packet.data, packet.length, reported))
            {
                ServiceLine("dropped a malformed NAT type request from %s", packet.address.ToString().c_str());
                return;
            }
            // A configured type of 0 or more overrides the comparison: with m_NatType 2 the reply
            // is 2 whatever was reported. With -1, equal addresses give 0 and different ones 3.
            int type = m_NatType >= 0 ? m_NatType : (reported == packet.address ? 0 : 3);
            Answer(packet.address, {kNetMsgNatTypeDetectionResult, uint8_t(type)});
            return;
        }
        case kNetMsgConnectionRequestAccepted:
            // The erase count tells a pending connect-back from an unrelated acceptance, so only
            // the former is closed. No answer is sent to the requester here.
            if (m_ConnectBacks.erase(packet.address) != 0)
                m_Peer.CloseConnection(packet.address, true);
            return;
        case kNetMsgConnectionAttemptFailed:
        case kNetMsgInvalidPassword:
        case kNetMsgNoFreeIncomingConnections:
            ConnectBackFailed(packet.address);
            return;
        case kNetMsgNewIncomingConnection:
        case kNetMsgDisconnectionNotification:
        case kNetMsgConnectionLost:
            return;
        default:
            ServiceLine("dropped message %d from %s", int(packet.data[0]), packet.address.ToString().c_str());
            return;
    }
}

void ConnectionTesterService::Poll()
{
    auto now = std::chrono::steady_clock::now();
    // Late targets are copied out first, because ConnectBackFailed erases from the map and would
    // invalidate the iterator of the loop over it.
    std::vector<SystemAddress> late;
    for (const auto& entry : m_ConnectBacks)
        if (entry.second.deadline < now)
            late.push_back(entry.first);
    for (const SystemAddress& target : late)
    {
        m_Peer.CloseConnection(target, false);
        ConnectBackFailed(target);
    }
}
