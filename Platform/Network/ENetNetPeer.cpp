/*
 * Runs one ENet host on a service thread and adds a handshake, optional encryption, raw pings and
 * NAT punching on top of it. Public calls and the service thread share the host, the connection
 * table and the packet queue under m_Mutex, which is recursive. Outgoing data is queued in ENet by
 * SendRaw, which wakes the thread. Incoming data goes from ServiceOnce through HandleEvent and
 * HandleReceive into m_Queue, where ReceiveIgnoreRPC picks it up. A connection carries engine
 * traffic only after its handshake reaches kConnected. Startup must come first, and Shutdown stops
 * the thread before it tears down what the thread uses.
 */
#include "Platform/Network/ENetNetPeer.h"

#include <enet/enet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <sodium.h>

#include <cstring>

#include "Platform/Network/ENetHandshake.h"
#include "Platform/Network/NatPunchthrough.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kChannelCount = 3;
// 4 MiB, applied twice: Send refuses longer data, and ENet is given the same limit for its
// packets.
const size_t kMaxPacketBytes = 4u << 20;
const uint64_t kHelloTimeoutMs = 5000;
const uint32_t kSilenceTimeoutMs = 10000;
// A 24-byte nonce in front and a 16-byte tag behind, so sealing adds 40 bytes to a message.
const size_t kSealOverhead = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES;

// The peer whose host is being serviced on this thread; the datagram
// intercept has no other way back to it.
thread_local ENetNetPeer* tServicedPeer = nullptr;

// ENet calls this for each datagram it receives, before parsing it. A result of 1 means the
// datagram was dealt with here, and 0 lets ENet go on with it.
int ENET_CALLBACK InterceptThunk(ENetHost* host, ENetEvent*)
{
    return tServicedPeer != nullptr ? tServicedPeer->InterceptDatagram(host) : 0;
}

// Must surround each enet_host_service call, or the intercept finds no peer and pings and punches
// fall through to ENet. The previous value is put back so that scopes can nest on one thread.
struct ServiceScope
{
    explicit ServiceScope(ENetNetPeer* peer) : previous(tServicedPeer) { tServicedPeer = peer; }
    ~ServiceScope() { tServicedPeer = previous; }
    ENetNetPeer* previous;
};

SystemAddress FromENet(const ENetAddress& address)
{
    return SystemAddress(address.host, address.port);
}

ENetAddress ToENet(const SystemAddress& address)
{
    ENetAddress result;
    result.host = address.binaryAddress;
    result.port = address.port;
    return result;
}

// Most significant byte first, the order LoadTime expects; the two must change together, and with
// them the stamps the other side reads.
void StoreTime(uint8_t* out, uint64_t time)
{
    for (int i = 0; i < 8; ++i)
        out[i] = uint8_t(time >> (56 - 8 * i));
}

uint64_t LoadTime(const uint8_t* in)
{
    uint64_t time = 0;
    for (int i = 0; i < 8; ++i)
        time = (time << 8) | in[i];
    return time;
}
} // namespace

struct ENetNetPeer::Connection
{
    // A client goes from kConnecting through kAwaitingGreeting and kAwaitingAccept to kConnected.
    // A server's record starts at kAwaitingKey with security, or at kAwaitingHello without, and
    // then reaches kConnected. kClosing waits for ENet's disconnect event, which removes the
    // record.
    enum State
    {
        kConnecting,        // client: ENet's own connect is running
        kAwaitingGreeting,  // client
        kAwaitingAccept,    // client: the hello went out
        kAwaitingKey,       // server with security
        kAwaitingHello,     // server
        kConnected,
        kClosing,
    };

    ENetPeer* peer = nullptr;
    bool outgoing = false;
    State state = kConnecting;
    // Stays true once the handshake is done, while state moves on to kClosing. CloseConnection
    // uses it to decide whether the engine has heard of this connection and must hear of its end.
    bool wasConnected = false;
    // Set when this side closes with notice, so that the disconnect event is reported as an
    // orderly end whatever code it carries.
    bool closingByUs = false;
    SystemAddress address;
    NetGUID remoteGUID;
    // Limits the handshake as a whole; it is not extended from step to step and no longer counts
    // once the state is kConnected or kClosing.
    uint64_t deadline = 0;
    uint64_t lastHeard = GetNetTime();  // the last datagram from the other side
    std::string password;
    // Our own address as the server saw it, taken from its accept message; filled in on outgoing
    // connections only.
    SystemAddress external;
    int64_t clockOffset = 0;  // remote clock minus ours
    // From the moment this is true, SendRaw encrypts everything for this peer and HandleReceive
    // drops whatever does not decrypt. Each side must therefore switch at the same point of the
    // message sequence.
    bool sealed = false;
    bool reportedTamper = false;
    uint8_t publicKey[crypto_kx_PUBLICKEYBYTES] = {0};
    uint8_t secretKey[crypto_kx_SECRETKEYBYTES] = {0};
    uint8_t receiveKey[crypto_kx_SESSIONKEYBYTES] = {0};
    uint8_t sendKey[crypto_kx_SESSIONKEYBYTES] = {0};

    // sodium_memzero is used because a plain memset on memory about to be freed may be optimized
    // away.
    ~Connection()
    {
        sodium_memzero(secretKey, sizeof(secretKey));
        sodium_memzero(receiveKey, sizeof(receiveKey));
        sodium_memzero(sendKey, sizeof(sendKey));
    }
};

ENetNetPeer::ENetNetPeer() {}

ENetNetPeer::~ENetNetPeer()
{
    Shutdown(0);
}

