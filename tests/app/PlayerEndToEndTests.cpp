// The player run as a program, headless, on the sample data and on broken
// data folders.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "app/PlayScript.h"
#include "Support/GoldenImage.h"
#include "PlayerProcessFixture.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/lib/DefaultSkin.h"

namespace
{
bool HasReportedLine(const std::string& output);

class PlayerEndToEndTest : public PlayerProcessFixture
{
protected:
    PlayerEndToEndTest() : PlayerProcessFixture("nivex-player-test") {}

    // The sample data run headless in a 64 x 96 window at a fixed frame time
    // of 0.02 s, one frame past the screenshot's; the picture, top row first,
    // or nothing (with a failure) when the run or the file went wrong.
    std::vector<unsigned char> SampleScreenshot(int frame)
    {
        const std::string shot = PathJoin(m_Folder, "frame" + std::to_string(frame) + ".png");
        PlayerRun run = Run("--headless --frames " + std::to_string(frame + 1) + " --frame-time 0.02 --size 64x96 " +
                            "--screenshot " + std::to_string(frame) + ":'" + shot + "' '" +
                            std::string(NIVEX_SAMPLE_DATA_FOLDER) + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Screenshot of frame " + std::to_string(frame) + " written to " + shot),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(HasReportedLine(run.output)) << run.output;
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        if (!ReadPNGFile(shot, width, height, rgba) || width != 64 || height != 96)
        {
            ADD_FAILURE() << "no 64 x 96 screenshot at " << shot << ": " << run.output;
            return std::vector<unsigned char>();
        }
        return rgba;
    }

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

namespace
{
// Whether the output holds a line the engine reported (every logged message,
// error or not, ends in its file and line); the sample data logs nothing. The
// device's extension list is passed over: names like "GL_KHR_no_error" are
// not reports.
bool HasReportedLine(const std::string& output)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("GL_", 0) == 0)
            continue;
        if (line.find("(Filename: ") != std::string::npos || line.find("rror") != std::string::npos ||
            line.find("xception") != std::string::npos)
            return true;
    }
    return false;
}
} // namespace

TEST_F(PlayerEndToEndTest, RunsTenFramesOfTheSampleDataAndExitsCleanly)
{
    // A screenshot asked for frames 10 and 11: the first shows the tenth
    // frame was drawn, the second that no eleventh was.
    std::string tenth = PathJoin(m_Folder, "10.png");
    std::string eleventh = PathJoin(m_Folder, "11.png");
    PlayerRun run = Run("--headless --frames 10 --frame-time 0.02 --screenshot 10:'" + tenth + "' --screenshot 11:'" +
                        eleventh + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("-> applicationDidFinishLaunching()\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationDidBecomeActive()\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Screenshot of frame 10 written to " + tenth), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Screenshot of frame 11"), std::string::npos) << run.output;
    EXPECT_TRUE(FileExists(tenth));
    EXPECT_FALSE(FileExists(eleventh));
    EXPECT_NE(run.output.find("-> applicationWillTerminate()\n"), std::string::npos) << run.output;
    EXPECT_FALSE(HasReportedLine(run.output)) << run.output;
}

// Without a device (OpenAL's ALSA backend alone, over an ALSA configuration
// that names none) the game runs on without sound, and the only word of it
// is one console line: neither ALSA nor OpenAL Soft prints its own
// complaints.
TEST_F(PlayerEndToEndTest, WithoutASoundDeviceOneLineSaysSoundIsOff)
{
    std::string config = PathJoin(m_Folder, "alsoft-alsa.conf");
    std::string alsa = PathJoin(m_Folder, "asound.conf");
    std::string text = "[general]\ndrivers = alsa\n";
    ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), config));
    ASSERT_TRUE(WriteBytesToFile("", 0, alsa));
    PlayerRun run = Run("--headless --frames 5 --frame-time 0.02", std::string(),
                        "ALSOFT_CONF='" + config + "' ALSA_CONFIG_PATH='" + alsa + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()\n"), std::string::npos) << run.output;

    const std::string notice = "Sound: no output device; the game runs silent.";
    std::istringstream lines(run.output);
    int notices = 0;
    std::string others;
    for (std::string line; std::getline(lines, line);)
    {
        if (line == notice)
            ++notices;
        else
            others += line + "\n";
    }
    // A console line, without a report's location trailer.
    EXPECT_EQ(run.output.find("(Filename:"), std::string::npos) << run.output;
    EXPECT_EQ(notices, 1) << run.output;
    EXPECT_EQ(others.find("ALSA"), std::string::npos) << run.output;
    EXPECT_EQ(others.find("AL lib"), std::string::npos) << run.output;
    EXPECT_EQ(others.find("ALSOFT"), std::string::npos) << run.output;
    EXPECT_FALSE(HasReportedLine(others)) << run.output;
}

