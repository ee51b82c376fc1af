// Players that talk to each other over the loopback address: one script
// starts a server or joins one, as its environment says.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "NetworkPlayersFixture.h"

namespace
{
// One script plays both roles, steered by environment variables. The server writes its port to a
// temporary file and moves it into place, so a client polling with File.Exists never reads half a
// number. Clients hold back until the port file, and the wait file if one is named, exist, which
// lets a test order its players. quitIn counts down once per Update: -1 means no quit is planned,
// and 2 leaves one more full frame before Application.Quit. A refused start or connect call
// schedules the quit itself, since the test waits for the process to end.
const char* const kNetworkScript = R"(
using System;
using System.IO;
using System.Threading;
using NivexEngine;

public class NetProbe : MonoBehaviour
{
    static string Env(string name, string fallback)
    {
        string value = Environment.GetEnvironmentVariable(name);
        return string.IsNullOrEmpty(value) ? fallback : value;
    }

    string role = Env("NIVEX_NET_ROLE", "server");
    string portFile = Env("NIVEX_NET_PORT_FILE", "");
    string password = Env("NIVEX_NET_PASSWORD", "");
    bool connecting;
    bool connected;
    int quitIn = -1;
    int allocateStage;
    int frames;

    void Say(string text) { Console.WriteLine("probe: " + text); }

    void Start()
    {
        Network.logLevel = NetworkLogLevel.Informational;
        if (role != "server")
            return;
        Network.incomingPassword = password;
        int result = (int)Network.InitializeServer(int.Parse(Env("NIVEX_NET_MAX", "4")), int.Parse(Env("NIVEX_NET_LISTEN", "0")));
        Say("server start " + result);
        if (result != 0)
        {
            quitIn = 2;
            return;
        }
        Say("own guid " + Network.player.guid);
        File.WriteAllText(portFile + ".tmp", Network.player.port.ToString());
        File.Move(portFile + ".tmp", portFile);
    }

    void Update()
    {
        Thread.Sleep(5);
        ++frames;
        if (quitIn > 0 && --quitIn == 0)
        {
            Say("quitting");
            Application.Quit();
        }
        if (role == "client" && !connecting && File.Exists(portFile) && File.Exists(Env("NIVEX_NET_WAIT_FILE", portFile)))
        {
            connecting = true;
            int port = int.Parse(File.ReadAllText(portFile));
            string[] hosts = Env("NIVEX_NET_HOSTS", "127.0.0.1").Split(',');
            if (hosts.Length == 1 && hosts[0] == "none")
                hosts = new string[0];
            int result = hosts.Length == 1 ? (int)Network.Connect(hosts[0], port, password) : (int)Network.Connect(hosts, port, password);
            Say("connect " + result);
            if (result != 0)
                quitIn = 2;
        }
        if (connected && Env("NIVEX_NET_ALLOCATE", "") == "1")
            Allocate();
        if (connected && quitIn < 0 && File.Exists(Env("NIVEX_NET_QUIT_AFTER_FILE", "/nonexistent")))
            quitIn = 2;
    }

    void Allocate()
    {
        if (allocateStage == 0)
        {
            NetworkViewID[] ids = new NetworkViewID[101];
            for (int i = 0; i < ids.Length; ++i)
                ids[i] = Network.AllocateViewID();
            bool distinct = true, mine = true;
            for (int i = 0; i < 100; ++i)
            {
                mine &= ids[i].isMine;
                for (int j = 0; j < i; ++j)
                    distinct &= ids[i] != ids[j];
            }
            Say("allocated " + ids[0] + " .. " + ids[99] + " then " + ids[100] + (distinct ? " distinct" : " repeated") + (mine ? " mine" : " foreign"));
            allocateStage = 1;
        }
        else if (allocateStage == 1)
        {
            NetworkViewID id = Network.AllocateViewID();
            if (id != NetworkViewID.unassigned)
            {
                Say("later " + id + (id.isMine ? " mine" : " foreign"));
                allocateStage = 2;
                File.WriteAllText(Env("NIVEX_NET_SIGNAL_FILE", "/dev/null"), "allocated");
            }
        }
    }

