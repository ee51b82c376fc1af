// Reliable-ordered 64-byte messages per second between two layer peers in one
// process, against two bare ENet hosts sending the same bytes in the same run;
// and view-ID encoding against a loop that shifts the same bits into words.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "BareENetPair.h"
#include "Platform/Network/ENetNetKit.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetKit.h"
#include "Runtime/Network/NetworkViewID.h"

namespace
{
// Times two independent comparisons, one of message delivery and one of bit packing. In the layer
// run one thread sends a whole batch, then polls the server until the batch has arrived, so a lost
// message ends the run through the wait's deadline. Both ID benchmarks encode the list from
// MixedIDs, so they handle the same values in the same order.
const int kMessagesPerIteration = 1000;
const size_t kMessageBytes = 64;

SystemAddress Loopback(uint16_t port)
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

// Polls for up to five seconds, then returns null. The caller must hand a returned packet back to
// the same peer with DeallocatePacket.
NetPacket* WaitForPacket(NetPeer& peer)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (NetPacket* packet = peer.ReceiveIgnoreRPC())
            return packet;
        std::this_thread::yield();
    }
    return nullptr;
}

void BM_LayerReliableOrdered64(benchmark::State& state)
{
    ENetNetKit kit;
    std::unique_ptr<NetPeer> server = kit.CreatePeer(), client = kit.CreatePeer();
    server->Startup(4, 1, 0);
    server->SetMaximumIncomingConnections(2);
    client->Startup(2, 1, 0);
    SystemAddress target = Loopback(server->GetInternalID().port);
    client->Connect("127.0.0.1", target.port, nullptr, 0, 12, 500);
    // Takes at most one packet from each side before timing, client first. A timeout passes
    // silently here and shows up later as lost messages.
    for (NetPeer* peer : {client.get(), server.get()})
        if (NetPacket* packet = WaitForPacket(*peer))
            peer->DeallocatePacket(packet);
    std::vector<uint8_t> message(kMessageBytes, 0x5A);
    message[0] = 140;
    for (auto _ : state)
    {
        for (int i = 0; i < kMessagesPerIteration; ++i)
            client->Send(message.data(), message.size(), kNetPriorityHigh, kNetReliableOrdered, 0, target, false);
        // Packets whose first byte is not 140 are freed without being counted. The five-second
        // limit starts anew for each packet, not once per batch.
        for (int got = 0; got < kMessagesPerIteration;)
        {
            NetPacket* packet = WaitForPacket(*server);
            if (packet == nullptr)
            {
                state.SkipWithError("messages lost");
                return;
            }
            got += packet->data[0] == 140;
            server->DeallocatePacket(packet);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
}
BENCHMARK(BM_LayerReliableOrdered64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareENetReliable64(benchmark::State& state)
{
    BareENetPair pair;
    const std::vector<std::vector<uint8_t>> messages(kMessagesPerIteration, std::vector<uint8_t>(kMessageBytes, 0x5A));
    for (auto _ : state)
        pair.SendAndReceive(messages);
    state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
}
BENCHMARK(BM_BareENetReliable64)->Unit(benchmark::kMillisecond)->UseRealTime();

// Gives 256 IDs of each of four kinds, so both lengths of both forms occur: i = 4 is scene 4 with
// prefix 4 (16 bits), i = 5 scene 1005 with prefix 20 (32), i = 6 allocated 42 (16), i = 7
// allocated 27000 (32).
std::vector<NetworkViewID> MixedIDs()
{
    std::vector<NetworkViewID> ids;
    for (uint32_t i = 0; i < 1024; ++i)
        ids.push_back(i % 4 == 0   ? NetworkViewID::Scene(i % 1000, i % 16)
                      : i % 4 == 1 ? NetworkViewID::Scene(1000 + i, 20)
                      : i % 4 == 2 ? NetworkViewID::Allocated(i * 7)
                                   : NetworkViewID::Allocated(20000 + i * 1000));
    return ids;
}

void BM_ViewIDEncode(benchmark::State& state)
{
    std::vector<NetworkViewID> ids = MixedIDs();
    for (auto _ : state)
    {
        BitStream stream;
        for (const NetworkViewID& id : ids)
            id.Write(stream);
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(ids.size()));
}
BENCHMARK(BM_ViewIDEncode);

// The same bits per ID, shifted into 64-bit words.
void BM_ViewIDShiftBaseline(benchmark::State& state)
{
    std::vector<NetworkViewID> ids = MixedIDs();
    std::vector<uint64_t> words(ids.size());
    for (auto _ : state)
    {
        uint64_t word = 0;
        unsigned used = 0;
        size_t out = 0;
        // Appends the low bits of value, highest first. A full word is stored without clearing it,
        // because the next 64 shifts push the old bits out.
        auto put = [&](uint64_t value, unsigned bits) {
            for (unsigned b = bits; b > 0; --b)
            {
                word = (word << 1) | ((value >> (b - 1)) & 1u);
                if (++used == 64)
                {
                    // The IDs take 512 x 16 + 512 x 32 = 24576 bits, exactly 384 words, so the
                    // index does not wrap and no partly filled word is left over.
                    words[out++ % words.size()] = word;
                    used = 0;
                }
            }
        };
        for (const NetworkViewID& id : ids)
        {
            uint32_t n = id.GetIDNumber(), p = id.GetLevelPrefix();
            if (id.IsSceneID())
            {
                // The short scene form has two tag bits, four of prefix and ten of number: prefix
                // 4 and number 4 give 4096 + 4 = 4100. Number 1005 fits ten bits, but prefix 20
                // does not fit four, which forces the 32-bit form.
                if (n < 1024 && p <= 15)
                    put((0u << 14) | (p << 10) | n, 16);
                else
                    put((4u << 29) | (p << 14) | n, 32);
            }
            else if (n < 16384)
                put((1u << 14) | n, 16);
            else
                put((5u << 29) | n, 32);
        }
        benchmark::DoNotOptimize(words.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(ids.size()));
}
BENCHMARK(BM_ViewIDShiftBaseline);
} // namespace
