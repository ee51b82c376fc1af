// Reads arbitrary bytes as network input. The first byte picks the reader:
//   0 one packet through the network manager's dispatch on a server, from a
//     client that has joined it;
//   1 the same on a client, from the server it joined;
//   2 an RPC packet through the call registry;
//   3 the layer's handshake messages and ping datagrams;
//   4 view IDs, one after another;
//   5 the state packer, every value kind, without and with a base taken
//     from the input;
//   6 bit-stream strings and addresses;
//   7 a state message from a joined client for its view observing a
//     Transform or an Animation (second byte: which, reliable or unreliable),
//     after a first state that gives it a base;
//   8 the parameters of a remote call from a joined client into a test
//     script declaring every argument kind (second byte: the method); the
//     managed runtime starts once over the test data beside this executable;
//   9 the payload of a networked instantiate or destroy, on a server from a
//     client and on a client from its server (second byte: which);
//  10 the service readers (second byte modulo 4): 0, a packet from the
//     connection tester to a running NAT test; 1 and 3, an ICMP answer as the
//     ping worker reads it (3: with the IPv4 header in front); 2, the tester
//     program's requests;
//  11 the master server's replies and the master program's requests;
//  12 the proxy (second byte bit 0): clear, a packet from the proxy to a
//     server that uses it and has one proxied player (135 with everything
//     inside it, 136); set, the proxied client init reader and the proxy
//     program's handling of the packet from a client and from a server;
//  13 NAT punch-through (second byte): bit 0 set, the layer's punch-through
//     readers and the facilitator program's handling; clear, a packet to a
//     client waiting for its NAT target, from the facilitator (bit 1) or
//     from the target.
// The rest is the input. Nothing may crash, read past the input or allocate
// for a count the input cannot hold.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzDataFolder.h"
#include "Platform/Network/ENetHandshake.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetRPC.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ScriptedNetPeer.h"
#include "tools/NetServices/ConnectionTesterService.h"
#include "tools/NetServices/FacilitatorService.h"
#include "tools/NetServices/MasterServerService.h"
#include "tools/NetServices/ProxyService.h"
#include "Platform/Network/NatPunchthrough.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Network/HostTable.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ScriptedNetKit gKit;

SystemAddress Loopback(uint16_t port)
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InstallNetKit(&gKit);
    // Reported errors are expected; keep the run quiet.
    SetLogMessageHook([](std::string& message, std::string&, std::string&, int&, std::string&, int&, int& mode,
                         int&) { message.clear(); mode = 0; });
}

void RPC(const uint8_t* data, size_t size)
{
    static NetRPCRegistry registry;
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        for (const char* name : {"__RPCNetworkInstantiate", "__RPCReceiveViewIDBatch", "__RPCRequestViewIDBatch",
                                 "__RPCNetworkDestroy"})
            registry.Register(name, [](const NetRPCParameters& call) {
                BitStream in(call.input, (call.numberOfBitsOfData + 7) / 8, false);
                uint32_t word;
                while (in.ReadUInt32(word))
                {
                }
            });
    }
    std::string error;
    registry.HandlePacket(data, size, Loopback(1), error);
}

void Handshake(const uint8_t* data, size_t size)
{
    BitStream in(data, size, false);
    netlayer::Greeting greeting;
    netlayer::ReadGreeting(in, greeting);
    in.ResetReadPointer();
    netlayer::Hello hello;
    netlayer::ReadHello(in, hello);
    in.ResetReadPointer();
    netlayer::Accept accept;
    netlayer::ReadAccept(in, accept);
    in.ResetReadPointer();
    uint8_t key[netlayer::kPublicKeyBytes];
    netlayer::ReadKey(in, key);
    uint64_t clock;
    netlayer::ReadPingDatagram(data, size, clock);
}

void ViewIDs(const uint8_t* data, size_t size)
{
    BitStream in(data, size, false);
    NetworkViewID id;
    while (id.Read(in))
    {
        BitStream out;
        id.Write(out);
    }
}

