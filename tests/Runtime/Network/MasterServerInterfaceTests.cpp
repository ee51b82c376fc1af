// The master server client in one process: the manager's and the query
// peer are scripted, so the master server's replies are queued by hand.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/HostTable.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ScriptedNetPeer.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

namespace
{
double gClock = 0.0;
double FakeClock()
{
    return gClock;
}

bool ListInterfaces(std::vector<InterfaceAddress>& out)
{
    for (const char* text : {"127.0.0.1", "10.1.2.3"})
    {
        InterfaceAddress entry;
        entry.name = "test0";
        entry.up = entry.hasAddress = entry.ipv4 = true;
        inet_pton(AF_INET, text, &entry.address);
        out.push_back(entry);
    }
    return true;
}

std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

HostCell Cell(int type, double number, const std::string& text = std::string())
{
    HostCell cell;
    cell.type = type;
    cell.number = number;
    cell.text = text;
    return cell;
}

// A reply of rows of 13 cells; each row's IP block and GUID as given (an
// empty GUID leaves the cell out).
std::vector<uint8_t> Reply(const std::vector<std::pair<std::string, std::string>>& rows,
                           void (*adjust)(std::vector<HostCell>&) = nullptr)
{
    HostTable table;
    const int types[13] = {0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
    for (int type : types)
        table.columns.push_back(Cell(type, 0));
    int n = 0;
    for (const auto& row : rows)
    {
        ++n;
        std::vector<HostCell> cells = {Cell(0, n),      Cell(1, 0, "127.0.0.1"), Cell(0, 5000), Cell(0, 0),
                                       Cell(0, 1),      Cell(1, 0, "Game " + std::to_string(n)),
                                       Cell(0, 2),      Cell(0, 9),
                                       Cell(0, 1),      Cell(2, 0, row.first),   Cell(0, 7000 + n),
                                       Cell(1, 0, "c"), Cell(1, 0, row.second)};
        cells[12].present = !row.second.empty();
        if (adjust != nullptr)
            adjust(cells);
        table.rows.push_back(cells);
    }
    BitStream stream;
    stream.WriteUInt8(kNetMsgTableQueryReply);
    WriteHostTable(stream, table);
    return Bytes(stream);
}

std::string Entry(const char* text)
{
    std::string entry(text);
    entry.resize(16, '\0');
    return entry;
}

class MasterServerInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        InstallNetKit(&m_Kit);
        SetInterfaceListerForTests(&ListInterfaces);
        gClock = 1000.0;
        MasterServerInterface::SetClockForTests(&FakeClock);
        m_Network = Object::Produce<NetworkManager>();
        m_Peer = m_Kit.last;
        m_Master = Object::Produce<MasterServerInterface>();
        m_QueryPeer = m_Kit.last;
        GetGlobalManagerTable().managers[kNetworkManagerSlot] = m_Network;
        GetGlobalManagerTable().managers[kMasterServerInterfaceSlot] = m_Master;
        m_Master->SetIPAddress("127.0.0.1");
        m_Master->SetPort(m_Address.port);
    }
    void TearDown() override
    {
        GetGlobalManagerTable().managers[kNetworkManagerSlot] = nullptr;
        GetGlobalManagerTable().managers[kMasterServerInterfaceSlot] = nullptr;
        DeleteObject(m_Master);
        DeleteObject(m_Network);
        MasterServerInterface::SetClockForTests(nullptr);
        SetInterfaceListerForTests(nullptr);
        InstallNetKit(nullptr);
    }
    void Query(const std::vector<uint8_t>& reply, const SystemAddress& from)
    {
        m_Master->QueryHostList("kart");
        m_QueryPeer->Queue({kNetMsgConnectionRequestAccepted}, from);
        m_QueryPeer->Queue(reply, from);
        m_Master->NetworkFrameUpdate();
    }
    std::vector<HostTableRequest> Registrations()
    {
        std::vector<HostTableRequest> found;
        for (const ScriptedNetPeer::Sent& sent : m_Peer->sent)
        {
            HostTableRequest request;
            if (ReadHostTableRequest(sent.data.data(), sent.data.size(), request))
                found.push_back(request);
        }
        return found;
    }

    ScriptedNetKit m_Kit;
    NetworkManager* m_Network = nullptr;
    MasterServerInterface* m_Master = nullptr;
    ScriptedNetPeer* m_Peer = nullptr;
    ScriptedNetPeer* m_QueryPeer = nullptr;
    SystemAddress m_Address = SystemAddress(htonl(0x7F000001), 23466);
};
} // namespace

