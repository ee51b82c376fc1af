// Two players and the project's facilitator program on loopback: a server
// that uses NAT keeps a connection to the facilitator; a client asks for an
// unknown GUID first, tries a host record without NAT (by address, with a
// wrong password), then joins the password-protected server by its GUID
// through a host record with NAT; the facilitator ends and the server
// reconnects.

#include <string>

#include "NetworkPlayersFixture.h"
#include "tests/Support/ServiceProcess.h"

namespace
{
const char* const kNatScript = R"(
using System;
using System.IO;
using System.Threading;
using NivexEngine;

public class NatProbe : MonoBehaviour
{
    string role = Environment.GetEnvironmentVariable("NIVEX_ROLE");
    string signal = Environment.GetEnvironmentVariable("NIVEX_SIGNAL");
    int stage;
    bool wroteGuid;
    // On the wall clock: with the player's fixed frame time,
    // Time.realtimeSinceStartup counts frames, which a loaded machine makes
    // slower than the test's own waits (a facilitator's silence alone takes
    // ten seconds to notice).
    DateTime startedAt = DateTime.UtcNow;

    void Say(string text) { Console.WriteLine("nat: " + text); }

    void Start()
    {
        Network.natFacilitatorIP = "127.0.0.1";
        Network.natFacilitatorPort = int.Parse(Environment.GetEnvironmentVariable("NIVEX_FACILITATOR_PORT"));
        Network.logLevel = NetworkLogLevel.Informational;
        if (role != "server")
            return;
        Network.incomingPassword = "pw";
        Say("start " + (int)Network.InitializeServer(4, 0, true) + " nat " + Network.useNat);
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        Say("failed " + error);
        if (stage != 1 && stage != 2)
            return;
        // A record without NAT goes by its address (here with a wrong
        // password); one with NAT by its GUID.
        HostData host = new HostData();
        host.useNat = stage == 2;
        host.guid = File.ReadAllText(signal + ".guid");
        host.ip = new string[] { "127.0.0.1" };
        host.port = int.Parse(File.ReadAllText(signal + ".port"));
        Say("by host record " + host.useNat + " " + (int)Network.Connect(host, stage == 2 ? "pw" : "wrong"));
        ++stage;
    }

    void OnConnectedToServer()
    {
        Say("connected");
        File.WriteAllText(signal + ".joined", "");
    }

    void OnPlayerConnected(NetworkPlayer player) { Say("player " + player); }

    void Update()
    {
        Thread.Sleep(5);
        if (File.Exists(signal + ".quit") || (DateTime.UtcNow - startedAt).TotalSeconds > 90)
        {
            Network.Disconnect();
            Application.Quit();
            return;
        }
        if (role == "server" && !wroteGuid)
        {
            wroteGuid = true;
            File.WriteAllText(signal + ".port", Network.player.port.ToString());
            File.WriteAllText(signal + ".tmp", Network.player.guid);
            File.Move(signal + ".tmp", signal + ".guid");
        }
        if (role == "client" && stage == 0 && File.Exists(signal + ".guid"))
        {
            stage = 1;
            Say("unknown " + (int)Network.Connect("12345678901234567890", "pw"));
        }
    }
}
)";

class PlayerNatEndToEndTest : public NetworkPlayersFixture
{
protected:
    PlayerNatEndToEndTest() : NetworkPlayersFixture("NatProbe", kNatScript) {}

    // Waits until the player's output holds the text (bounded).
    bool WaitForOutput(size_t index, const std::string& text, int timeoutSeconds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Output(index).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};
} // namespace

TEST_F(PlayerNatEndToEndTest, AClientJoinsAServerByItsGUIDThroughTheFacilitator)
{
    ServiceProcess facilitator;
    ASSERT_TRUE(facilitator.Start(NIVEX_FACILITATOR, {}));
    const std::string at = "127.0.0.1:" + std::to_string(facilitator.Port());
    const std::string signal = FilePath("signal");
    std::map<std::string, std::string> environment = {{"NIVEX_FACILITATOR_PORT", std::to_string(facilitator.Port())},
                                                      {"NIVEX_SIGNAL", signal}};
    environment["NIVEX_ROLE"] = "server";
    size_t server = Start("server", environment);
    ASSERT_TRUE(WaitForOutput(server, "Connected to facilitator at " + at, 20)) << Output(server);
    environment["NIVEX_ROLE"] = "client";
    size_t client = Start("client", environment);
    ASSERT_TRUE(WaitForFile(signal + ".joined", 30)) << Output(client) << Output(server);

    // The facilitator goes away; the server connects again.
    EXPECT_EQ(facilitator.Stop(), 0);
    EXPECT_TRUE(WaitForOutput(server, "Connection lost to NAT facilitator, reconnecting.", 20)) << Output(server);
    WriteText("signal.quit", "");
    std::string clientOut = Finish(client, 30);
    std::string serverOut = Finish(server, 30);

    EXPECT_NE(serverOut.find("nat: start 0 nat True"), std::string::npos) << serverOut;
    // The unknown GUID parses and the facilitator does not know it.
    EXPECT_NE(clientOut.find("nat: unknown 0"), std::string::npos) << clientOut;
    EXPECT_NE(clientOut.find("NAT target 12345678901234567890 not connected to NAT facilitator " + at),
              std::string::npos)
        << clientOut;
    EXPECT_NE(clientOut.find("nat: failed NATTargetNotConnected"), std::string::npos) << clientOut;
    // A host record without NAT goes by its address: the server itself
    // refuses the wrong password.
    size_t direct = clientOut.find("nat: by host record False 0");
    ASSERT_NE(direct, std::string::npos) << clientOut;
    EXPECT_NE(clientOut.find("The remote system is using a password and has refused our connection because we did "
                             "not set the correct password.",
                             direct),
              std::string::npos)
        << clientOut;
    // With NAT it goes by its GUID, and the password given joins the
    // protected server: the facilitator heard of the unknown GUID and of
    // this one only.
    EXPECT_NE(clientOut.find("nat: by host record True 0"), std::string::npos) << clientOut;
    const std::string request = "Sent connect request to facilitator at " + at;
    size_t requests = 0;
    for (size_t pos = clientOut.find(request); pos != std::string::npos; pos = clientOut.find(request, pos + 1))
        ++requests;
    EXPECT_EQ(requests, 2u) << clientOut;
    EXPECT_NE(clientOut.find("Doing NAT punch through to "), std::string::npos) << clientOut;
    EXPECT_NE(clientOut.find("Successfully performed NAT punchthrough to 127.0.0.1:"), std::string::npos) << clientOut;
    EXPECT_NE(clientOut.find("nat: connected"), std::string::npos) << clientOut;
    EXPECT_NE(serverOut.find("Successfully accepted NAT punchthrough connection from 127.0.0.1:"), std::string::npos)
        << serverOut;
    EXPECT_NE(serverOut.find("nat: player 1"), std::string::npos) << serverOut;
    EXPECT_TRUE(EndedCleanly(client)) << clientOut;
    EXPECT_TRUE(EndedCleanly(server)) << serverOut;
}
