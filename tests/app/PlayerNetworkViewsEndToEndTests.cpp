// Network views across player processes: a server and two clients load one
// level whose probe carries scene views (its transform, reliable; its script,
// streaming its own values) and a second object whose transform goes
// unreliably. The first client makes a view of its own, announced by a
// buffered call, that the second client learns of when it joins late. At the
// end the server calls every peer with its final values and each compares.

#include <string>

#include "NetworkPlayersFixture.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "tests/Support/ServiceProcess.h"

namespace
{
// Runs three multi-process scenarios in which every process loads the same level and script, and
// environment variables decide which part it plays. The fixture starts the processes and collects
// their output, and each test then searches that output for the lines the scripts printed.
// Processes take turns through small marker files: a client connects once the port file exists
// and, where it is given one, a wait file too. The server writes its port to a temporary name and
// renames it, so a reader finds a whole number. The last scenario reuses the second one's prefab
// and sends its traffic through a proxy process.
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

// Adds three network views to the fixture's level through a hook and hands out the environment for
// each role. The views are part of the level data, so server and clients start with the same ones
// and need no message to agree on them.
class PlayerNetworkViewsEndToEndTest : public NetworkPlayersFixture
{
protected:
    PlayerNetworkViewsEndToEndTest() : NetworkPlayersFixture("NetSync", kSyncScript)
    {
        // The hook captures nothing and gets both the probe and the level's object list from its
        // caller, so it does not depend on when the fixture runs it.
        m_AdjustLevel = [](GameObject& probe, std::vector<GameObject*>& level) {
            // Each view needs its own scene ID. The ID is what ties a view in one process to its
            // counterpart in another, so a duplicate would leave two views claiming the same
            // state.
            auto addView = [](GameObject& go, uint32_t sceneID, int mode, Component* observed) {
                NetworkView* view = Object::Produce<NetworkView>();
                go.AttachComponent(*view);
                view->SetStateSynchronization(mode);
                view->SetObserved(observed);
                view->SetViewID(NetworkViewID::Scene(sceneID));
            };
            // Carries the probe's position. The server's script sets it on 100 updates, and the
            // clients compare where their own probe ended up.
            addView(probe, 1, kNetworkSyncReliableDeltaCompressed, probe.QueryComponent<Transform>());
            // A second view on the same object observes the script instead of the transform. This
            // is what gets OnSerializeNetworkView called, which passes count and then label.
            // Reader and writer run the same method, so the order of the two matches on both
            // sides.
            addView(probe, 2, kNetworkSyncReliableDeltaCompressed,
                    probe.FindComponentOfClass(MonoBehaviour::kClassID));
            // The script looks this object up by the name "Unreliable", so the two must agree. The
            // nullptr ends the list of component names.
            GameObject* unreliable = NewGameObjectWithComponents("Unreliable", "Transform", nullptr);
            // An unreliable state update may be lost without being sent again. The script
            // therefore sets reportIn to 200 after the last move, and 199 further updates of at
            // least 5 ms pass before the server sends its final values, which leaves time for a
            // later update to arrive.
            addView(*unreliable, 3, kNetworkSyncUnreliable, unreliable->QueryComponent<Transform>());
            level.push_back(unreliable);
        };
    }

    // Takes the extra variables by value, so the caller's map stays as it was. The role and port
    // file are set last and win over entries of the same name. Every process gets the same port
    // path: the server writes it and the clients poll it.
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
    // The server comes up with no player to serve. It starts moving its objects once
    // OnPlayerConnected has counted the first client.
    size_t server = Start("server", Role("server"));
    // This client owns the "Owned" object. It writes the signal file after it has sent the
    // buffered SpawnOwned call, so the file's existence means the call is on its way.
    size_t first = Start("first", Role("client", {{"NIVEX_NET_OWNER", "1"},
                                                  {"NIVEX_NET_SIGNAL_FILE", FilePath("spawned")}}));
    // Waits on the very file the first client signals with, so it cannot connect before SpawnOwned
    // was sent. Given a different path here, it would never connect.
    size_t second = Start("second", Role("client", {{"NIVEX_NET_WAIT_FILE", FilePath("spawned")}}));
    // The Final call makes a client quit on its fifth following update and the server on its
    // sixtieth, so the server is still there while the clients handle the call and leave.
    std::string serverOut = Finish(server, 60);
    std::string firstOut = Finish(first, 60);
    std::string secondOut = Finish(second, 60);

