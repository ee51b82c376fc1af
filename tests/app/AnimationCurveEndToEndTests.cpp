// A script's curve field stored in a level, read by the player and evaluated
// by the script with its wrap modes, beside a curve the script makes itself.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScriptedPlayerFixture.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// The done flag limits the output to the first Update, however many frames run. The public field
// `stored` takes its curve from the level, while the Linear curve never passes through
// serialization.
const char* const kCurveScript = R"(
using NivexEngine;

public class CurveProbe : MonoBehaviour
{
    public AnimationCurve stored;
    bool done;

    void Update()
    {
        if (done)
            return;
        done = true;
        System.Console.WriteLine("curve probe at 0.5 = " + stored.Evaluate(0.5f));
        System.Console.WriteLine("curve probe at 1.25 = " + stored.Evaluate(1.25f));
        System.Console.WriteLine("curve probe linear at 1 = " + AnimationCurve.Linear(0, 0, 2, 4).Evaluate(1));
    }
}
)";

class AnimationCurveEndToEnd : public ScriptedPlayerFixture
{
protected:
    AnimationCurveEndToEnd() : ScriptedPlayerFixture("nivex-player-curve", "CurveProbe", kCurveScript) {}
};
} // namespace

TEST_F(AnimationCurveEndToEnd, AStoredCurveFieldEvaluatesWithItsWrapModes)
{
    // With slope 1 at both keys, the segment from (0, 0) to (1, 1) is a straight line, so 0.5
    // evaluates to 0.5. Looping past the last key folds 1.25 back to 0.25; a clamped curve would
    // give 1 there.
    AnimationCurve curve;
    Keyframe first(0.0f, 0.0f);
    first.inSlope = first.outSlope = 1.0f;
    Keyframe second(1.0f, 1.0f);
    second.inSlope = second.outSlope = 1.0f;
    curve.AddKey(first);
    curve.AddKey(second);
    curve.SetPostInfinity(kWrapLoop);
    // The field's bytes are produced before WriteMainData builds the level that the player loads.
    MemoryCacher store(m_ScriptFieldBytes, 0);
    BinaryWriteTransfer transfer;
    transfer.Attach(store);
    curve.Transfer(transfer);
    transfer.Finish();  // the private flag is not stored

    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    PlayerRun run = Run("--headless --frames 3 '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("byteSize"), std::string::npos) << run.output;
    // The trailing newline makes each match exact: a result such as 0.51 would fail. The last
    // value lies halfway along the line from (0, 0) to (2, 4), hence 2.
    EXPECT_NE(run.output.find("curve probe at 0.5 = 0.5\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("curve probe at 1.25 = 0.25\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("curve probe linear at 1 = 2\n"), std::string::npos) << run.output;
}