bool ENetNetPeer::Startup(int maxPeers, int threadSleepMs, uint16_t localPort)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // A running peer must be shut down before it can start again. The upper limit is ENet's own,
    // above which it creates no host.
    if (m_Host != nullptr || maxPeers < 1 || maxPeers > ENET_PROTOCOL_MAXIMUM_PEER_ID)
        return false;
    ENetAddress address;
    address.host = m_BindAddress != 0 ? m_BindAddress : ENET_HOST_ANY;
    address.port = localPort;
    m_Host = enet_host_create(&address, size_t(maxPeers), kChannelCount, 0, 0);
    if (m_Host == nullptr)
        return false;
    m_Host->maximumPacketSize = kMaxPacketBytes;
    m_Host->intercept = &InterceptThunk;
    ENetAddress bound;
    // With local port 0 the system picks the port, so the real one is read back from the socket;
    // GetInternalID reports it.
    m_BoundPort = enet_socket_get_address(m_Host->socket, &bound) == 0 ? bound.port : localPort;
    m_GUID = GenerateNetGUID();
    // At least 1 ms: a zero would make poll return at once and the thread spin, and a negative
    // value would make it wait without limit.
    m_SleepMs = threadSleepMs > 0 ? threadSleepMs : 1;
    // Non-blocking, so the read in ServiceLoop cannot hang. If it cannot be created, m_Wake is
    // negative, the loop polls the socket alone, and a queued send waits for the next pass, at
    // most m_SleepMs without traffic.
    m_Wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_WakePending = false;
    m_Running = true;
    // Started last and still under the lock: the thread's first pass has to wait for m_Mutex and
    // so finds all fields set.
    m_Thread = std::thread(&ENetNetPeer::ServiceLoop, this);
    return true;
}

void ENetNetPeer::Shutdown(int blockMs)
{
    // The thread is joined before the lock is taken, because ServiceLoop needs the same mutex to
    // finish its pass; joining under the lock would deadlock. Clearing m_Running before the
    // wake-up lets the thread leave its poll and see the flag.
    if (m_Thread.joinable())
    {
        m_Running = false;
        WakeServiceThread();
        m_Thread.join();
    }
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Wake >= 0)
    {
        close(m_Wake);
        m_Wake = -1;
    }
    // Makes a second call harmless, such as the destructor's after an explicit Shutdown.
    if (m_Host == nullptr)
        return;
    // The host is serviced on the calling thread from here on, so the intercept needs this peer
    // registered on it.
    ServiceScope scope(this);
    for (auto& entry : m_Connections)
    {
        // Finished connections get a disconnect with a code the other side can read as an orderly
        // close. Half-open ones are reset without notice, and those already closing have their
        // disconnect under way.
        Connection& connection = *entry.second;
        if (connection.state == Connection::kConnected)
            enet_peer_disconnect(connection.peer, netlayer::kDisconnectClosed);
        else if (connection.state != Connection::kClosing)
            enet_peer_reset(connection.peer);
    }
    // Sends the disconnects out even when blockMs is 0, since the loop below then does not run at
    // all.
    enet_host_flush(m_Host);
    uint64_t deadline = GetNetTime() + uint64_t(blockMs > 0 ? blockMs : 0);
    ENetEvent event;
    // Waits for the other sides to acknowledge, up to blockMs. Events are consumed without queuing
    // anything for the engine; a received packet belongs to us once ENet returns it and has to be
    // destroyed.
    while (!m_Connections.empty() && GetNetTime() < deadline)
    {
        int result = enet_host_service(m_Host, &event, 5);
        if (result < 0)
            break;
        if (result == 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            ForgetConnection(event.peer);
    }
    // Whoever has not answered by now is cut off. The records go before the host, because their
    // peer pointers point into memory that enet_host_destroy frees.
    for (auto& entry : m_Connections)
    {
        enet_peer_reset(entry.second->peer);
        delete entry.second;
    }
    m_Connections.clear();
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_BoundPort = 0;
    m_Punches.clear();
    DropQueue();
}

bool ENetNetPeer::IsActive() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Host != nullptr;
}

void ENetNetPeer::SetMaximumIncomingConnections(int count)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Looked at when a hello is judged, so a lower value keeps later clients out but does not drop
    // those already connected.
    m_MaxIncoming = count;
}

int ENetNetPeer::GetMaximumIncomingConnections() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_MaxIncoming;
}

int ENetNetPeer::NumberOfConnections() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return AcceptedCount();
}

// Counts finished handshakes in either direction; half-open and closing connections are left out.
// The caller holds m_Mutex.
int ENetNetPeer::AcceptedCount() const
{
    int count = 0;
    for (const auto& entry : m_Connections)
        if (entry.second->state == Connection::kConnected)
            ++count;
    return count;
}

void ENetNetPeer::SetIncomingPassword(const char* data, int length)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Null or empty data removes the password. A client must then send an empty one too, since
    // HandleHandshakeMessage compares the lengths first.
    if (data == nullptr || length <= 0)
        m_Password.clear();
    else
        m_Password.assign(data, size_t(length));
}

std::string ENetNetPeer::GetIncomingPassword() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Password;
}

void ENetNetPeer::InitializeSecurity()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Read when a client connects: existing connections keep the mode they were greeted with.
    m_Security = true;
}

void ENetNetPeer::DisableSecurity()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Security = false;
}

bool ENetNetPeer::Connect(const char* host, uint16_t port, const char* password, int passwordLength, int attempts,
                          int intervalMs)
{
    uint32_t resolved = 0;
    // Resolved before the lock is taken, so that a slow name lookup does not hold up the service
    // thread.
    if (!ResolveIPv4(host, resolved))
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    SystemAddress target(resolved, port);
    // One connection per address, since FindConnection identifies connections by address. A
    // connection that is still closing also blocks a new one to the same address.
    if (m_Host == nullptr || passwordLength < 0 || FindConnection(target) != nullptr)
        return false;
    ENetAddress address = ToENet(target);
    // Only queues the request; a service pass sends it. The layer version travels as ENet's
    // connect data, which lets the server refuse another version before any handshake message.
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, netlayer::kLayerVersion);
    if (peer == nullptr)
        return false;
    // Attempts and interval become one time window, as ENet paces its own resends: 12 attempts at
    // 500 ms give 6000 ms. Values below 1 count as 1.
    uint32_t window = uint32_t(attempts > 0 ? attempts : 1) * uint32_t(intervalMs > 0 ? intervalMs : 1);
    enet_peer_timeout(peer, 0, window, window);
    Connection* connection = new Connection;
    connection->peer = peer;
    connection->outgoing = true;
    connection->address = target;
    // The same window covers the handshake after ENet's connect, so a server that accepts but
    // stays silent cannot keep the attempt open.
    connection->deadline = GetNetTime() + window;
    if (password != nullptr && passwordLength > 0)
        connection->password.assign(password, size_t(passwordLength));
    m_Connections[peer] = connection;
    return true;
}