void Pack(BitStream& stream, std::vector<uint8_t>* snapshot, const uint8_t* base, size_t baseSize)
{
    BitstreamPacker packer(stream, snapshot, base, baseSize, true);
    for (int round = 0; round < 4 && packer.IsOk(); ++round)
    {
        bool b;
        char c;
        short s;
        int i;
        float f;
        Vector3f v;
        Quaternionf q;
        NetworkViewID id;
        std::string text;
        packer.Serialize(b);
        packer.Serialize(c);
        packer.Serialize(s);
        packer.Serialize(i);
        packer.Serialize(f, 0.01f);
        packer.Serialize(v, 0.00001f);
        packer.Serialize(q, 0.0001f);
        packer.Serialize(id);
        packer.Serialize(text);
        if (snapshot == nullptr)
        {
            char block[64];
            int length = i;
            if (length >= 0 && length <= int(sizeof(block)))
                packer.Serialize(block, length);
        }
    }
}

void Packer(const uint8_t* data, size_t size)
{
    BitStream plain(data, size, false);
    Pack(plain, nullptr, nullptr, 0);
    size_t half = size / 2;
    BitStream delta(data + half, size - half, false);
    std::vector<uint8_t> snapshot;
    Pack(delta, &snapshot, data, half);
}

// A server with client A (player 1, IDs 50 to 149), or a client of a server,
// in the manager slot; what the input makes is destroyed afterwards.
class Scene
{
public:
    explicit Scene(bool asServer)
    {
        Object::FindObjectsOfClassID(GameObject::kClassID, &m_Before);
        m_Manager = Object::Produce<NetworkManager>();
        GetGlobalManagerTable().managers[kNetworkManagerSlot] = m_Manager;
        m_Peer = gKit.last;
        m_Manager->SetSendRate(1e-6f);
        if (asServer)
        {
            m_Manager->InitializeServer(4, 23466, false);
            m_Peer->Queue({131, 0, 0, 0, 1}, client);
        }
        else
        {
            m_Manager->Connect("127.0.0.1", 23466, 0, "");
            m_Peer->Queue({kNetMsgConnectionRequestAccepted}, server);
            BitStream join;
            join.WriteUInt8(129);
            for (uint32_t word : {1u, 0u, 1u, 50u, 2u, 1u, 2u})
                join.WriteUInt32(word);
            m_Peer->Queue(std::vector<uint8_t>(join.GetData(), join.GetData() + join.GetNumberOfBytesUsed()), server);
        }
        m_Manager->NetworkFrameUpdate();
    }
    ~Scene()
    {
        GetGlobalManagerTable().managers[kNetworkManagerSlot] = nullptr;
        DeleteObject(m_Manager);
        std::vector<Object*> after;
        Object::FindObjectsOfClassID(GameObject::kClassID, &after);
        for (Object* object : after)
            if (std::find(m_Before.begin(), m_Before.end(), object) == m_Before.end())
                DestroyObjectImmediate(object);
        for (int id : m_Assets)
            if (Object* asset = InstanceIDToObjectIfLoaded(id))
                DeleteObject(asset);
    }

    NetworkView* View(const char* name, const NetworkViewID& id)
    {
        GameObject* go = NewGameObjectWithComponents(name, "Transform", nullptr);
        std::string error;
        NetworkView* view = static_cast<NetworkView*>(AddComponentToGameObject(*go, NetworkView::kClassID, nullptr, &error));
        view->SetObserved(go->QueryComponent<Transform>());
        view->SetViewID(id);
        return view;
    }
    Animation* Animate(NetworkView& view)
    {
        std::string error;
        Animation* animation = static_cast<Animation*>(
            AddComponentToGameObject(view.GetGameObject(), Animation::kClassID, nullptr, &error));
        Animation::Animations clips;
        for (const char* name : {"a", "b"})
        {
            AnimationClip* clip = Object::Produce<AnimationClip>();
            clip->SetName(name);
            m_Assets.push_back(clip->GetInstanceID());
            clips.push_back(PPtr<AnimationClip>(clip));
        }
        animation->SetPlayAutomatically(false);
        animation->SetClips(clips);
        view.SetObserved(animation);
        return animation;
    }
    void Deliver(const uint8_t* data, size_t size)
    {
        m_Peer->Queue(std::vector<uint8_t>(data, data + size), m_Manager->IsServer() ? client : server);
        m_Manager->NetworkFrameUpdate();
    }
    void Deliver(const BitStream& stream) { Deliver(stream.GetData(), stream.GetNumberOfBytesUsed()); }
    void DeliverCall(const char* name, const uint8_t* data, size_t size)
    {
        BitStream parameters(data, size, false);
        BitStream packet;
        uint64_t stamp = 1000;
        NetRPCRegistry::WritePacket(packet, name, &parameters, &stamp, NetRPCRelay());
        Deliver(packet);
    }

