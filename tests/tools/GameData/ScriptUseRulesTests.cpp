// The run-time script list: each behaviour class of the game's assembly is
// described by a scene or prefab or listed with its reason; an unlisted
// unused class, a listed class a description uses, a listed name that is no
// class and a listed class without its reason are refused by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/GameData/GameDescription.h"
#include "tools/GameData/ScriptUseRules.h"

namespace fs = std::filesystem;

namespace
{
const std::vector<std::string> kClasses = {"Hud", "SlowEffect", "XMan"};
const std::map<std::string, std::string> kUsed = {{"Hud", "scenes/t.jsonc: /Hud#Hud"}};

std::vector<std::string> Faults(const Description& list)
{
    std::vector<std::string> errors;
    const bool passed = CheckScriptUse(list, kClasses, kUsed, errors);
    EXPECT_EQ(passed, errors.empty());
    return errors;
}

TEST(ScriptUseRulesTest, EveryBehaviourClassIsDescribedOrListedWithItsReason)
{
    EXPECT_EQ(Faults({{"SlowEffect", "a hit adds it"}, {"XMan", "the registry adds it"}}),
              std::vector<std::string>());
}

TEST(ScriptUseRulesTest, UnlistedUnusedAndStaleEntriesAreRefusedByName)
{
    EXPECT_EQ(Faults({{"SlowEffect", "a hit adds it"}}),
              std::vector<std::string>({"runTimeScripts.jsonc: /XMan: XMan is used by no scene or prefab: describe "
                                        "it on an object, or list it here with the reason the scripts add it at run "
                                        "time"}));
    EXPECT_EQ(Faults({{"Hud", "made by hand"}, {"Gone", "removed"}, {"SlowEffect", "a hit"}, {"XMan", "a batch"}}),
              std::vector<std::string>({
                  "runTimeScripts.jsonc: /Hud: scenes/t.jsonc: /Hud#Hud describes it, so the scripts do not add it "
                  "at run time: take it off the list",
                  "runTimeScripts.jsonc: /Gone: no behaviour class Gone in the game's assembly",
              }));
}

// The list is read with the content: a reason is a text that says something.
TEST(ScriptUseRulesTest, AListedClassWithoutItsReasonIsRefusedWhenTheContentIsRead)
{
    const fs::path folder = fs::current_path() / "script-use" / "reasons";
    fs::remove_all(folder);
    fs::create_directories(folder / "scenes");
    std::ofstream(folder / "constants.jsonc") << "{}";
    std::ofstream(folder / "global.jsonc") << R"({"levels": ["t"]})";
    std::ofstream(folder / "scenes" / "t.jsonc") << R"({"objects": []})";
    std::ofstream(folder / "runTimeScripts.jsonc") << R"({"SlowEffect": "", "XMan": 3, "DelayedCall": "it adds itself"})";
    ContentDescription content;
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadContentDescription(folder.string(), content, errors));
    EXPECT_EQ(errors, std::vector<std::string>({
                          "runTimeScripts.jsonc: /SlowEffect: the reason the scripts add it at run time, not \"\"",
                          "runTimeScripts.jsonc: /XMan: the reason the scripts add it at run time, not 3",
                      }));
    EXPECT_TRUE(content.hasRunTimeScripts);
}
} // namespace