void ENetNetPeer::CloseConnection(const SystemAddress& target, bool sendNotification)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Connection* connection = FindConnection(target);
    if (connection == nullptr)
        return;
    // With notice the record stays until ENet reports the disconnect, and HandleEvent then queues
    // the notification. A second call finds the state at kClosing and takes the immediate path
    // below.
    if (sendNotification && connection->state == Connection::kConnected)
    {
        connection->closingByUs = true;
        connection->state = Connection::kClosing;
        enet_peer_disconnect(connection->peer, netlayer::kDisconnectClosed);
        return;
    }
    // Without notice the connection ends here; this side still hears of it.
    if (connection->wasConnected)
        QueuePacket(kNetMsgDisconnectionNotification, *connection);
    // The reset must come before ForgetConnection, which drops our record but leaves the ENet peer
    // as it is. A handshake that had not finished ends here without a packet for the engine.
    enet_peer_reset(connection->peer);
    ForgetConnection(connection->peer);
}

bool ENetNetPeer::IsConnected(const SystemAddress& target) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Connection* connection = FindConnection(target);
    return connection != nullptr && connection->state == Connection::kConnected;
}

bool ENetNetPeer::IsConnecting(const SystemAddress& target) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Connection* connection = FindConnection(target);
    // Incoming handshakes do not count as connecting, and neither does an outgoing one that was
    // refused or is closing.
    return connection != nullptr && connection->outgoing &&
           (connection->state == Connection::kConnecting || connection->state == Connection::kAwaitingGreeting ||
            connection->state == Connection::kAwaitingAccept);
}

bool ENetNetPeer::Ping(const char* host, uint16_t port)
{
    uint32_t resolved = 0;
    if (!ResolveIPv4(host, resolved))
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Host == nullptr)
        return false;
    uint8_t datagram[netlayer::kPingDatagramBytes];
    netlayer::WritePingDatagram(datagram, netlayer::kPing, GetNetTime());
    ENetAddress address = ToENet(SystemAddress(resolved, port));
    ENetBuffer buffer;
    buffer.data = datagram;
    buffer.dataLength = sizeof(datagram);
    // Sent on ENet's own socket but outside its protocol, so no connection is needed and the pong
    // comes back to InterceptDatagram. True says that the datagram left, not that anyone answered.
    return enet_socket_send(m_Host->socket, &address, &buffer, 1) == int(sizeof(datagram));
}

// Runs inside enet_host_service with m_Mutex held by the servicing thread. Punches and pings are
// told apart from ENet traffic by their content and swallowed; the rest is passed on.
int ENetNetPeer::InterceptDatagram(ENetHost* host)
{
    NetGUID puncher;
    if (netlayer::ReadPunchDatagram(host->receivedData, host->receivedDataLength, puncher))
    {
        HandlePunchDatagram(FromENet(host->receivedAddress), puncher);
        return 1;
    }
    uint64_t clock = 0;
    netlayer::PingKind kind = netlayer::ReadPingDatagram(host->receivedData, host->receivedDataLength, clock);
    if (kind == netlayer::kNotPing)
    {
        // Other traffic from a known address shows that its sender is alive, which CheckDeadlines
        // relies on. Pings and punches return earlier or below and do not count.
        if (Connection* connection = FindConnection(FromENet(host->receivedAddress)))
            connection->lastHeard = GetNetTime();
        return 0;
    }
    if (kind == netlayer::kPing)
    {
        uint8_t datagram[netlayer::kPingDatagramBytes];
        // The asker's clock goes back unchanged, so the asker can subtract it from its current
        // time without having to remember the ping.
        netlayer::WritePingDatagram(datagram, netlayer::kPong, clock);
        ENetBuffer buffer;
        buffer.data = datagram;
        buffer.dataLength = sizeof(datagram);
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
        return 1;
    }
    // The engine gets the identifier and then the 8 clock bytes, most significant first. The GUID
    // is unassigned because a pong may come from a system without a connection.
    uint8_t pong[9];
    pong[0] = kNetMsgPong;
    StoreTime(pong + 1, clock);
    QueuePacket(pong, sizeof(pong), FromENet(host->receivedAddress), NetGUID::Unassigned());
    return 1;
}

int ENetNetPeer::GetAveragePing(const SystemAddress& target) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Connection* connection = FindConnection(target);
    if (connection == nullptr || connection->state != Connection::kConnected)
        return -1;
    // ENet's smoothed round trip in milliseconds, read under the lock because the service thread
    // updates it.
    return int(connection->peer->roundTripTime);
}

SystemAddress ENetNetPeer::GetInternalID() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    SystemAddress own;
    // Falls back to the loopback address when the machine reports no usable interface address.
    if (GetIPs(addresses) <= 0 || !own.SetBinaryAddress(addresses[0]))
        own.SetBinaryAddress("127.0.0.1");
    own.port = m_Host != nullptr ? m_BoundPort : 0;
    return own;
}

SystemAddress ENetNetPeer::GetExternalID(const SystemAddress& target) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // An unassigned target matches the first finished outgoing connection in the table's order.
    // Incoming ones are skipped, as only an accept message tells us how we look from outside.
    for (const auto& entry : m_Connections)
    {
        const Connection& connection = *entry.second;
        if (connection.outgoing && connection.state == Connection::kConnected &&
            (target.IsUnassigned() || connection.address == target))
            return connection.external;
    }
    return SystemAddress::Unassigned();
}

NetGUID ENetNetPeer::GetGuidFromSystemAddress(const SystemAddress& target) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // An unassigned address stands for this peer itself.
    if (target.IsUnassigned())
        return m_GUID;
    Connection* connection = FindConnection(target);
    return connection != nullptr && connection->state == Connection::kConnected ? connection->remoteGUID
                                                                                 : NetGUID::Unassigned();
}

