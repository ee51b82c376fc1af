// The examples of docs/FIRST-GAME.md as a user copies them: every code
// block whose first line names a file ("// scripts/Bender.cs",
// "// fonts.jsonc") becomes that file of a game, and every block whose first
// line is "// an object of a scene's "objects"" an object of its one level
// (tests/examples/page-examples holds the rest: a camera and a light). The
// game is built by the one command and played headless: the script's
// skinned bar stands bent at its joint, the TextMesh's text is drawn in its
// material's colour, nothing is logged, and the frame matches its golden.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "Platform/Image/PNGFile.h"
#include "Support/GoldenImage.h"
#include "Support/MarkdownCodeBlocks.h"
#include "Support/SanitizerSkips.h"
#include "examples/ExampleGameRun.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kGame = NIVEX_PAGE_EXAMPLES;
const std::string kPage = std::string(NIVEX_DOCS) + "/FIRST-GAME.md";
const char* const kObjectLine = "// an object of a scene's \"objects\"";
const char* const kObjectsPlace = "/* the page's objects */";
const int kWidth = 160, kHeight = 120;

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The game of the page's examples in work: its files and the scene with
// the page's objects; the names of the files written.
std::set<std::string> WritePageGame(const fs::path& work)
{
    fs::copy(kGame / "content", work / "content", fs::copy_options::recursive);
    fs::create_directories(work / "scripts");
    std::set<std::string> files;
    std::string objects;
    const std::regex fileLine("// ((scripts/)?[A-Za-z0-9_./-]+\\.(cs|jsonc))");
    for (const MarkdownCodeBlock& block : ReadMarkdownCodeBlocks(kPage))
    {
        const std::string first = FirstLine(block.text);
        std::smatch named;
        if (first == kObjectLine)
        {
            objects += ",\n" + block.text;
        }
        else if (std::regex_match(first, named, fileLine))
        {
            const std::string name = named[1];
            EXPECT_TRUE(files.insert(name).second) << kPage << ":" << block.line << " writes " << name << " again";
            WriteFile(named[2].matched ? work / name : work / "content" / name, block.text);
        }
    }
    const fs::path scene = work / "content" / "scenes" / "Main.jsonc";
    std::string text = ReadFile(scene);
    const size_t place = text.find(kObjectsPlace);
    EXPECT_NE(place, std::string::npos);
    if (place != std::string::npos)
        text.replace(place, std::strlen(kObjectsPlace), objects);
    WriteFile(scene, text);
    return files;
}

// How many pixels of the rectangle (from the bottom left) pass the test.
template <class Test>
int CountPixels(const std::vector<unsigned char>& rgba, int x0, int y0, int x1, int y1, Test test)
{
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            count += test(PixelOf(rgba, kWidth, kHeight, x, y)) ? 1 : 0;
    return count;
}

bool Lit(const ColorRGBA32& c)
{
    return c.r > 80 && c.g > 80 && c.b > 80;
}

bool SignColour(const ColorRGBA32& c)
{
    return c.r > 180 && c.g > 130 && c.b < 110;
}
} // namespace

TEST(PageExamplesPlayTest, TheFirstGamePagesSkinnedBarAndTextMeshBuildAndDrawAsWritten)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const fs::path work = ExampleGame::FreshWorkFolder("page-examples");
    const std::set<std::string> files = WritePageGame(work);
    EXPECT_EQ((std::set<std::string>{"fonts.jsonc", "materials.jsonc", "scripts/Bender.cs"}), files);

    const RunResult built = ExampleGame::Build(work, work / "content", work / "scripts");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(built.output, "");

    const RunResult run = ExampleGame::Play(work, "160x120", kGame / "plays" / "examples.play", work / "prefs");
    ASSERT_EQ(run.status, 0) << run.output;

    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(ReadPNGFile((work / "shots" / "examples.png").string(), width, height, rgba));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    // The camera at (0, 0.5, -6) with its 60 degree view shows 17.3 pixels
    // a unit on the plane z = 0, (0, 0.5) at pixel (80, 60). The bar's lower
    // half stands at x = -1.2 (pixel 59) from y = -0.5 to 0.5 (pixels 43 to
    // 60); its upper half leans 45 degrees to the left from the joint, so
    // its middle is at (-1.55, 0.85), pixel (53, 66), and nothing stands
    // where the unbent half would, (-1.2, 1.35), pixel (59, 75).
    EXPECT_GT(CountPixels(rgba, 57, 46, 61, 57, Lit), 40) << "the lower half";
    EXPECT_GT(CountPixels(rgba, 51, 64, 55, 68, Lit), 12) << "the bent upper half";
    EXPECT_EQ(CountPixels(rgba, 58, 73, 60, 77, Lit), 0) << "the upper half unbent";
    // "Hi" about a unit tall, centred on (1.2, 1): pixel (101, 69).
    EXPECT_GT(CountPixels(rgba, 91, 61, 111, 77, SignColour), 20) << "the sign's text";
    EXPECT_EQ(CountPixels(rgba, 0, 0, kWidth - 1, kHeight - 1, SignColour),
              CountPixels(rgba, 91, 61, 111, 77, SignColour))
        << "the sign's colour only on the sign";
    EXPECT_TRUE(MatchesGolden(std::string(NIVEX_EXAMPLE_GOLDENS) + "/page-examples-160x120.png", width, height,
                              rgba));
}
