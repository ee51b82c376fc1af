#include "Runtime/Utilities/Sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
struct DigestContextFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

struct FileClose
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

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

bool Sha256HexOfFile(const std::string& path, std::string& hex, std::string& error)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr)
    {
        error = std::strerror(errno);
        return false;
    }
    DigestContext context(EVP_MD_CTX_new());
    if (context == nullptr || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    {
        error = "no digest context";
        return false;
    }
    unsigned char buffer[64 * 1024];
    for (;;)
    {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        if (got > 0 && EVP_DigestUpdate(context.get(), buffer, got) != 1)
        {
            error = "the digest failed";
            return false;
        }
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(file.get()))
    {
        error = std::strerror(errno);
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
    {
        error = "the digest failed";
        return false;
    }
    hex = HexOf(digest, length);
    return true;
}
