#include "Runtime/Device/DeviceIdentifier.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Sha256.h"

std::string DeviceIdentifierForApplication(const std::string& machineIdentifier, const std::string& application)
{
    if (machineIdentifier.empty())
        return std::string();
    // The name's length first, so no name and identifier pair reads as another.
    std::string digest;
    std::string error;
    if (!Sha256Hex(std::to_string(application.size()) + ":" + application + ":" + machineIdentifier, digest, error))
    {
        // One identifier shared by every machine would be worse than none.
        ErrorString("The device identifier cannot be derived: " + error + ".");
        return std::string();
    }
    return digest.substr(0, machineIdentifier.size() < digest.size() ? machineIdentifier.size() : digest.size());
}