    // The script keeps the stream from its first writing callback and uses it again in a later
    // Update. A stream is good only during the callback, and the late use has to raise an
    // exception that the script can catch.
    EXPECT_NE(serverOut.find("sync: kept stream raises NullReferenceException"), std::string::npos) << serverOut;
    // The owner's view was announced to the server, and to the late joiner from the buffer.
    EXPECT_NE(serverOut.find("sync: spawned AllocatedID: 50 from 1 mine False"), std::string::npos) << serverOut;
    // The text stops at "from", so the sender that the late joiner sees is left open. What counts
    // is that it got the same view ID, 50, that the first client allocated.
    EXPECT_NE(secondOut.find("sync: spawned AllocatedID: 50 from"), std::string::npos) << secondOut;
    // The owner sends this on its 100th step. The server starts its countdown only when this has
    // arrived, two players have joined and its own 100 moves are done, so the final values are not
    // taken while something still moves.
    EXPECT_NE(serverOut.find("sync: owner done from 1"), std::string::npos) << serverOut;
    // Only the clients are checked here. The server's own values are the ones being sent, so its
    // comparison with itself would prove nothing.
    for (const std::string* out : {&firstOut, &secondOut})
    {
        // After 100 moves x is 100 * 0.05 = 5, with y and z fixed at 1 and 2. The script's
        // comparison allows a difference of 1e-5, but this text also requires the numbers to print
        // exactly.
        EXPECT_NE(out->find("sync: probe matches 5/1/2"), std::string::npos) << *out;
        // Here y is the moving part: 100 * 0.03 = 3.
        EXPECT_NE(out->find("sync: unreliable matches 0/3/-1"), std::string::npos) << *out;
        // The first pair is the client's own count and label as the stream left them, the second
        // pair came as arguments of the Final call. Equal pairs show that the last streamed state
        // arrived and not just an earlier one.
        EXPECT_NE(out->find("sync: counter 100 n100 server 100 n100"), std::string::npos) << *out;
    }
    // The owner's motion reached the server and, through it, the other client.
    for (const std::string* out : {&serverOut, &secondOut})
        EXPECT_NE(out->find("sync: owned 3.25/0.5/0 at server 3.25/0.5/0"), std::string::npos) << *out;
    // The owner moved this object itself, to 100 * 0.0325 = 3.25, so its line shows the source
    // value. The part about the server's copy is not checked here.
    EXPECT_NE(firstOut.find("sync: owned 3.25/0.5/0"), std::string::npos) << firstOut;
    for (size_t player : {server, first, second})
        EXPECT_TRUE(EndedCleanly(player)) << Output(player);
}

namespace
{
// The first client instantiates a prefab of three views, then destroys it,
// makes a second one and destroys its own objects; the second client joins
// after the first instantiate and gets it from the server's buffer.
const char* const kInstantiateScript = R"(
using System;
using System.IO;
using System.Reflection;
using System.Threading;
using NivexEngine;

public class CubeProbe : MonoBehaviour
{
    static string Ids(GameObject go)
    {
        string text = go.networkView.viewID.ToString();
        for (int i = 0; i < go.transform.childCount; ++i)
            text += "," + go.transform.GetChild(i).gameObject.networkView.viewID;
        return text;
    }

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        Console.WriteLine("spawn: cube from " + info.sender + " ids " + Ids(gameObject));
        string seen = Environment.GetEnvironmentVariable("NIVEX_NET_SEEN_FILE");
        if (!string.IsNullOrEmpty(seen))
            File.AppendAllText(seen, "x");
    }

