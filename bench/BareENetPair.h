/*
 * Links a client host to a server host and times nothing itself. The constructor pumps the whole
 * handshake and records the outcome that IsConnected() returns; SendAndReceive() needs that to be
 * true. One thread drives both ends, so both wait loops service the two hosts in turn, or the
 * neglected side would never answer.
 */
#pragma once
// Two bare ENet hosts connected over loopback in this thread: the baselines
// that the network benchmarks set the engine's layer against.

#include <enet/enet.h>

#include <cstdint>
#include <vector>

class BareENetPair
{
public:
    BareENetPair()
    {
        enet_initialize();
        ENetAddress any;
        any.host = ENET_HOST_ANY;
        // Port 0 lets the system pick a free port, read back below for the client's target.
        any.port = 0;
        m_Server = enet_host_create(&any, 4, 3, 0, 0);
        m_Client = enet_host_create(&any, 2, 3, 0, 0);
        ENetAddress bound;
        enet_socket_get_address(m_Server->socket, &bound);
        ENetAddress target;
        enet_address_set_host_ip(&target, "127.0.0.1");
        target.port = bound.port;
        m_Peer = enet_host_connect(m_Client, &target, 3, 0);
        ENetEvent event;
        // Gives up after 5000 passes of up to 1 ms each, about five seconds.
        for (int i = 0; i < 5000 && !m_Connected; ++i)
        {
            enet_host_service(m_Server, &event, 0);
            if (enet_host_service(m_Client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                m_Connected = true;
        }
    }
    ~BareENetPair()
    {
        enet_host_destroy(m_Client);
        enet_host_destroy(m_Server);
        enet_deinitialize();
    }
    BareENetPair(const BareENetPair&) = delete;
    BareENetPair& operator=(const BareENetPair&) = delete;

    bool IsConnected() const { return m_Connected; }

    // Sends each message reliably on channel 0 and waits until the server
    // has received them all.
    void SendAndReceive(const std::vector<std::vector<uint8_t>>& messages)
    {
        for (const std::vector<uint8_t>& message : messages)
            enet_peer_send(m_Peer, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(m_Client);
        ENetEvent event;
        // There is no time limit here: without a connection nothing arrives and the loop does not
        // end.
        for (size_t got = 0; got < messages.size();)
        {
            if (enet_host_service(m_Server, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                ++got;
                enet_packet_destroy(event.packet);
            }
            // Lets the client take in acknowledgements and send or resend what is still queued.
            enet_host_service(m_Client, &event, 0);
        }
    }

private:
    ENetHost* m_Server = nullptr;
    ENetHost* m_Client = nullptr;
    ENetPeer* m_Peer = nullptr;
    bool m_Connected = false;
};
