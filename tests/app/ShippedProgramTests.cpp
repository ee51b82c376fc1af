// The player and the game-data builder that users run hold no test switch:
// no environment variable of the tests' own (NIVEX_..._TEST...) is named
// anywhere in their bytes. The tests' builds of the same programs, which
// do read such variables, show that the search finds them.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace
{
// Every run of capitals, digits and '_' in the bytes that begins with
// "NIVEX_" and holds "TEST": the names a program could look up.
std::set<std::string> TestSwitchNames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), 0u) << path << " cannot be read";
    std::set<std::string> names;
    for (size_t at = bytes.find("NIVEX_"); at != std::string::npos; at = bytes.find("NIVEX_", at + 1))
    {
        size_t end = at;
        while (end < bytes.size() && (std::isupper((unsigned char)bytes[end]) ||
                                      std::isdigit((unsigned char)bytes[end]) || bytes[end] == '_'))
            ++end;
        const std::string name = bytes.substr(at, end - at);
        if (name.find("TEST") != std::string::npos)
            names.insert(name);
    }
    return names;
}

std::string Joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}
} // namespace

TEST(ShippedProgramTest, NamesNoTestSwitch)
{
    const struct
    {
        const char* shipped;
        const char* testBuild;
        const char* switchOfTheTestBuild;
    } programs[] = {
        {NIVEX_PLAYER_PATH, NIVEX_TEST_HOOKS_PLAYER_PATH, "NIVEX_TEST_STICK_AT_QUIT"},
        {NIVEX_GAME_DATA_TOOL, NIVEX_TEST_HOOKS_GAME_DATA_TOOL, "NIVEX_GAME_DATA_TEST_BEFORE_REPLACING"},
    };
    for (const auto& program : programs)
    {
        SCOPED_TRACE(program.shipped);
        const std::set<std::string> shipped = TestSwitchNames(program.shipped);
        EXPECT_TRUE(shipped.empty()) << Joined(shipped);
        EXPECT_EQ(TestSwitchNames(program.testBuild).count(program.switchOfTheTestBuild), 1u);
    }
}