    void OnDestroy() { Console.WriteLine("spawn: cube destroyed"); }
}

public class NetSpawn : MonoBehaviour
{
    public GameObject prefab;

    static string Env(string name, string fallback)
    {
        string value = Environment.GetEnvironmentVariable(name);
        return string.IsNullOrEmpty(value) ? fallback : value;
    }

    string role = Env("NIVEX_NET_ROLE", "server");
    string portFile = Env("NIVEX_NET_PORT_FILE", "");
    bool owner = Env("NIVEX_NET_OWNER", "") == "1";
    string seenFile = Env("NIVEX_NET_OTHER_SEEN_FILE", "/nonexistent");
    bool connecting;
    bool joined;
    int stage;
    int quitIn = -1;
    GameObject cube;

    void Say(string text) { Console.WriteLine("spawn: " + text); }
    int Seen() { return File.Exists(seenFile) ? File.ReadAllText(seenFile).Length : 0; }

    void Start()
    {
        if (role != "server")
            return;
        Network.InitializeServer(4, 0);
        File.WriteAllText(portFile + ".tmp", Network.player.port.ToString());
        File.Move(portFile + ".tmp", portFile);
    }

    void Update()
    {
        Thread.Sleep(5);
        if (quitIn > 0 && --quitIn == 0)
            Application.Quit();
        if (quitIn < 0 && File.Exists(Env("NIVEX_NET_DONE_FILE", "/nonexistent")))
            quitIn = 100;
        if (role == "client" && !connecting && File.Exists(portFile) && File.Exists(Env("NIVEX_NET_WAIT_FILE", portFile)))
        {
            connecting = true;
            Network.Connect("127.0.0.1", int.Parse(File.ReadAllText(portFile)));
        }
        if (!owner || !joined)
            return;
        if (stage == 0)
        {
            cube = (GameObject)Network.Instantiate(prefab, new Vector3(1, 2, 3), Quaternion.identity, 0);
            Say("instantiated " + (cube != null) + " at " + cube.transform.position.x);
            File.WriteAllText(Env("NIVEX_NET_SIGNAL_FILE", "/dev/null"), "made");
            stage = 1;
        }
        else if (stage == 1 && Seen() >= 1)
        {
            Network.Destroy(cube);
            NetworkPlayer other = new NetworkPlayer();
            typeof(NetworkPlayer).GetField("m_Index", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(other, 2);
            object boxed = other;
            typeof(NetworkPlayer).GetField("m_Index", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(boxed, 2);
            Network.DestroyPlayerObjects((NetworkPlayer)boxed);
            Network.Instantiate(prefab, Vector3.zero, Quaternion.identity, 0);
            stage = 2;
        }
        else if (stage == 2 && Seen() >= 2)
        {
            Network.DestroyPlayerObjects(Network.player);
            File.WriteAllText(Env("NIVEX_NET_DONE_FILE", "/dev/null"), "done");
            stage = 3;
        }
    }

    void OnConnectedToServer() { joined = true; }
}
)";

// Builds a prefab of three objects in the constructor, makes "mainData" refer to it through the
// fixture's hooks, and writes it to its own file in SetUp. The file index and local IDs used on
// the two sides have to agree, because neither file is written with knowledge of the other. A
// derived class may pass another script, as long as its single serialized field is the prefab
// reference.
class PlayerNetworkInstantiateEndToEndTest : public NetworkPlayersFixture
{
public:
    // The script source must hold a CubeProbe class (the prefab's script)
    // and the level probe's class.
    PlayerNetworkInstantiateEndToEndTest(const char* scriptClass = "NetSpawn",
                                         const char* scriptSource = kInstantiateScript)
        : NetworkPlayersFixture(scriptClass, scriptSource)
    {
        // Engine objects are produced right below, before the fixture's SetUp runs, so the engine
        // classes must be registered by now.
        RegisterEngineClassesOnce();
        // The prefab lives in "prefabs.assets" beside "mainData", stored
        // inactive so that it takes no part itself (its copies start
        // active): a root with the probe script and two children, each with
        // a view. Its script asset is stored in "mainData".
        m_CubeScript = Object::Produce<MonoScript>();
        // Names the class as the script source declares it: CubeProbe, outside any namespace.
        // Renaming the class in a script means changing it here too.
        m_CubeScript->SetName("CubeProbe");
        m_CubeScript->SetScriptClassName("CubeProbe");
        m_CubeScript->SetNameSpace("");
        m_CubeScript->SetAssemblyName("Assembly-CSharp.dll");
        // This puts the script asset among the objects of "mainData". SetUp then points the
        // prefab's script reference at it there by kExtraObjectLocalID.
        m_ExtraObjects.push_back(m_CubeScript);
        GameObject* root = NewGameObjectWithComponents("Cube", "Transform", nullptr);
        MonoBehaviour* probe = Object::Produce<MonoBehaviour>();
        probe->SetScript(PPtr<MonoScript>(m_CubeScript));
        root->AttachComponent(*probe);
        // The root has to be the first entry. SetUp numbers the objects in this order starting
        // from 1, and the references from "mainData" expect the root at local ID 1.
        m_Prefab = {root};
        for (const char* name : {"Part1", "Part2"})
        {
            GameObject* part = NewGameObjectWithComponents(name, "Transform", nullptr);
            // The children are attached in the order Part1, Part2. The script prints the root's
            // view ID and then the children's by index, so this order shows in the expected
            // output.
            part->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
            m_Prefab.push_back(part);
        }
        for (GameObject* go : m_Prefab)
        {
            // No view ID is set here, unlike for the scene views. Copies receive theirs when they
            // are instantiated over the network.
            NetworkView* view = Object::Produce<NetworkView>();
            go->AttachComponent(*view);
            view->SetObserved(go->QueryComponent<Transform>());
            go->SetActiveFlagInternal(false);
        }
        // "mainData" reaches the prefab's root as file 1, local ID 1: from
        // the network manager's prefab map and from the script's one field.
        m_AdjustMainDataWriter = [root](SerializedFileWriter& writer) {
            // Index 0 stands for the file being written, so the first external file gets index 1.
            // Adding another reference ahead of this one would send the prefab references to the
            // wrong file.
            SerializedExternalRef prefabs;
            prefabs.pathName = "prefabs.assets";
            writer.AddExternalRef(prefabs);
            writer.MapReference(root->GetInstanceID(), 1, 1);
        };
        // Writes the script's one serialized field, an object reference, as two little-endian
        // 32-bit numbers: file 1, then local ID 1. The bytes are 1 0 0 0 1 0 0 0. A second
        // serialized field in the script would need its bytes appended here.
        for (int32_t value : {1, 1})
            for (int shift = 0; shift < 32; shift += 8)
                m_ScriptFieldBytes.push_back(uint8_t(uint32_t(value) >> shift));
        // The hook is given a slot along with each manager. The slot test must come first, because
        // the cast below is valid for the network manager alone.
        m_AdjustGlobalManager = [root](int slot, Object& manager) {
            if (slot != kNetworkManagerSlot)
                return;
            // The GUID's words become 1, 2, 3 and 4. Every process loads the same map, so the same
            // key leads to the same prefab on each peer.
            AssetGUID guid;
            for (uint32_t w = 0; w < 4; ++w)
                guid.data[w] = w + 1;
            static_cast<NetworkManager&>(manager).GetAssetToPrefabForWriting()[guid] = PPtr<GameObject>(root);
        };
    }

