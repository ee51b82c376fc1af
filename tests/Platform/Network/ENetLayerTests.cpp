/*
 * Runs pairs of network peers over loopback sockets and checks which messages each side receives
 * when they connect, are refused, send, ping, close or lose the link. Most tests start a server,
 * connect a client to the port the server reports, and wait for a message identifier. Where a test
 * must watch or disturb the wire, the client connects to a UdpRelay instead, whose own thread
 * passes datagrams both ways. The test steers that thread through atomic flags and searches the
 * recorded datagrams under a mutex. The last test needs no sockets and checks how the handshake's
 * hello is read.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "LoopbackFixture.h"
#include "Platform/Network/ENetHandshake.h"
#include "Runtime/Network/NetRPC.h"

namespace
{
class ENetLayerTest : public LoopbackFixture
{
};

// A UDP relay on the loopback address between one client and a server: it
// keeps every payload the client sends and can flip the last byte of the
// next large datagram that ends in bytes not sent before. A datagram that
// repeats an earlier one's end is a resent packet the server already has
// (its acknowledgement was late), which the server rightly drops unread.
// It can also hold each datagram back by a varying delay, as a jittery link
// does, and fall silent both ways, as a dead link does.
class UdpRelay
{
public:
    // Binds to port 0, so the system picks a free port, and getsockname reads it back for Port().
    // A client connects to that port as if it were the server's.
    explicit UdpRelay(uint16_t serverPort)
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address;
        std::memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        std::memset(&m_Server, 0, sizeof(m_Server));
        m_Server.sin_family = AF_INET;
        m_Server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_Server.sin_port = htons(serverPort);
        // Started last, because Run uses the socket and the server address set above.
        m_Thread = std::thread([this] { Run(); });
    }
    ~UdpRelay()
    {
        // The order matters: the thread sees the flag after at most one short poll, and only when
        // it has ended may the socket it reads from be closed.
        m_Stop = true;
        m_Thread.join();
        close(m_Socket);
    }
    uint16_t Port() const { return m_Port; }
    // Arms a single change. It stays armed until a client datagram of more than 200 bytes with a
    // new ending comes by, and Relay then clears it.
    void TamperWithNextLargeDatagram() { m_Tamper = true; }
    // The bound is inclusive and 0 turns the delay off. Since each datagram draws its own delay, a
    // later one can overtake an earlier one.
    void HoldEachDatagramUpTo(int milliseconds) { m_JitterMs = milliseconds; }
    // There is no way back: from here on, arriving datagrams are discarded and those still held
    // are thrown away.
    void FallSilent() { m_Silent = true; }
    // Looks for the text as raw bytes inside one datagram; a text split over two would not be
    // found. The lock is needed because the relay thread may be adding a datagram at the same
    // time.
    bool ClientSent(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::vector<uint8_t>& datagram : m_FromClient)
            if (std::search(datagram.begin(), datagram.end(), text.begin(), text.end()) != datagram.end())
                return true;
        return false;
    }

private:
    // A datagram waiting to go out. Its destination is settled on arrival, so sending needs no
    // further look at who sent it.
    struct Held
    {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
        sockaddr_in to;
    };

    // Each round takes in at most one datagram and then sends every held one that is due. The held
    // list and the jitter state belong to this thread alone and need no lock.
    void Run()
    {
        // Ends with the test, and at the latest after 60 s.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Large enough for any UDP datagram, so none is cut short.
        uint8_t buffer[65536];
        std::vector<Held> held;
        // A fixed start value gives the same sequence of delays on every run.
        uint32_t jitter = 1;
        while (!m_Stop && std::chrono::steady_clock::now() < deadline)
        {
            pollfd waiting{m_Socket, POLLIN, 0};
            // With nothing held, waiting 5 ms only limits how late m_Stop is noticed. With
            // something held the wait drops to 1 ms, so that a due datagram leaves nearly on time.
            if (poll(&waiting, 1, held.empty() ? 5 : 1) > 0)
                Relay(buffer, held, jitter);
            // Relay refuses new arrivals once silent; this drops what was taken in before, which
            // would otherwise still be delivered after the silence began.
            if (m_Silent)
                held.clear();
            const auto now = std::chrono::steady_clock::now();
            for (size_t i = 0; i < held.size();)
            {
                // Every entry is checked, not just the first, because the list is in order of
                // arrival and not of due time.
                if (held[i].due > now)
                {
                    ++i;
                    continue;
                }
                sendto(m_Socket, held[i].bytes.data(), held[i].bytes.size(), 0,
                       reinterpret_cast<const sockaddr*>(&held[i].to), sizeof(held[i].to));
                // The next entry moves into place i, so i does not advance here. Stepping on would
                // skip that entry for this round.
                held.erase(held.begin() + long(i));
            }
        }
    }

    void Relay(uint8_t* buffer, std::vector<Held>& held, uint32_t& jitter)
    {
        sockaddr_in from;
        socklen_t length = sizeof(from);
        ssize_t count = recvfrom(m_Socket, buffer, 65536, 0, reinterpret_cast<sockaddr*>(&from), &length);
        // During silence the datagram has already been read from the socket, so it is lost and not
        // merely delayed. It is not recorded either.
        if (count <= 0 || m_Silent)
            return;
        // Everything runs on loopback, so the port alone tells the sides apart. Both values are in
        // network byte order and need no conversion.
        bool fromServer = from.sin_port == m_Server.sin_port;
        if (!fromServer)
        {
            // The client's address is not known beforehand; it is learned from what the client
            // sends, and replies go to the latest one.
            m_Client = from;
            m_HaveClient = true;
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Must come before the datagram is recorded, or its ending would match itself and
            // nothing would ever be changed. The size test also comes before EndSentBefore, which
            // needs at least 32 bytes.
            const bool tamper = m_Tamper && count > 200 && !EndSentBefore(buffer, size_t(count));
            // Recorded before the flip, so ClientSent searches what the client really sent.
            m_FromClient.emplace_back(buffer, buffer + count);
            if (tamper)
            {
                // In a sealed packet this byte is part of the authentication tag, so one flipped
                // bit is enough to make the check fail.
                buffer[count - 1] ^= 0x01;
                m_Tamper = false;
            }
        }
        // Until the client has sent something there is no address to pass a server datagram to.
        if (fromServer && !m_HaveClient)
            return;
        // A linear congruential step that wraps at 32 bits. The upper half is used because the low
        // bits of such a generator repeat quickly. From the start value 1 the state becomes
        // 1103527590, whose upper half is 16838; with a bound of 40 ms the delay is 16838 % 41 =
        // 28 ms.
        jitter = jitter * 1103515245u + 12345u;
        const int delay = m_JitterMs > 0 ? int((jitter >> 16) % uint32_t(m_JitterMs + 1)) : 0;
        held.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delay),
                        std::vector<uint8_t>(buffer, buffer + count), fromServer ? m_Client : m_Server});
    }

    // Whether an earlier datagram from the client ended in the same 32
    // bytes (a sealed packet ends in its authentication tag).
    bool EndSentBefore(const uint8_t* datagram, size_t count) const
    {
        // The caller holds m_Mutex and has made sure that count is above 200, so stepping back 32
        // bytes stays inside the datagram. Earlier datagrams can be shorter and are then passed
        // over.
        const size_t tail = 32;
        for (const std::vector<uint8_t>& earlier : m_FromClient)
            if (earlier.size() >= tail &&
                std::equal(datagram + count - tail, datagram + count, earlier.end() - tail))
                return true;
        return false;
    }

    int m_Socket = -1;
    uint16_t m_Port = 0;
    sockaddr_in m_Server;
    // Set and read only by the relay thread, together with m_HaveClient, so neither is atomic.
    sockaddr_in m_Client;
    bool m_HaveClient = false;
    // These flags are written by the test's thread and read by the relay's while it runs.
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Tamper{false};
    std::atomic<int> m_JitterMs{0};
    std::atomic<bool> m_Silent{false};
    std::mutex m_Mutex;
    // Guarded by m_Mutex. It keeps all client datagrams for the relay's lifetime, as both
    // ClientSent and EndSentBefore search back through them.
    std::vector<std::vector<uint8_t>> m_FromClient;
    std::thread m_Thread;
};

// A 300-byte message: identifier 140, the marker without its closing zero, then filler. The length
// puts its datagram above the 200 bytes from which the relay will tamper.
std::vector<uint8_t> MarkerMessage()
{
    std::vector<uint8_t> message(300, 'm');
    const char marker[] = "MARKER-PAYLOAD";
    message[0] = 140;
    std::memcpy(&message[1], marker, sizeof(marker) - 1);
    return message;
}
} // namespace

TEST_F(ENetLayerTest, AHandshakeReachesBothEnginesWithIdentitiesAndAddresses)
{
    std::unique_ptr<NetPeer> server = StartPeer();
    ASSERT_TRUE(server->IsActive());
    std::unique_ptr<NetPeer> client = StartPeer(2, 0);
    ASSERT_TRUE(client->Connect("127.0.0.1", server->GetInternalID().port, nullptr, 0, 12, 500));
    // Connecting twice to one address is refused.
    EXPECT_FALSE(client->Connect("127.0.0.1", server->GetInternalID().port, nullptr, 0, 12, 500));
    ReceivedPacket accepted, incoming;
    ASSERT_TRUE(WaitFor(*client, kNetMsgConnectionRequestAccepted, &accepted));
    ASSERT_TRUE(WaitFor(*server, kNetMsgNewIncomingConnection, &incoming));
    EXPECT_EQ(accepted.address, Loopback(server->GetInternalID().port));
    // Asked about the unassigned address, a peer gives its own GUID, which is what the other side
    // must have been told.
    EXPECT_EQ(accepted.guid, server->GetGuidFromSystemAddress(SystemAddress::Unassigned()));
    EXPECT_EQ(incoming.guid, client->GetGuidFromSystemAddress(SystemAddress::Unassigned()));
    // The client's idea of its outside address must be the one the server sees it under.
    EXPECT_EQ(client->GetExternalID(SystemAddress::Unassigned()), incoming.address);
    EXPECT_EQ(server->NumberOfConnections(), 1);
    EXPECT_TRUE(client->IsConnected(accepted.address));

    // Messages on every reliability arrive; empty ones never leave.
    std::vector<uint8_t> message = {140, 1, 2, 3};
    EXPECT_FALSE(client->Send(message.data(), 0, kNetPriorityHigh, kNetReliableOrdered, 0, accepted.address, false));
    // Each message is awaited before the next goes out, so the three identical messages cannot be
    // mistaken for one another.
    for (NetReliability reliability : {kNetReliableOrdered, kNetReliable, kNetUnreliableSequenced})
    {
        ASSERT_TRUE(client->Send(message.data(), message.size(), kNetPriorityHigh, reliability, 0, accepted.address,
                                 false));
        ReceivedPacket got;
        ASSERT_TRUE(WaitFor(*server, 140, &got));
        EXPECT_EQ(got.data, message);
        EXPECT_EQ(got.address, incoming.address);
    }
}

TEST_F(ENetLayerTest, AnArrivingTimeStampIsRewrittenToTheLocalClock)
{
    std::unique_ptr<NetPeer> server = StartPeer();
    std::unique_ptr<NetPeer> client = ConnectClient(*server);
    SystemAddress target = Loopback(server->GetInternalID().port);
    // Alone, and inside the proxy's relay forms: 133; 134 and 135 with an address.
    for (int header : {0, 133, 134, 135})
    {
        BitStream stamped;
        if (header != 0)
            stamped.WriteUInt8(uint8_t(header));
        // The address only fills its place in the relay form; the stamp behind it must be found
        // and rewritten all the same.
        if (header == 134 || header == 135)
            target.Write(stamped);
        stamped.WriteUInt8(kNetMsgTimestamp);
        stamped.WriteUInt64(GetNetTime() + 1000000);  // a clock far from the server's
        stamped.WriteUInt8(140);
        ASSERT_TRUE(client->Send(stamped, kNetPriorityHigh, kNetReliableOrdered, 0, target, false));
        ReceivedPacket got;
        // A relayed message is announced by its outer header, a plain one by the timestamp
        // identifier itself.
        ASSERT_TRUE(WaitFor(*server, uint8_t(header != 0 ? header : int(kNetMsgTimestamp)), &got));
        ASSERT_EQ(got.data.size(), stamped.GetNumberOfBytesUsed());
        BitStream in(got.data.data(), got.data.size(), false);
        // The stamped part is always the last 10 bytes: identifier 1, time 8, inner identifier 1.
        // With header 133 the message has 11 bytes, so 8 bits are skipped.
        in.SkipBits(8 * (got.data.size() - 10));
        uint8_t id, inner;
        uint64_t time;
        in.ReadUInt8(id);
        in.ReadUInt64(time);
        in.ReadUInt8(inner);
        EXPECT_EQ(id, kNetMsgTimestamp);
        EXPECT_EQ(inner, 140);
        // The same process's clocks: the rewritten stamp is the sender's clock
        // as ours, give or take the handshake's round trip.
        int64_t difference = int64_t(time) - int64_t(GetNetTime() + 1000000);
        EXPECT_LT(difference < 0 ? -difference : difference, 200) << header;
    }
}

TEST_F(ENetLayerTest, RefusalsReachTheClientWithTheirCodes)
{
    // Room for a single incoming connection. The wrong password is tried first and must not use it
    // up, since the first good client gets in afterwards and only the second finds no place.
    std::unique_ptr<NetPeer> server = StartPeer(8, 1);
    server->SetIncomingPassword("right", 5);
    uint16_t port = server->GetInternalID().port;
    std::unique_ptr<NetPeer> wrong = StartPeer(2, 0);
    ASSERT_TRUE(wrong->Connect("127.0.0.1", port, "wrong", 5, 12, 500));
    EXPECT_TRUE(WaitFor(*wrong, kNetMsgInvalidPassword));
    std::unique_ptr<NetPeer> first = ConnectClient(*server, "right");
    std::unique_ptr<NetPeer> second = StartPeer(2, 0);
    ASSERT_TRUE(second->Connect("127.0.0.1", port, "right", 5, 12, 500));
    EXPECT_TRUE(WaitFor(*second, kNetMsgNoFreeIncomingConnections));
    // The server's engine heard of none of the refused ones.
    for (const ReceivedPacket& packet : Drain(*server, 100))
        EXPECT_NE(packet.data[0], kNetMsgNewIncomingConnection);
}

TEST_F(ENetLayerTest, ASilentPortFailsTheAttemptAfterItsWindow)
{
    // A bound socket that never answers.
    int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Being bound matters: a datagram to an unbound port could be answered by the system with an
    // error, whereas here it simply goes unanswered.
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    std::unique_ptr<NetPeer> client = StartPeer(2, 0);
    // The last two values are smaller than in the other tests, so the attempt gives up well within
    // the 3 seconds waited below.
    ASSERT_TRUE(client->Connect("127.0.0.1", ntohs(address.sin_port), nullptr, 0, 4, 100));
    ReceivedPacket failed;
    EXPECT_TRUE(WaitFor(*client, kNetMsgConnectionAttemptFailed, &failed, 3000));
    EXPECT_EQ(failed.address.port, ntohs(address.sin_port));
    close(silent);

    // The .invalid domain is reserved and never resolves. Such a name, like a peer that was not
    // started, is refused by Connect itself and not by a later message.
    EXPECT_FALSE(client->Connect("server.invalid", 80, nullptr, 0, 4, 100));
    std::unique_ptr<NetPeer> inactive = m_Kit.CreatePeer();
    EXPECT_FALSE(inactive->Connect("127.0.0.1", 80, nullptr, 0, 4, 100));
}

TEST_F(ENetLayerTest, StartupRefusesAUsedPortAndPeerCountsOutOfRange)
{
    std::unique_ptr<NetPeer> server = StartPeer();
    std::unique_ptr<NetPeer> other = m_Kit.CreatePeer();
    EXPECT_FALSE(other->Startup(4, 1, server->GetInternalID().port));
    EXPECT_FALSE(other->Startup(0, 1, 0));
    EXPECT_FALSE(other->Startup(4096, 1, 0));
    // 4095 is the largest count ENet allows, so 4096 above is just out of range. That this
    // succeeds also shows that the three refused attempts left the peer able to start.
    EXPECT_TRUE(other->Startup(4095, 1, 0));
    EXPECT_FALSE(other->Startup(4, 1, 0));  // already started
    other->Shutdown(0);
    EXPECT_FALSE(other->IsActive());
}

TEST_F(ENetLayerTest, PingsAreAnsweredWithAPong)
{
    std::unique_ptr<NetPeer> server = StartPeer();
    std::unique_ptr<NetPeer> client = StartPeer(2, 0);
    // No connection is made first: a ping needs only an address and a started peer.
    ASSERT_TRUE(client->Ping("127.0.0.1", server->GetInternalID().port));
    ReceivedPacket pong;
    ASSERT_TRUE(WaitFor(*client, kNetMsgPong, &pong));
    EXPECT_EQ(pong.address, Loopback(server->GetInternalID().port));
    // The identifier and eight bytes more.
    EXPECT_EQ(pong.data.size(), 9u);
}

TEST_F(ENetLayerTest, ClosingAConnectionTellsBothSides)
{
    std::unique_ptr<NetPeer> server = StartPeer();
    std::unique_ptr<NetPeer> client = ConnectClient(*server);
    // The server knows the client by the address it sees, so the client is asked for its outside
    // address.
    SystemAddress clientAddress = client->GetExternalID(SystemAddress::Unassigned());
    // On loopback the average may round down to 0, so only a negative value is wrong; -1 is kept
    // for an address that is not connected.
    EXPECT_GE(server->GetAveragePing(clientAddress), 0);
    EXPECT_EQ(server->GetAveragePing(Loopback(1)), -1);
    server->CloseConnection(clientAddress, true);
    EXPECT_TRUE(WaitFor(*server, kNetMsgDisconnectionNotification));
    EXPECT_TRUE(WaitFor(*client, kNetMsgDisconnectionNotification));

    // Without notice the closing side hears at once.
    std::unique_ptr<NetPeer> again = ConnectClient(*server);
    server->CloseConnection(again->GetExternalID(SystemAddress::Unassigned()), false);
    // The short wait is the point: the closing side must not depend on an answer from the other.
    EXPECT_TRUE(WaitFor(*server, kNetMsgDisconnectionNotification, nullptr, 100));
}

TEST_F(ENetLayerTest, AShutDownServerDisconnectsItsClients)
{
    std::unique_ptr<NetPeer> server = StartPeer();
    std::unique_ptr<NetPeer> client = ConnectClient(*server);
    server->Shutdown(200);
    EXPECT_FALSE(server->IsActive());
    // The client must be told of the closing, and not find out by losing the connection after a
    // long silence.
    EXPECT_TRUE(WaitFor(*client, kNetMsgDisconnectionNotification));
}

TEST_F(ENetLayerTest, WithoutSecurityTheRelaySeesPasswordAndPayloadInClear)
{
    std::unique_ptr<NetPeer> server = StartPeer();
    server->SetIncomingPassword("open-sesame", 11);
    UdpRelay relay(server->GetInternalID().port);
    std::unique_ptr<NetPeer> client = StartPeer(2, 0);
    ASSERT_TRUE(client->Connect("127.0.0.1", relay.Port(), "open-sesame", 11, 12, 500));
    ASSERT_TRUE(WaitFor(*client, kNetMsgConnectionRequestAccepted));
    std::vector<uint8_t> marker = MarkerMessage();
    // To the client the relay is the server, so messages are addressed to the relay's port.
    ASSERT_TRUE(client->Send(marker.data(), marker.size(), kNetPriorityHigh, kNetReliableOrdered, 0,
                             Loopback(relay.Port()), false));
    ASSERT_TRUE(WaitFor(*server, 140));
    // Also shows that the relay's search finds a text that is there, which gives the opposite
    // checks of the secured test their meaning.
    EXPECT_TRUE(relay.ClientSent("open-sesame"));
    EXPECT_TRUE(relay.ClientSent("MARKER-PAYLOAD"));
}

TEST_F(ENetLayerTest, WithSecurityNothingTravelsInClearAndATamperedPacketIsDropped)
{
    // Built by hand and not with StartPeer, because security is set up before Startup.
    std::unique_ptr<NetPeer> server = m_Kit.CreatePeer();
    server->InitializeSecurity();
    ASSERT_TRUE(server->Startup(8, 1, 0));
    server->SetMaximumIncomingConnections(4);
    server->SetIncomingPassword("open-sesame", 11);
    UdpRelay relay(server->GetInternalID().port);
    std::unique_ptr<NetPeer> client = StartPeer(2, 0);
    ASSERT_TRUE(client->Connect("127.0.0.1", relay.Port(), "open-sesame", 11, 12, 500));
    ASSERT_TRUE(WaitFor(*client, kNetMsgConnectionRequestAccepted));
    ASSERT_TRUE(WaitFor(*server, kNetMsgNewIncomingConnection));
    std::vector<uint8_t> marker = MarkerMessage();
    SystemAddress target = Loopback(relay.Port());
    ASSERT_TRUE(client->Send(marker.data(), marker.size(), kNetPriorityHigh, kNetReliableOrdered, 0, target, false));
    ReceivedPacket got;
    ASSERT_TRUE(WaitFor(*server, 140, &got));
    EXPECT_EQ(got.data, marker);
    EXPECT_FALSE(relay.ClientSent("open-sesame"));
    EXPECT_FALSE(relay.ClientSent("MARKER-PAYLOAD"));

    // Armed only after the first marker has arrived intact, so the change falls on a message sent
    // over a working connection.
    relay.TamperWithNextLargeDatagram();
    ASSERT_TRUE(client->Send(marker.data(), marker.size(), kNetPriorityHigh, kNetReliableOrdered, 0, target, false));
    std::vector<ReceivedPacket> skipped;
    EXPECT_TRUE(WaitFor(*server, kNetMsgModifiedPacket, nullptr, 3000, &skipped));
    // What came before the report is looked through as well: the changed message must not have
    // been delivered too.
    for (const ReceivedPacket& packet : skipped)
        EXPECT_NE(packet.data[0], 140);
    // Later packets still arrive.
    ASSERT_TRUE(client->Send(marker.data(), marker.size(), kNetPriorityHigh, kNetReliableOrdered, 0, target, false));
    EXPECT_TRUE(WaitFor(*server, 140));
}

// Ten silent seconds end a connection on both sides, however far the link's
// jitter has made resends back off; traffic before the silence keeps it.
TEST_F(ENetLayerTest, TenSilentSecondsLoseTheConnectionOnAJitteryLink)
{
    std::unique_ptr<NetPeer> server = StartPeer();
    UdpRelay relay(server->GetInternalID().port);
    relay.HoldEachDatagramUpTo(40);
    std::unique_ptr<NetPeer> client = StartPeer(2, 0);
    ASSERT_TRUE(client->Connect("127.0.0.1", relay.Port(), nullptr, 0, 12, 500));
    ASSERT_TRUE(WaitFor(*client, kNetMsgConnectionRequestAccepted));
    ASSERT_TRUE(WaitFor(*server, kNetMsgNewIncomingConnection));
    std::vector<uint8_t> message = {140, 1, 2, 3};
    // Forty messages over the uneven link give ENet varying round trip times, from which it sets
    // its resend waits. Waiting for each leaves no message undelivered when the silence starts.
    for (int i = 0; i < 40; ++i)
    {
        ASSERT_TRUE(client->Send(message.data(), message.size(), kNetPriorityHigh, kNetReliableOrdered, 0,
                                 Loopback(relay.Port()), false));
        ASSERT_TRUE(WaitFor(*server, 140));
    }
    relay.FallSilent();
    const auto silent = std::chrono::steady_clock::now();
    // The wait is far longer than the expected ten seconds, so a late loss still gets measured and
    // fails on the upper bound below.
    ASSERT_TRUE(WaitFor(*client, kNetMsgConnectionLost, nullptr, 30000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - silent).count();
    // Less than ten only by the gap before the last datagram got through.
    EXPECT_GT(seconds, 9.5);
    EXPECT_LT(seconds, 11.5);
    EXPECT_TRUE(WaitFor(*server, kNetMsgConnectionLost, nullptr, 2000));
}

TEST_F(ENetLayerTest, RemoteProcedureCallsRunTheirRegisteredHandler)
{
    std::unique_ptr<NetPeer> server = StartPeer();
    std::unique_ptr<NetPeer> client = ConnectClient(*server);
    // Static, because the handler captures nothing and can reach only variables of this kind.
    static uint32_t argument = 0;
    static uint64_t stamp = 0;
    server->RegisterAsRemoteProcedureCall("Add", [](const NetRPCParameters& call) {
        // Bits are rounded up to whole bytes: the 32 bits sent here give (32 + 7) / 8 = 4.
        BitStream in(call.input, (call.numberOfBitsOfData + 7) / 8, false);
        in.ReadUInt32(argument);
        stamp = call.remoteTimestamp;
    });
    BitStream parameters;
    parameters.WriteUInt32(77);
    uint64_t now = GetNetTime();
    ASSERT_TRUE(client->RPC("Add", &parameters, kNetPriorityHigh, kNetReliableOrdered, 0,
                            Loopback(server->GetInternalID().port), false, &now, NetRPCRelay()));
    ReceivedPacket call;
    // The call was sent with a time, so it arrives under the timestamp identifier. The handler
    // does not run until the packet is given to HandleRPCPacket.
    ASSERT_TRUE(WaitFor(*server, kNetMsgTimestamp, &call));
    std::string error;
    ASSERT_TRUE(server->HandleRPCPacket(call.data.data(), call.data.size(), call.address, error)) << error;
    EXPECT_EQ(argument, 77u);
    // The stamp passes through the conversion to the server's clock, so it may differ by some
    // milliseconds.
    EXPECT_NEAR(double(stamp), double(now), 200.0);
}

TEST(ENetHandshakeTest, TheHelloRefusesAnOverlongPasswordWithoutAllocatingForIt)
{
    netlayer::Hello hello;
    hello.version = netlayer::kLayerVersion;
    hello.guid = 5;
    hello.password.assign(70000, 'p');
    BitStream out;
    netlayer::WriteHello(out, hello);
    netlayer::Hello back;
    EXPECT_FALSE(netlayer::ReadHello(out, back));
    // The last four bytes claim a password of 0x0FFF = 4095 bytes, but the buffer ends right
    // there. The reader must refuse it and not believe the length.
    uint8_t claims[] = {netlayer::kHello, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0x0F, 0xFF};
    BitStream lying(claims, sizeof(claims), false);
    EXPECT_FALSE(netlayer::ReadHello(lying, back));
    // The same hello with a short password is read back, so the first refusal was due to the
    // password and not to the other fields.
    hello.password = "ok";
    BitStream good;
    netlayer::WriteHello(good, hello);
    ASSERT_TRUE(netlayer::ReadHello(good, back));
    EXPECT_EQ(back.password, "ok");
}