// A relative data folder runs exactly like its absolute form, from any
// working directory.
TEST_F(PlayerEndToEndTest, RelativeDataFoldersRunFromAnyWorkingDirectory)
{
    // The sample data under a name holding a space, beside a folder to run from.
    std::string spaced = PathJoin(m_Folder, "game data");
    ASSERT_EQ(symlink(NIVEX_SAMPLE_DATA_FOLDER, spaced.c_str()), 0);
    std::string sub = PathJoin(m_Folder, "sub");
    ASSERT_TRUE(CreateDirectory(sub));
    std::string sampleParent = PathParentDirectory(NIVEX_SAMPLE_DATA_FOLDER);
    std::string sampleName = PathLastComponent(NIVEX_SAMPLE_DATA_FOLDER);
    struct Case
    {
        std::string workingDirectory;
        std::string dataFolder;
    };
    const Case cases[] = {
        {sampleParent, sampleName},
        {sampleParent, "./" + sampleName},
        {sampleParent, "./" + sampleName + "/"},
        {m_Folder, "game data"},
        {m_Folder, "./game data"},
        {m_Folder, "sub/../game data"},
        {sub, "../game data"},
        {sub, "./../sub/../game data"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.workingDirectory + " : " + c.dataFolder);
        std::string shot = PathJoin(m_Folder, "shot" + std::to_string(index++) + ".png");
        PlayerRun run = Run("--headless --frames 1 --screenshot 1:'" + shot + "' '" + c.dataFolder + "'",
                            c.workingDirectory);
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Screenshot of frame 1 written to"), std::string::npos) << run.output;
        EXPECT_FALSE(HasReportedLine(run.output)) << run.output;
    }
}

// A folder that is not there, or holds no "mainData", is named in its
// absolute form.
TEST_F(PlayerEndToEndTest, AMissingDataFolderIsNamedInItsAbsoluteForm)
{
    PlayerRun missing = Run("--headless --frames 1 'sub/../no such folder'", m_Folder);
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("   The data folder " + PathJoin(m_Folder, "no such folder") + " does not exist\n"),
              std::string::npos)
        << missing.output;
    EXPECT_NE(missing.output.find("   engine intialization failed\n"), std::string::npos) << missing.output;

    MakeDataFolder(nullptr);
    PlayerRun empty = Run("--headless --frames 1 ./Data", m_Folder);
    EXPECT_EQ(empty.status, 1) << empty.output;
    EXPECT_NE(empty.output.find("No mainData file was found, quitting player!\n   (looked for it in " +
                                PathJoin(m_Folder, "Data") + ")\n"),
              std::string::npos)
        << empty.output;
}