    void OnServerInitialized(NetworkPlayer player) { Say("OnServerInitialized " + player); }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Say("OnPlayerConnected " + player + " guid " + player.guid + " ip " + player.ipAddress);
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Say("OnPlayerDisconnected " + player);
        if (player.ToString() == Env("NIVEX_NET_DISCONNECT_AFTER", "-"))
        {
            Network.Disconnect();
            quitIn = 20;
        }
    }

    void OnConnectedToServer()
    {
        connected = true;
        Say("OnConnectedToServer " + Network.player + " server guid " + Network.connections[0].guid + " own guid " + Network.player.guid);
        if (Env("NIVEX_NET_ALLOCATE", "") != "1")
            File.WriteAllText(Env("NIVEX_NET_SIGNAL_FILE", "/dev/null"), "joined");
    }

    void OnDisconnectedFromServer(NetworkDisconnection reason)
    {
        // With the wall-clock time (ms since 1970), which the test compares
        // with the moment it killed the server.
        Say("OnDisconnectedFromServer " + (int)reason + " at " +
            (long)(DateTime.UtcNow - new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc)).TotalMilliseconds);
        if (quitIn < 0)
            quitIn = 2;
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        Say("OnFailedToConnect " + (int)error);
        quitIn = 2;
    }
}
)";

// Server and client share this by default. The tests also search the players' output for it, so it
// has to be a text that would not turn up there by chance.
const char* const kPassword = "pw-5ecret";

// A UDP port on the loopback address that takes datagrams and never answers.
class SilentPort
{
public:
    // The socket stays bound and is never read. Datagrams sent to it are accepted by the system
    // without a reply, so a connecting player has to run into its own timeout, and another program
    // that wants the same port finds it taken.
    SilentPort()
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        // The port is left at zero by the initialisation above, which makes bind pick a free one.
        // Parallel test runs therefore don't compete for a fixed number.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // getsockname reads the length as the buffer size and writes the real one back, so it
        // needs a variable. The call replaces the zero port in address with the one that was
        // picked.
        socklen_t length = sizeof(address);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
    }
    // Closing gives the port back, so the object must outlive the players that are meant to meet
    // silence or a used port.
    ~SilentPort() { close(m_Socket); }
    int Port() const { return m_Port; }

private:
    int m_Socket = -1;
    // In host byte order, ready to be written as decimal text for the script's int.Parse.
    int m_Port = 0;
};

// Returns the word that follows the first occurrence of prefix, up to a space or line end, or an
// empty string if prefix is absent. From "probe: own guid 77\n" the prefix "probe: own guid "
// gives "77". The prefix has to include its trailing space; without it the search for the end
// stops at once and the result is empty.
std::string After(const std::string& text, const std::string& prefix)
{
    size_t at = text.find(prefix);
    if (at == std::string::npos)
        return std::string();
    size_t start = at + prefix.size();
    size_t end = text.find_first_of(" \n", start);
    // If the word ends the text, end is npos; the count is then still larger than what remains,
    // and substr cuts it to the rest of the text.
    return text.substr(start, end - start);
}

class PlayerNetworkEndToEndTest : public NetworkPlayersFixture
{
protected:
    PlayerNetworkEndToEndTest() : NetworkPlayersFixture("NetProbe", kNetworkScript) {}