TEST_F(MasterServerInterfaceTest, HostListRowsAreCheckedOneByOne)
{
    LogCapture log;
    Query(Reply({{Entry("10.0.0.1") + Entry("10.0.0.2"), "11"},
                 {std::string(20, '1'), "12"},
                 {Entry("10.0.0.3"), ""},
                 {"1234567890123456", "14"}}),
          m_Address);
    std::vector<HostData> hosts = m_Master->PollHostList();
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0].IP, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(hosts[0].gameType, "kart");
    EXPECT_EQ(hosts[0].gameName, "Game 1");
    EXPECT_EQ(hosts[0].port, 7001);
    EXPECT_EQ(hosts[0].guid, "11");
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 20"));
    EXPECT_TRUE(hosts[1].IP.empty());
    EXPECT_EQ(log.Count("Received malformed data in the host list from the master server\n"), 1);
    EXPECT_EQ(hosts[2].IP, std::vector<std::string>{"1234567890123456"});

    // An empty reply empties the list.
    Query(Reply({}), m_Address);
    EXPECT_TRUE(m_Master->PollHostList().empty());
}

TEST_F(MasterServerInterfaceTest, NumbersPastTheIntRangeAreHeldAtItsEndsAndAPortBelowOneIsNoPort)
{
    LogCapture log;
    Query(Reply({{Entry("10.0.0.1"), "11"}}, [](std::vector<HostCell>& cells) {
              cells[4].number = 1e20;
              cells[6].number = 1e300;
              cells[7].number = -1e300;
          }),
          m_Address);
    std::vector<HostData> hosts = m_Master->PollHostList();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].useNat, 2147483647);
    EXPECT_EQ(hosts[0].connectedPlayers, 2147483647);
    EXPECT_EQ(hosts[0].playerLimit, -2147483647 - 1);
    Query(Reply({{Entry("10.0.0.1"), "11"}}, [](std::vector<HostCell>& cells) { cells[10].number = 0.4; }),
          m_Address);
    EXPECT_TRUE(m_Master->PollHostList().empty());
    EXPECT_TRUE(log.Contains("Received malformed data in the host list from the master server\n"));
}

TEST_F(MasterServerInterfaceTest, RepliesFromOtherSystemsAndBoundlessMessagesChangeNothing)
{
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    LogCapture log;
    // A redirect from a peer that is not the master server is not taken.
    SystemAddress stranger(htonl(0x7F000001), 40000);
    BitStream redirect;
    redirect.WriteUInt8(kNetMsgMasterServerRedirect);
    SystemAddress(htonl(0x0A000001), 1).Write(redirect);
    SystemAddress(htonl(0x0A000002), 2).Write(redirect);
    m_Peer->Queue(Bytes(redirect), stranger);
    m_Network->NetworkFrameUpdate();
    EXPECT_EQ(m_Master->GetIPAddress(), "127.0.0.1");
    EXPECT_EQ(m_Master->GetPort(), 23466);
    EXPECT_EQ(m_Network->GetFacilitatorAddress(), SystemAddress(SystemAddress::Unassigned().binaryAddress, 50005));

    // A message longer than its packet logs only the bytes present.
    m_Peer->Queue({202, 0x7F, 0xFF, 0xFF, 0xFF, 'h', 'i', '\n'}, m_Address);
    m_Network->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Message from master server: hi?"));

    // The master server's own redirect moves both addresses.
    m_Peer->Queue(Bytes(redirect), m_Address);
    m_Network->NetworkFrameUpdate();
    EXPECT_EQ(m_Master->GetIPAddress(), "10.0.0.1");
    EXPECT_EQ(m_Network->GetFacilitatorAddress(), SystemAddress(htonl(0x0A000002), 2));
}

