// State messages per second end to end: 100 network views observing moving
// transforms on a server, sent to a client peer in the same process over
// loopback (packed with deltas, sent, received, read and applied to the
// client's copies); against two bare ENet hosts in the same run sending the
// same recorded messages. The bytes per message are reported too.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BareENetPair.h"
#include "Platform/Network/ENetNetKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Runs server and client on one thread: a round moves the views, has them send their state, then
// takes packets from the client peer and applies them to local copies. One round is stored in
// gRecordedRound, which the bare ENet benchmark replays, so the view benchmark must run first. The
// benchmark library may call a benchmark function several times, so the global set-up is undone at
// the end.
const int kViews = 100;

// One round of the view benchmark's messages, replayed by the baseline.
std::vector<std::vector<uint8_t>> gRecordedRound;

// The server's manager is driven from this same thread, so the set-up waits pass it as pump to let
// it answer the client. With a null pump this just polls. Null comes back after five seconds; a
// returned packet must be deallocated on the same peer.
NetPacket* WaitForPacket(NetPeer& peer, NetworkManager* pump)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (NetPacket* packet = peer.ReceiveIgnoreRPC())
            return packet;
        if (pump != nullptr)
            pump->NetworkFrameUpdate();
        std::this_thread::yield();
    }
    return nullptr;
}

NetworkView* AddView(const char* name, const NetworkViewID& id)
{
    GameObject* go = NewGameObjectWithComponents(name, "Transform", nullptr);
    std::string error;
    NetworkView* view = static_cast<NetworkView*>(AddComponentToGameObject(*go, NetworkView::kClassID, nullptr, &error));
    view->SetObserved(go->QueryComponent<Transform>());
    view->SetViewID(id);
    return view;
}

void BM_ViewStateSync(benchmark::State& state)
{
    // Registration is done once per process, while the library may enter this function again to
    // settle the iteration count.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        SetMainThreadID();
        InitializeEngineClassRegistry();
    }
    ENetNetKit kit;
    InstallNetKit(&kit);
    NetworkManager* manager = Object::Produce<NetworkManager>();
    GetGlobalManagerTable().managers[kNetworkManagerSlot] = manager;
    manager->SetSendRate(1e-6f);
    manager->InitializeServer(4, 0, false);
    const uint16_t port = manager->GetPeer()->GetInternalID().port;

    std::unique_ptr<NetPeer> client = kit.CreatePeer();
    client->Startup(2, 1, 0);
    client->Connect("127.0.0.1", port, nullptr, 0, 12, 500);
    NetPacket* accepted = WaitForPacket(*client, manager);
    if (accepted == nullptr)
    {
        state.SkipWithError("no connection");
        return;
    }
    // Copied out before the packet is freed, as the send below needs the server's address.
    const SystemAddress server = accepted->address;
    client->DeallocatePacket(accepted);
    const uint8_t init[] = {131, 0, 0, 0, 1};
    client->Send(init, sizeof(init), kNetPriorityHigh, kNetReliableOrdered, 0, server, false);
    if (NetPacket* joined = WaitForPacket(*client, manager))
        client->DeallocatePacket(joined);

    std::vector<NetworkView*> views;
    std::map<uint32_t, NetworkView*> copies;
    for (int i = 0; i < kViews; ++i)
    {
        views.push_back(AddView("Moving", manager->AllocateViewID()));
        // The map files a copy under the sending view's number, the one that arrives in messages;
        // the copy's own ID, 10000 to 10099, is separate.
        NetworkView* copy = AddView("Copy", NetworkViewID::Allocated(uint32_t(10000 + i)));
        copy->SetEnabled(false);
        copies[views.back()->GetViewID().GetIDNumber()] = copy;
    }

    size_t bytes = 0;
    int64_t messages = 0;
    float x = 0.0f;
    auto round = [&](bool record) {
        // Changes the position in each round, so there is a difference to send: x is 0.01 in the
        // first round and about 0.02 in the second.
        x += 0.01f;
        for (NetworkView* view : views)
        {
            view->GetGameObject().QueryComponent<Transform>()->SetLocalTRS(Vector3f(x, 1, 2), Quaternionf(),
                                                                          Vector3f(1, 1, 1));
            view->SendStateToAllButOwner();
        }
        for (int got = 0; got < kViews;)
        {
            NetPacket* packet = WaitForPacket(*client, nullptr);
            if (packet == nullptr)
                return false;
            if (record)
                gRecordedRound.emplace_back(packet->data, packet->data + packet->length);
            BitStream in(packet->data, packet->length, false);
            uint8_t id = 0;
            uint64_t time = 0;
            NetworkViewID viewID;
            // The header is one byte, an eight-byte time, a second byte and the view ID. The
            // second read into id overwrites the first, and that later byte tells a state message
            // from others. ReceiveState continues from just after the view ID. Other packets are
            // freed and not counted.
            if (in.ReadUInt8(id) && in.ReadUInt64(time) && in.ReadUInt8(id) && viewID.Read(in) &&
                (id == kNetMsgStateUpdate || id == kNetMsgStateUpdateReliable))
            {
                copies[viewID.GetIDNumber()]->ReceiveState(in, NetworkMessageInfoData(), id);
                bytes += packet->length;
                ++messages;
                ++got;
            }
            client->DeallocatePacket(packet);
        }
        return true;
    };
    // The first states, then one round of updates recorded for the baseline.
    round(false);
    // Without this, a second entry into the function would add another round to the one already
    // recorded, and the replay would send both.
    gRecordedRound.clear();
    round(true);
    bytes = 0;
    messages = 0;
    for (auto _ : state)
        if (!round(false))
        {
            state.SkipWithError("messages lost");
            break;
        }
    state.SetItemsProcessed(messages);
    // Guards the division when the first timed round fails before a message arrives.
    state.counters["bytes_per_message"] = messages != 0 ? double(bytes) / double(messages) : 0.0;

    for (int i = 0; i < kViews; ++i)
    {
        DestroyObjectImmediate(views[size_t(i)]->GetGameObjectPtr());
    }
    for (auto& copy : copies)
        DestroyObjectImmediate(copy.second->GetGameObjectPtr());
    client->Shutdown(0);
    // The slot is cleared before the manager is deleted, so the table keeps no dangling pointer.
    // The kit is a local of this function, so it is uninstalled before it goes out of scope.
    GetGlobalManagerTable().managers[kNetworkManagerSlot] = nullptr;
    DeleteObject(manager);
    InstallNetKit(nullptr);
}
BENCHMARK(BM_ViewStateSync)->Unit(benchmark::kMillisecond)->UseRealTime();

// The recorded messages between two bare ENet hosts, reliable on channel 0.
void BM_BareENetStateMessages(benchmark::State& state)
{
    if (gRecordedRound.empty())
    {
        state.SkipWithError("run with the view benchmark first");
        return;
    }
    BareENetPair pair;
    int64_t messages = 0;
    for (auto _ : state)
    {
        // One iteration replays the whole recorded round, and the count comes from the vector, not
        // from kViews.
        pair.SendAndReceive(gRecordedRound);
        messages += int64_t(gRecordedRound.size());
    }
    state.SetItemsProcessed(messages);
}
BENCHMARK(BM_BareENetStateMessages)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