// The sample scene: a lit ground plane, a cube, a sphere, a bent skinned
// tube and a particle fountain seen by the main camera on its background
// colour (49, 77, 121); a fixed frame time makes the fountain's births the
// same on every run.
TEST_F(PlayerEndToEndTest, AScreenshotShowsTheSampleScene)
{
    const std::vector<unsigned char> rgba = SampleScreenshot(2);
    ASSERT_FALSE(rgba.empty());
    const int width = 64, height = 96;
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/sample-scene-64x96.png", width, height, rgba));

    // Within what a 565 colour buffer keeps.
    const int kTolerance = 8;
    const int background[3] = {49, 77, 121};
    // The bottom-right corner lies under the menu's button, which the layout
    // places at (16, 56, 80, 40) from the top left (the fixed area's corner:
    // the margins of the button and its row pass up to the area, which has
    // no parent to apply them); its left edge shows its image's outline.
    const int corners[3][2] = {{0, 0}, {0, 95}, {63, 95}};
    for (const int* corner : corners)
    {
        const ColorRGBA32 c = PixelOf(rgba, width, height, corner[0], corner[1]);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(int(c[channel]), background[channel], kTolerance) << corner[0] << ", " << corner[1];
    }
    const DefaultSkinTexture* button = FindDefaultSkinTexture(11006);
    ASSERT_NE(nullptr, button);
    const ColorRGBA32 edge = PixelOf(rgba, width, height, 16, height - 1 - 80);
    const ColorRGBA32 face = PixelOf(rgba, width, height, 30, height - 1 - 64);
    for (int channel = 0; channel < 3; ++channel)
    {
        EXPECT_NEAR(int(edge[channel]), int(button->outline[channel]), kTolerance) << "the button's left edge";
        EXPECT_NEAR(int(face[channel]), int(button->fill[channel]), kTolerance) << "the button's face";
    }
    // The cube's front face, centre (0, 0.5, -0.5) seen from (0, 1, -10) with
    // a 60 degree field of view: lit by the white light tilted 70 degrees
    // down (n . l = cos 70) under the ambient grey 0.2 (halved on the
    // device), doubled by the diffuse combiner.
    const float cameraHeight = 1.0f, cubeCentreHeight = 0.5f, distance = 9.5f;
    const float ndcY = (cubeCentreHeight - cameraHeight) / distance / std::tan(30.0f * 3.14159265f / 180.0f);
    const int probeY = int((ndcY + 1.0f) * 0.5f * float(height));
    const int lit = std::min(255, int(255.0f * 2.0f * (0.1f + std::cos(70.0f * 3.14159265f / 180.0f)) + 0.5f));
    const ColorRGBA32 cube = PixelOf(rgba, width, height, 32, probeY);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(int(cube[channel]), lit, kTolerance) << "cube probe at y " << probeY;

    // The skinned tube at x = 2.5, posed in the file with its upper half
    // turned towards -x at the joint (y = 1): the bent half covers x = 1.9 at
    // the joint's height, and where the straight half would stand (x = 2.5,
    // y = 1.8) the background shows.
    auto columnOf = [&](float x) {
        const float aspect = float(width) / float(height);
        return int((x / 9.7f / (std::tan(30.0f * 3.14159265f / 180.0f) * aspect) + 1.0f) * 0.5f * float(width));
    };
    auto rowOf = [&](float y) {
        return int(((y - cameraHeight) / 9.7f / std::tan(30.0f * 3.14159265f / 180.0f) + 1.0f) * 0.5f * float(height));
    };
    const ColorRGBA32 bent = PixelOf(rgba, width, height, columnOf(1.9f), rowOf(1.0f));
    const ColorRGBA32 straight = PixelOf(rgba, width, height, columnOf(2.5f), rowOf(1.8f));
    EXPECT_GT(std::abs(int(bent.r) - background[0]), kTolerance) << "the bent half of the tube";
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(int(straight[channel]), background[channel], kTolerance) << "above the joint";

    // The monitor up on the left, (-2.7 .. -1.7, 2 .. 3) at z = 0, ten units
    // from the camera, shows unlit what the monitor camera (0, 0.5, -3)
    // draws into its render texture: high up its yellow clear, low down the
    // ground below its horizon, lit white (n . l = sin 70, doubled).
    auto monitorColumn = [&](float x) {
        const float aspect = float(width) / float(height);
        return int((x / 10.0f / (std::tan(30.0f * 3.14159265f / 180.0f) * aspect) + 1.0f) * 0.5f * float(width));
    };
    auto monitorRow = [&](float y) {
        return int(((y - cameraHeight) / 10.0f / std::tan(30.0f * 3.14159265f / 180.0f) + 1.0f) * 0.5f * float(height));
    };
    const ColorRGBA32 sky = PixelOf(rgba, width, height, monitorColumn(-2.5f), monitorRow(2.9f));
    const ColorRGBA32 ground = PixelOf(rgba, width, height, monitorColumn(-2.5f), monitorRow(2.1f));
    const int yellow[3] = {255, 255, 0}, white[3] = {255, 255, 255};
    for (int channel = 0; channel < 3; ++channel)
    {
        EXPECT_NEAR(int(sky[channel]), yellow[channel], kTolerance) << "the monitor camera's clear";
        EXPECT_NEAR(int(ground[channel]), white[channel], kTolerance) << "the ground it sees";
    }
}

// The sample level's particle fountain: with a fixed frame time the
// thirtieth frame is the same picture on every run.
TEST_F(PlayerEndToEndTest, TheSampleFountainAtFrameThirty)
{
    const std::vector<unsigned char> rgba = SampleScreenshot(30);
    ASSERT_FALSE(rgba.empty());
    const int width = 64, height = 96;
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_APP_GOLDENS) + "/sample-particles-frame30.png", width, height, rgba));

    // The camera at (0, 1, -10) with a 60 degree field of view; the fountain
    // rises from (-2, 0.3, 0). After 0.6 s its particles (at most 1.2 s old,
    // rising at 2 +- 0.4 and slowed by 1.5) fill the air just above it and
    // never reach 1.5 above their birth. The probe above them clears the
    // monitor's top edge (y = 3).
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    auto pixel = [&](float x, float y) {
        const float aspect = float(width) / float(height);
        const int column = int((x / 10.0f / (t * aspect) + 1.0f) * 0.5f * float(width));
        const int row = int(((y - 1.0f) / 10.0f / t + 1.0f) * 0.5f * float(height));
        return PixelOf(rgba, width, height, column, row);
    };
    const int background[3] = {49, 77, 121};
    auto brightness = [](const ColorRGBA32& c) { return int(c.r) + int(c.g) + int(c.b); };
    EXPECT_GT(brightness(pixel(-2.0f, 0.8f)), background[0] + background[1] + background[2] + 60);
    const ColorRGBA32 above = pixel(-2.0f, 3.6f);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(int(above[channel]), background[channel], 8) << "above the fountain";
}