TEST_F(MasterServerInterfaceTest, RegistrationSendsTheEightCellsOnceWithinTwoSeconds)
{
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    const SystemAddress clients[3] = {SystemAddress(htonl(0x7F000001), 41001), SystemAddress(htonl(0x7F000001), 41002),
                                      SystemAddress(htonl(0x7F000001), 41003)};
    for (const SystemAddress& client : clients)
        m_Peer->Queue({131, 0, 0, 0, 1}, client);
    m_Network->NetworkFrameUpdate();
    ASSERT_EQ(m_Network->GetConnections().size(), 3u);
    m_Peer->connected.push_back(m_Address);

    struct Case
    {
        bool dedicated;
        double players, limit;
    };
    for (const Case& c : {Case{false, 4, 9}, Case{true, 3, 8}})
    {
        m_Peer->sent.clear();
        gClock += 10;
        m_Master->SetDedicatedServer(c.dedicated);
        m_Master->UnregisterHost();
        m_Master->RegisterHost("kart", "Kart", "hi");
        m_Master->RegisterHost("kart", "Kart", "again");
        std::vector<HostTableRequest> sent = Registrations();
        ASSERT_EQ(sent.size(), 1u);
        const HostTableRequest& request = sent[0];
        EXPECT_EQ(request.identifier, kNetMsgTableUpdateRow);
        EXPECT_EQ(std::vector<uint8_t>(request.protocol, request.protocol + 3), (std::vector<uint8_t>{2, 0, 0}));
        EXPECT_EQ(request.table, "kart");
        ASSERT_EQ(request.cells.size(), 8u);
        const char* names[8] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                                "IP address", "Port", "Comment"};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(request.cells[i].name, names[i]);
        EXPECT_EQ(request.cells[2].number, c.players);
        EXPECT_EQ(request.cells[3].number, c.limit);
        EXPECT_EQ(request.cells[5].text, Entry("10.1.2.3"));
        EXPECT_EQ(request.cells[6].number, m_Network->GetLocalPort());
        EXPECT_EQ(request.cells[7].text, "hi");
    }

    // The row ID makes updates name the row; at update rate 1 they follow.
    m_Peer->Queue({200, 0, 0, 0, 9}, m_Address);
    m_Network->NetworkFrameUpdate();
    EXPECT_EQ(m_Master->GetRowIdentifier(), 9);
    m_Master->SetUpdateRate(1);
    m_Peer->sent.clear();
    m_Peer->Queue({131, 0, 0, 0, 1}, SystemAddress(htonl(0x7F000001), 41004));
    m_Network->NetworkFrameUpdate();
    gClock += 2;
    m_Master->NetworkFrameUpdate();
    std::vector<HostTableRequest> updates = Registrations();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_TRUE(updates[0].hasRow);
    EXPECT_EQ(updates[0].row, 9u);
}

TEST_F(MasterServerInterfaceTest, AFailedOrLostMasterServerConnectionIsReportedAndRegistrationResent)
{
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    LogCapture log;
    m_Master->RegisterHost("kart", "Kart", "");
    ASSERT_EQ(m_Peer->connectTargets.size(), 1u);
    EXPECT_EQ(m_Peer->connectTargets[0], m_Address);
    m_Peer->Queue({kNetMsgConnectionAttemptFailed}, m_Address);
    m_Network->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("The connection request to master server at 127.0.0.1:23466 failed. Are you sure it can "
                             "be connected to?"));

    // Once connected the stored registration goes out; a lost connection reconnects.
    gClock += 10;
    m_Peer->connected.push_back(m_Address);
    m_Master->RegisterHost("kart", "Kart", "");
    ASSERT_EQ(Registrations().size(), 1u);
    m_Peer->connected.clear();
    m_Peer->connectTargets.clear();
    m_Peer->Queue({kNetMsgConnectionLost}, m_Address);
    m_Network->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Lost connection to master server, reconnecting and resending host info"));
    ASSERT_EQ(m_Peer->connectTargets.size(), 1u);
    m_Peer->connected.push_back(m_Address);
    m_Peer->sent.clear();
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, m_Address);
    m_Network->NetworkFrameUpdate();
    EXPECT_EQ(Registrations().size(), 1u);
}

// The host list query runs over a peer of its own. Its connection being
// accepted while the host peer is still connecting must leave the host peer
// alone: resuming the registration then would connect it a second time.
TEST_F(MasterServerInterfaceTest, TheQueryPeerConnectingFirstLeavesTheRegistrationToTheHostPeer)
{
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    LogCapture log;
    m_Master->RegisterHost("kart", "Kart", "");
    ASSERT_EQ(m_Peer->connectTargets.size(), 1u);

    m_Master->QueryHostList("kart");
    m_QueryPeer->connected.push_back(m_Address);
    m_QueryPeer->Queue({kNetMsgConnectionRequestAccepted}, m_Address);
    m_Master->NetworkFrameUpdate();
    EXPECT_EQ(m_Peer->connectTargets.size(), 1u);
    EXPECT_TRUE(Registrations().empty());
    EXPECT_FALSE(log.Contains("Internal error"));

    m_Peer->connected.push_back(m_Address);
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, m_Address);
    m_Network->NetworkFrameUpdate();
    EXPECT_EQ(m_Peer->connectTargets.size(), 1u);
    EXPECT_EQ(Registrations().size(), 1u);
}