    // Writes "prefabs.assets" after the base class has prepared the data directory, and before a
    // test starts its first player.
    void SetUp() override
    {
        NetworkPlayersFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be tested here
        // before the data directory is used.
        if (IsSkipped())
            return;
        SerializedFileWriter prefabs;
        SerializedExternalRef mainData;
        mainData.pathName = "mainData";
        prefabs.AddExternalRef(mainData);
        // The prefab's MonoBehaviour refers to its script asset, which is stored in the other
        // file. File 1 is "mainData", the one external reference added just above.
        prefabs.MapReference(m_CubeScript->GetInstanceID(), 1, kExtraObjectLocalID);
        std::vector<Object*> objects;
        for (GameObject* go : m_Prefab)
        {
            // Each object is followed by its components, which gives the root 1, its transform,
            // script and view 2 to 4, Part1 with its components 5 to 7, and Part2 with its own 8
            // to 10.
            objects.push_back(go);
            for (int i = 0; i < go->ComponentCount(); ++i)
                objects.push_back(go->GetComponentPtrAtIndex(i));
        }
        // All references are mapped before the first object is added. Objects and components point
        // at each other, as do parent and child transforms, so some references lead to objects
        // that come later in the list.
        for (size_t i = 0; i < objects.size(); ++i)
            prefabs.MapReference(objects[i]->GetInstanceID(), 0, int32_t(i + 1));
        for (size_t i = 0; i < objects.size(); ++i)
            ASSERT_TRUE(prefabs.AddObject(int32_t(i + 1), *objects[i]));
        // The name must equal the external path that "mainData" was given in the constructor.
        ASSERT_TRUE(prefabs.WriteToFile(PathJoin(m_Data, "prefabs.assets")));
    }

