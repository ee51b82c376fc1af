/*
 * Checks how parse messages are collected: their order, how duplicates are dropped, what survives
 * a clear, and which entries count as errors. The first test fills a collection by hand and
 * compares its rendered text. The second feeds small shaders through Parse and looks at both
 * results, the returned shader and the messages.
 */
#include <gtest/gtest.h>

#include <memory>

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "ZelvikTables.h"

TEST(ShaderErrors, OrderedByLineThenTextWithoutDuplicates)
{
    Zelvik::ShaderErrors errors;
    errors.Add("b", 2, true);
    errors.Add("a", 2, false);
    errors.Add("z", -1, false, true);
    errors.Add("a", 2, true); // same line and text: not added again
    errors.Add("a", 1, true);
    // Line number sorts first and text second. The pair (2, "a") was added as an error and then as
    // a warning, and the error stays, so severity plays no part in spotting duplicates.
    EXPECT_EQ("-1:E:z ; 1:W:a ; 2:E:a ; 2:W:b", RenderErrors(errors));
    EXPECT_TRUE(errors.HasErrors());

    // Clear keeps only the entries marked to keep.
    errors.Clear();
    EXPECT_EQ("-1:E:z", RenderErrors(errors));

    Zelvik::ShaderErrors warnings;
    warnings.Add("only a warning", 3, true);
    EXPECT_FALSE(warnings.HasErrors());
    EXPECT_FALSE(Zelvik::ShaderErrors().HasErrors());
}

TEST(ShaderErrors, ErrorsThatDoNotStopTheParseMakeHasErrorsTrue)
{
    const char* const texts[] = {
        "Shader \"A\" { SubShader { Pass { BindChannels { Bind \"vertex\", normal } } } }",
        "Shader \"A\" { SubShader { Pass { Program \"xp\" { } } } }",
        "Shader \"A\" { SubShader { Pass { Program \"vp\" { } Program \"vp\" { } } } }",
        "Shader \"A\" {\n#error stop\n}",
    };
    for (const char* text : texts)
    {
        Zelvik::ShaderErrors errors;
        // Parse returns a raw pointer; the unique_ptr takes it over so each round frees its
        // shader.
        std::unique_ptr<Zelvik::ParserShader> shader(Parse(text, errors));
        EXPECT_TRUE(shader != nullptr) << text;
        EXPECT_TRUE(errors.HasErrors()) << text;
    }
    Zelvik::ShaderErrors errors;
    std::unique_ptr<Zelvik::ParserShader> shader(Parse("Shader \"A\" {\n#warning careful\n}", errors));
    EXPECT_TRUE(shader != nullptr);
    EXPECT_FALSE(errors.IsEmpty());
    EXPECT_FALSE(errors.HasErrors());
}
