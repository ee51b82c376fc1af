/*
 * Starts layer peers from one kit and reads their packets by polling, so each wait has a time
 * limit. Connections begin with a started peer; ConnectClient then waits on the client and on the
 * server until both have reported the handshake. Packets leave a peer through WaitFor alone, and
 * Drain is the same loop run for its list of skipped packets. What a wait passes over is lost
 * unless the caller gives it that list, so the order of waits on one peer matters.
 */
#pragma once
// Layer peers on the loopback address with ephemeral ports, and waits that
// end by themselves.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Network/ENetNetKit.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetKit.h"

struct ReceivedPacket
{
    std::vector<uint8_t> data;
    SystemAddress address;
    NetGUID guid;
};

class LoopbackFixture : public ::testing::Test
{
protected:
    std::unique_ptr<NetPeer> StartPeer(int maxPeers = 8, int maxIncoming = 4)
    {
        std::unique_ptr<NetPeer> peer = m_Kit.CreatePeer();
        EXPECT_NE(peer, nullptr);
        // EXPECT_NE records the failure but does not return, so a null peer has to leave here
        // before it is used.
        if (peer == nullptr)
            return peer;
        EXPECT_TRUE(peer->Startup(maxPeers, 1, 0));
        peer->SetMaximumIncomingConnections(maxIncoming);
        return peer;
    }

    static SystemAddress Loopback(uint16_t port)
    {
        SystemAddress address;
        address.SetBinaryAddress("127.0.0.1");
        address.port = port;
        return address;
    }

    // Takes packets from peer until one starts with identifier, or the
    // deadline passes; the others are kept in skipped.
    bool WaitFor(NetPeer& peer, uint8_t identifier, ReceivedPacket* out = nullptr, int timeoutMs = 3000,
                 std::vector<ReceivedPacket>* skipped = nullptr)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            while (NetPacket* packet = peer.ReceiveIgnoreRPC())
            {
                // Copied because the packet goes back to the peer right after; a ReceivedPacket
                // stays valid without it.
                ReceivedPacket copy{std::vector<uint8_t>(packet->data, packet->data + packet->length),
                                    packet->address, packet->guid};
                peer.DeallocatePacket(packet);
                if (!copy.data.empty() && copy.data[0] == identifier)
                {
                    if (out != nullptr)
                        *out = copy;
                    return true;
                }
                if (skipped != nullptr)
                    skipped->push_back(copy);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Drains whatever arrives within the time.
    std::vector<ReceivedPacket> Drain(NetPeer& peer, int forMs)
    {
        std::vector<ReceivedPacket> packets;
        // The wait runs its full time as long as no packet starts with 0xFF; one that did would
        // end it early and stay out of the list.
        WaitFor(peer, 0xFF, nullptr, forMs, &packets);
        return packets;
    }

    // A client connected to server; both sides saw the handshake end.
    std::unique_ptr<NetPeer> ConnectClient(NetPeer& server, const std::string& password = "")
    {
        std::unique_ptr<NetPeer> client = StartPeer(2, 0);
        EXPECT_TRUE(client->Connect("127.0.0.1", server.GetInternalID().port, password.data(), int(password.size()),
                                    12, 500));
        EXPECT_TRUE(WaitFor(*client, kNetMsgConnectionRequestAccepted));
        EXPECT_TRUE(WaitFor(server, kNetMsgNewIncomingConnection));
        return client;
    }

    // Tests hold their peers as locals of the test body, so those are destroyed before this member
    // of the fixture.
    ENetNetKit m_Kit;
};
