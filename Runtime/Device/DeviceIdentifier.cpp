#include "Runtime/Device/DeviceIdentifier.h"

#include "Runtime/Utilities/Sha256.h"

std::string DeviceIdentifierForApplication(const std::string& machineIdentifier, const std::string& application)
{
    if (machineIdentifier.empty())
        return std::string();
    // The name's length first, so no name and identifier pair reads as another.
    std::string digest = Sha256Hex(std::to_string(application.size()) + ":" + application + ":" + machineIdentifier);
    return digest.substr(0, machineIdentifier.size() < digest.size() ? machineIdentifier.size() : digest.size());
}