// Disconnecting takes the registration down with the host peer: the row is
// removed while the peer still runs, no periodic update tries to reconnect
// the stopped peer afterwards, and a host list query carries on.
TEST_F(MasterServerInterfaceTest, DisconnectingRemovesTheRowAndEndsThePeriodicUpdates)
{
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    m_Peer->connected.push_back(m_Address);
    m_Master->SetUpdateRate(1);
    m_Master->RegisterHost("kart", "Kart", "");
    m_Peer->Queue({200, 0, 0, 0, 9}, m_Address);
    m_Network->NetworkFrameUpdate();
    ASSERT_EQ(m_Master->GetRowIdentifier(), 9);
    m_Master->QueryHostList("kart");
    ASSERT_TRUE(m_QueryPeer->IsActive());

    LogCapture log;
    m_Peer->sent.clear();
    m_Network->Disconnect(200, true);
    std::vector<HostTableRequest> sent = Registrations();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].identifier, kNetMsgTableRemoveRow);
    EXPECT_EQ(sent[0].table, "kart");
    EXPECT_EQ(sent[0].row, 9u);
    EXPECT_EQ(m_Master->GetRowIdentifier(), -1);
    EXPECT_TRUE(m_QueryPeer->IsActive());

    m_Peer->connectTargets.clear();
    for (int frame = 0; frame < 50; ++frame)
    {
        gClock += 0.1;
        m_Network->NetworkFrameUpdate();
        m_Master->NetworkFrameUpdate();
    }
    EXPECT_TRUE(m_Peer->connectTargets.empty());
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    // Serving again, the same game registers anew.
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    m_Peer->sent.clear();
    m_Master->RegisterHost("kart", "Kart", "");
    sent = Registrations();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].identifier, kNetMsgTableUpdateRow);
    EXPECT_FALSE(sent[0].hasRow);
}

// A connect call the peer refuses is an attempt like any other: the next
// periodic update waits the update interval instead of coming every frame.
TEST_F(MasterServerInterfaceTest, ARefusedConnectToTheMasterServerWaitsTheUpdateInterval)
{
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    m_Peer->connected.push_back(m_Address);
    m_Master->SetUpdateRate(1);
    m_Master->RegisterHost("kart", "Kart", "");
    // The peer stops under the registration, so connect calls are refused.
    m_Peer->connected.clear();
    m_Peer->Shutdown(0);

    LogCapture log;
    for (int frame = 0; frame < 16; ++frame)
    {
        gClock += 0.25;
        m_Master->NetworkFrameUpdate();
    }
    // Four seconds of frames: an attempt once more than a second has passed
    // since the one before (at 1.25, 2.5 and 3.75 s).
    EXPECT_EQ(log.Count("Internal error while attempting to connect to master server\n"), 3u);
}

// The host peer and the query peer connect to the master server at the same
// time and are accepted in either order. Each acceptance resumes only what
// waited on its own peer, and a peer still connecting is waited for, never
// asked to connect a second time (the real kit refuses that).
TEST_F(MasterServerInterfaceTest, EachPeerResumesOnlyWhatWaitedOnItWhicheverIsAcceptedFirst)
{
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    LogCapture log;
    m_Master->QueryHostList("no such game");
    m_QueryPeer->connecting.push_back(m_Address);
    m_Master->RegisterHost("kart", "Kart", "");
    m_Peer->connecting.push_back(m_Address);

    // The host peer is accepted first: the registration goes out, the query
    // keeps waiting for its own peer.
    m_Peer->connecting.clear();
    m_Peer->connected.push_back(m_Address);
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, m_Address);
    m_Network->NetworkFrameUpdate();
    ASSERT_EQ(Registrations().size(), 1u);
    EXPECT_EQ(Registrations()[0].table, "kart");
    EXPECT_EQ(m_QueryPeer->connectTargets.size(), 1u);
    EXPECT_TRUE(m_QueryPeer->sent.empty());
    EXPECT_FALSE(log.Contains("Internal error"));

    // Asked again meanwhile, the query still waits for the same connection.
    gClock += 1;
    m_Master->QueryHostList("no such game");
    EXPECT_EQ(m_QueryPeer->connectTargets.size(), 1u);

    // Then the query peer: the game asked for, not the one registered.
    m_QueryPeer->connecting.clear();
    m_QueryPeer->connected.push_back(m_Address);
    m_QueryPeer->Queue({kNetMsgConnectionRequestAccepted}, m_Address);
    m_Master->NetworkFrameUpdate();
    ASSERT_EQ(m_QueryPeer->sent.size(), 1u);
    HostTableRequest query;
    ASSERT_TRUE(ReadHostTableRequest(m_QueryPeer->sent[0].data.data(), m_QueryPeer->sent[0].data.size(), query));
    EXPECT_EQ(query.identifier, kNetMsgTableQuery);
    EXPECT_EQ(query.table, "no such game");
    EXPECT_EQ(Registrations().size(), 1u);
    EXPECT_FALSE(log.Contains("Internal error"));
    EXPECT_EQ(log.Count("Failed"), 0u);
}

