// The one colour reader every description's colours go through: the forms
// it takes, the bytes it stores, and what it refuses.
#include <gtest/gtest.h>

#include "tools/GameData/Assets/DescriptionValues.h"

TEST(ColourValueTest, EveryFormReadsToTheSameColour)
{
    const struct
    {
        const char* json;
        RGBA8 bytes;
    } cases[] = {
        {R"([1, 0.5, 0, 1])", {255, 128, 0, 255}},
        {R"("#ff8000")", {255, 128, 0, 255}},
        {R"("#FF800080")", {255, 128, 0, 128}},
        // The packed word, red in the low byte.
        {R"({"rgba": 2147516671})", {255, 128, 0, 128}},
        {R"([0, 0, 0, 0])", {0, 0, 0, 0}},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.json);
        const nlohmann::json value = nlohmann::json::parse(each.json);
        RGBA8 bytes;
        std::string error;
        ASSERT_TRUE(ReadColourBytes(value, bytes, error)) << error;
        EXPECT_EQ((std::vector<int>{bytes.r, bytes.g, bytes.b, bytes.a}),
                  (std::vector<int>{each.bytes.r, each.bytes.g, each.bytes.b, each.bytes.a}));
        // The floats of a colour text or word are its bytes / 255, and go
        // back to the same bytes.
        ColourValue colour;
        ASSERT_TRUE(ReadColourValue(value, colour, error)) << error;
        EXPECT_EQ(uint8_t(0.5f + colour.g * 255.0f), each.bytes.g);
        EXPECT_EQ(uint8_t(0.5f + colour.a * 255.0f), each.bytes.a);
    }
}

// A component's float colour keeps any number a float holds; a colour of 0
// to 1 (a material's, a texture's, a skin's, every byte colour) takes no
// other, so bytes written as numbers are refused rather than clamped white.
TEST(ColourValueTest, ItRefusesWhatIsNoColour)
{
    const std::string forms = std::string("expected a colour, ") + kColourForms + ", got ";
    enum Reader
    {
        kAnyFloat,
        kUnitFloats,
        kBytes,
    };
    const struct
    {
        const char* json;
        Reader reader;
        std::string message;
    } cases[] = {
        {R"("#ff80")", kAnyFloat, forms + R"("#ff80")"},
        {R"("#gg8000")", kBytes, forms + R"("#gg8000")"},
        {R"([1, 0, 0])", kAnyFloat, forms + "[1,0,0]"},
        {R"([1, 0, "0", 1])", kBytes, forms + R"([1,0,"0",1])"},
        {R"([1e300, 0, 0, 1])", kAnyFloat, forms + "[1e+300,0,0,1]"},
        {R"({"rgba": 4294967296})", kBytes, forms + R"({"rgba":4294967296})"},
        {R"({"rgba": -1})", kBytes, forms + R"({"rgba":-1})"},
        {R"({"r": 1, "g": 0, "b": 0, "a": 1})", kAnyFloat, forms + R"({"a":1,"b":0,"g":0,"r":1})"},
        {R"([255, 255, 255, 10])", kBytes, "[255,255,255,10] is no colour: each of r, g, b and a is 0 to 1"},
        {R"([-0.5, 0, 0, 1])", kBytes, "[-0.5,0,0,1] is no colour: each of r, g, b and a is 0 to 1"},
        {R"([153, 153, 178, 255])", kUnitFloats, "[153,153,178,255] is no colour: each of r, g, b and a is 0 to 1"},
        {R"([1, 1, 1, 1.001])", kUnitFloats, "[1,1,1,1.001] is no colour: each of r, g, b and a is 0 to 1"},
        {R"([1e300, 0, 0, 1])", kUnitFloats, forms + "[1e+300,0,0,1]"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.json);
        const nlohmann::json value = nlohmann::json::parse(each.json);
        std::string error;
        ColourValue colour;
        RGBA8 bytes;
        if (each.reader == kBytes)
            EXPECT_FALSE(ReadColourBytes(value, bytes, error));
        else
            EXPECT_FALSE(ReadColourValue(value, colour, error,
                                         each.reader == kAnyFloat ? ColourRange::kFloat : ColourRange::kUnit));
        EXPECT_EQ(error, each.message);
    }
    ColourValue bright;
    std::string error;
    ASSERT_TRUE(ReadColourValue(nlohmann::json::parse("[2, -1, 0.5, 1]"), bright, error, ColourRange::kFloat))
        << error;
    EXPECT_EQ(bright.r, 2.0f);
    EXPECT_EQ(bright.g, -1.0f);
    // The edges of 0 to 1 are colours.
    ColourValue edges;
    ASSERT_TRUE(ReadColourValue(nlohmann::json::parse("[0, 1, 0, 1]"), edges, error)) << error;
    EXPECT_EQ(edges.g, 1.0f);
}
