#pragma once
// SHA-256 of a byte string (FIPS 180-4), for identifiers derived from
// secrets that must not be handed out as they are.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

std::array<uint8_t, 32> Sha256(const void* data, size_t length);
// The digest as 64 lowercase hexadecimal digits.
std::string Sha256Hex(const std::string& text);
