/*
 * Converts punch-through messages to and from bytes and keeps no state between calls. Requests,
 * orders and reports go through BitStream behind an identifier byte, while the punch datagram is a
 * raw buffer with its own marker. The readers return false on a wrong marker or length, and their
 * output counts only on true.
 */
#include "Platform/Network/NatPunchthrough.h"

#include <cstring>

#include "Runtime/Network/BitStream.h"

namespace netlayer
{
namespace
{
const uint8_t kPunchMagic[8] = {0x4E, 0x56, 0x58, 0x50, 0x55, 0x4E, 0x43, 0x48};
}

void WriteNatOpenRequest(BitStream& out, const NetGUID& target)
{
    out.WriteUInt8(kNatOpenRequest);
    out.WriteUInt64(target.value);
}

bool ReadNatOpenRequest(const uint8_t* data, size_t length, NetGUID& target)
{
    BitStream in(data, length, false);
    uint8_t identifier = 0;
    // The GUID may already be stored when leftover bits make the result false.
    return in.ReadUInt8(identifier) && identifier == kNatOpenRequest && in.ReadUInt64(target.value) &&
           in.GetNumberOfUnreadBits() == 0;
}

void WritePunchOrder(BitStream& out, const PunchOrder& order)
{
    out.WriteUInt8(kNatPunchOrder);
    out.WriteUInt64(order.otherGUID);
    order.otherAddress.Write(out);
    out.WriteUInt8(order.initiator ? 1 : 0);
}

bool ReadPunchOrder(const uint8_t* data, size_t length, PunchOrder& order)
{
    BitStream in(data, length, false);
    uint8_t identifier = 0, initiator = 0;
    // Fields are read in the order WritePunchOrder writes them. A flag of 2 is refused, and
    // initiator is set only on success.
    if (!in.ReadUInt8(identifier) || identifier != kNatPunchOrder || !in.ReadUInt64(order.otherGUID) ||
        !order.otherAddress.Read(in) || !in.ReadUInt8(initiator) || in.GetNumberOfUnreadBits() != 0 || initiator > 1)
        return false;
    order.initiator = initiator == 1;
    return true;
}

void WriteNatTargetReport(BitStream& out, uint8_t identifier, const NetGUID& target)
{
    out.WriteUInt8(identifier);
    out.WriteUInt64(target.value);
}

void WritePunchDatagram(uint8_t out[kPunchDatagramBytes], const NetGUID& sender)
{
    std::memcpy(out, kPunchMagic, 8);
    // Highest byte first on any CPU: 0x0102030405060708 puts 0x01 in out[8] and 0x08 in out[15].
    for (int i = 0; i < 8; ++i)
        out[8 + i] = uint8_t(sender.value >> (56 - 8 * i));
}

bool ReadPunchDatagram(const uint8_t* data, size_t length, NetGUID& sender)
{
    // The length is tested before memcmp, which would otherwise read past a short buffer.
    if (data == nullptr || length != kPunchDatagramBytes || std::memcmp(data, kPunchMagic, 8) != 0)
        return false;
    sender.value = 0;
    for (int i = 0; i < 8; ++i)
        sender.value = (sender.value << 8) | data[8 + i];
    return true;
}
} // namespace netlayer
