// Writes the sample data folder the player runs on when given no other:
// "mainData" with every global manager at its slot's local ID, the level
// managers, and the first level's few game objects (a small hierarchy: a
// camera, a directional light, a ground plane, a cube and a sphere drawn
// with the built-in meshes and diffuse material, a skinned tube, a
// particle fountain, the camera's six-sided sky, a lamp with a halo, a line
// and a title drawn by the camera's GUI layer in the built-in font, and a
// monitor showing what a second camera draws into a render texture, and a
// menu drawn by the game's C# script "MenuScript" in the default GUI skin);
// and the level's (empty) shared assets. The script is compiled into the
// sample's "Managed/Assembly-CSharp.dll" by the build (tools/SampleData/Scripts).
//
// Usage: nivex-sample-data <data folder>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/lib/DefaultParticleResources.h"
#include "tools/lib/DefaultShaderResources.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tools/lib/SkinnedTube.h"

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
    // Degrees about x (the light's tilt down).
    float pitch;
    // Local ID of the built-in mesh drawn with the default diffuse material; 0 for none.
    int32_t meshLocalID;
};

// Built-in meshes of "nivex default resources".
const int32_t kCubeMeshLocalID = 10202;
const int32_t kSphereMeshLocalID = 10207;
const int32_t kPlaneMeshLocalID = 10209;
// The built-in font "Arial.ttf".
const int32_t kBuiltinFontLocalID = 10102;

const SampleObject kSampleObjects[] = {
    {"Main Camera", nullptr, 0.0f, 1.0f, -10.0f, 0.0f, 0},
    {"Directional Light", nullptr, 0.0f, 3.0f, 0.0f, 70.0f, 0},
    {"Ground", nullptr, 0.0f, 0.0f, 0.0f, 0.0f, kPlaneMeshLocalID},
    {"Player", nullptr, 0.0f, 0.5f, 0.0f, 0.0f, kCubeMeshLocalID},
    {"Player Head", "Player", 0.0f, 0.75f, 0.0f, 0.0f, kSphereMeshLocalID},
};

