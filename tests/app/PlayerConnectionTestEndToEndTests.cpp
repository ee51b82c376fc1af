// A player's script runs the connection test against the project's tester
// program on loopback through Network.TestConnectionNAT and the tester's
// address and port.

#include <string>

#include "NetworkPlayersFixture.h"
#include "tests/Support/ServiceProcess.h"

namespace
{
// Start sets the tester's port and address before it calls TestConnectionNAT, so the test goes to
// loopback and not to the default host. Update then polls TestConnection once a frame. With 5 ms
// of sleep each, 1500 frames give the answer at least 7.5 seconds; after that the script reports
// Undetermined and quits instead of polling on. The reported flag keeps the result to one print if
// more frames follow Quit.
const char* const kConnectionTestScript = R"(
using System;
using System.Threading;
using NivexEngine;

public class TesterProbe : MonoBehaviour
{
    int frames;
    bool reported;

    void Say(string text) { Console.WriteLine("probe: " + text); }

    void Start()
    {
        Say("default " + Network.connectionTesterIP + ":" + Network.connectionTesterPort);
        Network.connectionTesterPort = int.Parse(Environment.GetEnvironmentVariable("NIVEX_TESTER_PORT"));
        Network.connectionTesterIP = "127.0.0.1";
        Say("tester " + Network.connectionTesterIP + ":" + Network.connectionTesterPort);
        Say("first " + Network.TestConnectionNAT());
    }

    void Update()
    {
        Thread.Sleep(5);
        ++frames;
        ConnectionTesterStatus status = Network.TestConnection();
        if (!reported && (status != ConnectionTesterStatus.Undetermined || frames > 1500))
        {
            reported = true;
            Say("result " + status + " " + (int)status);
            Say("stored " + Network.TestConnection());
            Application.Quit();
        }
    }
}
)";

class PlayerConnectionTestEndToEndTest : public NetworkPlayersFixture
{
protected:
    PlayerConnectionTestEndToEndTest() : NetworkPlayersFixture("TesterProbe", kConnectionTestScript) {}
};
} // namespace

TEST_F(PlayerConnectionTestEndToEndTest, TheScriptGetsTheNatTypeTheTesterAnswers)
{
    ServiceProcess tester;
    // The tester must run before the player starts, because its port is handed over in the
    // player's environment.
    ASSERT_TRUE(tester.Start(NIVEX_CONNECTION_TESTER, {"--nat-type", "1"}));
    size_t player = Start("player", {{"NIVEX_TESTER_PORT", std::to_string(tester.Port())}});
    std::string out = Finish(player, 40);
    EXPECT_TRUE(EndedCleanly(player)) << out;
    // The default host is never looked up, so the address stays unassigned.
    EXPECT_NE(out.find("probe: default 255.255.255.255:10737"), std::string::npos) << out;
    EXPECT_NE(out.find("probe: tester 127.0.0.1:" + std::to_string(tester.Port())), std::string::npos) << out;
    // The call that starts the test returns before an answer has arrived.
    EXPECT_NE(out.find("probe: first Undetermined"), std::string::npos) << out;
    // The tester's type 1 reaches the script as enum value 7, so both name and number are checked.
    EXPECT_NE(out.find("probe: result NatFullCone 7"), std::string::npos) << out;
    // Asking again after the result repeats it.
    EXPECT_NE(out.find("probe: stored NatFullCone"), std::string::npos) << out;
    EXPECT_EQ(tester.Stop(), 0);
}
