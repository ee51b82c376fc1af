// The project's proxy program on loopback between layer peers playing a game
// server and its clients: the server's relay port, the client's init, the
// relays both ways, leaving, and the requests it refuses.

#include <string>
#include <vector>

#include "LoopbackFixture.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/ProxyMessages.h"
#include "tests/Support/ServiceProcess.h"

namespace
{
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

class ProxyTest : public LoopbackFixture
{
protected:
    void StartProxy(std::vector<std::string> options)
    {
        ASSERT_TRUE(m_Program.Start(NIVEX_PROXY, options));
        m_Proxy = Loopback(uint16_t(m_Program.Port()));
    }
    std::unique_ptr<NetPeer> ConnectToProxy(const std::string& password, uint8_t expect)
    {
        std::unique_ptr<NetPeer> peer = StartPeer(4, 4);
        EXPECT_TRUE(peer->Connect("127.0.0.1", m_Proxy.port, password.data(), int(password.size()), 12, 500));
        EXPECT_TRUE(WaitFor(*peer, expect));
        return peer;
    }
    void Send(NetPeer& peer, const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(peer.Send(bytes.data(), bytes.size(), kNetPriorityHigh, kNetReliableOrdered, 0, m_Proxy, false));
    }
    SystemAddress Own(NetPeer& peer) { return Loopback(peer.GetInternalID().port); }
    // 135, the client's address, then what it sent.
    std::vector<uint8_t> Relayed(const SystemAddress& client, const std::vector<uint8_t>& message)
    {
        BitStream out;
        out.WriteUInt8(kNetMsgProxyClientMessage);
        client.Write(out);
        out.WriteBytes(message.data(), message.size());
        return Bytes(out);
    }

    ServiceProcess m_Program;
    SystemAddress m_Proxy;
};
} // namespace

TEST_F(ProxyTest, RelaysBetweenAServerAndItsClients)
{
    StartProxy({"--password", "ppw"});
    std::unique_ptr<NetPeer> server = ConnectToProxy("ppw", kNetMsgConnectionRequestAccepted);
    BitStream init;
    WriteProxyServerInit(init);
    EXPECT_EQ(Bytes(init), (std::vector<uint8_t>{0x88, 0, 0, 0, 1}));
    Send(*server, Bytes(init));
    ReceivedPacket answer;
    ASSERT_TRUE(WaitFor(*server, kNetMsgProxyServerInit, &answer));
    int32_t version = 0;
    uint16_t relayPort = 0;
    ASSERT_TRUE(ReadProxyServerInitAnswer(answer.data.data(), answer.data.size(), version, relayPort));
    EXPECT_EQ(version, 1);
    EXPECT_NE(relayPort, 0);

    // A wrong proxy password is refused by the layer.
    ConnectToProxy("nope", kNetMsgInvalidPassword);

    // A client naming a system that is no server of this proxy is closed.
    std::unique_ptr<NetPeer> stray = ConnectToProxy("ppw", kNetMsgConnectionRequestAccepted);
    BitStream strayInit;
    WriteProxiedClientInit(strayInit, Loopback(9), "", false);
    Send(*stray, Bytes(strayInit));
    EXPECT_TRUE(WaitFor(*stray, kNetMsgDisconnectionNotification));

    // A client of the server: its init reaches the server as 131 with the
    // proxy's and the client's versions, under the client's own address;
    // the game password stays with the proxy.
    std::unique_ptr<NetPeer> client = ConnectToProxy("ppw", kNetMsgConnectionRequestAccepted);
    BitStream clientInit;
    WriteProxiedClientInit(clientInit, Own(*server), "game password", false);
    Send(*client, Bytes(clientInit));
    ReceivedPacket joined;
    ASSERT_TRUE(WaitFor(*server, kNetMsgProxyClientMessage, &joined));
    EXPECT_EQ(joined.data, Relayed(Own(*client), {kNetMsgClientInit, 0, 0, 0, 1, 0, 0, 0, 1}));

    // Toward the server: 133 becomes 135 and the client's address.
    Send(*client, {kNetMsgRelayToServer, kNetMsgRPC, 0xAB});
    ReceivedPacket up;
    ASSERT_TRUE(WaitFor(*server, kNetMsgProxyClientMessage, &up));
    EXPECT_EQ(up.data, Relayed(Own(*client), {kNetMsgRPC, 0xAB}));

    // Toward a client: 134 and its address go; to a system that is not one
    // of this server's clients nothing goes.
    BitStream down;
    down.WriteUInt8(kNetMsgRelayToClient);
    Own(*client).Write(down);
    down.WriteUInt8(kNetMsgRPC);
    down.WriteUInt8(0xCD);
    Send(*server, Bytes(down));
    ReceivedPacket got;
    ASSERT_TRUE(WaitFor(*client, kNetMsgRPC, &got));
    EXPECT_EQ(got.data, (std::vector<uint8_t>{kNetMsgRPC, 0xCD}));
    EXPECT_EQ(got.address, m_Proxy);
    BitStream astray;
    astray.WriteUInt8(kNetMsgRelayToClient);
    Own(*stray).Write(astray);
    astray.WriteUInt8(kNetMsgRPC);
    Send(*server, Bytes(astray));
    // Cut headers and requests of the wrong side are dropped too.
    Send(*server, {kNetMsgRelayToClient, 1, 2});
    Send(*client, Bytes(init));
    EXPECT_TRUE(Drain(*client, 300).empty());

    // The client leaves: its server hears 19 for it.
    const SystemAddress clientAt = Own(*client);
    client->Shutdown(200);
    ReceivedPacket left;
    ASSERT_TRUE(WaitFor(*server, kNetMsgProxyClientMessage, &left));
    EXPECT_EQ(left.data, Relayed(clientAt, {kNetMsgDisconnectionNotification}));
    EXPECT_EQ(m_Program.Stop(), 0);
}

TEST_F(ProxyTest, WithoutPortsTheServerInitIsAnsweredWithZero)
{
    StartProxy({"--no-ports"});
    std::unique_ptr<NetPeer> server = ConnectToProxy("", kNetMsgConnectionRequestAccepted);
    BitStream init;
    WriteProxyServerInit(init);
    Send(*server, Bytes(init));
    ReceivedPacket answer;
    ASSERT_TRUE(WaitFor(*server, kNetMsgProxyServerInit, &answer));
    EXPECT_EQ(answer.data, (std::vector<uint8_t>{kNetMsgProxyServerInit, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(m_Program.Stop(), 0);
}