bool ENetNetPeer::Send(const BitStream& stream, NetPriority priority, NetReliability reliability, int channel,
                       const SystemAddress& target, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, target, broadcast);
}

// Priority and channel are accepted but not used; SendRaw picks the ENet channel from the
// reliability. With broadcast set, target names the one system to leave out, otherwise the only
// receiver. True means the data was queued, for a broadcast at least once.
bool ENetNetPeer::Send(const uint8_t* data, size_t length, NetPriority, NetReliability reliability, int,
                       const SystemAddress& target, bool broadcast)
{
    if (data == nullptr || length == 0 || length > kMaxPacketBytes)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Host == nullptr)
        return false;
    if (!broadcast)
    {
        Connection* connection = FindConnection(target);
        return connection != nullptr && connection->state == Connection::kConnected &&
               SendRaw(*connection, data, length, reliability);
    }
    bool any = false;
    for (auto& entry : m_Connections)
    {
        Connection& connection = *entry.second;
        // SendRaw stands to the left of the "or" so that it still runs after an earlier success;
        // the other way round, the broadcast would stop at the first peer.
        if (connection.state == Connection::kConnected && connection.address != target)
            any = SendRaw(connection, data, length, reliability) || any;
    }
    return any;
}

bool ENetNetPeer::SendRaw(Connection& connection, const uint8_t* data, size_t length, NetReliability reliability)
{
    // Holds the encrypted copy until ENet has made its own: enet_packet_create copies the bytes
    // with the flags used here, so the vector may go when this returns.
    std::vector<uint8_t> sealed;
    if (connection.sealed)
    {
        if (!Seal(connection, data, length, sealed))
            return false;
        data = sealed.data();
        length = sealed.size();
    }
    // ENet orders packets per channel, so the three kinds do not wait for one another: sequenced
    // unreliable data uses channel 1, kNetReliable channel 2, and everything else channel 0
    // reliably. Flags of 0 mean unreliable but sequenced, with late packets discarded.
    enet_uint8 channel = 0;
    enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE;
    if (reliability == kNetUnreliableSequenced)
    {
        channel = 1;
        flags = 0;
    }
    else if (reliability == kNetReliable)
        channel = 2;
    ENetPacket* packet = enet_packet_create(data, length, flags);
    if (packet == nullptr)
        return false;
    // ENet takes the packet over only on success; after a failure it is still ours to destroy.
    if (enet_peer_send(connection.peer, channel, packet) < 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    WakeServiceThread();
    return true;
}

void ENetNetPeer::WakeServiceThread()
{
    // One wake-up per pass is enough: the pass sends everything queued.
    if (m_Wake >= 0 && !m_WakePending.exchange(true))
    {
        // The eventfd adds this to its counter, and a counter above zero makes the poll in
        // ServiceLoop return.
        uint64_t one = 1;
        ssize_t written = write(m_Wake, &one, sizeof(one));
        (void)written;
    }
}

// Reliable and on channel 0, so handshake messages arrive in the order sent; the server must see
// the client's key before the sealed hello. The result is not checked, as an unanswered handshake
// ends at its deadline.
void ENetNetPeer::SendHandshake(Connection& connection, const BitStream& stream)
{
    SendRaw(connection, stream.GetData(), stream.GetNumberOfBytesUsed(), kNetReliableOrdered);
}

// Builds nonce, ciphertext and tag in one buffer: 100 bytes of data become 140. The nonce is drawn
// at random for each message and travels in the clear, since Open needs it; at 24 bytes it is long
// enough that no counter has to be kept.
bool ENetNetPeer::Seal(Connection& connection, const uint8_t* data, size_t length, std::vector<uint8_t>& out)
{
    out.resize(length + kSealOverhead);
    uint8_t* nonce = out.data();
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long sealedLength = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                                   &sealedLength, data, length, nullptr, 0, nullptr, nonce,
                                                   connection.sendKey) != 0)
        return false;
    out.resize(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + size_t(sealedLength));
    return true;
}

bool ENetNetPeer::Open(Connection& connection, const uint8_t* data, size_t length, std::vector<uint8_t>& out)
{
    // Guards the subtraction below, which would wrap around for a short message. Exactly 40 bytes
    // pass and open to an empty message, which HandleReceive then drops.
    if (length < kSealOverhead)
        return false;
    out.resize(length - kSealOverhead);
    unsigned long long openedLength = 0;
    const uint8_t* nonce = data;
    // Fails when the tag does not fit the data, the nonce or the key, so altered bytes are not
    // handed on.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &openedLength, nullptr,
                                                   data + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                                   length - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, nullptr, 0,
                                                   nonce, connection.receiveKey) != 0)
        return false;
    out.resize(size_t(openedLength));
    return true;
}

NetPacket* ENetNetPeer::ReceiveIgnoreRPC()
{
    std::vector<std::string> errors;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // Swapped out under the lock and reported after it is released, so a log handler does not
        // run while m_Mutex is held.
        errors.swap(m_PendingErrors);
    }
    // What the service thread found wrong is reported here, on the caller's
    // thread: log handlers may call into the scripts.
    for (const std::string& error : errors)
        ErrorString(error);
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Queue.empty())
        return nullptr;
    // Ownership passes to the caller, who returns the packet through DeallocatePacket. An empty
    // queue gives null.
    NetPacket* packet = m_Queue.front();
    m_Queue.pop_front();
    return packet;
}

void ENetNetPeer::DeallocatePacket(NetPacket* packet)
{
    if (packet == nullptr)
        return;
    // Matches the two allocations in QueuePacket, which makes the bytes with new[] and the packet
    // with new.
    delete[] packet->data;
    delete packet;
}

void ENetNetPeer::RegisterAsRemoteProcedureCall(const char* name, NetRPCHandler handler)
{
    // The registry is used without m_Mutex. The service thread does not touch it: RPC packets are
    // queued like others and decoded when the caller hands them to HandleRPCPacket.
    m_RPC.Register(name, handler);
}

