/*
 * Finds negative whole numbers in described fields that hold counts, before they reach a build.
 * CheckCountFields picks the rows of two tables whose class name matches, and CheckPath visits the
 * values each row's path leads to. Faults are appended to the caller's list, which is never
 * cleared here, so one list can gather the results of several calls.
 */
#include "tools/GameData/CountFields.h"

#include <cstring>

#include "tools/GameData/FieldPaths.h"

namespace
{
// One row per field: a class with several counts has several rows, so the loops over these tables
// must not stop at the first match.
struct CountField
{
    const char* className;
    // A field path as FieldPaths.h reads it.
    const char* path;
};

const CountField kEngineCounts[] = {
    {"PhysicsManager", "m_SolverIterationCount"},
    {"PlayerSettings", "defaultScreenWidth"},
    {"PlayerSettings", "defaultScreenHeight"},
    {"InputManager", "m_Axes[].axis"},
    {"InputManager", "m_Axes[].joyNum"},
    {"AudioManager", "iOS DSP Buffer Size"},
    {"QualitySettings", "Fastest.pixelLightCount"},
    {"QualitySettings", "Fast.pixelLightCount"},
    {"QualitySettings", "Simple.pixelLightCount"},
    {"QualitySettings", "Good.pixelLightCount"},
    {"QualitySettings", "Beautiful.pixelLightCount"},
    {"QualitySettings", "Fantastic.pixelLightCount"},
    {"QualitySettings", "Fastest.shadowCascades"},
    {"QualitySettings", "Fast.shadowCascades"},
    {"QualitySettings", "Simple.shadowCascades"},
    {"QualitySettings", "Good.shadowCascades"},
    {"QualitySettings", "Beautiful.shadowCascades"},
    {"QualitySettings", "Fantastic.shadowCascades"},
    {"QualitySettings", "Fastest.antiAliasing"},
    {"QualitySettings", "Fast.antiAliasing"},
    {"QualitySettings", "Simple.antiAliasing"},
    {"QualitySettings", "Good.antiAliasing"},
    {"QualitySettings", "Beautiful.antiAliasing"},
    {"QualitySettings", "Fantastic.antiAliasing"},
};

// The bundled game's scripts: the units a wave group sends, the lives a
// run starts with, the levels a preset expects and the preset started
// with, the save slot, the difficulty the waves are chosen by, a rig's
// parts and a part's frames.
const CountField kGameCounts[] = {
    {"WaveSpawner", "EasyWaves[].Groups[].Count"},
    {"WaveSpawner", "NormalWaves[].Groups[].Count"},
    {"WaveSpawner", "HardWaves[].Groups[].Count"},
    {"WaveSpawner", "Difficulty"},
    {"LevelRun", "maxLives"},
    {"ProgressPresetLoader", "ExpectedLevelCount"},
    {"ProgressPresetLoader", "StartPreset"},
    {"ProgressStore", "autoSaveSlot"},
    {"XMan", "PartCount"},
    {"XManPart", "FrameCount"},
};

// Appends one error per negative value, placed at the path the visitor reports for that value
// rather than at the table's pattern.
void CheckPath(const Description& fields, const char* path, const TypeTreeNode* tree, std::vector<ValueError>& errors)
{
    VisitFieldPath(fields, path, tree, [&](const Description& value, const std::string& at) {
        // An unsigned value cannot be negative and is passed over before the conversion:
        // 18446744073709551615 read as int64_t would become -1 and be reported wrongly. A signed
        // -3 gives "-3 is out of the range of a count (0 or more)". Fractions and strings are not
        // integers and pass without an error here.
        if (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0)
            errors.push_back({at, value.dump() + " is out of the range of a count (0 or more)"});
    });
}
} // namespace

void CheckCountFields(const std::string& className, const Description& fields, const TypeTreeNode* tree,
                      bool gameRules, std::vector<ValueError>& errors)
{
    // The class name must match exactly; a class with no row adds no errors.
    for (const CountField& count : kEngineCounts)
        if (className == count.className)
            CheckPath(fields, count.path, tree, errors);
    // Script class names are only meaningful for the bundled game. Without this return, another
    // project's own "LevelRun" or "XMan" would be held to rules not written for it.
    if (!gameRules)
        return;
    for (const CountField& count : kGameCounts)
        if (className == count.className)
            CheckPath(fields, count.path, tree, errors);
}
