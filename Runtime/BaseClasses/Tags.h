#pragma once
// Tag and layer names: process-wide tables filled at start-up with the
// built-ins and, when "mainData" is loaded, with the project's own through
// the TagManager.

#include <string>
#include <vector>

enum BuiltinTag
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
};

enum
{
    kNumLayers = 32,
    kFirstUserLayer = 8,
    kDefaultLayer = 0,
    kIgnoreRaycastLayer = 2,
};

// Empties the tables and registers the built-in tags and layers.
void RegisterDefaultTags();
void RegisterTag(int number, const std::string& name);
void RegisterLayer(int index, const std::string& name);

const std::string& GetTagName(int number);
// The names of the registered tags numbered first to last inclusive, ascending.
std::vector<std::string> GetTagNamesInRange(int first, int last);
int TagNameToNumber(const std::string& name);
int LayerNameToIndex(const std::string& name);
const std::string& LayerToName(int index);