bool ENetNetPeer::RPC(const char* name, const BitStream* parameters, NetPriority priority,
                      NetReliability reliability, int channel, const SystemAddress& target, bool broadcast,
                      const uint64_t* timestamp, const NetRPCRelay& relay)
{
    BitStream packet;
    if (!NetRPCRegistry::WritePacket(packet, name, parameters, timestamp, relay))
        return false;
    return Send(packet, priority, reliability, channel, target, broadcast);
}

bool ENetNetPeer::HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender,
                                  std::string& error)
{
    return m_RPC.HandlePacket(data, length, sender, error);
}

// The service thread.

void ENetNetPeer::ServiceLoop()
{
    while (m_Running)
    {
        // Copied under the lock for the poll that follows without it. The socket outlives that
        // poll because Shutdown joins this thread before destroying the host.
        int socket = -1;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            if (m_Host == nullptr)
                break;
            ServiceOnce();
            socket = m_Host->socket;
        }
        // Wait for traffic, or for packets to send, outside the lock so that
        // sends are not held up.
        pollfd waiting[2];
        waiting[0].fd = socket;
        waiting[0].events = POLLIN;
        waiting[0].revents = 0;
        waiting[1].fd = m_Wake;
        waiting[1].events = POLLIN;
        waiting[1].revents = 0;
        // The time limit matters even without traffic: ENet's resends and the deadlines in
        // CheckDeadlines are handled only when a pass runs.
        poll(waiting, m_Wake >= 0 ? 2 : 1, m_SleepMs);
        if (m_Wake >= 0 && (waiting[1].revents & POLLIN) != 0)
        {
            uint64_t count = 0;
            ssize_t got = read(m_Wake, &count, sizeof(count));
            (void)got;
            // Cleared after the read and before the next pass. A sender that still saw the flag
            // set has already queued its packet, so that pass sends it. Clearing before the read
            // could swallow a fresh wake-up and leave the flag set, with nothing left to make the
            // poll return for later sends.
            m_WakePending = false;
        }
    }
}

// The caller holds m_Mutex. A timeout of 0 keeps ENet from waiting under the lock, and the loop
// drains all pending events. The final flush sends what the handlers and deadline checks queued,
// without waiting for another pass.
void ENetNetPeer::ServiceOnce()
{
    ServiceScope scope(this);
    ENetEvent event;
    while (m_Host != nullptr && enet_host_service(m_Host, &event, 0) > 0)
        HandleEvent(event);
    CheckDeadlines();
    enet_host_flush(m_Host);
}

void ENetNetPeer::HandleEvent(ENetEvent& event)
{
    auto found = m_Connections.find(event.peer);
    // Null for a client that has just connected to us and for a peer whose record is already gone.
    Connection* connection = found != m_Connections.end() ? found->second : nullptr;
    switch (event.type)
    {
        case ENET_EVENT_TYPE_CONNECT:
            // A known peer means that our own Connect got through; the server speaks first, so
            // this side now waits for its greeting.
            if (connection != nullptr)
            {
                connection->state = Connection::kAwaitingGreeting;
                return;
            }
            // Checked before a record is made. The reset gives the other side no notice, and the
            // error text waits for ReceiveIgnoreRPC.
            if (event.data != netlayer::kLayerVersion)
            {
                m_PendingErrors.push_back(StringPrintf("Refused a connection from %s that speaks another protocol version",
                                                       FromENet(event.peer->address).ToString().c_str()));
                enet_peer_reset(event.peer);
                return;
            }
            connection = new Connection;
            connection->peer = event.peer;
            connection->address = FromENet(event.peer->address);
            // Key and hello together have 5 seconds from here; after that CheckDeadlines drops the
            // connection.
            connection->deadline = GetNetTime() + kHelloTimeoutMs;
            m_Connections[event.peer] = connection;
            {
                netlayer::Greeting greeting;
                greeting.security = m_Security;
                if (m_Security)
                {
                    // A new key pair for every connection, so session keys are not shared between
                    // clients.
                    crypto_kx_keypair(connection->publicKey, connection->secretKey);
                    std::memcpy(greeting.publicKey, connection->publicKey, sizeof(greeting.publicKey));
                }
                BitStream out;
                netlayer::WriteGreeting(out, greeting);
                // Goes out in the clear, as no keys are agreed yet; sealed turns true when the
                // client's key has arrived.
                SendHandshake(*connection, out);
                connection->state = m_Security ? Connection::kAwaitingKey : Connection::kAwaitingHello;
            }
            return;
        case ENET_EVENT_TYPE_RECEIVE:
            if (connection != nullptr)
                HandleReceive(*connection, event.packet->data, event.packet->dataLength);
            // Destroyed right after handling, so whatever is kept must be copied, as QueuePacket
            // does. HandleReceive may also have deleted the connection, which is why it is not
            // used again here.
            enet_packet_destroy(event.packet);
            return;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (connection == nullptr)
                return;
            // The engine knew this connection, so it hears of the end. A close by either side is a
            // notification; another code, such as the 0 of an ENet timeout, means the connection
            // was lost.
            if (connection->closingByUs || connection->state == Connection::kConnected)
            {
                uint8_t id = connection->closingByUs || event.data == netlayer::kDisconnectClosed
                                 ? kNetMsgDisconnectionNotification
                                 : kNetMsgConnectionLost;
                QueuePacket(id, *connection);
            }
            else if (connection->outgoing && connection->state != Connection::kClosing)
            {
                // An attempt of ours that did not finish. The server's code tells a wrong password
                // or a full server apart; others, a version mismatch included, become a plain
                // failure. Incoming handshakes that end early are not reported.
                uint8_t id = kNetMsgConnectionAttemptFailed;
                if (event.data == netlayer::kDisconnectInvalidPassword)
                    id = kNetMsgInvalidPassword;
                else if (event.data == netlayer::kDisconnectNoFreeConnections)
                    id = kNetMsgNoFreeIncomingConnections;
                QueuePacket(id, *connection);
            }
            ForgetConnection(event.peer);
            return;
        default:
            return;
    }
}