    // Builds the environment for a server player. The map is taken by value, so the test's own
    // settings are extended in a copy and handed to Start.
    std::map<std::string, std::string> Server(std::map<std::string, std::string> extra = {})
    {
        extra["NIVEX_NET_ROLE"] = "server";
        extra["NIVEX_NET_PORT_FILE"] = FilePath("port");
        // A default only: a password passed by the test wins, even an empty one, because the key's
        // presence is checked and not its value.
        if (!extra.count("NIVEX_NET_PASSWORD"))
            extra["NIVEX_NET_PASSWORD"] = kPassword;
        return extra;
    }
    // Counterpart of Server(): both default to the same port file and password, so a client finds
    // and joins the test's server without further settings.
    std::map<std::string, std::string> Client(std::map<std::string, std::string> extra = {})
    {
        extra["NIVEX_NET_ROLE"] = "client";
        if (!extra.count("NIVEX_NET_PORT_FILE"))
            extra["NIVEX_NET_PORT_FILE"] = FilePath("port");
        if (!extra.count("NIVEX_NET_PASSWORD"))
            extra["NIVEX_NET_PASSWORD"] = kPassword;
        return extra;
    }
    // Stands in for the file a server would write, to point clients at a port where no player
    // listens. It is written in place without a rename, so call it before the clients start.
    void WritePortFile(int port)
    {
        std::string text = std::to_string(port);
        WriteBytesToFile(text.data(), text.size(), FilePath("port"));
    }
};
} // namespace

// The signal files chain the players. The first joins, allocates and writes first-ready; the
// second then joins, which fixes the player IDs as 1 and 2, and writes second-ready; the first
// quits on that. The server sees player 1 leave and disconnects, which in turn ends the second
// client.
TEST_F(PlayerNetworkEndToEndTest, TwoClientsJoinAllocateViewIDsAndLeave)
{
    size_t server = Start("server", Server({{"NIVEX_NET_DISCONNECT_AFTER", "1"}}));
    // With allocation on, the script writes its signal after the later ID has arrived and not on
    // joining. The second client therefore can't start the first one's departure before the
    // allocation checks are through.
    size_t first = Start("first", Client({{"NIVEX_NET_ALLOCATE", "1"},
                                          {"NIVEX_NET_SIGNAL_FILE", FilePath("first-ready")},
                                          {"NIVEX_NET_QUIT_AFTER_FILE", FilePath("second-ready")}}));
    size_t second = Start("second", Client({{"NIVEX_NET_WAIT_FILE", FilePath("first-ready")},
                                            {"NIVEX_NET_SIGNAL_FILE", FilePath("second-ready")}}));
    std::string firstOut = Finish(first, 40);
    std::string secondOut = Finish(second, 40);
    std::string serverOut = Finish(server, 40);

    EXPECT_NE(serverOut.find("Running as server. Player ID is 0."), std::string::npos) << serverOut;
    EXPECT_NE(serverOut.find("probe: OnServerInitialized 0"), std::string::npos) << serverOut;
    EXPECT_NE(serverOut.find("probe: OnPlayerConnected 1 guid "), std::string::npos) << serverOut;
    EXPECT_NE(serverOut.find("probe: OnPlayerConnected 2 guid "), std::string::npos) << serverOut;
    EXPECT_NE(serverOut.find("A client has disconnected from this server. Player ID 1, IP 127.0.0.1:"),
              std::string::npos)
        << serverOut;
    EXPECT_NE(serverOut.find("probe: OnPlayerDisconnected 1"), std::string::npos) << serverOut;

    EXPECT_NE(firstOut.find("Set player ID to 1"), std::string::npos) << firstOut;
    EXPECT_NE(firstOut.find("probe: OnConnectedToServer 1 server guid "), std::string::npos) << firstOut;
    EXPECT_NE(secondOut.find("probe: OnConnectedToServer 2 server guid "), std::string::npos) << secondOut;
    // Each side's GUID for the other is that one's own.
    std::string serverGUID = After(serverOut, "probe: own guid ");
    // After() gives an empty string for a missing line, so without this check two missing GUIDs
    // would compare as equal below.
    EXPECT_FALSE(serverGUID.empty());
    EXPECT_EQ(After(firstOut, "server guid "), serverGUID);
    EXPECT_EQ(After(serverOut, "probe: OnPlayerConnected 1 guid "), After(firstOut, " own guid "));
    EXPECT_NE(serverOut.find("ip 127.0.0.1"), std::string::npos) << serverOut;

    // The script asks for 101 IDs in one frame. The first 100 are 50 to 149; the last call finds
    // none left and returns the unassigned ID, printed as 0. The distinct and mine checks leave
    // that one out.
    EXPECT_NE(firstOut.find("probe: allocated AllocatedID: 50 .. AllocatedID: 149 then AllocatedID: 0 distinct mine"),
              std::string::npos)
        << firstOut;
    EXPECT_NE(firstOut.find("Failed to allocate view id because no NetworkView's were available to allocate from. "
                            "You should increase the minimum client NetworkViewID count."),
              std::string::npos);
    // The script asks again once per frame until it gets a real ID. Numbering goes on where the
    // first hundred ended, at 150.
    EXPECT_NE(firstOut.find("probe: later AllocatedID: 150 mine"), std::string::npos) << firstOut;

    // The server's Disconnect() reaches the remaining client as 19.
    EXPECT_NE(secondOut.find("probe: OnDisconnectedFromServer 19"), std::string::npos) << secondOut;
    // No player may print the password, whether it set it, sent it or checked it. The list holds
    // pointers so that the outputs aren't copied.
    for (const std::string* out : {&serverOut, &firstOut, &secondOut})
        EXPECT_EQ(out->find(kPassword), std::string::npos) << *out;
    for (size_t player : {server, first, second})
        EXPECT_TRUE(EndedCleanly(player)) << Output(player);
}

