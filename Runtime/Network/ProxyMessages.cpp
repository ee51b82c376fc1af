/*
 * Serialises and parses the handshake packets exchanged with a relaying proxy, with one writer and
 * one reader for each message. Each writer puts a one-byte identifier first, and its reader checks
 * that byte before taking the fields in the same order, so a change to one needs the same change
 * in the other. A reader that returns false may already have filled some of its outputs.
 */
#include "Runtime/Network/ProxyMessages.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"

void WriteProxiedClientInit(BitStream& out, const SystemAddress& server, const std::string& password, bool useNat)
{
    out.WriteUInt8(kNetMsgProxiedClientInit);
    out.WriteInt32(1);
    server.Write(out);
    // An empty password costs one flag bit and no length field.
    if (password.empty())
        out.Write0();
    else
    {
        out.Write1();
        out.WriteUInt32(uint32_t(password.size()));
        out.WriteBytes(password.data(), password.size());
    }
    out.WriteBit(useNat);
    out.WriteInt32(NetworkManager::kProtocolVersion);
}

bool ReadProxiedClientInit(const uint8_t* data, size_t length, ProxiedClientInit& init)
{
    BitStream in(data, length, false);
    uint8_t identifier = 0;
    if (!in.ReadUInt8(identifier) || identifier != kNetMsgProxiedClientInit || !in.ReadInt32(init.version) ||
        !init.server.Read(in) || !in.ReadBit(init.hasPassword))
        return false;
    if (init.hasPassword)
    {
        // The length is checked before the resize: 4000 with only 10 bytes left in the packet is
        // refused without allocating anything.
        uint32_t passwordLength = 0;
        if (!in.ReadUInt32(passwordLength) || passwordLength > kMaxProxiedPasswordBytes ||
            passwordLength > in.GetNumberOfUnreadBits() / 8)
            return false;
        init.password.resize(passwordLength);
        if (passwordLength != 0 && !in.ReadBytes(&init.password[0], passwordLength))
            return false;
    }
    // Whatever follows the last field is padding of its byte.
    return in.ReadBit(init.useNat) && in.ReadInt32(init.clientVersion) && in.GetNumberOfUnreadBits() < 8;
}

void WriteProxyServerInit(BitStream& out)
{
    out.WriteUInt8(kNetMsgProxyServerInit);
    out.WriteInt32(1);
}

bool ReadProxyServerInit(const uint8_t* data, size_t length, int32_t& version)
{
    BitStream in(data, length, false);
    uint8_t identifier = 0;
    // No unread bits may remain, so the five-byte request passes while the seven-byte answer,
    // which starts with the same identifier, is refused.
    return in.ReadUInt8(identifier) && identifier == kNetMsgProxyServerInit && in.ReadInt32(version) &&
           in.GetNumberOfUnreadBits() == 0;
}

void WriteProxyServerInitAnswer(BitStream& out, int32_t proxyVersion, uint16_t relayPort)
{
    out.WriteUInt8(kNetMsgProxyServerInit);
    out.WriteInt32(proxyVersion);
    out.WriteUInt16(relayPort);
}

bool ReadProxyServerInitAnswer(const uint8_t* data, size_t length, int32_t& proxyVersion, uint16_t& relayPort)
{
    BitStream in(data, length, false);
    uint8_t identifier = 0;
    return in.ReadUInt8(identifier) && identifier == kNetMsgProxyServerInit && in.ReadInt32(proxyVersion) &&
           in.ReadUInt16(relayPort);
}
