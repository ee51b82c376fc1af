/*
 * Encodes and decodes named calls and dispatches them to registered handlers. WritePacket lays out
 * an optional relay prefix, an optional time stamp, the name and the argument bits. HandlePacket
 * reads the same layout without the relay prefix, checks each length before using it and runs the
 * handler found in m_Handlers. Names from the wire pass through EscapeWireText before they enter
 * an error text.
 */
#include "Runtime/Network/NetRPC.h"

#include <cstring>
#include <vector>

#include "Runtime/Network/BitStream.h"

std::string EscapeWireText(const std::string& text)
{
    static const size_t kMaxShown = 64;
    std::string result;
    size_t shown = text.size() < kMaxShown ? text.size() : kMaxShown;
    for (size_t i = 0; i < shown; ++i)
    {
        // The unsigned cast keeps bytes from 0x80 up from becoming negative indexes into kHex. A
        // newline, 0x0A, comes out as \x0A, and the backslash is escaped too, so an escape in the
        // output cannot be mistaken for original text.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\')
            result += char(c);
        else
        {
            static const char kHex[] = "0123456789ABCDEF";
            result += "\\x";
            result += kHex[c >> 4];
            result += kHex[c & 15];
        }
    }
    if (shown < text.size())
        result += "...";
    return result;
}

// A null, empty or over-long name is ignored without notice; registering a name again replaces its
// handler.
void NetRPCRegistry::Register(const char* name, NetRPCHandler handler)
{
    if (name != nullptr && *name != '\0' && std::strlen(name) <= kMaxNameLength)
        m_Handlers[name] = handler;
}

bool NetRPCRegistry::WritePacket(BitStream& out, const char* name, const BitStream* parameters,
                                 const uint64_t* timestamp, const NetRPCRelay& relay)
{
    // The name is checked before anything is written, so a refusal leaves the stream as it was.
    size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    if (nameLength == 0 || nameLength > kMaxNameLength)
        return false;
    if (relay.kind == NetRPCRelay::kToServer)
        out.WriteUInt8(133);
    else if (relay.kind == NetRPCRelay::kToClient)
    {
        out.WriteUInt8(134);
        relay.client.Write(out);
    }
    if (timestamp != nullptr)
    {
        out.WriteUInt8(kNetMsgTimestamp);
        out.WriteUInt64(*timestamp);
    }
    out.WriteUInt8(kNetMsgRPC);
    out.WriteUInt8(uint8_t(nameLength));
    out.WriteBytes(name, nameLength);
    uint32_t bits = parameters != nullptr ? uint32_t(parameters->GetNumberOfBitsUsed()) : 0;
    out.WriteUInt32(bits);
    if (parameters != nullptr)
        out.WriteBytes(parameters->GetData(), parameters->GetNumberOfBytesUsed());
    return true;
}

bool NetRPCRegistry::HandlePacket(const uint8_t* data, size_t length, const SystemAddress& sender,
                                  std::string& error) const
{
    BitStream in(data, length, false);
    uint8_t id = 0;
    NetRPCParameters call;
    call.sender = sender;
    if (!in.ReadUInt8(id))
    {
        error = "RPC packet from " + sender.ToString() + " is empty";
        return false;
    }
    if (id == kNetMsgTimestamp)
    {
        if (!in.ReadUInt64(call.remoteTimestamp) || !in.ReadUInt8(id))
        {
            error = "RPC packet from " + sender.ToString() + " is too short for its time stamp";
            return false;
        }
    }
    uint8_t nameLength = 0;
    if (id != kNetMsgRPC || !in.ReadUInt8(nameLength) || nameLength == 0)
    {
        error = "RPC packet from " + sender.ToString() + " has a malformed header";
        return false;
    }
    std::string name(nameLength, '\0');
    uint32_t bits = 0;
    if (!in.ReadBytes(&name[0], nameLength) || !in.ReadUInt32(bits))
    {
        error = "RPC packet from " + sender.ToString() + " is too short for its header";
        return false;
    }
    // Only whole unread bytes count: with 5 bytes left, a claim of 40 bits passes and 41 is
    // refused.
    size_t bytesLeft = in.GetNumberOfUnreadBits() / 8;
    if (bits > bytesLeft * 8)
    {
        error = "RPC '" + EscapeWireText(name) + "' from " + sender.ToString() + " claims " + std::to_string(bits) +
                " bits but carries " + std::to_string(bytesLeft * 8);
        return false;
    }
    auto found = m_Handlers.find(name);
    if (found == m_Handlers.end() || found->second == nullptr)
    {
        error = "RPC '" + EscapeWireText(name) + "' from " + sender.ToString() + " is not registered";
        return false;
    }
    // The handler gets a pointer into the caller's packet, valid only as long as that packet is.
    call.input = data + in.GetReadOffset() / 8;
    call.numberOfBitsOfData = bits;
    call.functionName = found->first.c_str();
    found->second(call);
    return true;
}