    NetworkManager* m_Manager;
    ScriptedNetPeer* m_Peer;
    const SystemAddress server = Loopback(23466), client = Loopback(5001);

private:
    std::vector<Object*> m_Before;
    std::vector<int> m_Assets;
};

void Dispatch(const uint8_t* data, size_t size, bool asServer)
{
    Scene scene(asServer);
    scene.Deliver(data, size);
    scene.m_Manager->AllocateViewID();
}

void State(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    Scene scene(true);
    NetworkView* view = scene.View("Observed", NetworkViewID::Allocated(60));
    if (data[0] & 1)
        scene.Animate(*view);
    view->SetStateSynchronization((data[0] & 2) ? kNetworkSyncUnreliable : kNetworkSyncReliableDeltaCompressed);
    // The owner's first state, from a copy that sends as the owner would.
    NetworkView* source = scene.View("Source", NetworkViewID::Allocated(61));
    if (data[0] & 1)
        scene.Animate(*source);
    source->SetStateSynchronization(view->GetStateSynchronization());
    source->SetViewID(NetworkViewID::Allocated(61));
    scene.m_Peer->sent.clear();
    source->SendStateToAllButOwner();
    for (const ScriptedNetPeer::Sent& sent : scene.m_Peer->sent)
    {
        std::vector<uint8_t> first = sent.data;
        if (first.size() > 11)
        {
            // Readdressed to the view under test (both IDs take 16 bits).
            BitStream rewritten;
            rewritten.WriteBytes(first.data(), 10);
            NetworkViewID::Allocated(60).Write(rewritten);
            rewritten.WriteBytes(first.data() + 12, first.size() - 12);
            scene.Deliver(rewritten);
        }
    }
    BitStream message;
    message.WriteUInt8(kNetMsgTimestamp);
    message.WriteUInt64(2000);
    message.WriteUInt8((data[0] & 4) ? 128 : 127);
    NetworkViewID::Allocated(60).Write(message);
    message.WriteBytes(data + 1, size - 1);
    scene.Deliver(message);
}

MonoScript* EchoScript()
{
    static MonoScript* script = nullptr;
    static bool tried = false;
    if (tried)
        return script;
    tried = true;
    NetworkView::InitializeClass();
    const std::string data = ManagedTestDataBesideExecutable();
    const std::string managed = data + "/Managed";
    SetBaseDirectory(data);
    if (!StartMonoRuntime({managed}, managed))
    {
        std::fprintf(stderr, "The managed runtime did not start over %s; call arguments are not read\n",
                     managed.c_str());
        return nullptr;
    }
    MonoBehaviour::InitializeClass();
    GameObject::BuildClassMessageTable();
    MonoManager* manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = {"NivexEngine.dll", "Placeholder.dll", "NivexEngineTests.dll"};
    manager->Awake(kDidLoadFromDisk);
    script = Object::Produce<MonoScript>();
    script->SetName("RPCEcho");
    script->SetScriptClassName("RPCEcho");
    script->SetNameSpace("NivexTests");
    script->SetAssemblyName("NivexEngineTests.dll");
    script->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    manager->AddScript(script);
    return script;
}

void Call(const uint8_t* data, size_t size)
{
    MonoScript* script = EchoScript();
    if (script == nullptr || size == 0)
        return;
    Scene scene(true);
    NetworkView* view = scene.View("Echo", NetworkViewID::Allocated(9));
    std::string error;
    AddComponentToGameObject(view->GetGameObject(), MonoBehaviour::kClassID, script, &error);
    const char* const methods[] = {"Echo", "Single", "Text", "Colour", "Throws"};
    scene.DeliverCall(methods[data[0] % 5], data + 1, size - 1);
}

