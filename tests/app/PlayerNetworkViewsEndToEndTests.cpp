// Network views across player processes: a server and two clients load one
// level whose probe carries scene views (its transform, reliable; its script,
// streaming its own values) and a second object whose transform goes
// unreliably. The first client makes a view of its own, announced by a
// buffered call, that the second client learns of when it joins late. At the
// end the server calls every peer with its final values and each compares.

#include <string>

#include "NetworkPlayersFixture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkView.h"

namespace
{
const char* const kSyncScript = R"(
using System;
using System.IO;
using System.Threading;
using NivexEngine;

public class NetSync : MonoBehaviour
{
    static string Env(string name, string fallback)
    {
        string value = Environment.GetEnvironmentVariable(name);
        return string.IsNullOrEmpty(value) ? fallback : value;
    }

    string role = Env("NIVEX_NET_ROLE", "server");
    string portFile = Env("NIVEX_NET_PORT_FILE", "");
    bool owner = Env("NIVEX_NET_OWNER", "") == "1";
    bool connecting;
    int players;
    int moveFrames;
    bool ownerDone;
    int reportIn = -1;
    int quitIn = -1;
    public int count;
    public string label = "";
    BitStream kept;
    bool triedKept;
    GameObject owned;
    int ownedSteps;

    void Say(string text) { Console.WriteLine("sync: " + text); }
    static string Text(Vector3 v) { return v.x.ToString("R") + "/" + v.y.ToString("R") + "/" + v.z.ToString("R"); }
    static bool Near(Vector3 a, Vector3 b)
    {
        return Math.Abs(a.x - b.x) <= 1e-5f && Math.Abs(a.y - b.y) <= 1e-5f && Math.Abs(a.z - b.z) <= 1e-5f;
    }
    Transform Unreliable() { return GameObject.Find("Unreliable").transform; }

    void Start()
    {
        if (role != "server")
            return;
        int result = (int)Network.InitializeServer(4, 0);
        Say("server start " + result);
        File.WriteAllText(portFile + ".tmp", Network.player.port.ToString());
        File.Move(portFile + ".tmp", portFile);
    }

    void Update()
    {
        Thread.Sleep(5);
        if (quitIn > 0 && --quitIn == 0)
            Application.Quit();
        if (role == "client" && !connecting && File.Exists(portFile) && File.Exists(Env("NIVEX_NET_WAIT_FILE", portFile)))
        {
            connecting = true;
            Say("connect " + (int)Network.Connect("127.0.0.1", int.Parse(File.ReadAllText(portFile))));
        }
        if (role == "server" && players > 0 && moveFrames < 100)
        {
            ++moveFrames;
            transform.position = new Vector3(moveFrames * 0.05f, 1.0f, 2.0f);
            Unreliable().position = new Vector3(0.0f, moveFrames * 0.03f, -1.0f);
            count = moveFrames;
            label = "n" + moveFrames;
        }
        if (kept != null && !triedKept)
        {
            triedKept = true;
            int i = 1;
            try
            {
                kept.Serialize(ref i);
                Say("kept stream still works");
            }
            catch (NullReferenceException)
            {
                Say("kept stream raises NullReferenceException");
            }
        }
        if (owner && owned != null && ownedSteps < 100)
        {
            ++ownedSteps;
            owned.transform.position = new Vector3(ownedSteps * 0.0325f, 0.5f, 0.0f);
            if (ownedSteps == 100)
                networkView.RPC("OwnerDone", RPCMode.Server);
        }
        if (role == "server" && reportIn < 0 && players == 2 && ownerDone && moveFrames == 100)
            reportIn = 200;
        if (reportIn > 0 && --reportIn == 0)
        {
            GameObject ownedCopy = GameObject.Find("Owned");
            networkView.RPC("Final", RPCMode.All, transform.position, Unreliable().position, count, label,
                            ownedCopy != null ? ownedCopy.transform.position : Vector3.zero);
        }
    }

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        stream.Serialize(ref count);
        stream.Serialize(ref label);
        if (kept == null && stream.isWriting)
            kept = stream;
    }

    void OnPlayerConnected(NetworkPlayer player) { ++players; }

    void OnConnectedToServer()
    {
        Say("joined as " + Network.player);
        if (!owner)
            return;
        owned = new GameObject("Owned");
        NetworkView view = owned.AddComponent<NetworkView>();
        view.observed = owned.transform;
        view.viewID = Network.AllocateViewID();
        networkView.RPC("SpawnOwned", RPCMode.OthersBuffered, view.viewID);
        File.WriteAllText(Env("NIVEX_NET_SIGNAL_FILE", "/dev/null"), "spawned");
    }

