#pragma once
// What the asset makers' tests share: the game's content files, read as the
// builder reads them (comments allowed), and a check that a list of bare
// messages holds one containing a text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Utilities/File.h"
#include "tools/GameData/BuildFault.h"

inline nlohmann::json ReadContentFile(const std::string& name)
{
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(text, std::string(NIVEX_GAME_CONTENT) + "/" + name)) << name;
    return nlohmann::json::parse(text, nullptr, false, true);
}

inline std::string JoinMessages(const std::vector<std::string>& messages)
{
    std::string joined;
    for (const std::string& message : messages)
        joined += message + "\n";
    return joined;
}

inline bool HasMessage(const std::vector<std::string>& messages, const std::string& part)
{
    for (const std::string& message : messages)
        if (message.find(part) != std::string::npos)
            return true;
    return false;
}

inline std::vector<std::string> Messages(const std::vector<BuildFault>& faults)
{
    std::vector<std::string> messages;
    for (const BuildFault& fault : faults)
        messages.push_back(fault.message);
    return messages;
}

inline std::string JoinMessages(const std::vector<BuildFault>& faults) { return JoinMessages(Messages(faults)); }

inline bool HasMessage(const std::vector<BuildFault>& faults, const std::string& part)
{
    return HasMessage(Messages(faults), part);
}
