#pragma once
// The layer's own messages, exchanged before a connection reaches the
// engine, and the raw ping datagrams. Identifiers 100-103 are the layer's:
// they never reach the engine, and after the handshake they are dropped.
//
//   greeting (server, first): 100, flag security, [32-byte public key]
//   key (client, with security): 101, 32-byte public key
//   hello (client): 102, uint32 version, uint64 GUID, uint64 clock,
//                   uint32 password length, password bytes
//   accept (server): 103, uint64 GUID, the client's address as seen,
//                    uint64 server clock, uint64 the client's clock echoed

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Network/NetKit.h"

class BitStream;

namespace netlayer
{
const uint32_t kLayerVersion = 0x4E560001u;  // also the connect data
const size_t kPublicKeyBytes = 32;
const size_t kMaxPasswordBytes = 4095;

enum LayerMessage
{
    kGreeting = 100,
    kKey = 101,
    kHello = 102,
    kAccept = 103,
};
inline bool IsLayerMessage(uint8_t id)
{
    return id >= kGreeting && id <= kAccept;
}

// The disconnection codes a refusing or closing side sends.
enum DisconnectCode
{
    kDisconnectNone = 0,
    kDisconnectNoFreeConnections = 18,
    kDisconnectClosed = 19,
    kDisconnectInvalidPassword = 23,
    kDisconnectVersion = 15,
};

struct Greeting
{
    bool security = false;
    uint8_t publicKey[kPublicKeyBytes] = {0};
};
struct Hello
{
    uint32_t version = 0;
    uint64_t guid = 0;
    uint64_t clock = 0;
    std::string password;
};
struct Accept
{
    uint64_t guid = 0;
    SystemAddress seenAddress;
    uint64_t serverClock = 0;
    uint64_t clientClock = 0;
};

void WriteGreeting(BitStream& out, const Greeting& greeting);
bool ReadGreeting(BitStream& in, Greeting& greeting);
void WriteKey(BitStream& out, const uint8_t publicKey[kPublicKeyBytes]);
bool ReadKey(BitStream& in, uint8_t publicKey[kPublicKeyBytes]);
// The password goes out whole, whatever its length; the reader refuses one
// above kMaxPasswordBytes without allocating for it.
void WriteHello(BitStream& out, const Hello& hello);
bool ReadHello(BitStream& in, Hello& hello);
void WriteAccept(BitStream& out, const Accept& accept);
bool ReadAccept(BitStream& in, Accept& accept);

// Ping and pong: 8 bytes of magic and the sender's 64-bit clock.
const size_t kPingDatagramBytes = 16;
enum PingKind
{
    kNotPing,
    kPing,
    kPong,
};
void WritePingDatagram(uint8_t out[kPingDatagramBytes], PingKind kind, uint64_t clock);
PingKind ReadPingDatagram(const uint8_t* data, size_t length, uint64_t& clock);
} // namespace netlayer
