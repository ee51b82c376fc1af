#pragma once
// SHA-256 of a byte string or a file (FIPS 180-4), for identifiers derived
// from secrets that must not be handed out as they are and for the digests
// that tell a damaged data file from a sound one. The digest is libcrypto's,
// through the crypto kit (Platform/Crypto), the only code that sees its
// headers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// False with the reason when libcrypto fails (it cannot make its digest);
// the digest is then left as it was, never a digest of nothing.
bool Sha256(const void* data, size_t length, std::array<uint8_t, 32>& digest, std::string& error);
// The digest as 64 lowercase hexadecimal digits; false with the reason as
// Sha256.
bool Sha256Hex(const std::string& text, std::string& hex, std::string& error);
// A digest of bytes handed over piece by piece (a file read in pieces
// never needs its whole size in memory).
class Sha256Stream
{
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    // False with the reason as Sha256; the stream is then of no use.
    bool Add(const void* data, size_t length, std::string& error);
    // The digest of everything added, as 64 lowercase hexadecimal digits.
    bool FinishHex(std::string& hex, std::string& error);

private:
    void* m_Context;
};

// The digest of the file's bytes, as 64 lowercase hexadecimal digits, read
// in pieces through RegularFileReader (a FIFO or a device at the name is
// refused at once, never waited on or read for ever); false with the
// reader's reason when the file cannot be read whole.
bool Sha256HexOfFile(const std::string& path, std::string& hex, std::string& error);
