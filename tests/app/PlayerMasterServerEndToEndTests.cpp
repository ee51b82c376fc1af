// Two players and the project's master server program on loopback: the
// server player registers its game, the client player lists it through
// MasterServer.PollHostList and reads every field of the host record.

#include <string>

#include "NetworkPlayersFixture.h"
#include "Runtime/Network/NetworkUtility.h"
#include "tests/Support/ServiceProcess.h"

namespace
{
// A host row needs an address besides 127.0.0.1.
bool HasOutsideAddress()
{
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    // GetIPs fills the rows from the front and returns how many it used, so only the first count
    // rows may be read; the rest of the array is uninitialised. With no rows at all the answer is
    // false, the same as with loopback alone.
    int count = GetIPs(addresses);
    for (int i = 0; i < count; ++i)
        if (std::string(addresses[i]) != "127.0.0.1")
            return true;
    return false;
}

// Both players run this one script, and NIVEX_ROLE picks the part. The two sides meet through
// marker files named after NIVEX_SIGNAL: the server writes ".registered" once its registration has
// succeeded, and the client writes ".listed" once it has printed the host record, which lets the
// server quit. Until a host turns up, the client repeats its request whenever half a second has
// passed on the player's clock. Either side gives up after 30 seconds, so a broken exchange still
// ends and leaves its output to read.
const char* const kMasterServerScript = R"(
using System;
using System.IO;
using System.Threading;
using NivexEngine;

public class MasterProbe : MonoBehaviour
{
    bool server;
    float nextQuery;
    string signal;
    // Deadlines on the wall clock: with the player's fixed frame time,
    // Time.realtimeSinceStartup counts frames, and a loaded machine makes
    // frames slower than the test's own waits.
    DateTime startedAt = DateTime.UtcNow;

    bool PastDeadline() { return (DateTime.UtcNow - startedAt).TotalSeconds > 30; }

    void Say(string text) { Console.WriteLine("probe: " + text); }

    void Start()
    {
        server = Environment.GetEnvironmentVariable("NIVEX_ROLE") == "server";
        signal = Environment.GetEnvironmentVariable("NIVEX_SIGNAL");
        Say("default " + MasterServer.ipAddress + ":" + MasterServer.port + " " + MasterServer.updateRate);
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = int.Parse(Environment.GetEnvironmentVariable("NIVEX_MASTER_PORT"));
        if (server)
        {
            Say("services " + Network.natFacilitatorIP + ":" + Network.natFacilitatorPort + " " + Network.proxyIP +
                ":" + Network.proxyPort + " " + Network.useNat + " " + Network.useProxy + " [" + Network.proxyPassword + "]");
            Network.proxyIP = "127.0.0.1";
            Network.proxyPort = 1234;
            Network.natFacilitatorIP = "127.0.0.2";
            Network.natFacilitatorPort = 1235;
            Network.proxyPassword = "ppw";
            Say("set " + Network.proxyIP + ":" + Network.proxyPort + " " + Network.natFacilitatorIP + ":" +
                Network.natFacilitatorPort + " [" + Network.proxyPassword + "]");
            Network.incomingPassword = "pw";
            Network.InitializeServer(8, 0, false);
        }
    }

    void OnServerInitialized()
    {
        MasterServer.RegisterHost("kart", "Kart night", "bring snacks");
    }

    void OnMasterServerEvent(MasterServerEvent e)
    {
        Say("event " + e);
        if (e == MasterServerEvent.RegistrationSucceeded)
            File.WriteAllText(signal + ".registered", "");
    }

    void Update()
    {
        Thread.Sleep(5);
        if (server)
        {
            if (File.Exists(signal + ".listed") || PastDeadline())
                Application.Quit();
            return;
        }
        if (PastDeadline())
        {
            Say("no host listed");
            Application.Quit();
        }
        HostData[] hosts = MasterServer.PollHostList();
        if (hosts.Length == 0)
        {
            if (Time.realtimeSinceStartup > nextQuery)
            {
                nextQuery = Time.realtimeSinceStartup + 0.5f;
                MasterServer.RequestHostList("kart");
            }
            return;
        }
        HostData h = hosts[0];
        Say("host " + hosts.Length + " [" + h.gameType + "] [" + h.gameName + "] " + h.connectedPlayers + "/" +
            h.playerLimit + " nat " + h.useNat + " password " + h.passwordProtected + " [" + h.comment + "] port " +
            h.port + " ips " + h.ip.Length + " first " + h.ip[0] + " guid " + (h.guid.Length > 0));
        MasterServer.ClearHostList();
        Say("cleared " + MasterServer.PollHostList().Length);
        File.WriteAllText(signal + ".listed", "");
        Application.Quit();
    }
}
)";

