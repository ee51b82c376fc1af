// Reads arbitrary text as a scene description (JSON with comments) the way
// the game's data builder reads scenes/*.jsonc and prefabs/*.jsonc: objects,
// templates with ${var} holes, constants in names and the path graph. Faults
// come back as message lines, never as a crash or a hang (templates nest at
// most 16 deep and never hold themselves, at their root or among their
// children; lists and objects nest 200 deep at most, in the text and in
// what a template makes of its values).

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/GameData/GameDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::map<std::string, Description> kTemplates = {
        {"Spot", Description::parse(R"({"name": "${name}", "transform": {"p": "${p}"},
                                         "children": [{"name": "const:children.base"}]})")},
        {"Loop", Description::parse(R"({"use": "Loop"})")},
        {"Tree", Description::parse(R"({"name": "Tree", "children": [{"use": "Tree"}]})")},
        // Its hole 50 lists down: a value past 150 deep fills it past the bound.
        {"Deep", Description::parse(R"({"name": "Deep", "extra": )" + std::string(50, '[') + R"("${deep}")" +
                                    std::string(50, ']') + "}")},
    };
    static const Description kConstants = Description::parse(R"({"children": {"base": "Base"}})");
    if (size == 0)
        return 0;
    const bool prefab = (data[0] & 1) != 0;
    // The bundled game's placement rules on or off.
    const bool gameRules = (data[0] & 2) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    SceneDescription scene;
    std::vector<std::string> errors;
    ParseSceneDescription(text, prefab ? "prefabs/f.jsonc" : "scenes/f.jsonc", prefab, kTemplates, kConstants,
                          gameRules, scene, errors);
    return 0;
}
