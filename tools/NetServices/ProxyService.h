#pragma once
// The proxy service: relays all traffic between game servers and their
// clients (see Runtime/Network/ProxyMessages.h for the messages).
//
// A server's 136 reserves a relay port (a datagram socket held for that
// server on the proxy's address; with --no-ports none, answered 0) and
// makes it a server of this proxy. A client's 132 must name a server of
// this proxy, else its connection is closed; the server then gets 135, the
// client's address and 131 (the proxy's version, the client's). A client's
// 133 reaches its server as 135 and its address; a server's 134 and a
// client's address reach that client (one of its own) without them. A
// client that leaves gives its server 135, its address and 19; a server
// that leaves takes its clients' connections with it. The game password of
// a proxied client init is neither checked, kept nor logged (the relayed
// init carries none).

#include <map>
#include <string>

#include "Runtime/Network/NetKit.h"

class ProxyService
{
public:
    static const int kVersion = 1;

    // bindAddress: where relay ports are reserved (network order).
    ProxyService(NetPeer& peer, uint32_t bindAddress, bool noPorts)
        : m_Peer(peer), m_BindAddress(bindAddress), m_NoPorts(noPorts)
    {
    }
    ~ProxyService();

    void Handle(const NetPacket& packet);
    size_t GetServerCount() const { return m_Servers.size(); }
    size_t GetClientCount() const { return m_Clients.size(); }

private:
    struct Server
    {
        int relaySocket = -1;
        uint16_t relayPort = 0;
    };
    void HandleServerInit(const NetPacket& packet);
    void HandleClientInit(const NetPacket& packet);
    void HandleToServer(const NetPacket& packet);
    void HandleToClient(const NetPacket& packet);
    void HandleLeaving(const SystemAddress& address);
    void SendRelayed(const SystemAddress& server, const SystemAddress& client, const uint8_t* data, size_t length);
    uint16_t ReserveRelayPort(int& socketOut);

    NetPeer& m_Peer;
    uint32_t m_BindAddress;
    bool m_NoPorts;
    std::map<SystemAddress, Server> m_Servers;
    // Each client with its server.
    std::map<SystemAddress, SystemAddress> m_Clients;
};
