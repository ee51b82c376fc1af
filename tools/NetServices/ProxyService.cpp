/*
 * Passes messages between game servers and clients that are both connected to this proxy, wrapping
 * or unwrapping them on the way. Peers take a role by their init message: m_Servers holds the
 * servers with their relay sockets, m_Clients maps a client to its server. An address is kept in
 * at most one of the two, and a client can join only after its server has registered. The relay
 * handlers check these maps before sending, and HandleLeaving undoes the entries when a connection
 * ends.
 */
#include "tools/NetServices/ProxyService.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/ProxyMessages.h"
#include "tools/NetServices/ServiceHost.h"

namespace
{
// 134 and the client's address.
const size_t kToClientHeaderBytes = 7;
} // namespace

// Server is copied by value and has no destructor of its own, so descriptors still held have to be
// closed here.
ProxyService::~ProxyService()
{
    for (auto& entry : m_Servers)
        if (entry.second.relaySocket >= 0)
            close(entry.second.relaySocket);
}

// Returns the port in host order and hands the open descriptor to the caller, which must close it.
// On failure it returns 0 with socketOut at -1, and no descriptor stays open.
uint16_t ProxyService::ReserveRelayPort(int& socketOut)
{
    socketOut = -1;
    if (m_NoPorts)
        return 0;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = m_BindAddress;
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one back into
    // address. The bind address needs no conversion because it is already in network order.
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        close(fd);
        return 0;
    }
    socketOut = fd;
    return ntohs(address.sin_port);
}

void ProxyService::Handle(const NetPacket& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    switch (packet.data[0])
    {
        case kNetMsgNewIncomingConnection:
            return;
        case kNetMsgDisconnectionNotification:
        case kNetMsgConnectionLost:
            HandleLeaving(packet.address);
            return;
        case kNetMsgProxyServerInit:
            HandleServerInit(packet);
            return;
        case kNetMsgProxiedClientInit:
            HandleClientInit(packet);
            return;
        case kNetMsgRelayToServer:
            HandleToServer(packet);
            return;
        case kNetMsgRelayToClient:
            HandleToClient(packet);
            return;
        default:
            ServiceLine("dropped message %d from %s", int(packet.data[0]), packet.address.ToString().c_str());
            return;
    }
}

// May be repeated: a server already registered gets the same port again and no second socket. A
// known client is refused, which keeps the two roles apart.
void ProxyService::HandleServerInit(const NetPacket& packet)
{
    int32_t version = 0;
    if (!ReadProxyServerInit(packet.data, packet.length, version) || m_Clients.count(packet.address) != 0)
    {
        ServiceLine("dropped a malformed server init from %s", packet.address.ToString().c_str());
        return;
    }
    auto found = m_Servers.find(packet.address);
    uint16_t port = found != m_Servers.end() ? found->second.relayPort : 0;
    if (found == m_Servers.end())
    {
        Server server;
        // ReserveRelayPort fills relaySocket while its result goes to both the record and the
        // answer. Only a nonzero port puts the sender in m_Servers; otherwise the answer carries
        // 0.
        port = server.relayPort = ReserveRelayPort(server.relaySocket);
        if (port != 0)
            m_Servers[packet.address] = server;
        else
            ServiceLine("no relay port for the server at %s", packet.address.ToString().c_str());
    }
    BitStream out;
    WriteProxyServerInitAnswer(out, kVersion, port);
    m_Peer.Send(out, kNetPriorityHigh, kNetReliableOrdered, 0, packet.address, false);
}

// Refuses an address that already has a role, so a client cannot switch servers by sending a
// second init. An unknown server closes the connection instead of leaving the client waiting.
void ProxyService::HandleClientInit(const NetPacket& packet)
{
    ProxiedClientInit init;
    if (!ReadProxiedClientInit(packet.data, packet.length, init) || m_Clients.count(packet.address) != 0 ||
        m_Servers.count(packet.address) != 0)
    {
        ServiceLine("dropped a malformed client init from %s", packet.address.ToString().c_str());
        return;
    }
    if (m_Servers.count(init.server) == 0)
    {
        ServiceLine("the client at %s asked for %s, which is not a server of this proxy; closing",
                    packet.address.ToString().c_str(), init.server.ToString().c_str());
        m_Peer.CloseConnection(packet.address, true);
        return;
    }
    m_Clients[packet.address] = init.server;
    // The server sees an ordinary init message inside the relay wrapper, built anew here rather
    // than copied from the client's packet.
    BitStream init131;
    init131.WriteUInt8(kNetMsgClientInit);
    init131.WriteInt32(kVersion);
    init131.WriteInt32(init.clientVersion);
    SendRelayed(init.server, packet.address, init131.GetData(), init131.GetNumberOfBytesUsed());
}