// The camera's default background, (49, 77, 121, 5) in bytes.
const ColorRGBAf kSampleBackground(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
const ColorRGBAf kSampleAmbient(0.2f, 0.2f, 0.2f, 1.0f);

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

// Stand-ins of built-in assets: only their instance IDs are written, as
// references into the built-in resources file.
template <class T> T* BuiltinReference(SerializedFileWriter& writer, int32_t localID)
{
    static std::map<int32_t, T*> made;
    T*& object = made[localID];
    if (object == nullptr)
    {
        object = Object::Produce<T>();
        writer.MapReference(object->GetInstanceID(), 1, localID);
    }
    return object;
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

// The sky of six generated single-colour faces (+z behind the scene keeps
// the old background colour), a point light with a halo, and a line across
// the front of the ground: shaders, textures and materials in the level.
const char* const kSampleSkyShader =
    "Shader \"Sample/Six Sided Sky\" {\n"
    "Properties {\n"
    "  _FrontTex (\"Front (+Z)\", 2D) = \"white\" { }\n  _BackTex (\"Back (-Z)\", 2D) = \"white\" { }\n"
    "  _LeftTex (\"Left (+X)\", 2D) = \"white\" { }\n  _RightTex (\"Right (-X)\", 2D) = \"white\" { }\n"
    "  _UpTex (\"Up (+Y)\", 2D) = \"white\" { }\n  _DownTex (\"Down (-Y)\", 2D) = \"white\" { }\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Background\" }\n"
    "  Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } SetTexture [_FrontTex] { combine texture } }\n"
    "  Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } SetTexture [_BackTex] { combine texture } }\n"
    "  Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } SetTexture [_LeftTex] { combine texture } }\n"
    "  Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } SetTexture [_RightTex] { combine texture } }\n"
    "  Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } SetTexture [_UpTex] { combine texture } }\n"
    "  Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } SetTexture [_DownTex] { combine texture } }\n"
    "}\n"
    "}\n";
const char* const kSampleRibbonShader =
    "Shader \"Sample/Ribbon\" { SubShader { Pass { Lighting Off Cull Off "
    "BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }";

bool AddSampleEffects(SampleDataBuilder& builder, std::map<std::string, Transform*>& transforms)
{
    Shader* skyShader = Object::Produce<Shader>();
    skyShader->Reset();
    skyShader->SetName("Sample Sky");
    skyShader->SetScript(kSampleSkyShader, false);
    Material* sky = Material::CreateFromShader(skyShader, 0);
    sky->SetName("Sample Sky");
    builder.Add(*skyShader);
    builder.Add(*sky);
    const struct
    {
        const char* property;
        ColorRGBA32 colour;
    } faces[6] = {{"_FrontTex", ColorRGBA32(49, 77, 121, 255)},  {"_BackTex", ColorRGBA32(90, 60, 40, 255)},
                  {"_LeftTex", ColorRGBA32(70, 110, 150, 255)},  {"_RightTex", ColorRGBA32(60, 95, 135, 255)},
                  {"_UpTex", ColorRGBA32(120, 160, 210, 255)},   {"_DownTex", ColorRGBA32(40, 40, 45, 255)}};
    for (const auto& face : faces)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->Reset();
        texture->SetName(face.property + 1);
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        uint8_t* texel = texture->GetRawImageData();
        for (int i = 0; i < 16; ++i, texel += 4)
            std::memcpy(texel, &face.colour, 4);
        texture->SetWrapMode(kTexWrapClamp);
        sky->SetTexture(FastPropertyName(face.property), texture);
        builder.Add(*texture);
    }
    GameObject& cameraObject = transforms["Main Camera"]->GetGameObject();
    cameraObject.QueryComponent<Camera>()->SetClearFlags(Camera::kClearSkybox);
    Skybox* skybox = static_cast<Skybox*>(ProduceAndAttachComponent(cameraObject, Skybox::kClassID, nullptr, nullptr));
    skybox->SetMaterial(sky);
    builder.Add(*skybox);

    GameObject* lamp = NewGameObjectWithComponents("Lamp", "Transform", nullptr);
    Shader* ribbonShader = Object::Produce<Shader>();
    ribbonShader->Reset();
    ribbonShader->SetName("Sample Ribbon");
    ribbonShader->SetScript(kSampleRibbonShader, false);
    Material* ribbon = Material::CreateFromShader(ribbonShader, 0);
    ribbon->SetName("Sample Ribbon");
    GameObject* rope = NewGameObjectWithComponents("Rope", "Transform", nullptr);
    if (lamp == nullptr || rope == nullptr)
        return false;
    lamp->QueryComponent<Transform>()->SetLocalPosition(Vector3f(-3.0f, 2.0f, -1.0f));
    Light* light = static_cast<Light*>(ProduceAndAttachComponent(*lamp, Light::kClassID, nullptr, nullptr));
    light->SetType(kLightPoint);
    light->SetColor(ColorRGBAf(1.0f, 0.8f, 0.4f, 1.0f));
    // Too short a range to light the ground or the cube: only its halo shows.
    light->SetRange(1.5f);
    light->SetDrawHalo(true);

    LineRenderer* line =
        static_cast<LineRenderer*>(ProduceAndAttachComponent(*rope, LineRenderer::kClassID, nullptr, nullptr));
    line->SetVertexCount(2);
    line->SetPosition(0, Vector3f(-2.5f, 0.1f, -3.0f));
    line->SetPosition(1, Vector3f(2.5f, 0.1f, -3.0f));
    line->SetWidth(0.3f, 0.3f);
    line->SetColors(ColorRGBA32(255, 40, 40, 255), ColorRGBA32(255, 220, 40, 255));
    line->SetMaterial(PPtr<Material>(ribbon), 0);
    builder.Add(*ribbonShader);
    builder.Add(*ribbon);
    for (GameObject* gameObject : {lamp, rope})
    {
        builder.Add(*gameObject);
        for (int i = 0; i < gameObject->ComponentCount(); ++i)
            builder.Add(*gameObject->GetComponentPtrAtIndex(i));
    }
    return true;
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
    // External reference 1: the built-in resources.
    SerializedExternalRef resources;
    resources.pathName = kBuiltinResourcesVirtualPath;
    builder.GetWriter().AddExternalRef(resources);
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
        // Index 1 is never loaded by the player; the game's assembly follows it.
        if (slot == kMonoManagerSlot)
            static_cast<MonoManager*>(manager)->m_AssemblyNames = {"NivexEngine.dll", "Placeholder.dll",
                                                                   "Assembly-CSharp.dll"};
        builder.Place(slot + 1, *manager);
    }
    for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot)
    {
        if (table.classIDs[slot] == -1)
            continue;
        if (Object* manager = NewManager(table.classIDs[slot]))
        {
            if (slot == kRenderSettingsSlot)
                static_cast<RenderSettings*>(manager)->SetAmbientLight(kSampleAmbient);
            builder.Add(*manager);
        }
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
        transform->SetLocalEulerAngles(Vector3f(sample.pitch, 0.0f, 0.0f));
        if (sample.parent != nullptr)
            transform->SetParent(transforms[sample.parent], Transform::kLocalValuesStay);
        transforms[sample.name] = transform;
        builder.Add(*gameObject);
        builder.Add(*transform);
        if (std::string(sample.name) == "Main Camera")
        {
            gameObject->SetTag(kMainCameraTag);
            Camera* camera =
                static_cast<Camera*>(ProduceAndAttachComponent(*gameObject, Camera::kClassID, nullptr, nullptr));
            camera->SetClearFlags(Camera::kClearSolidColor);
            camera->SetBackgroundColor(kSampleBackground);
            builder.Add(*camera);
            builder.Add(*ProduceAndAttachComponent(*gameObject, GUILayer::kClassID, nullptr, nullptr));
        }
        if (std::string(sample.name) == "Directional Light")
        {
            Light* light = static_cast<Light*>(ProduceAndAttachComponent(*gameObject, Light::kClassID, nullptr, nullptr));
            light->SetType(kLightDirectional);
            light->SetColor(ColorRGBAf(1, 1, 1, 1));
            builder.Add(*light);
        }
        if (sample.meshLocalID != 0)
        {
            MeshFilter* filter =
                static_cast<MeshFilter*>(ProduceAndAttachComponent(*gameObject, MeshFilter::kClassID, nullptr, nullptr));
            MeshRenderer* renderer = static_cast<MeshRenderer*>(
                ProduceAndAttachComponent(*gameObject, MeshRenderer::kClassID, nullptr, nullptr));
            filter->SetSharedMesh(BuiltinReference<Mesh>(builder.GetWriter(), sample.meshLocalID));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(BuiltinReference<Material>(builder.GetWriter(), kDefaultDiffuseMaterialLocalID), 0);
            builder.Add(*filter);
            builder.Add(*renderer);
        }
    }

    // The title at the top centre of the screen, drawn by the camera's GUI
    // layer in the built-in font.
    {
        GameObject* title = NewGameObjectWithComponents("Title", "Transform", "GUIText", nullptr);
        if (title == nullptr)
        {
            std::fprintf(stderr, "Could not create the title\n");
            return 1;
        }
        title->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5f, 0.95f, 0.0f));
        GUIText* text = title->QueryComponent<GUIText>();
        text->SetText("Nivex");
        text->m_Anchor = 1;
        text->m_Alignment = 1;
        text->SetFont(BuiltinReference<Font>(builder.GetWriter(), kBuiltinFontLocalID));
        builder.Add(*title);
        builder.Add(*title->QueryComponent<Transform>());
        builder.Add(*text);
    }

    // The menu: the game's script on a game object of its own, attached as
    // stored (its class is resolved once the player loads the assembly).
    {
        MonoScript* script = Object::Produce<MonoScript>();
        script->SetName("MenuScript");
        script->SetScriptClassName("MenuScript");
        script->SetNameSpace("");
        script->SetAssemblyName("Assembly-CSharp.dll");
        GameObject* menu = NewGameObjectWithComponents("Menu", "Transform", nullptr);
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        if (menu == nullptr || behaviour == nullptr)
        {
            std::fprintf(stderr, "Could not create the menu\n");
            return 1;
        }
        behaviour->SetScript(PPtr<MonoScript>(script));
        menu->AttachComponent(*behaviour);
        builder.Add(*script);
        builder.Add(*menu);
        for (int i = 0; i < menu->ComponentCount(); ++i)
            builder.Add(*menu->GetComponentPtrAtIndex(i));
    }

    // A monitor: a second camera, in front of the player, draws it into a
    // 64 x 64 render texture on yellow, and a quad up on the left shows the
    // texture unlit. Neither the quad nor the texture camera's view overlap.
    {
        RenderTexture* picture = Object::Produce<RenderTexture>();
        picture->Reset();
        picture->SetName("Monitor Picture");
        picture->SetWidth(64);
        picture->SetHeight(64);
        picture->SetDepthFormat(2);
        builder.Add(*picture);
        GameObject* cameraObject = NewGameObjectWithComponents("Monitor Camera", "Transform", "Camera", nullptr);
        GameObject* monitor = NewGameObjectWithComponents("Monitor", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        if (cameraObject == nullptr || monitor == nullptr)
        {
            std::fprintf(stderr, "Could not create the monitor\n");
            return 1;
        }
        cameraObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.5f, -3.0f));
        Camera* camera = cameraObject->QueryComponent<Camera>();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
        camera->SetDepth(-1.0f);
        camera->SetTargetTexture(PPtr<RenderTexture>(picture));
        Material* shows = Material::CreateWithString(
            "Shader \"Sample/Monitor\" { Properties { _MainTex (\"Picture\", 2D) = \"white\" { } } "
            "SubShader { Pass { Cull Off SetTexture [_MainTex] { combine texture } } } }",
            0);
        shows->SetName("Monitor");
        shows->SetTexture(FastPropertyName("_MainTex"), picture);
        builder.Add(*shows->GetShader());
        builder.Add(*shows);
        Transform* place = monitor->QueryComponent<Transform>();
        place->SetLocalPosition(Vector3f(-2.2f, 2.5f, 0.0f));
        place->SetLocalEulerAngles(Vector3f(-90.0f, 0.0f, 0.0f));
        place->SetLocalScale(Vector3f(0.1f, 0.1f, 0.1f));
        monitor->QueryComponent<MeshFilter>()->SetSharedMesh(BuiltinReference<Mesh>(builder.GetWriter(), kPlaneMeshLocalID));
        MeshRenderer* renderer = monitor->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(shows), 0);
        for (GameObject* gameObject : {cameraObject, monitor})
        {
            builder.Add(*gameObject);
            for (int i = 0; i < gameObject->ComponentCount(); ++i)
                builder.Add(*gameObject->GetComponentPtrAtIndex(i));
        }
    }

    // A skinned tube beside the player, its upper bone turned 90 degrees in
    // the file so that the level shows it bent.
    {
        Mesh* tube = Object::Produce<Mesh>();
        tube->SetName("Skinned Tube");
        SkinnedTube::Build(*tube);
        builder.Add(*tube);
        GameObject* tubeObject = NewGameObjectWithComponents("Skinned Tube", "Transform", "SkinnedMeshRenderer", nullptr);
        GameObject* rootBone = NewGameObjectWithComponents("Tube Root Bone", "Transform", nullptr);
        GameObject* upperBone = NewGameObjectWithComponents("Tube Upper Bone", "Transform", nullptr);
        if (tubeObject == nullptr || rootBone == nullptr || upperBone == nullptr)
        {
            std::fprintf(stderr, "Could not create the skinned tube\n");
            return 1;
        }
        const Vector3f at(2.5f, 0.0f, 0.0f);
        Transform* root = rootBone->QueryComponent<Transform>();
        Transform* upper = upperBone->QueryComponent<Transform>();
        tubeObject->QueryComponent<Transform>()->SetLocalPosition(at);
        root->SetLocalPosition(at);
        upper->SetParent(root, Transform::kLocalValuesStay);
        upper->SetLocalPosition(Vector3f(0, SkinnedTube::kJoint, 0));
        upper->SetLocalEulerAngles(Vector3f(0, 0, 90));
        // The mesh's bind poses hold the bones' rest places in the tube's own
        // space; the bones stand where the tube does.
        SkinnedMeshRenderer* renderer = tubeObject->QueryComponent<SkinnedMeshRenderer>();
        renderer->SetBones({PPtr<Transform>(root), PPtr<Transform>(upper)});
        renderer->SetSharedMesh(PPtr<Mesh>(tube));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(BuiltinReference<Material>(builder.GetWriter(), kDefaultDiffuseMaterialLocalID), 0);
        for (GameObject* gameObject : {tubeObject, rootBone, upperBone})
        {
            builder.Add(*gameObject);
            for (int i = 0; i < gameObject->ComponentCount(); ++i)
                builder.Add(*gameObject->GetComponentPtrAtIndex(i));
        }
    }

    // A fountain of soft particles left of the cube, drawn with the default
    // particle material: born in a small ellipsoid, rising and slowing.
    {
        GameObject* sparks = NewGameObjectWithComponents("Sparks", "Transform", "EllipsoidParticleEmitter",
                                                         "ParticleAnimator", "ParticleRenderer", nullptr);
        if (sparks == nullptr)
        {
            std::fprintf(stderr, "Could not create the particle fountain\n");
            return 1;
        }
        sparks->QueryComponent<Transform>()->SetLocalPosition(Vector3f(-2.0f, 0.3f, 0.0f));
        EllipsoidParticleEmitter* emitter = sparks->QueryComponent<EllipsoidParticleEmitter>();
        emitter->m_Ellipsoid = Vector3f(0.2f, 0.1f, 0.2f);
        emitter->m_MinSize = 0.3f;
        emitter->m_MaxSize = 0.5f;
        emitter->m_MinEnergy = 0.8f;
        emitter->m_MaxEnergy = 1.2f;
        emitter->m_MinEmission = emitter->m_MaxEmission = 40.0f;
        emitter->m_WorldVelocity = Vector3f(0.0f, 2.0f, 0.0f);
        emitter->m_RndVelocity = Vector3f(0.6f, 0.4f, 0.6f);
        sparks->QueryComponent<ParticleAnimator>()->m_Force = Vector3f(0.0f, -1.5f, 0.0f);
        ParticleRenderer* renderer = sparks->QueryComponent<ParticleRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(BuiltinReference<Material>(builder.GetWriter(), kDefaultParticleMaterialLocalID), 0);
        builder.Add(*sparks);
        for (int i = 0; i < sparks->ComponentCount(); ++i)
            builder.Add(*sparks->GetComponentPtrAtIndex(i));
    }

    if (!AddSampleEffects(builder, transforms))
    {
        std::fprintf(stderr, "Could not create the sample's sky, lamp and line\n");
        return 1;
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
