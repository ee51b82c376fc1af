// The master server client against the project's master server program on
// loopback: a server registers over its own peer, the private query peer
// lists it; and the program's replies to hostile and refused requests.

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "LoopbackFixture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/HostTable.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ServiceProcess.h"

namespace
{
bool ListInterfaces(std::vector<InterfaceAddress>& out)
{
    const char* texts[2] = {"127.0.0.1", "192.168.7.20"};
    for (const char* text : texts)
    {
        InterfaceAddress entry;
        entry.name = "test0";
        entry.up = entry.hasAddress = entry.ipv4 = true;
        inet_pton(AF_INET, text, &entry.address);
        out.push_back(entry);
    }
    return true;
}

// Runs a server manager and the master server client in this process against the master server
// program in its own. Tests call StartMaster first, since the client has no address to contact
// before that.
class MasterServerTest : public LoopbackFixture
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        InstallNetKit(&m_Kit);
        SetInterfaceListerForTests(&ListInterfaces);
        m_Network = Object::Produce<NetworkManager>();
        m_Master = Object::Produce<MasterServerInterface>();
        // The two managers are never handed to each other; these slots of the global table are the
        // only link the fixture makes between them.
        GetGlobalManagerTable().managers[kNetworkManagerSlot] = m_Network;
        GetGlobalManagerTable().managers[kMasterServerInterfaceSlot] = m_Master;
    }
    void TearDown() override
    {
        // The slots are cleared before the objects are deleted, so the table never holds a pointer
        // to a deleted manager. The lister and the kit go last, once nothing made here can use
        // them.
        GetGlobalManagerTable().managers[kNetworkManagerSlot] = nullptr;
        GetGlobalManagerTable().managers[kMasterServerInterfaceSlot] = nullptr;
        DeleteObject(m_Master);
        DeleteObject(m_Network);
        SetInterfaceListerForTests(nullptr);
        InstallNetKit(nullptr);
    }
    void StartMaster(std::vector<std::string> options = {})
    {
        ASSERT_TRUE(m_Program.Start(NIVEX_MASTER_SERVER, options));
        m_Master->SetIPAddress("127.0.0.1");
        // The program's port is known only after it has started, so the client is pointed at it
        // here and not in SetUp.
        m_Master->SetPort(m_Program.Port());
    }
    template <class Condition>
    bool Pump(Condition condition, int timeoutMs = 4000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // Both managers need frames: the host registers over the server's own peer, while
            // lists arrive over the query peer.
            m_Network->NetworkFrameUpdate();
            m_Master->NetworkFrameUpdate();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    ServiceProcess m_Program;
    NetworkManager* m_Network = nullptr;
    MasterServerInterface* m_Master = nullptr;
};
} // namespace

TEST_F(MasterServerTest, AServerRegistersAndTheQueryPeerListsIt)
{
    StartMaster();
    ASSERT_EQ(m_Network->InitializeServer(8, 0, true), 0);
    // Set before the registration so that the row already carries the flag; the listing shows only
    // that a password exists.
    m_Network->SetIncomingPassword("secret");
    m_Master->RegisterHost("kart", "Kart night", "bring snacks");
    // The row identifier is -1 until the program has answered the registration. Querying earlier
    // could find the table without the host.
    ASSERT_TRUE(Pump([&] { return m_Master->GetRowIdentifier() != -1; }));

    m_Master->QueryHostList("kart");
    ASSERT_TRUE(Pump([&] { return !m_Master->PollHostList().empty(); }));
    std::vector<HostData> hosts = m_Master->PollHostList();
    ASSERT_EQ(hosts.size(), 1u);
    const HostData& host = hosts[0];
    EXPECT_EQ(host.useNat, 1);
    EXPECT_EQ(host.gameType, "kart");
    EXPECT_EQ(host.gameName, "Kart night");
    // No client has joined, so the one connected player is the server itself. It is counted in the
    // limit too: 8 connections + 1 = 9.
    EXPECT_EQ(host.connectedPlayers, 1);
    EXPECT_EQ(host.playerLimit, 9);
    EXPECT_EQ(host.IP, std::vector<std::string>{"192.168.7.20"});
    EXPECT_EQ(host.port, m_Network->GetLocalPort());
    EXPECT_TRUE(host.passwordProtected);
    EXPECT_EQ(host.comment, "bring snacks");
    EXPECT_EQ(host.guid, m_Network->GetLocalGUID());

    // The host's rows go with its connection.
    m_Network->Disconnect(200, true);
    // The list still holds the row from the first query; without clearing it the check below would
    // find that row and not the new answer.
    m_Master->ClearHostList();
    m_Master->QueryHostList("kart");
    // A row that stays away can only be shown by waiting, so this Pump is meant to use up its 600
    // ms.
    ASSERT_FALSE(Pump([&] { return !m_Master->PollHostList().empty(); }, 600));
}

