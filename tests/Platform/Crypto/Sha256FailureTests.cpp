// The crypto kit over libcrypto when libcrypto fails.
#include "Runtime/Utilities/Sha256.h"

#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <string>

namespace
{
// libcrypto with no provider of the digest, as a configuration that loads
// none leaves it (this thread's default library context holds only the
// provider that provides nothing): the failure is reported, never a digest.
TEST(CryptoKitTest, ADigestLibcryptoCannotMakeIsAFailure)
{
    OSSL_LIB_CTX* empty = OSSL_LIB_CTX_new();
    ASSERT_NE(empty, nullptr);
    OSSL_PROVIDER* nothing = OSSL_PROVIDER_load(empty, "null");
    ASSERT_NE(nothing, nullptr);
    OSSL_LIB_CTX* previous = OSSL_LIB_CTX_set0_default(empty);
    std::string hex = "untouched";
    std::string error;
    const bool made = Sha256Hex("abc", hex, error);
    OSSL_LIB_CTX_set0_default(previous);
    OSSL_PROVIDER_unload(nothing);
    OSSL_LIB_CTX_free(empty);

    EXPECT_FALSE(made);
    EXPECT_EQ("untouched", hex);
    EXPECT_EQ("the digest failed", error);
    ASSERT_TRUE(Sha256Hex("abc", hex, error)) << "the default context digests again: " << error;
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", hex);
}
} // namespace