// Supplies only the component's class name and its script. The test itself starts the players,
// since their order and their environments differ.
class PlayerMasterServerEndToEndTest : public NetworkPlayersFixture
{
protected:
    PlayerMasterServerEndToEndTest() : NetworkPlayersFixture("MasterProbe", kMasterServerScript) {}
};
} // namespace

// The order of steps carries this test: master server, then the server player, then a wait for its
// registration, and only then the client. The "probe:" lines the script prints are the evidence,
// so a change to a Say call in the script needs the matching change here.
TEST_F(PlayerMasterServerEndToEndTest, AClientListsTheGameAServerRegistered)
{
    // Checked before any process is started, because GTEST_SKIP returns from the test at once.
    if (!HasOutsideAddress())
        GTEST_SKIP() << "this machine has no IPv4 address besides 127.0.0.1; a host row needs one";

    ServiceProcess master;
    ASSERT_TRUE(master.Start(NIVEX_MASTER_SERVER, {}));
    // A path prefix rather than a file: the script appends ".registered" and ".listed" to it.
    std::string signal = FilePath("signal");
    // One map serves both players, with NIVEX_ROLE overwritten between the two starts. The port
    // can be read only after the master server has started.
    std::map<std::string, std::string> environment = {{"NIVEX_MASTER_PORT", std::to_string(master.Port())},
                                                      {"NIVEX_SIGNAL", signal}};
    environment["NIVEX_ROLE"] = "server";
    size_t server = Start("server", environment);
    // The client must not start before the game is registered. The server player has also read its
    // role by the time this file appears, as it does so in Start, ahead of registering.
    ASSERT_TRUE(WaitForFile(signal + ".registered", 30)) << Output(server);
    environment["NIVEX_ROLE"] = "client";
    size_t client = Start("client", environment);
    // The client is collected first because its last act, writing ".listed", is what lets the
    // server player quit. The limit of 40 leaves room beyond the script's own 30-second deadline,
    // so a player that gives up can still print its reason and end by itself.
    std::string clientOut = Finish(client, 40);
    std::string serverOut = Finish(server, 40);
    // A clean end alone proves little: a script that runs into its deadline quits through
    // Application.Quit as well. The searches of the output below show what really happened.
    EXPECT_TRUE(EndedCleanly(client)) << clientOut;
    EXPECT_TRUE(EndedCleanly(server)) << serverOut;
    // The default host is never looked up.
    EXPECT_NE(serverOut.find("probe: default :23466 10"), std::string::npos) << serverOut;
    EXPECT_NE(serverOut.find("probe: event RegistrationSucceeded"), std::string::npos) << serverOut;
    // The service settings: defaults never looked up, then what the script set.
    EXPECT_NE(serverOut.find("probe: services 255.255.255.255:50005 255.255.255.255:10746 False False []"),
              std::string::npos)
        << serverOut;
    // Printed by reading the properties back after assigning them, so this covers both the setters
    // and the getters.
    EXPECT_NE(serverOut.find("probe: set 127.0.0.1:1234 127.0.0.2:1235 [ppw]"), std::string::npos) << serverOut;
    EXPECT_NE(clientOut.find("probe: event HostListReceived"), std::string::npos) << clientOut;
    // The script asks for 8 connections and no other player ever joins, yet the record reads 1/9:
    // the serving player is counted in both numbers, 0 + 1 and 8 + 1. The password flag comes from
    // setting incomingPassword before InitializeServer, and nat False from its third argument. The
    // text stops at "port " because the script serves on port 0 and so names no fixed number to
    // compare with.
    EXPECT_NE(clientOut.find("probe: host 1 [kart] [Kart night] 1/9 nat False password True [bring snacks] port "),
              std::string::npos)
        << clientOut;
    EXPECT_NE(clientOut.find(" guid True"), std::string::npos) << clientOut;
    // The first address in the record must not be loopback, which is why the test needs a machine
    // with another address.
    EXPECT_EQ(clientOut.find("first 127.0.0.1"), std::string::npos) << clientOut;
    // The script polls again straight after ClearHostList, so this shows that the local list was
    // emptied and not merely left unread.
    EXPECT_NE(clientOut.find("probe: cleared 0"), std::string::npos) << clientOut;
    // Stopped only after both players have ended, so that neither sees its master server disappear
    // during the run.
    EXPECT_EQ(master.Stop(), 0);
}