void Networked(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const bool asServer = (data[0] & 2) == 0;
    Scene scene(asServer);
    // A prefab with two views under the GUID 1 2 3 4, and a view of client A.
    GameObject* prefab = NewGameObjectWithComponents("Prefab", "Transform", nullptr);
    std::string error;
    AddComponentToGameObject(*prefab, NetworkView::kClassID, nullptr, &error);
    AddComponentToGameObject(*prefab, NetworkView::kClassID, nullptr, &error);
    AssetGUID guid;
    guid.data[0] = 1;
    guid.data[1] = 2;
    guid.data[2] = 3;
    guid.data[3] = 4;
    scene.m_Manager->GetAssetToPrefabForWriting()[guid] = PPtr<GameObject>(prefab);
    scene.m_Manager->Awake(kDefaultAwakeFromLoad);
    scene.View("Owned", NetworkViewID::Allocated(60));
    scene.DeliverCall((data[0] & 1) ? "__RPCNetworkDestroy" : "__RPCNetworkInstantiate", data + 1, size - 1);
}

void Strings(const uint8_t* data, size_t size)
{
    BitStream in(data, size, false);
    std::string text;
    SystemAddress address;
    while (in.ReadString(text) || address.Read(in))
    {
    }
}
} // namespace

void Services(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    if (data[0] & 1)
    {
        IsEchoReply(data + 1, size - 1, (data[0] & 2) != 0);
        return;
    }
    if (data[0] & 2)
    {
        int port = 0;
        SystemAddress reported;
        ReadConnectionTestRequest(data + 1, size - 1, port);
        ReadNatTypeRequest(data + 1, size - 1, reported);
        return;
    }
    Scene scene(true);
    const SystemAddress tester = Loopback(23467);
    scene.m_Manager->SetConnectionTesterAddress("127.0.0.1", tester.port);
    ScriptedNetPeer* testerPeer = gKit.last;
    scene.m_Manager->TestConnection(true, true);
    testerPeer->Queue({kNetMsgConnectionRequestAccepted}, tester);
    testerPeer->Queue(std::vector<uint8_t>(data + 1, data + size), tester);
    scene.m_Manager->NetworkFrameUpdate();
    scene.m_Manager->TestConnection(false, false);
}

// The master server's replies as the client reads them (on the network
// manager's peer or the private query peer), and the program's readers.
void Master(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const SystemAddress masterAddress = Loopback(23470);
    if (data[0] & 1)
    {
        HostTableRequest request;
        ReadHostTableRequest(data + 1, size - 1, request);
        BitStream in(data + 1, size - 1, false);
        HostTable table;
        ReadHostTable(in, table);
        ScriptedNetPeer peer;
        MasterServerSettings settings;
        settings.message = (data[0] & 2) ? "hello" : "";
        MasterServerService service(peer, settings);
        std::vector<uint8_t> bytes(data + 1, data + size);
        NetPacket packet;
        packet.address = masterAddress;
        packet.length = uint32_t(bytes.size());
        packet.data = bytes.empty() ? nullptr : bytes.data();
        service.Handle(packet);
        service.Handle(packet);
        return;
    }
    Scene scene(true);
    MasterServerInterface* master = Object::Produce<MasterServerInterface>();
    ScriptedNetPeer* queryPeer = gKit.last;
    GetGlobalManagerTable().managers[kMasterServerInterfaceSlot] = master;
    master->SetIPAddress("127.0.0.1");
    master->SetPort(masterAddress.port);
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 2)
    {
        scene.m_Peer->Queue(bytes, masterAddress);
        scene.m_Manager->NetworkFrameUpdate();
    }
    else
    {
        master->QueryHostList("kart");
        queryPeer->Queue({kNetMsgConnectionRequestAccepted}, masterAddress);
        queryPeer->Queue(bytes, masterAddress);
        master->NetworkFrameUpdate();
    }
    master->PollHostList();
    GetGlobalManagerTable().managers[kMasterServerInterfaceSlot] = nullptr;
    DeleteObject(master);
}

namespace
{
NetPacket PacketOver(std::vector<uint8_t>& bytes, const SystemAddress& from, uint64_t guid)
{
    NetPacket packet;
    packet.address = from;
    packet.guid = NetGUID(guid);
    packet.length = uint32_t(bytes.size());
    packet.data = bytes.empty() ? nullptr : bytes.data();
    return packet;
}
} // namespace

