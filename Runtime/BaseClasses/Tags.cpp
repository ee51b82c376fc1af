/*
 * Keeps the process-wide lookup from tag names to numbers and back, and the same for layers.
 * RegisterDefaultTags empties the tables and enters the built-ins; later registrations add to
 * them, and where two entries clash the earlier one is kept. Lookups of unknown entries answer -1
 * or an empty name rather than failing.
 */
#include "Runtime/BaseClasses/Tags.h"

#include <map>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct TagTables
{
    std::map<std::string, int> tagNumberByName;
    std::map<int, std::string> tagNameByNumber;
    std::map<std::string, int> layerIndexByName;
    std::string layerNames[kNumLayers];
};

TagTables& Tables()
{
    // Allocated on first use and never freed, so lookups still work while other static objects are
    // being destroyed at exit.
    static TagTables* tables = new TagTables();
    return *tables;
}

const std::string& EmptyName()
{
    static const std::string* empty = new std::string();
    return *empty;
}

void ReportDuplicate(const std::string& message)
{
    // Ties the message to the tag manager object when there is one. Registration can run before it
    // exists, and then ID 0 is passed.
    GameManager* tagManager = GetGlobalManagerIfExists(kTagManagerSlot);
    ReportMessageString(message, 0, __FILE__, __LINE__, kLogModeLog,
                        tagManager != nullptr ? tagManager->GetInstanceID() : 0);
}
} // namespace

void RegisterDefaultTags()
{
    TagTables& tables = Tables();
    tables.tagNumberByName.clear();
    tables.tagNameByNumber.clear();
    tables.layerIndexByName.clear();
    for (std::string& name : tables.layerNames)
        name.clear();

    RegisterTag(kUntagged, "Untagged");
    RegisterTag(kRespawnTag, "Respawn");
    RegisterTag(kFinishTag, "Finish");
    RegisterTag(kEditorOnlyTag, "EditorOnly");
    RegisterTag(kMainCameraTag, "MainCamera");
    RegisterTag(kGameControllerTag, "GameController");
    RegisterTag(kPlayerTag, "Player");
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
}

void RegisterTag(int number, const std::string& name)
{
    TagTables& tables = Tables();
    // Two numbers may share a name: the name keeps leading to its first number, while each number
    // still gets its name. A repeated empty name is not reported, since stored lists can hold
    // several.
    if (!tables.tagNumberByName.emplace(name, number).second && !name.empty())
        ReportDuplicate("Default GameObject Tag: " + name + " already registered");
    if (!tables.tagNameByNumber.emplace(number, name).second)
        ReportDuplicate("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterLayer(int index, const std::string& name)
{
    if (index < 0 || index >= kNumLayers)
        return;
    TagTables& tables = Tables();
    if (!tables.layerIndexByName.emplace(name, index).second && !name.empty())
        ReportDuplicate("Default GameObject BitMask: " + name + " already registered");
    // An occupied slot keeps its name; an empty one, as after RegisterDefaultTags, takes the new
    // name.
    if (!tables.layerNames[index].empty())
        ReportDuplicate("Default GameObject BitMask for name: " + name + " already registered");
    else
        tables.layerNames[index] = name;
}

const std::string& GetTagName(int number)
{
    TagTables& tables = Tables();
    auto found = tables.tagNameByNumber.find(number);
    // The reference points into the table, so it is good only until RegisterDefaultTags clears it.
    return found != tables.tagNameByNumber.end() ? found->second : EmptyName();
}

std::vector<std::string> GetTagNamesInRange(int first, int last)
{
    TagTables& tables = Tables();
    std::vector<std::string> names;
    for (auto it = tables.tagNameByNumber.lower_bound(first);
         it != tables.tagNameByNumber.end() && it->first <= last; ++it)
        names.push_back(it->second);
    return names;
}

int TagNameToNumber(const std::string& name)
{
    TagTables& tables = Tables();
    auto found = tables.tagNumberByName.find(name);
    return found != tables.tagNumberByName.end() ? found->second : -1;
}

int LayerNameToIndex(const std::string& name)
{
    TagTables& tables = Tables();
    auto found = tables.layerIndexByName.find(name);
    return found != tables.layerIndexByName.end() ? found->second : -1;
}

const std::string& LayerToName(int index)
{
    if (index < 0 || index >= kNumLayers)
        return EmptyName();
    return Tables().layerNames[index];
}
