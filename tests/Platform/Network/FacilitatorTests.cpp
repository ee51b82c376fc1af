// NAT punch-through over the layer: two peers reach each other through the
// project's facilitator program on loopback; the facilitator service's
// answers in one process; punch orders and outcomes from the wrong systems.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LoopbackFixture.h"
#include "Platform/Network/NatPunchthrough.h"
#include "Runtime/Network/ScriptedNetPeer.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ServiceProcess.h"
#include "tools/NetServices/FacilitatorService.h"

namespace
{
// Copies the bytes out, so the result stays good after the stream is reset and used again.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The whole report expected for a GUID, for comparing with what was received or sent, byte for
// byte.
std::vector<uint8_t> TargetReport(uint8_t identifier, uint64_t guid)
{
    BitStream out;
    netlayer::WriteNatTargetReport(out, identifier, NetGUID(guid));
    return Bytes(out);
}

class FacilitatorTest : public LoopbackFixture
{
protected:
    // A peer attached to the facilitator and connected to it.
    std::unique_ptr<NetPeer> Attached(const SystemAddress& facilitator)
    {
        // Both sides are started to accept connections, since after the punch one of them is
        // connected to directly by the other.
        std::unique_ptr<NetPeer> peer = StartPeer(4, 4);
        peer->AttachNatPunchthrough(facilitator);
        // EXPECT and not ASSERT, because an ASSERT would return without a value, which this
        // function cannot do.
        EXPECT_TRUE(peer->Connect("127.0.0.1", facilitator.port, nullptr, 0, 12, 500));
        EXPECT_TRUE(WaitFor(*peer, kNetMsgConnectionRequestAccepted));
        return peer;
    }
};
} // namespace

TEST_F(FacilitatorTest, BothSidesPunchThroughAndThenConnect)
{
    ServiceProcess facilitator;
    ASSERT_TRUE(facilitator.Start(NIVEX_FACILITATOR, {}));
    const SystemAddress at = Loopback(uint16_t(facilitator.Port()));
    std::unique_ptr<NetPeer> client = Attached(at);
    std::unique_ptr<NetPeer> server = Attached(at);
    const NetGUID serverGUID = server->GetGuidFromSystemAddress(SystemAddress::Unassigned());
    const NetGUID clientGUID = client->GetGuidFromSystemAddress(SystemAddress::Unassigned());

    // An unknown GUID: 69 with it, from the facilitator.
    ASSERT_TRUE(client->OpenNAT(NetGUID(12345), at));
    ReceivedPacket unknown;
    ASSERT_TRUE(WaitFor(*client, kNetMsgNatTargetNotConnected, &unknown));
    // The report names the GUID that was asked for, so a peer can tell which of its requests
    // failed.
    EXPECT_EQ(unknown.data, TargetReport(kNetMsgNatTargetNotConnected, 12345));
    EXPECT_EQ(unknown.address, at);

    ASSERT_TRUE(client->OpenNAT(serverGUID, at));
    ReceivedPacket asked, accepted;
    ASSERT_TRUE(WaitFor(*client, kNetMsgNatPunchthroughSucceeded, &asked));
    ASSERT_TRUE(WaitFor(*server, kNetMsgNatPunchthroughSucceeded, &accepted));
    // The second byte tells the two sides apart: 1 for the peer that asked, 0 for the one that was
    // asked for.
    EXPECT_EQ(asked.data, (std::vector<uint8_t>{kNetMsgNatPunchthroughSucceeded, 1}));
    // The address is the other peer's own and not the facilitator's, which is what makes the
    // direct connection below possible.
    EXPECT_EQ(asked.address.port, server->GetInternalID().port);
    EXPECT_EQ(asked.guid, serverGUID);
    EXPECT_EQ(accepted.data, (std::vector<uint8_t>{kNetMsgNatPunchthroughSucceeded, 0}));
    EXPECT_EQ(accepted.guid, clientGUID);
    EXPECT_EQ(accepted.address.port, client->GetInternalID().port);

    // The way is open: the client connects to where the punch came from.
    ASSERT_TRUE(client->Connect(asked.address.ToString(false).c_str(), asked.address.port, nullptr, 0, 12, 500));
    EXPECT_TRUE(WaitFor(*client, kNetMsgConnectionRequestAccepted));
    EXPECT_TRUE(WaitFor(*server, kNetMsgNewIncomingConnection));
    // Nothing fails later.
    for (const ReceivedPacket& packet : Drain(*client, 300))
        EXPECT_NE(packet.data[0], kNetMsgNatPunchthroughFailed);

    // Detached, a peer asks nothing.
    client->DetachNatPunchthrough();
    // Refused at the call itself, although the connection to the facilitator has not been closed.
    EXPECT_FALSE(client->OpenNAT(serverGUID, at));
    EXPECT_EQ(facilitator.Stop(), 0);
}

