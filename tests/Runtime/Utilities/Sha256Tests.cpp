/*
 * Compares the hex digests of known messages with their published values, going through a helper
 * that also fails the test if hashing reports an error.
 */
#include "Runtime/Utilities/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string HexOf(const std::string& message)
{
    std::string hex;
    std::string error;
    EXPECT_TRUE(Sha256Hex(message, hex, error)) << error;
    return hex;
}

// The standard's test messages, across the one- and two-block tails.
TEST(Sha256Test, DigestsOfTheStandardMessages)
{
    // Three bytes leave room for the padding in one 64-byte block. At 56 bytes the marker byte and
    // 8-byte length make 65, so a second block is needed. A million bytes fill 15625 blocks
    // exactly.
    const struct
    {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexOf(c.message), c.digest) << c.message.size() << " bytes";
}

} // namespace
