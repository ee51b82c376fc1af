// A player's script pings the loopback address through the managed Ping and
// reads the measurement as the ping worker completes it.

#include <string>

#include "NetworkPlayersFixture.h"
#include "Runtime/Network/NetworkUtility.h"

namespace
{
// Runs one player whose script measures a loopback ping, destroys another ping twice and finally
// tries an empty address, printing what it reads each time. Update polls for the loopback result
// and gives up after 10 seconds, so the script moves on even when no answer can come. The test
// picks its expected lines by whether the system allows a ping socket.
const char* const kPingScript = R"(
using System;
using System.Threading;
using NivexEngine;

public class PingProbe : MonoBehaviour
{
    Ping loopback;
    Ping empty;
    int frames;
    DateTime started;

    void Say(string text) { Console.WriteLine("probe: " + text); }

    void Start()
    {
        started = DateTime.Now;
        loopback = new Ping("127.0.0.1");
        Say("ip " + loopback.ip);
        // Released twice, then finalized: the record goes once.
        Ping dropped = new Ping("127.0.0.1");
        dropped.DestroyPing();
        dropped.DestroyPing();
        Say("destroyed done " + dropped.isDone + " time " + dropped.time + " ip '" + dropped.ip + "'");
        dropped = null;
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }

    void Update()
    {
        Thread.Sleep(10);
        ++frames;
        // The worker measures the round trip itself; how long the frames
        // take to see it is up to the machine's load.
        if (empty == null && (loopback.isDone || (DateTime.Now - started).TotalSeconds > 10))
        {
            Say("loopback done " + loopback.isDone + " time " + loopback.time);
            empty = new Ping("");
            frames = 0;
        }
        else if (empty != null && frames == 30)
        {
            Say("empty done " + empty.isDone + " time " + empty.time);
            Application.Quit();
        }
    }
}
)";

class PlayerPingEndToEndTest : public NetworkPlayersFixture
{
protected:
    PlayerPingEndToEndTest() : NetworkPlayersFixture("PingProbe", kPingScript) {}
};
} // namespace

TEST_F(PlayerPingEndToEndTest, AScriptPingsLoopbackAndAnEmptyAddressStaysNotDone)
{
    // A single process with no role to play needs no environment variables.
    size_t player = Start("ping", {});
    std::string out = Finish(player, 30);
    EXPECT_TRUE(EndedCleanly(player)) << out;
    EXPECT_NE(out.find("probe: ip 127.0.0.1"), std::string::npos) << out;
    // After being destroyed a ping reads as not done, with time -1 and no address.
    EXPECT_NE(out.find("probe: destroyed done False time -1 ip ''"), std::string::npos) << out;
    if (SystemAllowsPingSocket())
    {
        EXPECT_NE(out.find("probe: loopback done True time "), std::string::npos) << out;
        // The line above accepts any number, so this one rules out a negative time on a finished
        // ping.
        EXPECT_EQ(out.find("probe: loopback done True time -"), std::string::npos) << out;
    }
    else
    {
        // Without a socket the ping never completes and keeps its time of -1.
        EXPECT_NE(out.find("Ping: Error creating socket"), std::string::npos) << out;
        EXPECT_NE(out.find("probe: loopback done False time -1"), std::string::npos) << out;
    }
    EXPECT_NE(out.find("No IP present in PingTime structure."), std::string::npos) << out;
    // The frame count restarts with the empty ping, which is read 30 updates later.
    EXPECT_NE(out.find("probe: empty done False time -1"), std::string::npos) << out;
}