    // Made in the constructor and needed again in SetUp for its instance ID.
    MonoScript* m_CubeScript = nullptr;
    // The root, then its two children. The order decides the local IDs in the prefab file.
    std::vector<GameObject*> m_Prefab;

    // Adds the done file to the port file. The owner writes it after its last step, and each
    // process that sees it counts down 100 updates and quits.
    std::map<std::string, std::string> Role(const char* role, std::map<std::string, std::string> extra = {})
    {
        extra["NIVEX_NET_ROLE"] = role;
        extra["NIVEX_NET_PORT_FILE"] = FilePath("port");
        extra["NIVEX_NET_DONE_FILE"] = FilePath("done");
        return extra;
    }
};
} // namespace

// The owner goes through its steps one at a time and waits for the second client between them.
// Each copy that client receives appends one letter to the "seen" file, so a length of 1 allows
// the first destroy and a length of 2 the final one.
TEST_F(PlayerNetworkInstantiateEndToEndTest, APrefabIsMadeAndDestroyedOnEveryPeer)
{
    size_t server = Start("server", Role("server"));
    size_t first = Start("first", Role("client", {{"NIVEX_NET_OWNER", "1"},
                                                  {"NIVEX_NET_SIGNAL_FILE", FilePath("made")},
                                                  {"NIVEX_NET_OTHER_SEEN_FILE", FilePath("seen")}}));
    // The "made" file holds this client back until the first cube exists, which is what makes it a
    // late joiner. It writes the "seen" file that the owner polls.
    size_t second = Start("second", Role("client", {{"NIVEX_NET_WAIT_FILE", FilePath("made")},
                                                    {"NIVEX_NET_SEEN_FILE", FilePath("seen")}}));
    std::string serverOut = Finish(server, 60);
    std::string firstOut = Finish(first, 60);
    std::string secondOut = Finish(second, 60);

    // The call returns the new object at once, already at the requested position, whose x is 1.
    EXPECT_NE(firstOut.find("spawn: instantiated True at 1"), std::string::npos) << firstOut;
    // The same view IDs everywhere; the sender is the peer a copy came
    // from: the first client for the server and itself, the server for the
    // second client (the first cube from the buffer, the second relayed).
    for (const std::string* out : {&serverOut, &firstOut, &secondOut})
    {
        // Compares addresses, not text, to tell which peer's output is being looked at.
        const std::string from = out == &secondOut ? "from 0" : "from 1";
        // One cube takes three consecutive IDs: 50 for the root, 51 and 52 for its parts.
        EXPECT_NE(out->find("spawn: cube " + from + " ids AllocatedID: 50,AllocatedID: 51,AllocatedID: 52"),
                  std::string::npos)
            << *out;
        // The second cube continues at 53 although the first has been destroyed by then, so IDs
        // are not handed out again straight away.
        EXPECT_NE(out->find("spawn: cube " + from + " ids AllocatedID: 53,AllocatedID: 54,AllocatedID: 55"),
                  std::string::npos)
            << *out;
        // Network.Destroy, then DestroyPlayerObjects of the owner's own ID.
        size_t first = out->find("spawn: cube destroyed");
        // The check must stop the test here: with npos, first + 1 would wrap to 0 and the next
        // search would start from the beginning. Inside this loop "first" is a text position and
        // hides the client of the same name.
        ASSERT_NE(first, std::string::npos) << *out;
        EXPECT_NE(out->find("spawn: cube destroyed", first + 1), std::string::npos) << *out;
    }
    // The script builds a player with index 2 by setting the private field on a boxed copy, since
    // a plain struct would be copied and left unchanged. Asking to destroy that player's objects
    // has to be refused with this message.
    EXPECT_NE(firstOut.find("A client can only destroy his own player objects, 2 is a remote player"),
              std::string::npos)
        << firstOut;
    for (size_t player : {server, first, second})
        EXPECT_TRUE(EndedCleanly(player)) << Output(player);
}

namespace
{
// A server and a client that both use the project's proxy program: the
// server's relay, the client's join, a server-made prefab with its state,
// calls both ways, a client-made prefab with its state, and the client's
// leaving as the server sees it.
const char* const kProxyScript = R"(
using System;
using System.IO;
using System.Threading;
using NivexEngine;

public class CubeProbe : MonoBehaviour
{
    bool hello, replied, seen;
    public static bool serverStateArrived, gotReply, clientStateArrived;
    static void Say(string text) { Console.WriteLine("proxy: " + text); }