// Puts the client's address ahead of the message, as the server receives the traffic of its
// clients over one connection and has to tell them apart.
void ProxyService::SendRelayed(const SystemAddress& server, const SystemAddress& client, const uint8_t* data,
                               size_t length)
{
    BitStream out;
    out.WriteUInt8(kNetMsgProxyClientMessage);
    client.Write(out);
    out.WriteBytes(data, length);
    m_Peer.Send(out, kNetPriorityHigh, kNetReliableOrdered, 0, server, false);
}

void ProxyService::HandleToServer(const NetPacket& packet)
{
    auto found = m_Clients.find(packet.address);
    if (found == m_Clients.end() || packet.length < 2)
    {
        ServiceLine("dropped a relay request from %s, which is not a client of this proxy",
                    packet.address.ToString().c_str());
        return;
    }
    // Drops the relay identifier and forwards the rest: a packet of 10 bytes gives 9 bytes of
    // message. The length check above guarantees at least one.
    SendRelayed(found->second, packet.address, packet.data + 1, packet.length - 1);
}

void ProxyService::HandleToClient(const NetPacket& packet)
{
    BitStream in(packet.data, packet.length, false);
    SystemAddress client;
    // The length must exceed the 7 header bytes, so there is at least one byte to forward and the
    // subtraction below cannot wrap. SkipBits(8) passes the identifier to reach the address.
    if (m_Servers.count(packet.address) == 0 || packet.length <= kToClientHeaderBytes || !in.SkipBits(8) ||
        !client.Read(in))
    {
        ServiceLine("dropped a malformed relay request from %s", packet.address.ToString().c_str());
        return;
    }
    auto found = m_Clients.find(client);
    // A server may send only to clients that joined through it; without the comparison it could
    // reach those of another server.
    if (found == m_Clients.end() || found->second != packet.address)
    {
        ServiceLine("dropped a relay request from %s to %s, which is not one of its clients",
                    packet.address.ToString().c_str(), client.ToString().c_str());
        return;
    }
    m_Peer.Send(packet.data + kToClientHeaderBytes, packet.length - kToClientHeaderBytes, kNetPriorityHigh,
                kNetReliableOrdered, 0, client, false);
}

// The address is looked up as a client first, then as a server; one that never completed an init
// is in neither map and needs no cleanup.
void ProxyService::HandleLeaving(const SystemAddress& address)
{
    auto client = m_Clients.find(address);
    if (client != m_Clients.end())
    {
        const uint8_t leaving = kNetMsgDisconnectionNotification;
        // Must come before the erase, since the server's address is passed by reference from the
        // entry.
        SendRelayed(client->second, address, &leaving, 1);
        m_Clients.erase(client);
        return;
    }
    auto server = m_Servers.find(address);
    if (server == m_Servers.end())
        return;
    // Collected first because the loop below erases from m_Clients, which would invalidate the
    // iterator of a loop over it.
    std::vector<SystemAddress> clients;
    for (const auto& entry : m_Clients)
        if (entry.second == address)
            clients.push_back(entry.first);
    for (const SystemAddress& c : clients)
    {
        // Erasing the entry here as well means that a later leaving packet from this client finds
        // nothing and sends nothing to the departed server.
        m_Peer.CloseConnection(c, true);
        m_Clients.erase(c);
    }
    // The entry holds the descriptor, so it is closed before the entry goes; afterwards the
    // destructor could not find it.
    if (server->second.relaySocket >= 0)
        close(server->second.relaySocket);
    m_Servers.erase(server);
}
