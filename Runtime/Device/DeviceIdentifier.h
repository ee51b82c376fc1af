#pragma once
// The device identifier scripts read. The machine's own identifier is a
// system-wide secret that other programs use too, so scripts get a stable
// digest of it salted with the application's name instead: as long as the
// machine's, in the same lowercase hexadecimal digits, the same for one game
// on every run and different for two games, which cannot link a user by it.

#include <string>

// "" when the machine identifier is empty or its digest cannot be made
// (reported).
std::string DeviceIdentifierForApplication(const std::string& machineIdentifier, const std::string& application);
