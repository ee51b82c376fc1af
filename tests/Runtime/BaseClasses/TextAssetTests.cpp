/*
 * Checks how a text asset stores its text and name: valid UTF-8 stays byte for byte, invalid text
 * is reduced unless the caller asks to keep it, and an unchanged name is not stored again.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/TextAsset.h"
#include "Support/EngineClasses.h"

namespace
{
class TextAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        asset = Object::Produce<TextAsset>();
        ASSERT_NE(asset, nullptr);
    }
    void TearDown() override { DeleteObject(asset); }

    TextAsset* asset = nullptr;
};
} // namespace

TEST_F(TextAssetTest, InvalidUTF8KeepsOnlyItsLowBytesUnlessKeptAsIs)
{
    // E9 opens a three-byte sequence, but 42 cannot continue it, so the text is invalid. Dropping
    // the byte above 7F leaves 41 42, which is "AB".
    const std::string invalid("\x41\xE9\x42", 3);
    asset->SetScript(invalid);
    EXPECT_EQ(asset->GetScript(), "AB");
    asset->SetScript(invalid, true);
    EXPECT_EQ(asset->GetScript(), invalid);
}

TEST_F(TextAssetTest, ValidTextIsStoredByteExact)
{
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC";
    asset->SetScript(text);
    EXPECT_EQ(asset->GetScript(), text);

    // The explicit length of 4 keeps the zero bytes in the string; without it the text would end
    // after "a".
    const std::string withZeros("a\0b\0", 4);
    asset->SetScript(withZeros);
    EXPECT_EQ(asset->GetScript(), withZeros);
    EXPECT_EQ(asset->GetScriptName(), "");
}

TEST_F(TextAssetTest, NamesChangeOnlyWhenTheyDiffer)
{
    EXPECT_STREQ(asset->GetName(), "");
    asset->SetName("Readme");
    const char* stored = asset->GetName();
    asset->SetName("Readme");
    // Compares pointers, not text: setting an equal name must leave the stored string where it is,
    // so pointers handed out earlier stay usable.
    EXPECT_EQ(asset->GetName(), stored);
    asset->SetName("Other");
    EXPECT_STREQ(asset->GetName(), "Other");
    // A null name is accepted and counts as the empty name.
    asset->SetName(nullptr);
    EXPECT_STREQ(asset->GetName(), "");
}
