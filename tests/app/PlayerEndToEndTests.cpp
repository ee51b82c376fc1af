// The player run as a program, headless, on the sample data and on broken
// data folders.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "PlayerProcessFixture.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
class PlayerEndToEndTest : public PlayerProcessFixture
{
protected:
    PlayerEndToEndTest() : PlayerProcessFixture("/tmp/nivex-player-test-XXXXXX") {}

    // A data folder of the test's own, sharing the build's managed assemblies.
    std::string MakeDataFolder(const std::vector<unsigned char>* mainData)
    {
        std::string folder = PathJoin(m_Folder, "Data");
        CreateDirectory(folder);
        std::string managed = PathJoin(NIVEX_SAMPLE_DATA_FOLDER, "Managed");
        EXPECT_EQ(symlink(managed.c_str(), PathJoin(folder, "Managed").c_str()), 0);
        if (mainData != nullptr)
        {
            EXPECT_TRUE(WriteBytesToFile(mainData->data(), mainData->size(), PathJoin(folder, "mainData")));
        }
        return folder;
    }

    std::vector<unsigned char> SampleMainData()
    {
        std::string path = PathJoin(NIVEX_SAMPLE_DATA_FOLDER, "mainData");
        std::vector<unsigned char> bytes(size_t(GetFileLength(path)));
        EXPECT_TRUE(ReadFromFile(path, bytes.data(), bytes.size()));
        return bytes;
    }
};
} // namespace

TEST_F(PlayerEndToEndTest, RunsTenFramesOfTheSampleDataAndExitsCleanly)
{
    PlayerRun run = Run("--headless --frames 10 --frame-time 0.02");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("-> applicationDidFinishLaunching()\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationDidBecomeActive()\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()\n"), std::string::npos) << run.output;
}

TEST_F(PlayerEndToEndTest, AScreenshotShowsTheClearColour)
{
    std::string shot = PathJoin(m_Folder, "frame2.png");
    PlayerRun run = Run("--headless --frames 3 --size 64x96 --screenshot 2:'" + shot + "' '" +
                        std::string(NIVEX_SAMPLE_DATA_FOLDER) + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Screenshot of frame 2 written to " + shot), std::string::npos) << run.output;

    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(ReadPNGFile(shot, width, height, rgba));
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 96);
    // (32, 64, 96), within what a 565 colour buffer keeps.
    const int expected[3] = {32, 64, 96};
    for (size_t pixel : {size_t(0), size_t(64 * 48 + 32), size_t(64 * 96 - 1)})
    {
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(int(rgba[pixel * 4 + channel]), expected[channel], 8) << "pixel " << pixel;
        EXPECT_EQ(rgba[pixel * 4 + 3], 255);
    }
}

TEST_F(PlayerEndToEndTest, AMissingMainDataEndsStartUp)
{
    std::string folder = MakeDataFolder(nullptr);
    PlayerRun run = Run("--headless --frames 1 '" + folder + "'");
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("No mainData file was found, quitting player!\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("   engine intialization failed\n"), std::string::npos) << run.output;
}

TEST_F(PlayerEndToEndTest, AnEmptyOrCorruptMainDataEndsStartUpWithoutACrash)
{
    std::vector<unsigned char> sample = SampleMainData();
    ASSERT_GT(sample.size(), 64u);
    std::vector<unsigned char> truncated(sample.begin(), sample.begin() + sample.size() / 2);
    std::vector<unsigned char> garbage(sample.size());
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = (unsigned char)(i * 131 + 7);
    std::vector<unsigned char> headerOnly(sample.begin(), sample.begin() + 12);

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {{"empty", {}}, {"truncated", truncated}, {"garbage", garbage}, {"header only", headerOnly}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeleteFileOrFolderRecursive(PathJoin(m_Folder, "Data"));
        std::string folder = MakeDataFolder(&c.bytes);
        PlayerRun run = Run("--headless --frames 1 '" + folder + "'");
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("   engine intialization failed\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("PlayerInitEngineNoGraphics settings: Could not preload global game manager #0"),
                  std::string::npos)
            << run.output;
    }
}

TEST_F(PlayerEndToEndTest, TheCommandLineIsExplainedAndCheckedBeforeStarting)
{
    PlayerRun help = Run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--frames", "--headless", "--screenshot", "--frame-time", "--help"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;

    for (const char* bad : {"--frames 0", "--frames", "--frame-time -1", "--screenshot 3", "--bogus", "a b"})
    {
        PlayerRun run = Run(bad);
        EXPECT_EQ(run.status, 1) << bad;
        EXPECT_EQ(run.output.find("applicationDidFinishLaunching"), std::string::npos) << bad;
    }
}