TEST_F(FacilitatorTest, OrdersFromOtherSystemsAndReportsFromPeersAreDropped)
{
    // A plain peer poses as a facilitator the target is not attached to.
    std::unique_ptr<NetPeer> impostor = StartPeer(4, 4);
    std::unique_ptr<NetPeer> target = StartPeer(4, 4);
    std::unique_ptr<NetPeer> silent = StartPeer(2, 0);
    const SystemAddress impostorAt = Loopback(impostor->GetInternalID().port);
    // Attached to an address other than the impostor's. The target does connect to the impostor,
    // so what it drops below is dropped for its sender and not for want of a connection.
    target->AttachNatPunchthrough(Loopback(1));
    ASSERT_TRUE(target->Connect("127.0.0.1", impostorAt.port, nullptr, 0, 12, 500));
    ASSERT_TRUE(WaitFor(*target, kNetMsgConnectionRequestAccepted));
    ReceivedPacket joined;
    ASSERT_TRUE(WaitFor(*impostor, kNetMsgNewIncomingConnection, &joined));

    netlayer::PunchOrder order;
    order.otherGUID = 99;
    // The port is taken while the peer is still running. It is shut down later, so that nothing
    // answers the punches sent there.
    order.otherAddress = Loopback(silent->GetInternalID().port);
    BitStream out;
    netlayer::WritePunchOrder(out, order);
    LogCapture log;
    ASSERT_TRUE(impostor->Send(out, kNetPriorityHigh, kNetReliableOrdered, 0, joined.address, false));
    // The same two bytes that a real success has for the asking side, only sent by a peer over its
    // connection.
    const uint8_t forged[] = {kNetMsgNatPunchthroughSucceeded, 1};
    ASSERT_TRUE(impostor->Send(forged, sizeof(forged), kNetPriorityHigh, kNetReliableOrdered, 0, joined.address, false));
    std::vector<ReceivedPacket> seen = Drain(*target, 400);
    // Neither the order nor the forged report may surface as a message. The log lines below show
    // that both did arrive and were turned away.
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(log.Contains("Dropped a NAT punch order from " + impostorAt.ToString() + ", which is not the facilitator"));
    EXPECT_TRUE(log.Contains("Dropped a NAT punch-through report 74 from " + impostorAt.ToString()));

    // Attached to it, the order is followed; no punch comes back from the
    // silent peer's host, so after 5 s the target reports 73 with the bit
    // clear.
    target->AttachNatPunchthrough(impostorAt);
    // The same bytes as before; only the attachment has changed, so that alone decides whether the
    // order is followed.
    ASSERT_TRUE(impostor->Send(out, kNetPriorityHigh, kNetReliableOrdered, 0, joined.address, false));
    silent->Shutdown(0);
    // A punch with the right GUID from another host counts for nothing.
    int raw = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(raw, 0);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
    ASSERT_EQ(bind(raw, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    to.sin_port = htons(target->GetInternalID().port);
    uint8_t punch[netlayer::kPunchDatagramBytes];
    // 99 is the GUID from the order, so the sending host is what is wrong with this punch.
    netlayer::WritePunchDatagram(punch, NetGUID(99));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sendto(raw, punch, sizeof(punch), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
                  ssize_t(sizeof(punch)));
    close(raw);
    ReceivedPacket failed;
    // Waits past the 5 seconds of the attempt. Had one of the punches above counted, a success
    // would have come and this failure would not.
    ASSERT_TRUE(WaitFor(*target, kNetMsgNatPunchthroughFailed, &failed, 7000));
    EXPECT_EQ(failed.data, (std::vector<uint8_t>{kNetMsgNatPunchthroughFailed, 0x00}));
    EXPECT_EQ(failed.guid, NetGUID(99));
}

TEST(FacilitatorService, AnswersUnknownTargetsAndReportsATargetThatLeaves)
{
    // Keeps what the service sends in a list, so each answer can be checked by its place and no
    // second process is needed.
    ScriptedNetPeer peer;
    ASSERT_TRUE(peer.Startup(64, 1, 0));
    FacilitatorService service(peer);
    SystemAddress a, b;
    a.SetBinaryAddress("127.0.0.1");
    b = a;
    a.port = 4001;
    b.port = 4002;
    // Takes the bytes by value because the packet only points at them; the copy lives until Handle
    // returns.
    auto handle = [&](std::vector<uint8_t> bytes, const SystemAddress& from, uint64_t guid) {
        NetPacket packet;
        packet.address = from;
        packet.guid = NetGUID(guid);
        packet.data = bytes.data();
        packet.length = uint32_t(bytes.size());
        service.Handle(packet);
    };
    // The service learns from these two messages which GUID is at which address; GUID 3, asked for
    // next, has not been announced.
    handle({kNetMsgNewIncomingConnection}, a, 1);
    handle({kNetMsgNewIncomingConnection}, b, 2);
    BitStream request;
    netlayer::WriteNatOpenRequest(request, NetGUID(3));
    handle(Bytes(request), a, 1);
    ASSERT_EQ(peer.sent.size(), 1u);
    EXPECT_EQ(peer.sent[0].data, TargetReport(kNetMsgNatTargetNotConnected, 3));
    EXPECT_EQ(peer.sent[0].target, a);
    // Asking for oneself is no target either; a cut request is dropped.
    request.Reset();
    netlayer::WriteNatOpenRequest(request, NetGUID(1));
    handle(Bytes(request), a, 1);
    std::vector<uint8_t> cut = Bytes(request);
    cut.pop_back();
    handle(cut, a, 1);
    // One answer for asking for oneself and none for the cut request: 1 + 1 = 2.
    ASSERT_EQ(peer.sent.size(), 2u);

    request.Reset();
    netlayer::WriteNatOpenRequest(request, NetGUID(2));
    handle(Bytes(request), a, 1);
    // A good request gives two orders, so 2 + 2 = 4. The target's goes first, then the
    // initiator's, and each names the other side's GUID and address.
    ASSERT_EQ(peer.sent.size(), 4u);
    netlayer::PunchOrder toTarget, toInitiator;
    ASSERT_TRUE(netlayer::ReadPunchOrder(peer.sent[2].data.data(), peer.sent[2].data.size(), toTarget));
    ASSERT_TRUE(netlayer::ReadPunchOrder(peer.sent[3].data.data(), peer.sent[3].data.size(), toInitiator));
    EXPECT_EQ(peer.sent[2].target, b);
    EXPECT_EQ(toTarget.otherGUID, 1u);
    EXPECT_EQ(toTarget.otherAddress, a);
    // Just one of the two orders carries the initiator mark, so the two sides can report their
    // different roles.
    EXPECT_FALSE(toTarget.initiator);
    EXPECT_EQ(peer.sent[3].target, a);
    EXPECT_EQ(toInitiator.otherGUID, 2u);
    EXPECT_EQ(toInitiator.otherAddress, b);
    EXPECT_TRUE(toInitiator.initiator);

    // The target leaves within the attempt: 71 with its GUID.
    handle({kNetMsgConnectionLost}, b, 2);
    ASSERT_EQ(peer.sent.size(), 5u);
    // The report goes to the peer that asked, as it is the one still waiting for the target.
    EXPECT_EQ(peer.sent[4].data, TargetReport(kNetMsgNatConnectionToTargetLost, 2));
    EXPECT_EQ(peer.sent[4].target, a);
}
