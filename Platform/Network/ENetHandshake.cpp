/*
 * Writes and reads the layer's handshake messages and ping datagrams. The message writers put an
 * identifier byte first and then the fields in a fixed order. Each reader takes them back in that
 * order and returns false at the first field that is short or out of range, so a struct may be
 * half filled after a failure. Ping datagrams bypass BitStream and use a fixed 16-byte layout.
 */
#include "Platform/Network/ENetHandshake.h"

#include <cstring>

#include "Runtime/Network/BitStream.h"

namespace netlayer
{
namespace
{
const uint8_t kPingMagic[8] = {'N', 'V', 'X', 'P', 'I', 'N', 'G', 1};
const uint8_t kPongMagic[8] = {'N', 'V', 'X', 'P', 'O', 'N', 'G', 1};

// Consumes the identifier byte even when it does not match, so a stream cannot be tried against a
// second reader afterwards.
bool ReadIdentifier(BitStream& in, uint8_t expected)
{
    uint8_t id = 0;
    return in.ReadUInt8(id) && id == expected;
}
} // namespace

void WriteGreeting(BitStream& out, const Greeting& greeting)
{
    out.WriteUInt8(kGreeting);
    out.WriteUInt8(greeting.security ? 1 : 0);
    if (greeting.security)
        out.WriteBytes(greeting.publicKey, kPublicKeyBytes);
}

bool ReadGreeting(BitStream& in, Greeting& greeting)
{
    uint8_t flags = 0;
    // Flag values other than 0 and 1 are refused instead of being read as "security on".
    if (!ReadIdentifier(in, kGreeting) || !in.ReadUInt8(flags) || flags > 1)
        return false;
    greeting.security = flags == 1;
    return !greeting.security || in.ReadBytes(greeting.publicKey, kPublicKeyBytes);
}

void WriteKey(BitStream& out, const uint8_t publicKey[kPublicKeyBytes])
{
    out.WriteUInt8(kKey);
    out.WriteBytes(publicKey, kPublicKeyBytes);
}

bool ReadKey(BitStream& in, uint8_t publicKey[kPublicKeyBytes])
{
    return ReadIdentifier(in, kKey) && in.ReadBytes(publicKey, kPublicKeyBytes);
}

void WriteHello(BitStream& out, const Hello& hello)
{
    out.WriteUInt8(kHello);
    out.WriteUInt32(hello.version);
    out.WriteUInt64(hello.guid);
    out.WriteUInt64(hello.clock);
    out.WriteUInt32(uint32_t(hello.password.size()));
    out.WriteBytes(hello.password.data(), hello.password.size());
}

bool ReadHello(BitStream& in, Hello& hello)
{
    uint32_t length = 0;
    if (!ReadIdentifier(in, kHello) || !in.ReadUInt32(hello.version) || !in.ReadUInt64(hello.guid) ||
        !in.ReadUInt64(hello.clock) || !in.ReadUInt32(length))
        return false;
    // Checked before the resize: a peer may claim a length of 4 billion in a message of a few
    // bytes, and neither the limit nor the bytes actually left would allow it.
    if (length > kMaxPasswordBytes || length > in.GetNumberOfUnreadBits() / 8)
        return false;
    hello.password.resize(length);
    return in.ReadBytes(length != 0 ? &hello.password[0] : nullptr, length);
}

void WriteAccept(BitStream& out, const Accept& accept)
{
    out.WriteUInt8(kAccept);
    out.WriteUInt64(accept.guid);
    accept.seenAddress.Write(out);
    out.WriteUInt64(accept.serverClock);
    out.WriteUInt64(accept.clientClock);
}

bool ReadAccept(BitStream& in, Accept& accept)
{
    return ReadIdentifier(in, kAccept) && in.ReadUInt64(accept.guid) && accept.seenAddress.Read(in) &&
           in.ReadUInt64(accept.serverClock) && in.ReadUInt64(accept.clientClock);
}

void WritePingDatagram(uint8_t out[kPingDatagramBytes], PingKind kind, uint64_t clock)
{
    std::memcpy(out, kind == kPong ? kPongMagic : kPingMagic, 8);
    // Most significant byte first, whatever the machine's order: a clock of 0x0102 puts 0x01 in
    // out[14] and 0x02 in out[15].
    for (int i = 0; i < 8; ++i)
        out[8 + i] = uint8_t(clock >> (56 - 8 * i));
}

PingKind ReadPingDatagram(const uint8_t* data, size_t length, uint64_t& clock)
{
    if (data == nullptr || length != kPingDatagramBytes)
        return kNotPing;
    PingKind kind = std::memcmp(data, kPingMagic, 8) == 0 ? kPing
                    : std::memcmp(data, kPongMagic, 8) == 0 ? kPong
                                                            : kNotPing;
    // The clock is filled in even when the magic matched neither kind, so callers must go by the
    // returned kind.
    clock = 0;
    for (int i = 0; i < 8; ++i)
        clock = (clock << 8) | data[8 + i];
    return kind;
}
} // namespace netlayer
