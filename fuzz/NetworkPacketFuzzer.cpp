// Reads arbitrary bytes as network input. The first byte picks the reader:
//   0 one packet through the network manager's dispatch on a server, from a
//     client that has joined it;
//   1 the same on a client, from the server it joined;
//   2 an RPC packet through the call registry;
//   3 the layer's handshake messages and ping datagrams;
//   4 view IDs, one after another;
//   5 the state packer, every value kind, without and with a base taken
//     from the input;
//   6 bit-stream strings and addresses.
// The rest is the input. Nothing may crash, read past the input or allocate
// for a count the input cannot hold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Network/ENetHandshake.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetRPC.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/ScriptedNetPeer.h"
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

void Dispatch(const uint8_t* data, size_t size, bool asServer)
{
    NetworkManager* manager = Object::Produce<NetworkManager>();
    ScriptedNetPeer* peer = gKit.last;
    const SystemAddress server = Loopback(23466), client = Loopback(5001);
    if (asServer)
    {
        manager->InitializeServer(4, 23466, false);
        peer->Queue({131, 0, 0, 0, 1}, client);
    }
    else
    {
        manager->Connect("127.0.0.1", 23466, 0, "");
        peer->Queue({kNetMsgConnectionRequestAccepted}, server);
        BitStream join;
        join.WriteUInt8(129);
        for (uint32_t word : {1u, 0u, 1u, 50u, 2u, 1u, 2u})
            join.WriteUInt32(word);
        peer->Queue(std::vector<uint8_t>(join.GetData(), join.GetData() + join.GetNumberOfBytesUsed()), server);
    }
    manager->NetworkFrameUpdate();
    peer->Queue(std::vector<uint8_t>(data, data + size), asServer ? client : server);
    manager->NetworkFrameUpdate();
    manager->AllocateViewID();
    DeleteObject(manager);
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size == 0)
        return 0;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    switch (data[0] % 7)
    {
        case 0: Dispatch(rest, restSize, true); break;
        case 1: Dispatch(rest, restSize, false); break;
        case 2: RPC(rest, restSize); break;
        case 3: Handshake(rest, restSize); break;
        case 4: ViewIDs(rest, restSize); break;
        case 5: Packer(rest, restSize); break;
        default: Strings(rest, restSize); break;
    }
    return 0;
}