void ENetNetPeer::HandleReceive(Connection& connection, const uint8_t* data, size_t length)
{
    std::vector<uint8_t> opened;
    if (connection.sealed)
    {
        // A message that does not open is dropped and the connection goes on. The engine is told
        // once per connection, not per packet, and not at all during the handshake, where the
        // deadline decides.
        if (!Open(connection, data, length, opened))
        {
            if (connection.state == Connection::kConnected && !connection.reportedTamper)
            {
                connection.reportedTamper = true;
                QueuePacket(kNetMsgModifiedPacket, connection);
            }
            return;
        }
        data = opened.data();
        length = opened.size();
    }
    if (connection.state != Connection::kConnected)
    {
        HandleHandshakeMessage(connection, data, length);
        return;
    }
    // Late or repeated handshake messages end here, so a peer cannot pass identifiers 100 to 103
    // on to the engine.
    if (length == 0 || netlayer::IsLayerMessage(data[0]))
        return;
    if (data[0] == netlayer::kNatPunchOrder)
    {
        HandlePunchOrder(connection, data, length);
        return;
    }
    // One identifier byte and the target's 8-byte GUID make up the 9.
    if (data[0] == kNetMsgNatConnectionToTargetLost && connection.address == m_NatFacilitator && length == 9)
    {
        // The facilitator cannot tell when a punch ended: once the way is
        // open, the target leaving is no longer this attempt's concern.
        uint64_t target = 0;
        for (int i = 1; i < 9; ++i)
            target = (target << 8) | data[i];
        // A finished attempt stays in m_Punches until its deadline for this check; without one
        // that matches, the message goes on to the engine.
        for (const PunchAttempt& attempt : m_Punches)
            if (attempt.other == NetGUID(target) && attempt.done)
                return;
    }
    if (data[0] == kNetMsgNatPunchthroughFailed || data[0] == kNetMsgNatPunchthroughSucceeded)
    {
        // Punch outcomes are this layer's own reports, never a peer's.
        m_PendingErrors.push_back(StringPrintf("Dropped a NAT punch-through report %d from %s", int(data[0]),
                                               connection.address.ToString().c_str()));
        return;
    }
    // A time stamp, alone or inside the proxy's relay forms (133, then 27;
    // 134 or 135 and an address, then 27): the sender's clock becomes ours,
    // as the handshake measured the two, so that every hop keeps it.
    size_t stamp = 0;
    // stamp is the index of the first clock byte, and the lengths ensure that 8 bytes follow it.
    // In the address form, 1 identifier and 6 address bytes put the stamp's identifier at 7 and
    // the clock at 8 to 15, hence at least 16 bytes.
    if (data[0] == kNetMsgTimestamp && length >= 9)
        stamp = 1;
    else if (data[0] == 133 && length >= 10 && data[1] == kNetMsgTimestamp)
        stamp = 2;
    else if ((data[0] == 134 || data[0] == 135) && length >= 16 && data[7] == kNetMsgTimestamp)
        stamp = 8;
    if (stamp != 0)
    {
        std::vector<uint8_t> copy(data, data + length);
        // clockOffset is the remote clock minus ours, so subtracting gives our time: with an
        // offset of 4000, a remote stamp of 5200 becomes 1200. The change is made in a copy
        // because the received data is const.
        StoreTime(copy.data() + stamp, uint64_t(int64_t(LoadTime(copy.data() + stamp)) - connection.clockOffset));
        QueuePacket(copy.data(), copy.size(), connection.address, connection.remoteGUID);
        return;
    }
    QueuePacket(data, length, connection.address, connection.remoteGUID);
}