void Proxy(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const SystemAddress proxy = Loopback(10746);
    if (data[0] & 1)
    {
        ProxiedClientInit init;
        ReadProxiedClientInit(bytes.data(), bytes.size(), init);
        int32_t version;
        uint16_t port;
        ReadProxyServerInitAnswer(bytes.data(), bytes.size(), version, port);
        ScriptedNetPeer peer;
        peer.Startup(64, 1, 0);
        ProxyService service(peer, 0, true);
        std::vector<uint8_t> serverInit = {kNetMsgProxyServerInit, 0, 0, 0, 1};
        NetPacket packet = PacketOver(serverInit, Loopback(23466), 1);
        service.Handle(packet);
        packet = PacketOver(bytes, Loopback(5001), 2);
        service.Handle(packet);
        packet = PacketOver(bytes, Loopback(23466), 1);
        service.Handle(packet);
        return;
    }
    Scene scene(true);
    scene.m_Manager->SetUseProxy(true);
    scene.m_Manager->SetProxyIP("127.0.0.1");
    scene.m_Manager->SetProxyPort(proxy.port);
    BitStream join;
    join.WriteUInt8(kNetMsgProxyClientMessage);
    Loopback(5002).Write(join);
    for (uint8_t b : {131, 0, 0, 0, 1, 0, 0, 0, 1})
        join.WriteUInt8(b);
    scene.m_Peer->Queue(std::vector<uint8_t>(join.GetData(), join.GetData() + join.GetNumberOfBytesUsed()), proxy);
    scene.m_Peer->Queue(bytes, proxy);
    scene.m_Manager->NetworkFrameUpdate();
    scene.m_Manager->SetUseProxy(false);
}

void Nat(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const SystemAddress facilitator = Loopback(50005);
    if (data[0] & 1)
    {
        NetGUID guid;
        netlayer::ReadNatOpenRequest(bytes.data(), bytes.size(), guid);
        netlayer::PunchOrder order;
        netlayer::ReadPunchOrder(bytes.data(), bytes.size(), order);
        netlayer::ReadPunchDatagram(bytes.data(), bytes.size(), guid);
        ScriptedNetPeer peer;
        peer.Startup(64, 1, 0);
        FacilitatorService service(peer);
        std::vector<uint8_t> joined = {kNetMsgNewIncomingConnection};
        NetPacket packet = PacketOver(joined, Loopback(5001), 1);
        service.Handle(packet);
        packet = PacketOver(joined, Loopback(5002), 2);
        service.Handle(packet);
        packet = PacketOver(bytes, Loopback(5001), 1);
        service.Handle(packet);
        std::vector<uint8_t> left = {kNetMsgConnectionLost};
        packet = PacketOver(left, Loopback(5002), 2);
        service.Handle(packet);
        return;
    }
    Scene scene(true);
    scene.m_Manager->Disconnect(0, true);
    scene.m_Manager->SetFacilitatorIP("127.0.0.1");
    scene.m_Manager->ConnectToGUID(NetGUID(2), 0, "pw");
    scene.m_Peer->connected.push_back(facilitator);
    scene.m_Peer->Queue({kNetMsgConnectionRequestAccepted}, facilitator);
    scene.m_Peer->Queue(bytes, (data[0] & 2) ? facilitator : Loopback(5002), NetGUID(2));
    scene.m_Manager->NetworkFrameUpdate();
    scene.m_Manager->SetUseNat(false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size == 0)
        return 0;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    switch (data[0] % 14)
    {
        case 0: Dispatch(rest, restSize, true); break;
        case 1: Dispatch(rest, restSize, false); break;
        case 2: RPC(rest, restSize); break;
        case 3: Handshake(rest, restSize); break;
        case 4: ViewIDs(rest, restSize); break;
        case 5: Packer(rest, restSize); break;
        case 6: Strings(rest, restSize); break;
        case 7: State(rest, restSize); break;
        case 8: Call(rest, restSize); break;
        case 9: Networked(rest, restSize); break;
        case 10: Services(rest, restSize); break;
        case 11: Master(rest, restSize); break;
        case 12: Proxy(rest, restSize); break;
        default: Nat(rest, restSize); break;
    }
    return 0;
}