TEST_F(MasterServerTest, RegistrationsRefusedBeforeAnyContact)
{
    LogCapture log;
    StartMaster();
    // Each call gets one step further than the last: no type, then no name, then both given but no
    // server running. No frames run in this test, so the messages must be logged within the calls
    // themselves.
    m_Master->RegisterHost("", "name", "");
    m_Master->RegisterHost("type", "", "");
    m_Master->RegisterHost("type", "name", "");
    EXPECT_TRUE(log.Contains("Empty game type given during host registration, aborting"));
    EXPECT_TRUE(log.Contains("Empty game name given during host registration, aborting"));
    EXPECT_TRUE(log.Contains("It's not possible to register a host until it is running."));
    m_Master->QueryHostList("");
    EXPECT_TRUE(log.Contains("Empty game type given in QueryHostList(), aborting query."));
}

TEST_F(MasterServerTest, UnknownTypesAndWrongTablePasswordsAreReported)
{
    LogCapture log;
    StartMaster({"--table-password", "tablepw"});
    // The program demands a table password and the client was given none, so the query is refused
    // before the type matters.
    m_Master->QueryHostList("nothing");
    ASSERT_TRUE(Pump([&] { return log.Contains("Incorrect master server password"); }));
    m_Program.Stop();

    // A new capture starts empty, so what it contains can only stem from the second program.
    LogCapture second;
    ServiceProcess plain;
    ASSERT_TRUE(plain.Start(NIVEX_MASTER_SERVER, {"--message", "maintenance\ttonight"}));
    m_Master->BeforeQuit();
    m_Master->SetIPAddress("127.0.0.1");
    // The second program listens on a port of its own, and until this call the client still has
    // that of the stopped one.
    m_Master->SetPort(plain.Port());
    m_Master->QueryHostList("nothing");
    ASSERT_TRUE(Pump([&] { return second.Contains("Unkown game type"); }));
    // The message was given with a tab, which must reach the log as a question mark and not as a
    // control character.
    EXPECT_TRUE(Pump([&] { return second.Contains("Message from master server: maintenance?tonight"); }));
}

TEST_F(MasterServerTest, TheProgramDropsMalformedAndForeignRequests)
{
    StartMaster();
    std::unique_ptr<NetPeer> hostile = StartPeer(2, 0);
    ASSERT_TRUE(hostile->Connect("127.0.0.1", m_Program.Port(), nullptr, 0, 12, 500));
    ASSERT_TRUE(WaitFor(*hostile, kNetMsgConnectionRequestAccepted));
    SystemAddress master = Loopback(m_Program.Port());
    // Sends raw bytes past the master server client, so requests can be cut or malformed in ways
    // the client would not produce.
    auto send = [&](const std::vector<uint8_t>& bytes) {
        hostile->Send(bytes.data(), bytes.size(), kNetPriorityHigh, kNetReliableOrdered, 0, master, false);
    };
    // Truncated, overlong counts, wrong protocol bytes, a row that is no host row.
    send({kNetMsgTableUpdateRow});
    // After the protocol bytes comes a 16-bit length of 0xFFFF, which announces 65535 bytes of
    // table name where none follow. The next request has a correct length, 0 and 1 for 'a', but
    // protocol bytes 9, 9, 9.
    send({kNetMsgTableUpdateRow, 2, 0, 0, 0xFF, 0xFF});
    send({kNetMsgTableQuery, 9, 9, 9, 0, 1, 'a', 0, 0});
    HostTableRequest request;
    request.identifier = kNetMsgTableUpdateRow;
    request.protocol[0] = 2;
    request.table = "kart";
    request.mode = 1;
    // The regular writer encodes this request, so its framing is right. Its three cells are left
    // at their defaults, and it must fail on its content.
    request.cells.resize(3);
    BitStream stream;
    WriteHostTableRequest(stream, request);
    send(std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()));
    // Nothing was added: the type stays unknown.
    HostTableRequest query;
    // Sent reliably and in order on the same channel as the bad requests, so it arrives after them
    // and its answer reflects whatever they did.
    query.identifier = kNetMsgTableQuery;
    query.protocol[0] = 2;
    query.table = "kart";
    BitStream q;
    WriteHostTableRequest(q, query);
    send(std::vector<uint8_t>(q.GetData(), q.GetData() + q.GetNumberOfBytesUsed()));
    EXPECT_TRUE(WaitFor(*hostile, kNetMsgTableUnknown));
}
