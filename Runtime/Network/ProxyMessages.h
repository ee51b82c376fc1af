#pragma once
// The messages between a game peer and the proxy server that relays for it,
// written by the network manager and read by the proxy program
// (tools/NetServices):
//
//   132 proxied client init (client to proxy): int32 1, the server's address,
//       flag a password follows [uint32 length, the bytes], flag the client
//       uses NAT, int32 1 (the client's protocol version)
//   133 relay header toward the server (client to proxy): the client's own
//       message follows
//   134 relay header toward a client (server to proxy): the client's
//       address, then the message for it
//   135 relayed message (proxy to server): the client's address, then its
//       message; a client's init arrives as 131, int32 the proxy's version,
//       int32 the client's protocol version; its leaving as 19
//   136 server init (server to proxy): int32 1; the answer (proxy to
//       server): int32 the proxy's version, uint16 the relay port (0: none)

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Network/NetKit.h"

class BitStream;

enum ProxyMessage
{
    kNetMsgProxiedClientInit = 132,
};

// Passwords longer than this are refused by the reader.
const size_t kMaxProxiedPasswordBytes = 4095;

struct ProxiedClientInit
{
    int32_t version = 0;
    SystemAddress server;
    bool hasPassword = false;
    std::string password;
    bool useNat = false;
    int32_t clientVersion = 0;
};

void WriteProxiedClientInit(BitStream& out, const SystemAddress& server, const std::string& password, bool useNat);
// False unless the whole packet is one proxied client init.
bool ReadProxiedClientInit(const uint8_t* data, size_t length, ProxiedClientInit& init);

void WriteProxyServerInit(BitStream& out);
bool ReadProxyServerInit(const uint8_t* data, size_t length, int32_t& version);
void WriteProxyServerInitAnswer(BitStream& out, int32_t proxyVersion, uint16_t relayPort);
bool ReadProxyServerInitAnswer(const uint8_t* data, size_t length, int32_t& proxyVersion, uint16_t& relayPort);
