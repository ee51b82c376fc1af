#include "tools/GameData/CountFields.h"

#include <cstring>

namespace
{
struct CountField
{
    const char* className;
    // Dotted field path; "[]" after a name reads each element of its list.
    const char* path;
};

const CountField kEngineCounts[] = {
    {"PhysicsManager", "m_SolverIterationCount"},
    {"PlayerSettings", "defaultScreenWidth"},
    {"PlayerSettings", "defaultScreenHeight"},
    {"InputManager", "m_Axes[].axis"},
    {"InputManager", "m_Axes[].joyNum"},
    {"AudioManager", "iOS DSP Buffer Size"},
    {"QualitySettings", "m_DefaultMobileQuality"},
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

void CheckPath(const Description& value, const std::string& path, size_t from, const std::string& at,
               std::vector<ValueError>& errors)
{
    if (from >= path.size())
    {
        if (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0)
            errors.push_back({at, value.dump() + " is out of the range of a count (0 or more)"});
        return;
    }
    const size_t dot = path.find('.', from);
    std::string name = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    const size_t next = dot == std::string::npos ? path.size() : dot + 1;
    const bool each = name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0;
    if (each)
        name.resize(name.size() - 2);
    if (!value.is_object() || !value.contains(name))
        return;
    const Description& field = value[name];
    const std::string fieldAt = at.empty() ? name : at + "." + name;
    if (!each)
        return CheckPath(field, path, next, fieldAt, errors);
    if (!field.is_array())
        return;
    for (size_t i = 0; i < field.size(); ++i)
        CheckPath(field[i], path, next, fieldAt + "[" + std::to_string(i) + "]", errors);
}
} // namespace

void CheckCountFields(const std::string& className, const Description& fields, bool gameRules,
                      std::vector<ValueError>& errors)
{
    for (const CountField& count : kEngineCounts)
        if (className == count.className)
            CheckPath(fields, count.path, 0, "", errors);
    if (!gameRules)
        return;
    for (const CountField& count : kGameCounts)
        if (className == count.className)
            CheckPath(fields, count.path, 0, "", errors);
}
