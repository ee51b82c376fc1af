// The builder's table of the engine's enums against the scripting API's
// enums of the same names, read from their C# sources: a member added,
// renamed or renumbered on one side fails here, so a description's name
// means what a script's does. And the content page's table of those
// fields against the builder's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "tools/GameData/EngineEnumFields.h"

namespace fs = std::filesystem;

namespace
{
std::string WithoutComments(const std::string& text)
{
    return std::regex_replace(std::regex_replace(text, std::regex("//[^\n]*"), ""), std::regex("/\\*[^]*?\\*/"), "");
}

// Each "public enum NAME { A = 1, B, C = 0x10 }" of the engine's C# sources:
// its members by name, in order.
std::map<std::string, std::vector<EnumMember>> ManagedEnums(const fs::path& folder)
{
    std::map<std::string, std::vector<EnumMember>> enums;
    const std::regex declaration(R"(public\s+enum\s+(\w+)\s*(:\s*\w+\s*)?\{([^}]*)\})");
    const std::regex member(R"(^\s*(\w+)\s*(=\s*(-?\s*(0x[0-9A-Fa-f]+|\d+)))?\s*$)");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        if (entry.path().extension() != ".cs")
            continue;
        std::ifstream file(entry.path());
        const std::string text = WithoutComments(std::string(std::istreambuf_iterator<char>(file), {}));
        for (std::sregex_iterator at(text.begin(), text.end(), declaration), end; at != end; ++at)
        {
            std::vector<EnumMember>& members = enums[(*at)[1]];
            const std::string body = (*at)[3];
            int64_t next = 0;
            size_t from = 0;
            while (from <= body.size())
            {
                const size_t comma = std::min(body.find(',', from), body.size());
                const std::string item = body.substr(from, comma - from);
                from = comma + 1;
                std::smatch parts;
                if (item.find_first_not_of(" \t\r\n") == std::string::npos)
                    continue;
                if (!std::regex_match(item, parts, member))
                {
                    ADD_FAILURE() << (*at)[1] << ": a member this reader cannot take: " << item;
                    continue;
                }
                if (parts[3].matched)
                {
                    std::string number = parts[3];
                    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
                    next = std::strtoll(number.c_str(), nullptr, 0);
                }
                members.push_back({parts[1], next});
                ++next;
            }
        }
    }
    return enums;
}
} // namespace

TEST(EngineEnumFieldsTest, EveryEngineEnumHasTheScriptingAPIsMembers)
{
    const fs::path managed = fs::path(NIVEX_FIRST_GAME).parent_path().parent_path() / "managed" / "engine";
    const std::map<std::string, std::vector<EnumMember>> scripting = ManagedEnums(managed);
    ASSERT_FALSE(scripting.empty()) << managed;
    // The engine's own, which scripts never see, and members of the
    // engine's it reads that the scripting API lacks.
    const std::set<std::string> engineOnly = {"AudioRolloffMode", "LightmappingMode"};
    const std::set<std::string> engineOnlyMembers = {"FogMode.Off"};
    for (const EnumShape& shape : EngineEnums())
    {
        SCOPED_TRACE(shape.name);
        const auto found = scripting.find(shape.name);
        if (engineOnly.count(shape.name))
        {
            EXPECT_EQ(found, scripting.end()) << "the scripting API has it now: compare it";
            continue;
        }
        ASSERT_NE(found, scripting.end());
        std::vector<EnumMember> members;
        for (const EnumMember& member : shape.members)
            if (engineOnlyMembers.count(shape.name + "." + member.name) == 0)
                members.push_back(member);
        ASSERT_EQ(found->second.size(), members.size());
        for (size_t i = 0; i < members.size(); ++i)
        {
            EXPECT_EQ(found->second[i].name, members[i].name);
            EXPECT_EQ(found->second[i].value, members[i].value) << members[i].name;
        }
    }
    // Each field row names one of the table's enums.
    for (const EngineEnumField& field : EngineEnumFields())
        EXPECT_TRUE(field.shape >= EngineEnums().data() && field.shape < EngineEnums().data() + EngineEnums().size())
            << field.className << "." << field.path;
}

TEST(EngineEnumFieldsTest, TheContentPageListsEveryEngineEnumField)
{
    const fs::path page = fs::path(NIVEX_FIRST_GAME).parent_path().parent_path() / "docs" / "CONTENT-FORMAT.md";
    std::ifstream file(page);
    ASSERT_TRUE(file) << page;
    std::set<std::string> listed;
    bool inTable = false;
    const std::regex row(R"(^\| `(\w+)` \| `([\w.]+)` \| `(\w+)`.*\|$)");
    for (std::string line; std::getline(file, line);)
    {
        if (line.rfind("#", 0) == 0)
            inTable = line == "### Engine enum fields";
        std::smatch parts;
        if (inTable && std::regex_match(line, parts, row))
            listed.insert(parts[1].str() + "." + parts[2].str() + " " + parts[3].str());
    }
    std::set<std::string> known;
    for (const EngineEnumField& field : EngineEnumFields())
        known.insert(std::string(field.className) + "." + field.path + " " + field.shape->name);
    EXPECT_EQ(listed, known);
}