    [RPC]
    void SpawnOwned(NetworkViewID id, NetworkMessageInfo info)
    {
        owned = new GameObject("Owned");
        NetworkView view = owned.AddComponent<NetworkView>();
        view.observed = owned.transform;
        view.viewID = id;
        Say("spawned " + id + " from " + info.sender + " mine " + id.isMine);
    }

    [RPC]
    void OwnerDone(NetworkMessageInfo info)
    {
        Say("owner done from " + info.sender);
        ownerDone = true;
    }

    [RPC]
    void Final(Vector3 probe, Vector3 unreliable, int serverCount, string serverLabel, Vector3 ownedAtServer)
    {
        Say("probe " + (Near(transform.position, probe) ? "matches " : "differs ") + Text(transform.position));
        Say("unreliable " + (Near(Unreliable().position, unreliable) ? "matches " : "differs ") + Text(Unreliable().position));
        Say("counter " + count + " " + label + " server " + serverCount + " " + serverLabel);
        Say("owned " + (owned != null ? Text(owned.transform.position) : "none") + " at server " + Text(ownedAtServer));
        quitIn = role == "server" ? 60 : 5;
    }
}
)";

class PlayerNetworkViewsEndToEndTest : public NetworkPlayersFixture
{
protected:
    PlayerNetworkViewsEndToEndTest() : NetworkPlayersFixture("NetSync", kSyncScript)
    {
        m_AdjustLevel = [](GameObject& probe, std::vector<GameObject*>& level) {
            auto addView = [](GameObject& go, uint32_t sceneID, int mode, Component* observed) {
                NetworkView* view = Object::Produce<NetworkView>();
                go.AttachComponent(*view);
                view->SetStateSynchronization(mode);
                view->SetObserved(observed);
                view->SetViewID(NetworkViewID::Scene(sceneID));
            };
            addView(probe, 1, kNetworkSyncReliableDeltaCompressed, probe.QueryComponent<Transform>());
            addView(probe, 2, kNetworkSyncReliableDeltaCompressed,
                    probe.FindComponentOfClass(MonoBehaviour::kClassID));
            GameObject* unreliable = NewGameObjectWithComponents("Unreliable", "Transform", nullptr);
            addView(*unreliable, 3, kNetworkSyncUnreliable, unreliable->QueryComponent<Transform>());
            level.push_back(unreliable);
        };
    }

    std::map<std::string, std::string> Role(const char* role, std::map<std::string, std::string> extra = {})
    {
        extra["NIVEX_NET_ROLE"] = role;
        extra["NIVEX_NET_PORT_FILE"] = FilePath("port");
        return extra;
    }
};
} // namespace

TEST_F(PlayerNetworkViewsEndToEndTest, StateAndCallsReachEveryPeer)
{
    size_t server = Start("server", Role("server"));
    size_t first = Start("first", Role("client", {{"NIVEX_NET_OWNER", "1"},
                                                  {"NIVEX_NET_SIGNAL_FILE", FilePath("spawned")}}));
    size_t second = Start("second", Role("client", {{"NIVEX_NET_WAIT_FILE", FilePath("spawned")}}));
    std::string serverOut = Finish(server, 60);
    std::string firstOut = Finish(first, 60);
    std::string secondOut = Finish(second, 60);

    EXPECT_NE(serverOut.find("sync: kept stream raises NullReferenceException"), std::string::npos) << serverOut;
    // The owner's view was announced to the server, and to the late joiner from the buffer.
    EXPECT_NE(serverOut.find("sync: spawned AllocatedID: 50 from 1 mine False"), std::string::npos) << serverOut;
    EXPECT_NE(secondOut.find("sync: spawned AllocatedID: 50 from"), std::string::npos) << secondOut;
    EXPECT_NE(serverOut.find("sync: owner done from 1"), std::string::npos) << serverOut;
    for (const std::string* out : {&firstOut, &secondOut})
    {
        EXPECT_NE(out->find("sync: probe matches 5/1/2"), std::string::npos) << *out;
        EXPECT_NE(out->find("sync: unreliable matches 0/3/-1"), std::string::npos) << *out;
        EXPECT_NE(out->find("sync: counter 100 n100 server 100 n100"), std::string::npos) << *out;
    }
    // The owner's motion reached the server and, through it, the other client.
    for (const std::string* out : {&serverOut, &secondOut})
        EXPECT_NE(out->find("sync: owned 3.25/0.5/0 at server 3.25/0.5/0"), std::string::npos) << *out;
    EXPECT_NE(firstOut.find("sync: owned 3.25/0.5/0"), std::string::npos) << firstOut;
    for (size_t player : {server, first, second})
        EXPECT_TRUE(EndedCleanly(player)) << Output(player);
}