// Reports of a lost master server can come while the reconnect they started
// is still under way: the registration waits for that connection and goes
// out once when it is accepted.
TEST_F(MasterServerInterfaceTest, AReconnectStillUnderWayIsWaitedFor)
{
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    m_Peer->connected.push_back(m_Address);
    m_Master->RegisterHost("kart", "Kart", "");
    ASSERT_EQ(Registrations().size(), 1u);

    LogCapture log;
    m_Peer->connected.clear();
    m_Peer->connectTargets.clear();
    m_Peer->Queue({kNetMsgConnectionLost}, m_Address);
    m_Network->NetworkFrameUpdate();
    ASSERT_EQ(m_Peer->connectTargets.size(), 1u);
    m_Peer->connecting.push_back(m_Address);
    m_Peer->Queue({kNetMsgDisconnectionNotification}, m_Address);
    m_Network->NetworkFrameUpdate();
    EXPECT_EQ(m_Peer->connectTargets.size(), 1u);
    EXPECT_FALSE(log.Contains("Internal error"));

    m_Peer->sent.clear();
    m_Peer->connecting.clear();
    m_Peer->connected.push_back(m_Address);
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, m_Address);
    m_Network->NetworkFrameUpdate();
    EXPECT_EQ(Registrations().size(), 1u);
}

// Repeated registrations within two seconds are dropped while one stands or
// is being set up; a disconnect ends it, so a server started again at once
// registers at once. Without a registration that ends (after a refused
// connect), unregistering leaves the guard in place.
TEST_F(MasterServerInterfaceTest, ADisconnectEndsTheRegistrationSoTheNextServerRegistersAtOnce)
{
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    m_Master->RegisterHost("kart", "Kart", "");
    ASSERT_EQ(m_Peer->connectTargets.size(), 1u);
    m_Peer->connecting.push_back(m_Address);
    gClock += 0.5;
    m_Master->RegisterHost("kart", "Kart", "");
    EXPECT_EQ(m_Peer->connectTargets.size(), 1u);

    // Disconnecting during the connect, then serving again half a second later.
    m_Network->Disconnect(200, true);
    m_Peer->connecting.clear();
    m_Peer->connected.push_back(m_Address);
    gClock += 0.5;
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    m_Peer->sent.clear();
    m_Master->RegisterHost("kart", "Kart", "");
    ASSERT_EQ(Registrations().size(), 1u);
    m_Peer->Queue({200, 0, 0, 0, 9}, m_Address);
    m_Network->NetworkFrameUpdate();

    // Registered: disconnecting and serving again half a second later.
    gClock += 0.5;
    m_Network->Disconnect(200, true);
    gClock += 0.5;
    ASSERT_EQ(m_Network->InitializeServer(8, 0, false), 0);
    m_Peer->sent.clear();
    m_Master->RegisterHost("kart", "Kart", "");
    m_Master->RegisterHost("kart", "Kart", "");
    std::vector<HostTableRequest> sent = Registrations();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].hasRow);

    // Refused connects end no registration: unregistering between them
    // leaves the guard, so they come once in two seconds.
    m_Master->UnregisterHost();
    m_Peer->connected.clear();
    m_Peer->connectRefused = true;
    LogCapture log;
    for (int frame = 0; frame < 6; ++frame)
    {
        gClock += 0.5;
        m_Master->UnregisterHost();
        m_Master->RegisterHost("kart", "Kart", "");
    }
    EXPECT_EQ(log.Count("Internal error while attempting to connect to master server\n"), 2u);
}