// Moves the handshake on by one message. A case that returns has dealt with its message; one that
// breaks found it malformed and falls to the end, where the connection is dropped and its record
// deleted. Callers must not use the connection afterwards.
void ENetNetPeer::HandleHandshakeMessage(Connection& connection, const uint8_t* data, size_t length)
{
    BitStream in(data, length, false);
    const std::string from = connection.address.ToString();
    switch (connection.state)
    {
        case Connection::kAwaitingGreeting:
        {
            netlayer::Greeting greeting;
            if (!netlayer::ReadGreeting(in, greeting))
                break;
            if (greeting.security)
            {
                crypto_kx_keypair(connection.publicKey, connection.secretKey);
                // Client and server derive mirrored keys: what one sends with, the other receives
                // with. The call fails for an unacceptable public key.
                if (crypto_kx_client_session_keys(connection.receiveKey, connection.sendKey, connection.publicKey,
                                                  connection.secretKey, greeting.publicKey) != 0)
                    break;
                BitStream key;
                netlayer::WriteKey(key, connection.publicKey);
                SendHandshake(connection, key);
                // Set after the key went out and before the hello: the server cannot open anything
                // until it has the key, while the hello carries the password and has to be sealed.
                connection.sealed = true;
            }
            SendHello(connection);
            connection.state = Connection::kAwaitingAccept;
            return;
        }
        case Connection::kAwaitingAccept:
        {
            netlayer::Accept accept;
            if (!netlayer::ReadAccept(in, accept) || accept.guid == ~uint64_t(0))
                break;
            // A hello sent at 1000 and answered at 1100 puts the midpoint at 1050; a server clock
            // of 5050 then gives an offset of 4000.
            uint64_t now = GetNetTime();
            connection.remoteGUID = NetGUID(accept.guid);
            connection.external = accept.seenAddress;
            // The server's clock stood at serverClock halfway through the round trip.
            connection.clockOffset = int64_t(accept.serverClock) - int64_t((accept.clientClock + now) / 2);
            connection.state = Connection::kConnected;
            connection.wasConnected = true;
            connection.password.clear();
            // Replaces the window of the connection attempt, which may have been much shorter or
            // longer, with the silence limit for running connections.
            enet_peer_timeout(connection.peer, 0, kSilenceTimeoutMs, kSilenceTimeoutMs);
            QueuePacket(kNetMsgConnectionRequestAccepted, connection);
            return;
        }
        case Connection::kAwaitingKey:
        {
            uint8_t clientKey[crypto_kx_PUBLICKEYBYTES];
            // The key message itself arrives unsealed; everything after it from this client has to
            // open with the keys derived here.
            if (!netlayer::ReadKey(in, clientKey) ||
                crypto_kx_server_session_keys(connection.receiveKey, connection.sendKey, connection.publicKey,
                                              connection.secretKey, clientKey) != 0)
                break;
            connection.sealed = true;
            connection.state = Connection::kAwaitingHello;
            return;
        }
        case Connection::kAwaitingHello:
        {
            netlayer::Hello hello;
            if (!netlayer::ReadHello(in, hello) || hello.guid == ~uint64_t(0))
                break;
            // Version, password and free places are checked in this order, so a client with a
            // wrong password is told so even when the server is full.
            if (hello.version != netlayer::kLayerVersion)
            {
                Refuse(connection, netlayer::kDisconnectVersion);
                return;
            }
            // The lengths are compared first because sodium_memcmp takes one length for both
            // sides. It compares the contents in a time that does not depend on where they differ.
            if (hello.password.size() != m_Password.size() ||
                (!m_Password.empty() &&
                 sodium_memcmp(hello.password.data(), m_Password.data(), m_Password.size()) != 0))
            {
                Refuse(connection, netlayer::kDisconnectInvalidPassword);
                return;
            }
            // This client is still at kAwaitingHello and not in the count: with a maximum of 4 and
            // 3 connected it gets in, with 4 it is refused.
            if (AcceptedCount() >= m_MaxIncoming)
            {
                Refuse(connection, netlayer::kDisconnectNoFreeConnections);
                return;
            }
            uint64_t now = GetNetTime();
            connection.remoteGUID = NetGUID(hello.guid);
            // Made from a single one-way message, so the travel time of the hello is part of it: a
            // clock of 1000 arriving at 5050 gives -4050.
            connection.clockOffset = int64_t(hello.clock) - int64_t(now);
            netlayer::Accept accept;
            accept.guid = m_GUID.value;
            // Tells the client its address as it looks from here, which its GetExternalID then
            // returns.
            accept.seenAddress = connection.address;
            accept.serverClock = now;
            // Echoed so that the client can work out the midpoint of the round trip without
            // storing when it sent the hello.
            accept.clientClock = hello.clock;
            BitStream out;
            netlayer::WriteAccept(out, accept);
            SendHandshake(connection, out);
            connection.state = Connection::kConnected;
            connection.wasConnected = true;
            enet_peer_timeout(connection.peer, 0, kSilenceTimeoutMs, kSilenceTimeoutMs);
            QueuePacket(kNetMsgNewIncomingConnection, connection);
            return;
        }
        default:
            return;
    }
    m_PendingErrors.push_back(
        StringPrintf("Dropped a malformed handshake message (%u bytes) from %s", unsigned(length), from.c_str()));
    // Our own attempt must end in an answer for the engine. An incoming client was not announced
    // yet, so the error text is enough.
    if (connection.outgoing)
        QueuePacket(kNetMsgConnectionAttemptFailed, connection);
    ENetPeer* peer = connection.peer;
    enet_peer_reset(peer);
    ForgetConnection(peer);
}

void ENetNetPeer::SendHello(Connection& connection)
{
    netlayer::Hello hello;
    hello.version = netlayer::kLayerVersion;
    hello.guid = m_GUID.value;
    hello.clock = GetNetTime();
    hello.password = connection.password;
    BitStream out;
    netlayer::WriteHello(out, hello);
    SendHandshake(connection, out);
}

// kClosing without closingByUs keeps the later disconnect event silent on this side. The client
// receives the code as event data and turns it into its own message.
void ENetNetPeer::Refuse(Connection& connection, uint32_t code)
{
    connection.state = Connection::kClosing;
    enet_peer_disconnect(connection.peer, code);
}

void ENetNetPeer::CheckDeadlines()
{
    uint64_t now = GetNetTime();
    CheckPunches(now);
    // Collected first and removed after the loop, because ForgetConnection erases from the map
    // that is being walked.
    std::vector<ENetPeer*> expired;
    for (auto& entry : m_Connections)
    {
        Connection& connection = *entry.second;
        // ENet looks for silence only when a resend falls due, and its resends
        // back off, so on a jittery link it noticed ten silent seconds nearly
        // ten seconds late; the layer notices them itself (a live peer is
        // heard at least at ENet's ping interval).
        if (connection.state == Connection::kConnected && now >= connection.lastHeard + kSilenceTimeoutMs)
        {
            QueuePacket(kNetMsgConnectionLost, connection);
            expired.push_back(entry.first);
            continue;
        }
        // Connections being closed are left to ENet, whose disconnect event removes them.
        if (connection.state == Connection::kConnected || connection.state == Connection::kClosing ||
            now <= connection.deadline)
            continue;
        // A connect nobody answered in time fails; an incoming connection
        // without a hello is dropped without a word.
        if (connection.outgoing)
            QueuePacket(kNetMsgConnectionAttemptFailed, connection);
        expired.push_back(entry.first);
    }
    for (ENetPeer* peer : expired)
    {
        enet_peer_reset(peer);
        ForgetConnection(peer);
    }
}

void ENetNetPeer::QueuePacket(uint8_t identifier, const Connection& connection)
{
    QueuePacket(&identifier, 1, connection.address, connection.remoteGUID);
}

// Copies the bytes, so the caller's buffer may go at once. The packet belongs to the queue until
// ReceiveIgnoreRPC hands it out or DropQueue frees it. The caller holds m_Mutex.
void ENetNetPeer::QueuePacket(const uint8_t* data, size_t length, const SystemAddress& address, const NetGUID& guid)
{
    NetPacket* packet = new NetPacket;
    packet->address = address;
    packet->guid = guid;
    packet->length = uint32_t(length);
    packet->data = new uint8_t[length];
    std::memcpy(packet->data, data, length);
    m_Queue.push_back(packet);
}

