/*
 * Computes SHA-256 through OpenSSL's EVP calls, either over a whole buffer at once or piece by
 * piece through a stream. Failures come back as false with a message in the caller's error string.
 * A stream is constructed, fed its pieces in order and then finished once; a failed construction
 * shows up only when a later call finds the context null.
 */
#include "Runtime/Utilities/Sha256.h"

#include <openssl/evp.h>

#include <cstring>

namespace
{
// Writes the high half of each byte first, in lower case: 0x3F gives '3' (0x3F >> 4) and then 'f'
// (0x3F & 15).
std::string HexOf(const unsigned char* digest, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (size_t i = 0; i < length; ++i)
    {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}
} // namespace

bool Sha256(const void* data, size_t length, std::array<uint8_t, 32>& digest, std::string& error)
{
    // libcrypto fails when it cannot allocate its context or finds no
    // provider of the digest (a configuration that loads none).
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int written = 0;
    // The digest goes to a local buffer first, so the caller's array is untouched on failure.
    if (EVP_Digest(data, length, result, &written, EVP_sha256(), nullptr) != 1 || written != digest.size())
    {
        error = "the digest failed";
        return false;
    }
    std::memcpy(digest.data(), result, digest.size());
    return true;
}

bool Sha256Hex(const std::string& text, std::string& hex, std::string& error)
{
    std::array<uint8_t, 32> digest;
    if (!Sha256(text.data(), text.size(), digest, error))
        return false;
    hex = HexOf(digest.data(), digest.size());
    return true;
}

Sha256Stream::Sha256Stream()
    : m_Context(nullptr)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
    {
        EVP_MD_CTX_free(context);
        context = nullptr;
    }
    m_Context = context;
}

Sha256Stream::~Sha256Stream()
{
    // Freeing a null context does nothing, so a stream whose construction failed needs no check
    // here.
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_Context));
}

bool Sha256Stream::Add(const void* data, size_t length, std::string& error)
{
    if (m_Context == nullptr)
    {
        error = "no digest context";
        return false;
    }
    // An empty piece succeeds without reaching the library.
    if (length > 0 && EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_Context), data, length) != 1)
    {
        error = "the digest failed";
        return false;
    }
    return true;
}

bool Sha256Stream::FinishHex(std::string& hex, std::string& error)
{
    if (m_Context == nullptr)
    {
        error = "no digest context";
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // This closes the context: no more data can be added afterwards.
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_Context), digest, &length) != 1)
    {
        error = "the digest failed";
        return false;
    }
    hex = HexOf(digest, length);
    return true;
}