// The server has room for one client, so the order decides which refusal is seen. The wrong
// password is tried and finished while the place is free; the full server is tried only after
// another client has taken it.
TEST_F(PlayerNetworkEndToEndTest, RefusedJoinsReachTheScriptWithTheirCodes)
{
    size_t server = Start("server", Server({{"NIVEX_NET_MAX", "1"}}));
    size_t wrong = Start("wrong", Client({{"NIVEX_NET_PASSWORD", "not-it"}}));
    std::string wrongOut = Finish(wrong, 30);
    size_t first = Start("first", Client({{"NIVEX_NET_SIGNAL_FILE", FilePath("first-ready")},
                                          {"NIVEX_NET_QUIT_AFTER_FILE", FilePath("full-done")}}));
    // Without this wait the next client could take the single place itself and would not be
    // refused.
    ASSERT_TRUE(WaitForFile(FilePath("first-ready"), 30));
    size_t full = Start("full", Client());
    std::string fullOut = Finish(full, 30);
    // The content doesn't matter, as the script only checks that the file exists. It releases the
    // first client, which kept the place occupied until now.
    WriteBytesToFile("x", 1, FilePath("full-done"));
    Finish(first, 30);
    // This server has no player ID set to disconnect after, so it would run on; the signal ends
    // it.
    kill(m_Processes[server].pid, SIGTERM);
    std::string serverOut = Finish(server, 10);

    EXPECT_NE(wrongOut.find("The remote system is using a password and has refused our connection because we did "
                            "not set the correct password."),
              std::string::npos)
        << wrongOut;
    EXPECT_NE(wrongOut.find("probe: OnFailedToConnect 23"), std::string::npos) << wrongOut;
    EXPECT_NE(fullOut.find("The system we attempted to connect to is not accepting new connections."),
              std::string::npos)
        << fullOut;
    EXPECT_NE(fullOut.find("probe: OnFailedToConnect 18"), std::string::npos) << fullOut;
    // The refused client must not have shown up in the server's script as a second player.
    EXPECT_EQ(serverOut.find("probe: OnPlayerConnected 2"), std::string::npos) << serverOut;
    // This client was given another password, so finding the right one here would mean that it
    // came from the server.
    EXPECT_EQ(wrongOut.find(kPassword), std::string::npos);
    EXPECT_EQ(serverOut.find(kPassword), std::string::npos);
}

