/*
 * Holds the list of classes that scripts add at run time against its own form, and then against
 * the classes that exist and the places that use them. Each check appends to the caller's error
 * list and judges by whether that list grew, so faults already in it do not count. The messages
 * share one prefix, made from the list's file name and the class.
 */
#include "tools/GameData/ScriptUseRules.h"

#include <set>

const char* const kRunTimeScriptsFile = "runTimeScripts.jsonc";

namespace
{
std::string Where(const std::string& className) { return std::string(kRunTimeScriptsFile) + ": /" + className; }
} // namespace

bool CheckRunTimeScriptList(const Description& list, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    for (auto entry = list.begin(); entry != list.end(); ++entry)
    {
        if (!entry.value().is_string() || entry.value().get_ref<const std::string&>().empty())
            errors.push_back(Where(entry.key()) + ": the reason the scripts add it at run time, not " +
                             entry.value().dump());
    }
    return errors.size() == before;
}

bool CheckScriptUse(const Description& list, const std::vector<std::string>& behaviourClasses,
                    const std::map<std::string, std::string>& usedAt, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    // The set drops repeated classes and sorts them, so the second loop reports a class once and
    // in name order.
    const std::set<std::string> classes(behaviourClasses.begin(), behaviourClasses.end());
    for (auto entry = list.begin(); entry != list.end(); ++entry)
    {
        const std::string& name = entry.key();
        const auto used = usedAt.find(name);
        // A listed name that is no class gets this fault alone, even when a description uses it.
        if (classes.count(name) == 0)
            errors.push_back(Where(name) + ": no behaviour class " + name + " in the game's assembly");
        else if (used != usedAt.end())
            errors.push_back(Where(name) + ": " + used->second +
                             " describes it, so the scripts do not add it at run time: take it off the list");
    }
    for (const std::string& name : classes)
    {
        if (usedAt.count(name) == 0 && !list.contains(name))
            errors.push_back(Where(name) + ": " + name +
                             " is used by no scene or prefab: describe it on an object, or list it here with the "
                             "reason the scripts add it at run time");
    }
    return errors.size() == before;
}