namespace
{
// A server player against two master server programs: the first redirects
// its registration to the second, which then goes away.
const char* const kRedirectScript = R"(
using System;
using System.IO;
using System.Threading;
using NivexEngine;

public class RedirectProbe : MonoBehaviour
{
    string signal = Environment.GetEnvironmentVariable("NIVEX_SIGNAL");
    // On the wall clock: with the player's fixed frame time,
    // Time.realtimeSinceStartup counts frames, which come fast.
    DateTime startedAt = DateTime.UtcNow;

    void Say(string text) { Console.WriteLine("probe: " + text); }

    void Start()
    {
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = int.Parse(Environment.GetEnvironmentVariable("NIVEX_MASTER_PORT"));
        Network.logLevel = NetworkLogLevel.Informational;
        MasterServer.RequestHostList("no such game");
        Network.InitializeServer(8, 0, false);
    }

    void OnServerInitialized() { MasterServer.RegisterHost("kart", "Redirected", ""); }

    void OnMasterServerEvent(MasterServerEvent e)
    {
        Say("event " + e + " at " + MasterServer.port);
        if (e == MasterServerEvent.RegistrationSucceeded)
            File.WriteAllText(signal + ".registered", "");
    }

    void OnFailedToConnectToMasterServer(NetworkConnectionError error)
    {
        Say("master failed " + error);
        Application.Quit();
    }

    void Update()
    {
        Thread.Sleep(5);
        if ((DateTime.UtcNow - startedAt).TotalSeconds > 45)
            Application.Quit();
    }
}
)";

// Runs the redirect script in a single server player. That player ends when its master server
// connection fails, with a 45-second deadline as the fallback.
class PlayerMasterServerRedirectEndToEndTest : public NetworkPlayersFixture
{
protected:
    PlayerMasterServerRedirectEndToEndTest() : NetworkPlayersFixture("RedirectProbe", kRedirectScript) {}
};
} // namespace

TEST_F(PlayerMasterServerRedirectEndToEndTest, ARedirectedRegistrationLandsAnewAndALostMasterIsReported)
{
    if (!HasOutsideAddress())
        GTEST_SKIP() << "this machine has no IPv4 address besides 127.0.0.1; a host row needs one";
    // The second program has to start first, because its port goes into the first one's command
    // line.
    ServiceProcess second;
    ASSERT_TRUE(second.Start(NIVEX_MASTER_SERVER, {}));
    const std::string secondAt = "127.0.0.1:" + std::to_string(second.Port());
    ServiceProcess first;
    // The address after "--redirect" is where host updates are sent on to, and the last argument
    // is the facilitator address. Both come back in the player's messages checked below.
    ASSERT_TRUE(first.Start(NIVEX_MASTER_SERVER, {"--redirect", secondAt, "127.0.0.1:50123"}));
    std::string signal = FilePath("signal");
    // The player is told only the first program's port, so it can reach the second one only by
    // following the redirect.
    size_t server = Start("server", {{"NIVEX_MASTER_PORT", std::to_string(first.Port())}, {"NIVEX_SIGNAL", signal}});
    // Stopping the second program before the registration has landed would test a failed redirect
    // instead of a lost connection.
    ASSERT_TRUE(WaitForFile(signal + ".registered", 30)) << Output(server);
    // The master the registration went to goes away.
    EXPECT_EQ(second.Stop(), 0);
    // The player quits from OnFailedToConnectToMasterServer, so this normally returns soon after
    // the attempt to reconnect has failed.
    std::string out = Finish(server, 40);
    EXPECT_TRUE(EndedCleanly(server)) << out;
    // The reply to the script's request for "no such game", made before it starts serving. The
    // text must match the player's output letter for letter.
    EXPECT_NE(out.find("Unkown game type"), std::string::npos) << out;
    EXPECT_NE(out.find("Redirecting master server host updates to " + secondAt), std::string::npos) << out;
    EXPECT_NE(out.find("Changing facilitator location to 127.0.0.1:50123"), std::string::npos) << out;
    // The script prints MasterServer.port as it stands when the event arrives. It was set to the
    // first program's port, so finding the second's here shows that the redirect changed the
    // setting and that the registration succeeded after it.
    EXPECT_NE(out.find("probe: event RegistrationSucceeded at " + std::to_string(second.Port())), std::string::npos)
        << out;
    // The position is kept so that the failed reconnection is looked for only after this message.
    size_t lost = out.find("Lost connection to master server, reconnecting and resending host info");
    ASSERT_NE(lost, std::string::npos) << out;
    // Reconnecting finds nobody there.
    EXPECT_NE(out.find("The connection request to master server at " + secondAt +
                           " failed. Are you sure it can be connected to?",
                       lost),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("probe: master failed ConnectionFailed"), std::string::npos) << out;
    // The first program runs through the whole test, so the failure above comes from the second
    // one's absence alone.
    EXPECT_EQ(first.Stop(), 0);
}