    void OnNetworkInstantiate(NetworkMessageInfo info) { Say("cube from " + info.sender); }

    [RPC]
    void Hello(string text) { Say("hello " + text); hello = true; }

    [RPC]
    void Reply(string text, NetworkMessageInfo info)
    {
        Say("reply " + text + " from " + info.sender);
        gotReply = true;
    }

    void Update()
    {
        if (Network.isClient && hello && !replied && transform.position.x == 4)
        {
            replied = true;
            serverStateArrived = true;
            Say("state arrived " + transform.position.y + " " + transform.position.z);
            networkView.RPC("Reply", RPCMode.Server, "from client");
        }
        // The client's own cube, moved by the client, as the server sees it.
        if (Network.isServer && !seen && transform.position.x == 10)
        {
            seen = true;
            clientStateArrived = true;
            Say("client state arrived " + transform.position.y + " " + transform.position.z);
        }
        if (Network.isServer && gotReply && clientStateArrived)
            File.WriteAllText(Environment.GetEnvironmentVariable("NIVEX_NET_DONE_FILE"), "done");
    }
}

public class NetProxy : MonoBehaviour
{
    public GameObject prefab;
    string role = Environment.GetEnvironmentVariable("NIVEX_NET_ROLE");
    string portFile = Environment.GetEnvironmentVariable("NIVEX_NET_PORT_FILE");
    bool connecting;
    GameObject cube, own;
    int moveIn = -1;
    int moveOwnIn = -1;
    int quitIn = -1;
    // On the wall clock: with the player's fixed frame time,
    // Time.realtimeSinceStartup counts frames.
    DateTime startedAt = DateTime.UtcNow;