// What tools/run-game.sh runs without a display: its screenshot shows a scene.
TEST_F(PlayerEndToEndTest, TheHeadlessGameRunWritesAPictureOfMoreThanOneColour)
{
    std::string shot = PathJoin(m_Folder, "nivex-screenshot.png");
    PlayerRun run = Run("--headless --frames 90 --screenshot 90:'" + shot + "' '" +
                        std::string(NIVEX_SAMPLE_DATA_FOLDER) + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(ReadPNGFile(shot, width, height, rgba));
    size_t differing = 0;
    for (size_t i = 4; i < rgba.size(); i += 4)
        differing += std::memcmp(&rgba[i], &rgba[0], 3) != 0 ? 1 : 0;
    EXPECT_GT(differing, rgba.size() / 4 / 20);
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
        EXPECT_NE(run.output.find("The level file 'mainData' is damaged: "), std::string::npos) << run.output;
    }
}

TEST_F(PlayerEndToEndTest, TheCommandLineIsExplainedAndCheckedBeforeStarting)
{
    PlayerRun help = Run("--help");
    EXPECT_EQ(help.status, 0);
    // Every option, each at the start of its line: the README leaves them to this text.
    for (const char* option : {"--frames N", "--headless", "--screenshot N:FILE", "--frame-time SECONDS", "--size WxH",
                               "--touches FILE", "--play FILE", "--shots DIR", "--seed N", "--prefs FILE",
                               "--review-answer HOW", "--url-log", "--social POLICY", "--social-record FILE",
                               "--sound-file FILE.wav", "--help"})
        EXPECT_NE(help.output.find(std::string("\n  ") + option + " "), std::string::npos) << option;

    for (const char* bad : {"--frames 0", "--frames", "--frame-time -1", "--screenshot 3", "--bogus", "a b",
                            "--social yes", "--social-record", "--sound-file"})
    {
        PlayerRun run = Run(bad);
        EXPECT_EQ(run.status, 1) << bad;
        EXPECT_EQ(run.output.find("applicationDidFinishLaunching"), std::string::npos) << bad;
    }
    EXPECT_NE(Run("--social Accept").output.find("--social needs accept, deny or offline"), std::string::npos);
    // A sound file that cannot be written is said before the start goes on.
    PlayerRun unwritable = Run("--headless --frames 2 --sound-file '" + m_Folder + "/no-folder/out.wav'");
    EXPECT_EQ(unwritable.status, 1) << unwritable.output;
    EXPECT_NE(unwritable.output.find("--sound-file: cannot write " + m_Folder +
                                     "/no-folder/out.wav: No such file or directory\n"),
              std::string::npos)
        << unwritable.output;
    EXPECT_EQ(unwritable.output.find("applicationDidBecomeActive"), std::string::npos) << unwritable.output;
}

// Every command the play-script parser takes is listed with its syntax and
// what it does, so a script's author needs no other page.
TEST_F(PlayerEndToEndTest, TheHelpListsEveryPlayCommandWithItsSyntax)
{
    PlayerRun help = Run("--help");
    ASSERT_EQ(help.status, 0) << help.output;
    std::vector<std::string> lines;
    std::istringstream text(help.output);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    const std::vector<PlayCommandHelp> commands = PlayCommandHelps();
    ASSERT_FALSE(commands.empty());
    for (const PlayCommandHelp& command : commands)
    {
        SCOPED_TRACE(command.name);
        // The parser knows the name the help shows.
        PlayScript script;
        std::string error;
        ParsePlayScript("p.play", command.name, PlayConstants(), script, error);
        EXPECT_EQ(error.find("unknown command"), std::string::npos) << error;

        const std::string heading = std::string("  ") + command.name + (command.syntax[0] ? " " : "") + command.syntax;
        const auto at = std::find(lines.begin(), lines.end(), heading);
        ASSERT_NE(at, lines.end()) << "no line \"" << heading << "\" in\n" << help.output;
        // The summary follows in indented lines, word for word.
        std::string summary;
        for (auto line = at + 1; line != lines.end() && line->rfind("      ", 0) == 0; ++line)
            summary += (summary.empty() ? "" : " ") + line->substr(6);
        EXPECT_EQ(summary, command.summary);
    }
}
