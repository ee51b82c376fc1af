// The player run with a C# script of the game that reads what the player
// settings and the device give it: the screen orientation the settings
// start with, and the device identifier.

#include <gtest/gtest.h>

#include <string>

#include "ScriptedPlayerFixture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const char* const kSettingsScript = R"(
using NivexEngine;

public class SettingsProbe : MonoBehaviour
{
    void Start()
    {
        System.Console.WriteLine("orientation [" + (int)iPhoneSettings.screenOrientation + "]");
        System.Console.WriteLine("identifier [" + iPhoneSettings.uniqueIdentifier + "]");
        iPhoneSettings.screenCanDarken = false;
        iPhoneSettings.screenCanDarken = true;
        Application.Quit();
    }
}
)";

class PlayerSettingsEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerSettingsEndToEndTest() : ScriptedPlayerFixture("nivex-player-settings", "SettingsProbe", kSettingsScript) {}

    // The run with the settings' default orientation and product name.
    PlayerRun RunWith(int defaultOrientation, const std::string& productName)
    {
        std::string data = PathJoin(m_Folder, "Data" + std::to_string(m_Runs++));
        CreateDirectory(data);
        m_AdjustGlobalManager = [&](int slot, Object& manager) {
            if (slot != kPlayerSettingsSlot)
                return;
            static_cast<PlayerSettings&>(manager).defaultScreenOrientation = defaultOrientation;
            static_cast<PlayerSettings&>(manager).productName = productName;
        };
        EXPECT_TRUE(MakeManagedFolder(data));
        EXPECT_TRUE(WriteMainData(data));
        m_AdjustGlobalManager = nullptr;
        return Run("--headless --frames 10 --frame-time 0.02 '" + data + "'");
    }

    int m_Runs = 0;
};
} // namespace

// The four settings values map to their orientations; any other value starts
// in portrait, the setting's default.
TEST_F(PlayerSettingsEndToEndTest, TheDefaultOrientationStartsTheScreenAndAnInvalidOneIsPortrait)
{
    const struct
    {
        int setting;
        const char* orientation;
    } cases[] = {{0, "1"}, {2, "4"}, {7, "1"}, {-1, "1"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting);
        PlayerRun run = RunWith(c.setting, "Game" + std::to_string(c.setting));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(PrintedValue(run.output, "orientation"), c.orientation) << run.output;
    }
}

// The identifier is the machine's hashed with the game's name: shaped like
// it, never it, stable across runs and different between games.
TEST_F(PlayerSettingsEndToEndTest, TheDeviceIdentifierIsAPerGameDigestOfTheMachineIdentifier)
{
    std::string machine;
    if (!ReadStringFromFile(machine, "/etc/machine-id"))
        GTEST_SKIP() << "no machine identifier here";
    machine = machine.substr(0, machine.find_first_of("\r\n"));
    std::string first = PrintedValue(RunWith(0, "First").output, "identifier");
    std::string again = PrintedValue(RunWith(0, "First").output, "identifier");
    std::string second = PrintedValue(RunWith(0, "Second").output, "identifier");
    EXPECT_EQ(first.size(), machine.size()) << first;
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(first, machine);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, second);
}