    static void Say(string text) { Console.WriteLine("proxy: " + text); }

    void Start()
    {
        Network.useProxy = true;
        Network.proxyIP = "127.0.0.1";
        Network.proxyPort = int.Parse(Environment.GetEnvironmentVariable("NIVEX_PROXY_PORT"));
        Network.proxyPassword = Environment.GetEnvironmentVariable("NIVEX_PROXY_PASSWORD");
        Network.logLevel = NetworkLogLevel.Full;
        if (role != "server")
            return;
        Say("start " + (int)Network.InitializeServer(4, 0, false));
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        Say("initialized " + player + " relay " + player.port);
        File.WriteAllText(portFile + ".tmp", Network.player.port.ToString());
        File.Move(portFile + ".tmp", portFile);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Say("player " + player + " at " + player.ipAddress + ":" + player.port);
        cube = (GameObject)Network.Instantiate(prefab, new Vector3(1, 2, 3), Quaternion.identity, 0);
        moveIn = 20;
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Say("player left " + player);
        quitIn = 20;
    }

    void OnConnectedToServer() { Say("connected, own port " + Network.player.port); }
    void OnFailedToConnect(NetworkConnectionError error) { Say("failed " + error); Application.Quit(); }

    void Update()
    {
        Thread.Sleep(5);
        if ((DateTime.UtcNow - startedAt).TotalSeconds > 50)
        {
            Say("timed out");
            Application.Quit();
        }
        if (quitIn > 0 && --quitIn == 0)
            Application.Quit();
        if (moveIn > 0 && --moveIn == 0)
        {
            cube.transform.position = new Vector3(4, 5, 6);
            cube.networkView.RPC("Hello", RPCMode.Others, "from server");
        }
        if (role == "client" && CubeProbe.serverStateArrived && own == null)
        {
            own = (GameObject)Network.Instantiate(prefab, new Vector3(7, 8, 9), Quaternion.identity, 0);
            moveOwnIn = 20;
        }
        if (moveOwnIn > 0 && --moveOwnIn == 0)
            own.transform.position = new Vector3(10, 11, 12);
        if (role == "client" && !connecting && File.Exists(portFile))
        {
            connecting = true;
            Say("connect " + (int)Network.Connect("127.0.0.1", int.Parse(File.ReadAllText(portFile))));
        }
        // A client the proxy refuses ends on its failure alone.
        if (role == "client" && quitIn < 0 && Environment.GetEnvironmentVariable("NIVEX_PROXY_PASSWORD") == "ppw" &&
            File.Exists(Environment.GetEnvironmentVariable("NIVEX_NET_DONE_FILE")))
        {
            Network.Disconnect();
            quitIn = 10;
        }
    }
}
)";

// Reuses the prefab and its files with another script. That script declares its own CubeProbe and
// has the prefab as its one serialized field, so the data built by the base class fits it
// unchanged.
class PlayerProxyEndToEndTest : public PlayerNetworkInstantiateEndToEndTest
{
protected:
    PlayerProxyEndToEndTest() : PlayerNetworkInstantiateEndToEndTest("NetProxy", kProxyScript) {}
};
} // namespace

