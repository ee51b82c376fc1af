// The graphics area's share of the internal-call manifest: its groups hold
// the 566 calls scripts reach the graphics area through, each class its own
// number of them, and every one is in the registration table the build
// generated from the manifest.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "Runtime/Export/InternalCallRegistration.h"

namespace
{
// Parses the manifest into a map from class name to the set of its call lines, then holds that map
// against a hand-kept table and against the names GetEngineInternalCallNames returns. The class
// check runs both ways: a listed class must have its exact number, and a class found in a graphics
// group must be listed. Adding or removing a call therefore means changing both its row and the
// total. Because the lines are kept in sets, a line repeated in the manifest counts once.
const char* const kGraphicsGroups[] = {"Graphics", "Shaders",  "Renderer", "Camera",    "Lighting",
                                       "Screen",   "Textures", "Mesh",     "Particles", "Text"};

// Names by class ("GUIText" of "NivexEngine.GUIText::get_text") under the
// graphics groups of the manifest.
std::map<std::string, std::set<std::string>> GraphicsCallsByClass(const std::string& path)
{
    std::map<std::string, std::set<std::string>> byClass;
    std::ifstream manifest(path);
    // The group name is empty until the first header, so calls above it match no graphics group
    // and are skipped.
    std::string line, group;
    while (std::getline(manifest, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            // For "[Camera]" the bracket closes at index 7, so 6 characters are taken from index
            // 1.
            group = line.substr(1, line.find(']') - 1);
            continue;
        }
        if (std::find(std::begin(kGraphicsGroups), std::end(kGraphicsGroups), group) ==
            std::end(kGraphicsGroups))
            continue;
        const std::string qualified = line.substr(0, line.find("::"));
        // "NivexEngine.GUIText" gives "GUIText". Without a dot rfind returns npos, npos + 1 wraps
        // to 0 and the whole name is the key. The full line is stored, so it must later equal the
        // registered name character for character.
        byClass[qualified.substr(qualified.rfind('.') + 1)].insert(line);
    }
    return byClass;
}
} // namespace

TEST(GraphicsInternalCalls, TheGraphicsGroupsHoldEveryClassesCalls)
{
    const std::map<std::string, std::set<std::string>> byClass =
        GraphicsCallsByClass(NIVEX_INTERNAL_CALL_MANIFEST);
    // A manifest that cannot be opened yields an empty map, not an error; stopping here avoids one
    // misleading failure for each class.
    ASSERT_FALSE(byClass.empty()) << "cannot read " << NIVEX_INTERNAL_CALL_MANIFEST;
    struct Case
    {
        const char* className;
        size_t calls;
    };
    const Case cases[] = {
        {"GL", 27},
        {"Graphics", 9},
        {"GeometryUtility", 2},
        {"Material", 26},
        {"Shader", 17},
        {"MaterialPropertyBlock", 7},
        {"Texture", 16},
        {"Texture2D", 16},
        {"Cubemap", 7},
        {"RenderTexture", 26},
        {"Camera", 68},
        {"Light", 31},
        {"RenderSettings", 20},
        {"LightmapSettings", 4},
        {"OcclusionArea", 4},
        {"Screen", 21},
        {"QualitySettings", 18},
        {"Renderer", 28},
        {"LineRenderer", 6},
        {"TrailRenderer", 8},
        {"Projector", 16},
        {"Skybox", 2},
        {"LensFlare", 6},
        {"Mesh", 34},
        {"MeshFilter", 4},
        {"SkinnedMeshRenderer", 8},
        {"ParticleEmitter", 39},
        {"ParticleAnimator", 18},
        {"ParticleRenderer", 24},
        {"GUIElement", 2},
        {"GUILayer", 1},
        {"GUIText", 20},
        {"GUITexture", 6},
        {"TextMesh", 20},
        {"Font", 5},
    };
    size_t total = 0;
    for (const Case& c : cases)
    {
        const auto found = byClass.find(c.className);
        // A class the manifest lacks counts as 0 calls, so it is reported by name and the end
        // iterator is never dereferenced.
        EXPECT_EQ(c.calls, found != byClass.end() ? found->second.size() : 0u) << c.className;
    }
    for (const auto& entry : byClass)
    {
        total += entry.second.size();
        const bool listed = std::any_of(std::begin(cases), std::end(cases),
                                        [&](const Case& c) { return entry.first == c.className; });
        EXPECT_TRUE(listed) << entry.first << " has calls in a graphics group";
    }
    EXPECT_EQ(566u, total);

    size_t count = 0;
    const char* const* names = GetEngineInternalCallNames(&count);
    const std::set<std::string> registered(names, names + count);
    for (const auto& entry : byClass)
        for (const std::string& name : entry.second)
            EXPECT_EQ(1u, registered.count(name)) << name << " is not registered";
}
