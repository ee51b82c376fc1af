// Writes the sample data folder the player runs on when given no other:
// "mainData" with every global manager at its slot's local ID, the level
// managers, and the first level's few game objects (a small hierarchy); and
// the level's (empty) shared assets.
//
// Usage: nivex-sample-data <data folder>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/lib/DefaultShaderResources.h"
#include "tools/lib/SerializedFileWriter.h"

namespace
{
// Global managers sit at local IDs 1-17 (slot + 1); the level managers and
// the level's objects follow.
const int kFirstLevelManagerLocalID = kGlobalManagerCount + 1;

struct SampleObject
{
    const char* name;
    const char* parent; // null for a root
    float x, y, z;
};

const SampleObject kSampleObjects[] = {
    {"Main Camera", nullptr, 0.0f, 1.0f, -10.0f},
    {"Ground", nullptr, 0.0f, 0.0f, 0.0f},
    {"Player", nullptr, 0.0f, 0.5f, 0.0f},
    {"Player Head", "Player", 0.0f, 0.75f, 0.0f},
};

class SampleDataBuilder
{
public:
    // Assigns the next local ID to the object; references to it are written
    // file-local.
    void Add(Object& object)
    {
        int localID = m_NextLocalID++;
        Place(localID, object);
    }
    void Place(int localID, Object& object)
    {
        m_Objects.push_back({localID, &object});
        m_Writer.MapReference(object.GetInstanceID(), 0, localID);
    }
    bool Write(const std::string& path)
    {
        for (const Entry& entry : m_Objects)
        {
            if (!m_Writer.AddObject(entry.localID, *entry.object))
            {
                std::fprintf(stderr, "Could not write the %s at local ID %d\n",
                             Object::ClassName(entry.object).c_str(), entry.localID);
                return false;
            }
        }
        return m_Writer.WriteToFile(path);
    }

    SerializedFileWriter& GetWriter() { return m_Writer; }

    int m_NextLocalID = kFirstLevelManagerLocalID;

private:
    struct Entry
    {
        int localID;
        Object* object;
    };
    std::vector<Entry> m_Objects;
    SerializedFileWriter m_Writer;
};

// The built-in shaders by name, referenced in the built-in resources file
// (external reference 1). The stand-ins only carry the instance IDs the
// mapper's keys are written through; like every shader they build their
// error shader, which needs a device.
void MapBuiltinShaders(ScriptMapper& mapper, SerializedFileWriter& writer)
{
    SerializedExternalRef resources;
    resources.pathName = kBuiltinResourcesVirtualPath;
    writer.AddExternalRef(resources);
    const struct
    {
        const char* name;
        int32_t localID;
    } kShaders[] = {{"VertexLit", kVertexLitShaderLocalID}, {"Diffuse", kDiffuseShaderLocalID}};
    for (const auto& entry : kShaders)
    {
        Shader* standIn = Object::Produce<Shader>();
        mapper.AddShader(*standIn, entry.name);
        writer.MapReference(standIn->GetInstanceID(), 1, entry.localID);
    }
}

Object* NewManager(int classID)
{
    Object* manager = Object::CreateObjectOfClass(classID);
    if (manager == nullptr)
        return nullptr;
    manager->Reset();
    manager->SetName(Object::ClassNameOf(classID).c_str());
    return manager;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const std::string dataFolder = argv[1];

    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    static EGLHeadlessSurface surface;
    if (CreateHeadlessGfxDevice(surface, 16, 16) == nullptr)
    {
        std::fprintf(stderr, "no headless graphics context for the shader stand-ins\n");
        return 1;
    }

    SampleDataBuilder builder;
    GlobalManagerTable& table = GetGlobalManagerTable();
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        if (table.classIDs[slot] == -1)
            continue;
        Object* manager = NewManager(table.classIDs[slot]);
        if (manager == nullptr)
        {
            std::fprintf(stderr, "Could not create the manager of slot %d\n", slot);
            return 1;
        }
        if (slot == kBuildSettingsSlot)
            static_cast<BuildSettings*>(manager)->levels.push_back("Assets/Sample.scene");
        if (slot == kScriptMapperSlot)
            MapBuiltinShaders(static_cast<ScriptMapper&>(*manager), builder.GetWriter());
        builder.Place(slot + 1, *manager);
    }
    for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot)
    {
        if (table.classIDs[slot] == -1)
            continue;
        if (Object* manager = NewManager(table.classIDs[slot]))
            builder.Add(*manager);
    }

    std::map<std::string, Transform*> transforms;
    for (const SampleObject& sample : kSampleObjects)
    {
        GameObject* gameObject = NewGameObjectWithComponents(sample.name, "Transform", nullptr);
        Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        if (transform == nullptr)
        {
            std::fprintf(stderr, "Could not create the game object \"%s\"\n", sample.name);
            return 1;
        }
        transform->SetLocalPosition(Vector3f(sample.x, sample.y, sample.z));
        if (sample.parent != nullptr)
            transform->SetParent(transforms[sample.parent], Transform::kLocalValuesStay);
        transforms[sample.name] = transform;
        builder.Add(*gameObject);
        builder.Add(*transform);
    }

    if (!CreateDirectory(dataFolder) && !DirectoryExists(dataFolder))
    {
        std::fprintf(stderr, "Could not create the folder %s\n", dataFolder.c_str());
        return 1;
    }
    const std::string mainData = PathJoin(dataFolder, "mainData");
    if (!builder.Write(mainData))
    {
        std::fprintf(stderr, "Could not write %s\n", mainData.c_str());
        return 1;
    }
    // The first level's shared assets: none in this sample, but the file
    // is part of every built level.
    const std::string sharedAssets = PathJoin(dataFolder, "sharedassets0.assets");
    if (!SerializedFileWriter().WriteToFile(sharedAssets))
    {
        std::fprintf(stderr, "Could not write %s\n", sharedAssets.c_str());
        return 1;
    }
    std::printf("Wrote %s and %s\n", mainData.c_str(), sharedAssets.c_str());
    return 0;
}