// Looks through the whole table, closing connections included, so callers check the state
// themselves. The pointer is good only while m_Mutex stays held, as the service thread may delete
// the record.
ENetNetPeer::Connection* ENetNetPeer::FindConnection(const SystemAddress& address) const
{
    for (const auto& entry : m_Connections)
        if (entry.second->address == address)
            return entry.second;
    return nullptr;
}

// Deletes our record and with it the session keys. The ENet peer must already be reset or
// disconnected; an unknown peer is ignored.
void ENetNetPeer::ForgetConnection(ENetPeer* peer)
{
    auto found = m_Connections.find(peer);
    if (found == m_Connections.end())
        return;
    delete found->second;
    m_Connections.erase(found);
}

void ENetNetPeer::DropQueue()
{
    for (NetPacket* packet : m_Queue)
        DeallocatePacket(packet);
    m_Queue.clear();
}

// The NAT punch-through client.

void ENetNetPeer::AttachNatPunchthrough(const SystemAddress& facilitator)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_NatAttached = true;
    m_NatFacilitator = facilitator;
}

void ENetNetPeer::DetachNatPunchthrough()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_NatAttached = false;
    // Running attempts end here without a success or failure report.
    m_Punches.clear();
}

bool ENetNetPeer::IsNatPunchthroughAttached() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_NatAttached;
}

// Sends the request to a connected facilitator and returns at once. Its order comes back later
// through HandlePunchOrder, and the outcome reaches the engine as a queued packet. Naming the
// facilitator here matters, since orders from another address are dropped.
bool ENetNetPeer::OpenNAT(const NetGUID& target, const SystemAddress& facilitator)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Connection* connection = FindConnection(facilitator);
    if (!m_NatAttached || connection == nullptr || connection->state != Connection::kConnected)
        return false;
    m_NatFacilitator = facilitator;
    BitStream out;
    netlayer::WriteNatOpenRequest(out, target);
    return SendRaw(*connection, out.GetData(), out.GetNumberOfBytesUsed(), kNetReliableOrdered);
}

void ENetNetPeer::HandlePunchOrder(const Connection& connection, const uint8_t* data, size_t length)
{
    netlayer::PunchOrder order;
    if (!m_NatAttached || connection.address != m_NatFacilitator)
    {
        m_PendingErrors.push_back(StringPrintf("Dropped a NAT punch order from %s, which is not the facilitator",
                                               connection.address.ToString().c_str()));
        return;
    }
    if (!netlayer::ReadPunchOrder(data, length, order) || order.otherAddress.IsUnassigned())
    {
        m_PendingErrors.push_back(StringPrintf("Dropped a malformed NAT punch order (%u bytes) from %s",
                                               unsigned(length), connection.address.ToString().c_str()));
        return;
    }
    uint64_t now = GetNetTime();
    PunchAttempt attempt;
    attempt.other = NetGUID(order.otherGUID);
    attempt.address = order.otherAddress;
    attempt.initiator = order.initiator;
    attempt.deadline = now + netlayer::kPunchAttemptMs;
    // Due at once, so the CheckPunches call at the end sends the first punch without waiting for
    // the next pass.
    attempt.nextPunch = now;
    // A new order for the same system replaces the old attempt.
    for (auto it = m_Punches.begin(); it != m_Punches.end(); ++it)
        if (it->other == attempt.other)
        {
            m_Punches.erase(it);
            break;
        }
    m_Punches.push_back(attempt);
    CheckPunches(now);
}

// Uses ENet's own socket, because a translator opens the way for the port the datagram left from,
// and the later connection has to use that same port.
void ENetNetPeer::SendPunchDatagram(const SystemAddress& to)
{
    if (m_Host == nullptr)
        return;
    uint8_t datagram[netlayer::kPunchDatagramBytes];
    netlayer::WritePunchDatagram(datagram, m_GUID);
    ENetAddress address = ToENet(to);
    ENetBuffer buffer;
    buffer.data = datagram;
    buffer.dataLength = sizeof(datagram);
    enet_socket_send(m_Host->socket, &address, &buffer, 1);
}

void ENetNetPeer::HandlePunchDatagram(const SystemAddress& from, const NetGUID& sender)
{
    if (!m_NatAttached)
        return;
    for (PunchAttempt& attempt : m_Punches)
    {
        // Only from the host the facilitator named: a translator may change
        // the port, never the address.
        if (attempt.other != sender || attempt.done || from.binaryAddress != attempt.address.binaryAddress)
            continue;
        // The first punch from the other side opens the way; one answer
        // makes sure the other side gets one too (an attempt that is done
        // answers no more, so the two never bounce punches for ever).
        attempt.done = true;
        // The port seen here replaces the one the facilitator named; the report carries it, so the
        // engine connects to where the way is really open.
        attempt.address = from;
        SendPunchDatagram(from);
        // The second byte is 1 on the side that asked for the punch and 0 on the other.
        uint8_t report[2] = {uint8_t(kNetMsgNatPunchthroughSucceeded), uint8_t(attempt.initiator ? 1 : 0)};
        QueuePacket(report, sizeof(report), from, sender);
        return;
    }
}

void ENetNetPeer::CheckPunches(uint64_t now)
{
    for (size_t i = 0; i < m_Punches.size();)
    {
        PunchAttempt& attempt = m_Punches[i];
        // Past its deadline an attempt is removed; it is reported as failed only if no punch
        // arrived. A finished one has had its success report already.
        if (now > attempt.deadline)
        {
            if (!attempt.done)
            {
                // 73 and one bit: set when this side asked.
                uint8_t report[2] = {uint8_t(kNetMsgNatPunchthroughFailed), uint8_t(attempt.initiator ? 0x80 : 0)};
                QueuePacket(report, sizeof(report), attempt.address, attempt.other);
            }
            m_Punches.erase(m_Punches.begin() + long(i));
            // i stays where it is, because after the erase the next attempt has moved into this
            // place.
            continue;
        }
        if (!attempt.done && now >= attempt.nextPunch)
        {
            SendPunchDatagram(attempt.address);
            attempt.nextPunch = now + netlayer::kPunchIntervalMs;
        }
        ++i;
    }
}