namespace
{
// A server player registers, disconnects, stays quiet for five seconds at an
// update rate of one second, then serves and registers again. The player runs
// with a fixed frame time, so Time.realtimeSinceStartup counts frames, not
// seconds; the master server client's update interval and its guard against
// repeated registrations follow the wall clock, and so does this script.
const char* const kReregisterScript = R"(
using System;
using System.Threading;
using NivexEngine;

public class ReregisterProbe : MonoBehaviour
{
    int registrations;
    DateTime startedAt = DateTime.UtcNow;
    DateTime disconnectedAt = DateTime.MinValue;
    bool disconnected, servingAgain;

    void Say(string text) { Console.WriteLine("probe: " + text); }

    void Start()
    {
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = int.Parse(Environment.GetEnvironmentVariable("NIVEX_MASTER_PORT"));
        MasterServer.updateRate = 1;
        Network.InitializeServer(8, 0, false);
    }

    void OnServerInitialized() { MasterServer.RegisterHost("kart", "Kart night", ""); }

    void OnMasterServerEvent(MasterServerEvent e)
    {
        Say("event " + e);
        if (e != MasterServerEvent.RegistrationSucceeded)
            return;
        if (++registrations == 1)
        {
            Say("disconnecting");
            Network.Disconnect();
            disconnectedAt = DateTime.UtcNow;
            disconnected = true;
        }
        else
        {
            Say("registered again");
            Application.Quit();
        }
    }

    void OnFailedToConnectToMasterServer(NetworkConnectionError error) { Say("master failed " + error); }

    void Update()
    {
        Thread.Sleep(5);
        DateTime now = DateTime.UtcNow;
        if (disconnected && !servingAgain && (now - disconnectedAt).TotalSeconds > 5)
        {
            servingAgain = true;
            Say("serving again");
            Network.InitializeServer(8, 0, false);
        }
        if ((now - startedAt).TotalSeconds > 90)
        {
            Say("timed out");
            Application.Quit();
        }
    }
}
)";

// Needs one player and no marker files, as the script moves from step to step on its own events
// and the wall clock.
class PlayerMasterServerReregisterEndToEndTest : public NetworkPlayersFixture
{
protected:
    PlayerMasterServerReregisterEndToEndTest() : NetworkPlayersFixture("ReregisterProbe", kReregisterScript) {}
};
} // namespace

// The player's output is cut at two of the script's own messages, "disconnecting" and "serving
// again", and the piece between them must hold nothing else. With an update rate of 1 and a pause
// of over five seconds, several updates would have fallen due in that time if the client still
// sent them.
TEST_F(PlayerMasterServerReregisterEndToEndTest, ADisconnectedServerStaysQuietAndRegistersAgainLater)
{
    ServiceProcess master;
    ASSERT_TRUE(master.Start(NIVEX_MASTER_SERVER, {}));
    size_t server = Start("server", {{"NIVEX_MASTER_PORT", std::to_string(master.Port())}});
    // The limit of 120 lies above the script's 90-second deadline, so a stuck run prints "timed
    // out" and quits before the test stops waiting.
    std::string out = Finish(server, 120);
    EXPECT_TRUE(EndedCleanly(server)) << out;
    size_t disconnected = out.find("probe: disconnecting\n");
    size_t again = out.find("probe: serving again\n");
    // Both positions must be valid before the substr below: std::string::substr throws when its
    // start is past the end, and npos would also spoil the length.
    ASSERT_NE(disconnected, std::string::npos) << out;
    ASSERT_NE(again, std::string::npos) << out;
    // Between the two, the player printed nothing at all.
    EXPECT_EQ(out.substr(disconnected, again - disconnected), "probe: disconnecting\n") << out;
    // These two cover the whole run, including the second registration, and not just the quiet
    // stretch.
    EXPECT_EQ(out.find("master failed"), std::string::npos) << out;
    EXPECT_EQ(out.find("Internal error"), std::string::npos) << out;
    // Searched from "serving again" on, so the second registration has to follow the second start.
    // It also tells success from a timeout, which ends just as cleanly.
    EXPECT_NE(out.find("probe: registered again\n", again), std::string::npos) << out;
    EXPECT_EQ(master.Stop(), 0);
}