// Four players run side by side, none waiting for another, and each fails in its own way: no
// answer from one host, a port in use, an empty host list, and a list in which no host answers.
TEST_F(PlayerNetworkEndToEndTest, ConnectAndStartFailures)
{
    // Declared first and kept to the end of the test, so the port stays taken while all four
    // players run.
    SilentPort silent;
    WritePortFile(silent.Port());
    size_t noAnswer = Start("silent", Client());
    // The start fails with -2 and the script returns before it writes a port, so the port file
    // keeps naming the silent port for the clients.
    size_t usedPort = Start("used", Server({{"NIVEX_NET_LISTEN", std::to_string(silent.Port())},
                                            {"NIVEX_NET_PORT_FILE", FilePath("unused")}}));
    // The script turns "none" into an array of length zero and passes it to the overload for
    // lists, which refuses it in the call itself with -4.
    size_t emptyList = Start("empty", Client({{"NIVEX_NET_HOSTS", "none"}}));
    // Two hosts also select the overload for lists. Here the failure comes later through
    // OnFailedToConnect, with -5 where a single silent host gives 15.
    size_t onlySilent = Start("only-silent", Client({{"NIVEX_NET_HOSTS", "127.0.0.1,127.0.0.2"}}));
    std::string usedOut = Finish(usedPort, 30);
    std::string emptyOut = Finish(emptyList, 30);
    std::string silentOut = Finish(noAnswer, 30);
    std::string onlySilentOut = Finish(onlySilent, 30);

    EXPECT_NE(silentOut.find("The connection request to 127.0.0.1:" + std::to_string(silent.Port()) +
                             " failed. Are you sure the server can be connected to?"),
              std::string::npos)
        << silentOut;
    EXPECT_NE(silentOut.find("probe: OnFailedToConnect 15"), std::string::npos) << silentOut;
    EXPECT_NE(usedOut.find("probe: server start -2"), std::string::npos) << usedOut;
    EXPECT_NE(emptyOut.find("probe: connect -4"), std::string::npos) << emptyOut;
    EXPECT_NE(onlySilentOut.find("Unable to connect internally to NAT target(s), no response."), std::string::npos)
        << onlySilentOut;
    EXPECT_NE(onlySilentOut.find("probe: OnFailedToConnect -5"), std::string::npos) << onlySilentOut;
}

TEST_F(PlayerNetworkEndToEndTest, AListJoinsTheHostThatAnswersAndAKilledServerIsLost)
{
    size_t server = Start("server", Server());
    // Names under .invalid are reserved never to resolve, so the join has to come from the second
    // entry.
    size_t client = Start("client", Client({{"NIVEX_NET_HOSTS", "server.invalid,127.0.0.1"},
                                            {"NIVEX_NET_SIGNAL_FILE", FilePath("joined")}}));
    ASSERT_TRUE(WaitForFile(FilePath("joined"), 30));
    // SIGKILL leaves the server no chance to say goodbye, so the client can learn of the loss only
    // from the silence.
    kill(m_Processes[server].pid, SIGKILL);
    // Wall-clock milliseconds since 1970, the same scale the script prints, because the two
    // moments are taken in different processes.
    const long long killedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    Finish(server, 5);
    std::string clientOut = Finish(client, 30);
    EXPECT_NE(clientOut.find("Received pong from 127.0.0.1:"), std::string::npos) << clientOut;
    EXPECT_NE(clientOut.find("probe: OnConnectedToServer 1"), std::string::npos) << clientOut;
    // The silence is noticed after the peer's ten seconds without an answer,
    // measured where the script hears of it (the player's shut-down after
    // it is no part of the timeout).
    const std::string lost = After(clientOut, "probe: OnDisconnectedFromServer 20 at ");
    // The searched text contains the code 20, so a regular disconnect with 19 would leave this
    // empty too. It must stop the test here, as stoll throws on an empty string.
    ASSERT_FALSE(lost.empty()) << clientOut;
    const long long noticedMs = std::stoll(lost);
    // The silence starts at the last answer, which may be a little before the kill: with 400 ms
    // between them, ten seconds of silence measure as about 9600. The upper bound leaves room for
    // a slow machine.
    EXPECT_GT(noticedMs - killedMs, 9000) << clientOut;
    EXPECT_LT(noticedMs - killedMs, 15000) << clientOut;
}
