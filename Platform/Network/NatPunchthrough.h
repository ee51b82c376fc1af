#pragma once
// The layer's NAT punch-through: its messages to and from the facilitator
// and its raw punch datagrams. The facilitator program
// (tools/NetServices) speaks the same messages.
//
//   open request (client to facilitator): 104, uint64 the target's GUID
//   punch order (facilitator to both sides): 105, uint64 the other side's
//       GUID, the other side's address as the facilitator sees it, uint8 1
//       for the side that asked, 0 for the target
//   69 and 71 (facilitator to the side that asked): the identifier and the
//       target's uint64 GUID
//
// A punch datagram is 16 raw bytes sent from the peer's own socket: 8 bytes
// of magic and the sender's GUID. Both sides send them every 100 ms once
// ordered; the first one received from the other side ends the attempt
// with 74, none within 5 s with 73.

#include <cstddef>
#include <cstdint>

#include "Runtime/Network/NetKit.h"

class BitStream;

namespace netlayer
{
enum NatMessage
{
    kNatOpenRequest = 104,
    kNatPunchOrder = 105,
};

struct PunchOrder
{
    uint64_t otherGUID = 0;
    SystemAddress otherAddress;
    bool initiator = false;
};

void WriteNatOpenRequest(BitStream& out, const NetGUID& target);
// False unless the whole packet is one open request.
bool ReadNatOpenRequest(const uint8_t* data, size_t length, NetGUID& target);
void WritePunchOrder(BitStream& out, const PunchOrder& order);
bool ReadPunchOrder(const uint8_t* data, size_t length, PunchOrder& order);
// 69 or 71 with the target's GUID.
void WriteNatTargetReport(BitStream& out, uint8_t identifier, const NetGUID& target);

const size_t kPunchDatagramBytes = 16;
const uint64_t kPunchAttemptMs = 5000;
const uint64_t kPunchIntervalMs = 100;
void WritePunchDatagram(uint8_t out[kPunchDatagramBytes], const NetGUID& sender);
bool ReadPunchDatagram(const uint8_t* data, size_t length, NetGUID& sender);
} // namespace netlayer
