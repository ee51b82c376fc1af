// Remote procedure calls per second from a client to a server through the
// proxy of tools/NetServices (its library, serving on a thread of this
// process), against the same pair connected directly in the same run.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Platform/Network/ENetNetKit.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetKit.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/ProxyMessages.h"
#include "tools/NetServices/ProxyService.h"

namespace
{
// Times batches of calls between a client and a server peer, both driven by the benchmark thread.
// SendAndRun sends a batch, then feeds arriving packets to the server's call handler, which runs
// Hit and raises gHits, until the count is reached or five seconds pass. In the proxy run a second
// thread polls the proxy peer, and it must be joined before the peers and the service go away.
const int kCallsPerIteration = 1000;
const char* const kCallName = "Hit";
std::atomic<int> gHits(0);

void Hit(const NetRPCParameters&)
{
    gHits.fetch_add(1, std::memory_order_relaxed);
}

SystemAddress Loopback(uint16_t port)
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

// Waits for a packet starting with identifier, dropping others.
bool WaitFor(NetPeer& peer, uint8_t identifier)
{
    // One deadline covers the whole wait; dropped packets do not extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (NetPacket* packet = peer.ReceiveIgnoreRPC())
        {
            bool found = packet->length > 0 && packet->data[0] == identifier;
            peer.DeallocatePacket(packet);
            if (found)
                return true;
        }
        else
            std::this_thread::yield();
    }
    return false;
}

std::unique_ptr<NetPeer> StartPeer(NetKit& kit, int incoming)
{
    std::unique_ptr<NetPeer> peer = kit.CreatePeer();
    peer->Startup(8, 1, 0);
    peer->SetMaximumIncomingConnections(incoming);
    peer->RegisterAsRemoteProcedureCall(kCallName, &Hit);
    return peer;
}

// served: the other side's packets are taken by its own thread.
bool Connect(NetPeer& from, NetPeer& to, bool served = false)
{
    // With served set, this thread must not wait on the other peer: the serving thread takes that
    // peer's packets, so the notice might never be seen here.
    return from.Connect("127.0.0.1", to.GetInternalID().port, nullptr, 0, 12, 500) &&
           WaitFor(from, kNetMsgConnectionRequestAccepted) && (served || WaitFor(to, kNetMsgNewIncomingConnection));
}

// Sends the calls, then runs them on the server as they arrive (directly,
// or out of the proxy's 135 from the byte after the client's address).
bool SendAndRun(NetPeer& client, NetPeer& server, const SystemAddress& target, const NetRPCRelay& relay)
{
    BitStream parameters;
    parameters.WriteUInt32(42);
    // Reset before the first send, so hits of an earlier batch are not counted in this one.
    gHits = 0;
    for (int i = 0; i < kCallsPerIteration; ++i)
        client.RPC(kCallName, &parameters, kNetPriorityHigh, kNetReliableOrdered, 0, target, false, nullptr, relay);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string error;
    while (gHits.load() < kCallsPerIteration && std::chrono::steady_clock::now() < deadline)
    {
        NetPacket* packet = server.ReceiveIgnoreRPC();
        if (packet == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        // A proxied call has seven bytes ahead of the ordinary call packet, the identifier and six
        // of address, so a 20-byte message hands over 13 bytes from offset 7. The error text is
        // not looked at: a call that fails to run leaves the count short, and the deadline ends
        // the batch.
        if (packet->data[0] == kNetMsgRPC)
            server.HandleRPCPacket(packet->data, packet->length, packet->address, error);
        else if (packet->data[0] == kNetMsgProxyClientMessage && packet->length > 7)
            server.HandleRPCPacket(packet->data + 7, packet->length - 7, packet->address, error);
        server.DeallocatePacket(packet);
    }
    return gHits.load() == kCallsPerIteration;
}

void BM_RPCThroughProxy(benchmark::State& state)
{
    ENetNetKit kit;
    std::unique_ptr<NetPeer> proxyPeer = StartPeer(kit, 8);
    std::unique_ptr<NetPeer> server = StartPeer(kit, 4), client = StartPeer(kit, 0);
    ProxyService service(*proxyPeer, Loopback(0).binaryAddress, false);
    std::atomic<bool> stop(false);
    std::thread serving([&] {
        while (!stop.load())
        {
            if (NetPacket* packet = proxyPeer->ReceiveIgnoreRPC())
            {
                service.Handle(*packet);
                proxyPeer->DeallocatePacket(packet);
            }
            else
                std::this_thread::yield();
        }
    });
    const SystemAddress proxy = Loopback(proxyPeer->GetInternalID().port);
    BitStream init;
    WriteProxyServerInit(init);
    // The server registers with the proxy and waits for its answer first, because the client's
    // message below names the server. The && chain stops at the first failed step.
    bool ready = Connect(*server, *proxyPeer, true) &&
                 server->Send(init, kNetPriorityHigh, kNetReliableOrdered, 0, proxy, false) &&
                 WaitFor(*server, kNetMsgProxyServerInit) && Connect(*client, *proxyPeer, true);
    init.Reset();
    WriteProxiedClientInit(init, Loopback(server->GetInternalID().port), "", false);
    // Waiting for the relayed message shows that the path to the server works and takes that
    // packet out of the queue before timing.
    ready = ready && client->Send(init, kNetPriorityHigh, kNetReliableOrdered, 0, proxy, false) &&
            WaitFor(*server, kNetMsgProxyClientMessage);
    NetRPCRelay relay;
    relay.kind = NetRPCRelay::kToServer;
    // A failed setup is reported from inside the loop and leaves by break, so control still
    // reaches the join; returning with the thread joinable would end the process through
    // std::terminate.
    for (auto _ : state)
        if (!ready || !SendAndRun(*client, *server, proxy, relay))
        {
            state.SkipWithError("calls lost");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    // The flag goes up before the join, which would otherwise wait forever.
    stop = true;
    serving.join();
}
BENCHMARK(BM_RPCThroughProxy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RPCDirect(benchmark::State& state)
{
    ENetNetKit kit;
    std::unique_ptr<NetPeer> server = StartPeer(kit, 4), client = StartPeer(kit, 0);
    // No other thread takes the server's packets here, so Connect also removes its connection
    // notice before timing.
    bool ready = Connect(*client, *server);
    const SystemAddress target = Loopback(server->GetInternalID().port);
    for (auto _ : state)
        if (!ready || !SendAndRun(*client, *server, target, NetRPCRelay()))
        {
            state.SkipWithError("calls lost");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_RPCDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