TEST_F(PlayerProxyEndToEndTest, AServerAndItsClientPlayThroughTheProxy)
{
    ServiceProcess proxy;
    // Without a running proxy none of the players could connect, so a failure ends the test here.
    // The password must equal the one in the environment below.
    ASSERT_TRUE(proxy.Start(NIVEX_PROXY, {"--password", "ppw"}));
    // The port is known only once the proxy runs. Role copies this map, so changing the password
    // further down does not reach the players already started.
    std::map<std::string, std::string> environment = {{"NIVEX_PROXY_PORT", std::to_string(proxy.Port())},
                                                      {"NIVEX_PROXY_PASSWORD", "ppw"}};
    size_t server = Start("server", Role("server", environment));
    size_t client = Start("client", Role("client", environment));
    // A client with the wrong proxy password is refused.
    environment["NIVEX_PROXY_PASSWORD"] = "wrong";
    // Reads the same port file and aims at the same server as the good client, so the password is
    // the only difference between them.
    size_t refused = Start("refused", Role("client", environment));
    // The server writes the done file once it has both the reply and the client's moved cube. The
    // client then disconnects, and the server quits 20 updates after it sees the player leave. A
    // run that gets stuck ends itself after 50 seconds.
    std::string clientOut = Finish(client, 60);
    std::string serverOut = Finish(server, 60);
    std::string refusedOut = Finish(refused, 60);

    // The text ends before the port number, which differs from run to run.
    EXPECT_NE(serverOut.find("Successfully initialized relay service from proxy server. Using port "),
              std::string::npos)
        << serverOut;
    EXPECT_NE(serverOut.find("proxy: initialized -2 relay "), std::string::npos) << serverOut;
    // Zero says only that the attempt began without an error. That the join succeeded shows in the
    // line searched for next.
    EXPECT_NE(clientOut.find("proxy: connect 0"), std::string::npos) << clientOut;
    // The server sees the client's own address, not the proxy's.
    size_t at = clientOut.find("proxy: connected, own port ");
    // The position is used to cut out the port, so going on without it would read from a
    // meaningless place.
    ASSERT_NE(at, std::string::npos) << clientOut;
    // 27 is the length of the searched text, so the port starts at at + 27 and ends before the
    // line break. With at = 100 and the break at 132, the length is 132 - 100 - 27 = 5 digits.
    std::string clientPort = clientOut.substr(at + 27, clientOut.find('\n', at) - at - 27);
    EXPECT_NE(serverOut.find("proxy: player 1 at 127.0.0.1:" + clientPort), std::string::npos)
        << serverOut << clientOut;
    // The server made this cube as soon as the player connected, and 0 is the server's player
    // number.
    EXPECT_NE(clientOut.find("proxy: cube from 0"), std::string::npos) << clientOut;
    EXPECT_NE(clientOut.find("proxy: hello from server"), std::string::npos) << clientOut;
    // The cube is created at 1, 2, 3 and moved to 4, 5, 6 after 20 updates. The script reports y
    // and z once x is 4, so these values can only have come as synchronized state.
    EXPECT_NE(clientOut.find("proxy: state arrived 5 6"), std::string::npos) << clientOut;
    // The client replies only after both the Hello call and the moved position have arrived, so
    // this line confirms traffic in both directions.
    EXPECT_NE(serverOut.find("proxy: reply from client from 1"), std::string::npos) << serverOut;
    // The client's own prefab and its state reach the server through the proxy.
    EXPECT_NE(serverOut.find("proxy: cube from 1"), std::string::npos) << serverOut;
    // The same check the other way round: the client's cube starts at 7, 8, 9 and is moved to 10,
    // 11, 12, and the server reports it when x is 10.
    EXPECT_NE(serverOut.find("proxy: client state arrived 11 12"), std::string::npos) << serverOut;
    EXPECT_NE(serverOut.find("A proxied client has disconnected from this server. Player ID 1, IP 127.0.0.1:" +
                             clientPort),
              std::string::npos)
        << serverOut;
    EXPECT_NE(refusedOut.find("The proxy server is using a password and has refused our connection because we did "
                              "not set it correctly."),
              std::string::npos)
        << refusedOut;
    // The refusal reaches the script as a failed connection, and that callback is also what makes
    // this client quit.
    EXPECT_NE(refusedOut.find("proxy: failed InvalidPassword"), std::string::npos) << refusedOut;
    for (size_t player : {server, client, refused})
        EXPECT_TRUE(EndedCleanly(player)) << Output(player);
    // Stopped last, after the players have ended, so that the client's leaving still passes
    // through a running proxy. It has to exit with status 0.
    EXPECT_EQ(proxy.Stop(), 0);
}
