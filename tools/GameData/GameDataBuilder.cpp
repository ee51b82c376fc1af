#include "tools/GameData/GameDataBuilder.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <functional>
#include <memory>

#include <mono/metadata/tokentype.h>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderParser.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/DescriptionValues.h"
#include "tools/GameData/BuildFault.h"
#include "tools/GameData/BuiltinResourceCatalog.h"
#include "tools/GameData/FloatText.h"
#include "tools/GameData/NearestPath.h"
#include "tools/GameData/RoadMesh.h"
#include "tools/GameData/SavedMembers.h"
#include "tools/GameData/ScriptUseRules.h"
#include "tools/GameData/TextureDrawingPool.h"
#include "tools/GameData/TypeTreeValues.h"
#include "tools/lib/SerializedFileWriter.h"

std::string LevelFileName(int level) { return level == 0 ? "mainData" : "level" + std::to_string(level - 1); }
std::string SharedAssetsFileName(int level) { return "sharedassets" + std::to_string(level) + ".assets"; }

namespace
{
const char* const kGameAssembly = "Assembly-CSharp.dll";
// The showcase's assembly, compiled against the engine alone.
const char* const kShowcaseAssembly = "Assembly-NivexScript.dll";
const char* const kReferencePrefixScene = "@";
const char* const kReferencePrefixAsset = "asset:";
const char* const kReferencePrefixConstant = "const:";
const char* const kReferencePrefixPalette = "palette:";
// The game's save system, as the builder lays out its scene data.
const char* const kSaveableScript = "PrefsStore";
const char* const kSaveManagerScript = "SceneSaveManager";
const char* const kSavesMember = "saves";
// How far an object carrying a path node may stand from the node's point.
const float kNodeTolerance = 0.001f;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The class a reference field holds: "PPtr<Camera>" -> "Camera".
std::string ReferencedClassName(const std::string& typeName)
{
    if (typeName.size() < 6)
        return "Object";
    return typeName.substr(5, typeName.size() - 6);
}

// Records the references an object holds, without following them.
class ReferenceRecorder : public GenerateIDFunctor
{
public:
    explicit ReferenceRecorder(std::set<int>& ids) : m_IDs(ids) {}
    int MapInstanceID(int instanceID, int) override
    {
        if (instanceID != 0)
            m_IDs.insert(instanceID);
        return instanceID;
    }

private:
    std::set<int>& m_IDs;
};
} // namespace

struct GameDataBuilder::Impl
{
    // An object file being filled: its objects in local-ID order from firstLocalID.
    struct File
    {
        std::string name;
        int firstLocalID = 1;
        std::vector<Object*> objects;
        // mainData's managers at fixed local IDs.
        std::map<int, Object*> fixed;
    };

    // Where references starting with '@' are looked up, and where made objects go.
    // A saveable or save manager of a scene, with its entry in the pending fields.
    struct SaveComponent
    {
        GameObject* object;
        std::string path;
        size_t pending;
    };

    // A saved array field, whose length is known once the fields are set.
    struct SavedArray
    {
        Component* component;
        std::string field;
        std::string where;
    };

    struct Scope
    {
        std::string file;
        std::map<std::string, GameObject*> objects;
        int fileIndex = 0;
        std::vector<SaveComponent> saveables;
        std::vector<SaveComponent> saveManagers;
        std::vector<SavedArray> savedArrays;
    };

    struct PendingFields
    {
        Object* object;
        Description fields;
        std::string where;
        std::string className;
    };

    const ContentDescription& content;
    MonoManager* manager;
    std::vector<std::string>* errors = nullptr;
    std::unique_ptr<TextureDrawingPool> texturePool;
    std::vector<File> files;
    int level = 0;
    std::map<std::string, Object*> assets;
    std::set<std::string> assetsBeingMade;
    std::map<std::string, Shader*> shadersByName;
    std::map<std::string, MonoScript*> scripts;
    // Each script class a scene or prefab describes: its first place.
    std::map<std::string, std::string> scriptUsedAt;
    std::map<int, int> builtinLocalIDs;
    // The method names of the game's behaviour classes, read at the first
    // clip with events.
    std::set<std::string> eventMethods;
    // The assets that were not made, their faults listed where they are
    // described.
    std::set<std::string> faultedAssets;
    std::unique_ptr<BuiltinResourceCatalog> builtinCatalog;
    std::vector<Object*> made;
    // Selections of script classes a later change adds, dropped until then.
    Description droppedSelections = Description::array();

    Impl(const ContentDescription& c, MonoManager* m) : content(c), manager(m) {}

    void Fault(const std::string& where, const std::string& message) { Fault(where, BuildFault{"", message}); }
    // A fault that repeats one listed where its cause is described (a
    // reference to an asset whose own faults were listed) is not listed
    // again, so each mistake is one line.
    void Fault(const std::string& where, BuildFault fault)
    {
        fault.where = where;
        if (!fault.listed)
            errors->push_back(fault.where + ": " + fault.message);
    }

    int LevelFile(int index) const { return 2 * index; }
    int SharedFile(int index) const { return 2 * index + 1; }

    template <class T> T* Produce()
    {
        T* object = Object::Produce<T>();
        object->Reset();
        made.push_back(object);
        return object;
    }

    void Place(int fileIndex, Object& object) { files[size_t(fileIndex)].objects.push_back(&object); }

    // Constants -----------------------------------------------------------------

    // Replaces every "const:section.key" text inside value by the constant;
    // false when one names none.
    bool ResolveConstants(Description& value, const std::string& where)
    {
        bool good = true;
        if (value.is_string())
        {
            const std::string& text = value.get_ref<const std::string&>();
            if (!StartsWith(text, kReferencePrefixConstant))
                return true;
            const std::string name = text.substr(std::strlen(kReferencePrefixConstant));
            if (const Description* constant = FindConstant(content.constants, name))
                value = *constant;
            else
            {
                Fault(where, "no constant " + name);
                good = false;
            }
        }
        else if (value.is_object())
        {
            // "FILE: /" starts a path; deeper members follow after a dot.
            const std::string joint = !where.empty() && where.back() == '/' ? "" : ".";
            for (auto item = value.begin(); item != value.end(); ++item)
                good = ResolveConstants(item.value(), where + joint + item.key()) && good;
        }
        else if (value.is_array())
        {
            for (auto& item : value)
                good = ResolveConstants(item, where) && good;
        }
        return good;
    }

    // Replaces every "palette:NAME" text inside value by the palette's
    // colour, so the textures and skins share one set of colours; false when
    // one names no colour.
    bool ResolvePalette(Description& value, const std::string& where)
    {
        bool good = true;
        if (value.is_string())
        {
            const std::string& text = value.get_ref<const std::string&>();
            if (!StartsWith(text, kReferencePrefixPalette))
                return true;
            const std::string name = text.substr(std::strlen(kReferencePrefixPalette));
            if (content.palette.is_object() && content.palette.contains(name))
                value = content.palette[name];
            else
            {
                Fault(where, "no colour " + name + " in palette.jsonc");
                good = false;
            }
        }
        else if (value.is_object())
        {
            const std::string joint = !where.empty() && where.back() == '/' ? "" : ".";
            for (auto item = value.begin(); item != value.end(); ++item)
                good = ResolvePalette(item.value(), where + joint + item.key()) && good;
        }
        else if (value.is_array())
        {
            for (auto& item : value)
                good = ResolvePalette(item, where) && good;
        }
        return good;
    }

    // The guard numbers a prefab's root carries on its guard script
    // ("Type", "Cost"); false when it has none.
    static bool GuardNumbers(const SceneDescription& prefab, int& type, int& cost)
    {
        for (const ObjectDescription& root : prefab.roots)
        {
            if (!root.json.contains("components"))
                continue;
            for (const Description& component : root.json["components"])
                if (component.is_object() && component.contains("Type") && component.contains("Cost") &&
                    component["Type"].is_number_integer() && component["Cost"].is_number_integer())
                {
                    type = component["Type"].get<int>();
                    cost = component["Cost"].get<int>();
                    return true;
                }
        }
        return false;
    }

    static const ObjectDescription* FindComponentObject(const std::vector<ObjectDescription>& objects,
                                                        const std::string& script, const Description*& component)
    {
        for (const ObjectDescription& object : objects)
        {
            if (object.json.contains("components"))
                for (const Description& candidate : object.json["components"])
                    if (candidate.is_object() && candidate.contains("script") && candidate["script"] == script)
                    {
                        component = &candidate;
                        return &object;
                    }
            if (const ObjectDescription* found = FindComponentObject(object.children, script, component))
                return found;
        }
        return nullptr;
    }

    // An overlay's "price" names a guard prefab; its cost becomes the
    // overlay's text, and every chapter whose catalogue builds that type
    // must build it for the same money, or the icon would promise a price
    // the spot does not take.
    bool ResolvePrice(Description& overlay, const std::string& where)
    {
        if (!overlay.is_object() || !overlay.contains("price"))
            return true;
        const std::string name = overlay["price"].is_string() ? overlay["price"].get<std::string>() : std::string();
        auto prefab = content.prefabs.find(name);
        int type = 0, cost = 0;
        if (prefab == content.prefabs.end() || !GuardNumbers(prefab->second, type, cost))
        {
            Fault(where, "\"" + name + "\" is no guard prefab (prefabs/NAME.jsonc with a Type and a Cost)");
            return false;
        }
        // The catalogue's list for each type, in the order UnitCatalogue.Awake
        // reads them.
        static const char* const kListOfType[] = {"PrefabsA", "PrefabsB", "PrefabsE", "PrefabsD", "PrefabsC",
                                                  "PrefabsF"};
        bool good = true;
        for (const SceneDescription& scene : content.scenes)
        {
            const Description* catalogue = nullptr;
            if (type < 0 || type >= 6 || FindComponentObject(scene.roots, "UnitCatalogue", catalogue) == nullptr)
                continue;
            const char* list = kListOfType[type];
            if (!catalogue->contains(list) || !(*catalogue)[list].is_array() || (*catalogue)[list].empty() ||
                !(*catalogue)[list][0].is_string())
                continue;
            const std::string built = (*catalogue)[list][0].get<std::string>();
            const std::string builtName = built.substr(built.rfind('/') + 1);
            auto builtPrefab = content.prefabs.find(builtName);
            int builtType = 0, builtCost = 0;
            if (builtPrefab != content.prefabs.end() && GuardNumbers(builtPrefab->second, builtType, builtCost) &&
                builtCost != cost)
            {
                Fault(where, name + " costs " + std::to_string(cost) + ", but " + scene.file + " builds type " +
                                 std::to_string(type) + " for " + std::to_string(builtCost));
                good = false;
            }
        }
        overlay.erase("price");
        overlay["text"] = std::to_string(cost);
        return good;
    }

    // A road picture's "scene" names a chapter: its path's links, spots,
    // spawns (the ends that are not the goal) and goal (the node the goal
    // trigger stands on) are written into the description.
    bool ResolveRoad(Description& road, const std::string& where)
    {
        if (!road.is_object() || !road.contains("scene"))
            return true;
        const std::string name = road["scene"].is_string() ? road["scene"].get<std::string>() : std::string();
        const SceneDescription* scene = nullptr;
        for (const SceneDescription& candidate : content.scenes)
            if (candidate.name == name)
                scene = &candidate;
        if (scene == nullptr || !scene->path.present || scene->path.nodes.empty())
        {
            Fault(where, "\"" + name + "\" is no level with a path");
            return false;
        }
        Description links = Description::array(), spots = Description::array(), spawns = Description::array(),
                    goal = Description::array();
        const std::vector<PathNodeDescription>& nodes = scene->path.nodes;
        std::string goalObject;
        const Description* trigger = nullptr;
        if (const ObjectDescription* object = FindComponentObject(scene->roots, "GoalZone", trigger))
            goalObject = object->path;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const PathNodeDescription& node = nodes[i];
            for (int other : node.links)
                if (size_t(other) > i)
                    links.push_back({node.x, node.y, nodes[size_t(other)].x, nodes[size_t(other)].y});
            if (node.spot)
                spots.push_back({node.x, node.y});
            else if (!goalObject.empty() && node.object == goalObject)
                goal.push_back({node.x, node.y});
            else if (node.links.size() == 1)
                spawns.push_back({node.x, node.y});
        }
        road["links"] = links;
        road["spots"] = spots;
        road["spawns"] = spawns;
        road["goal"] = goal;
        return true;
    }

    // The members whose constants all resolve; the others are reported once.
    Description ResolvedMembers(const Description& members, const std::string& where)
    {
        Description resolved = Description::object();
        for (auto item = members.begin(); item != members.end(); ++item)
        {
            Description value = item.value();
            if (ResolveConstants(value, where + "." + item.key()))
                resolved[item.key()] = value;
        }
        return resolved;
    }

    // Fields through the type tree ----------------------------------------------

    bool SetFields(Object& object, const Description& fields, const std::string& where, const std::string& className,
                   Scope* scope)
    {
        if (fields.empty())
            return true;
        TypeTreeNode tree;
        GenerateTypeTree(object, tree);
        std::vector<uint8_t> bytes;
        WriteObjectToMemory(object, bytes, 0);
        ValueNode values;
        std::string why;
        if (!ParseValues(tree, bytes.data(), bytes.size(), values, why))
        {
            Fault(where, "the stored fields of " + className + " do not follow its type tree: " + why);
            return false;
        }
        const ReferenceResolver resolve = [&](const std::string& text, const std::string& typeName, int32_t& fileID,
                                              int32_t& pathID, ValueError& error) {
            BuildFault why;
            Object* target = ResolveReference(text, ReferencedClassName(typeName), scope, why);
            error.message = why.message;
            error.listed = why.listed;
            fileID = target != nullptr ? target->GetInstanceID() : 0;
            pathID = 0;
            return target != nullptr;
        };
        std::vector<ValueError> valueErrors;
        ApplyJson(values, fields, resolve, className, valueErrors);
        for (const ValueError& error : valueErrors)
            Fault(where + "." + error.path, BuildFault{"", error.message, error.listed});
        if (!valueErrors.empty())
            return false;
        WriteValues(values, bytes);
        if (!ReadObjectFromMemory(object, bytes, 0))
        {
            Fault(where, "the fields set do not read back into " + className);
            return false;
        }
        return true;
    }

    // References --------------------------------------------------------------

    Object* ResolveReference(const std::string& text, const std::string& wantedClass, Scope* scope,
                             BuildFault& error)
    {
        Object* target = nullptr;
        if (StartsWith(text, kReferencePrefixScene))
            target = SceneReference(text.substr(1), scope, error.message);
        else if (StartsWith(text, kReferencePrefixAsset))
            target = RequestAsset(text.substr(std::strlen(kReferencePrefixAsset)), error);
        else if (StartsWith(text, kBuiltinReferencePrefix))
            target = BuiltinReference(text.substr(std::strlen(kBuiltinReferencePrefix)), error.message);
        else
            error.message = "a reference is \"@/PATH#Class\", \"asset:KIND/NAME\" or \"builtin:NAME#Class\", not \"" +
                            text + "\"";
        if (target == nullptr)
            return nullptr;
        const int wanted = Object::ClassIDForName(wantedClass.c_str());
        if (wanted != -1 && !Object::IsDerivedFrom(target, wanted))
        {
            error = BuildFault{"", text + " is a " + Object::ClassName(target) + ", not a " + wantedClass};
            return nullptr;
        }
        return target;
    }

    Object* SceneReference(const std::string& text, Scope* scope, std::string& error)
    {
        const size_t hash = text.find('#');
        const std::string path = text.substr(0, hash);
        const std::string className = hash == std::string::npos ? "GameObject" : text.substr(hash + 1);
        auto found = scope != nullptr ? scope->objects.find(path) : decltype(scope->objects.end())();
        if (scope == nullptr || found == scope->objects.end())
        {
            error = MissingObject(path, hash == std::string::npos ? "" : text.substr(hash), scope);
            return nullptr;
        }
        GameObject& gameObject = *found->second;
        if (className == "GameObject")
            return &gameObject;
        const int classID = Object::ClassIDForName(className.c_str());
        for (int i = 0; i < gameObject.ComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (classID != -1 && Object::IsDerivedFrom(component, classID))
                return component;
            MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component);
            if (classID == -1 && behaviour != nullptr && behaviour->GetScript() != nullptr &&
                behaviour->GetScript()->GetScriptClassName() == className)
                return component;
        }
        error = path + " has no " + className;
        return nullptr;
    }

    // The line for a path that names no object: the path, and the nearest
    // path there is. A path into a level is said to be one only where it is
    // the mistake: a shared prefab loads and resolves before any level's
    // objects exist, so a path it names outside itself could never be met.
    std::string MissingObject(const std::string& path, const std::string& classPart, const Scope* scope) const
    {
        const bool prefab = scope != nullptr && StartsWith(scope->file, "prefabs/");
        std::string line = "no object " + path + " in this " + (prefab ? "prefab" : "scene");
        std::vector<std::string> paths;
        if (scope != nullptr)
            for (const auto& entry : scope->objects)
                paths.push_back(entry.first);
        if (prefab)
            for (const SceneDescription& scene : content.scenes)
                if (DescribesPath(scene.roots, path))
                    return line + ": " + path + " is an object of " + scene.file +
                           ", and a prefab cannot point into a level";
        const std::string nearest = NearestPath(path, paths);
        return nearest.empty() ? line : line + "; did you mean @" + nearest + classPart + "?";
    }

    static bool DescribesPath(const std::vector<ObjectDescription>& objects, const std::string& path)
    {
        for (const ObjectDescription& object : objects)
            if (object.path == path || DescribesPath(object.children, path))
                return true;
        return false;
    }

    // The file the build copies into the data folder, read at the first
    // built-in reference.
    bool OpenBuiltinCatalog(std::string& error)
    {
        if (builtinCatalog != nullptr)
            return true;
        PersistentManager* persistentManager = PersistentManagerInstance();
        if (!GetBuiltinResourceManager().IsRegistered() || persistentManager == nullptr)
        {
            error = "no built-in resources file is given (--resources FILE)";
            return false;
        }
        auto catalog = std::make_unique<BuiltinResourceCatalog>();
        if (!catalog->Open(persistentManager->RemapPath(GetBuiltinResourceManager().GetResourceFilePath()), error))
            return false;
        builtinCatalog = std::move(catalog);
        return true;
    }

    Object* BuiltinReference(const std::string& text, std::string& error)
    {
        const size_t hash = text.find('#');
        if (hash == std::string::npos)
        {
            error = "a built-in reference names its class: builtin:" + text + "#Class";
            return nullptr;
        }
        const std::string name = text.substr(0, hash), className = text.substr(hash + 1);
        if (!OpenBuiltinCatalog(error))
            return nullptr;
        const int localID = builtinCatalog->LocalID(name, className, error);
        if (localID < 0)
            return nullptr;
        const int classID = Object::ClassIDForName(className.c_str());
        // A shader is the file's own, parsed: a material on it keeps the
        // properties its text declares, and is checked against them.
        if (classID == Shader::kClassID)
        {
            Object* shader = ResourceManager::GetBuiltinResource(classID, name);
            if (shader == nullptr)
                error = "the built-in resources file " + builtinCatalog->GetPath() + " does not load " + name;
            return shader;
        }
        for (const auto& [instanceID, id] : builtinLocalIDs)
        {
            if (id == localID)
                return InstanceIDToObjectIfLoaded(instanceID);
        }
        // A stand-in: only its instance ID is written, as a reference into
        // the built-in resources file.
        Object* standIn = Object::CreateObjectOfClass(classID);
        if (standIn == nullptr)
        {
            error = "no built-in " + className + " " + name;
            return nullptr;
        }
        made.push_back(standIn);
        builtinLocalIDs[standIn->GetInstanceID()] = localID;
        return standIn;
    }

    // Assets ----------------------------------------------------------------

    // "textures/Sky" and the like: made on first use, into the shared assets
    // of the level being built.
    Object* RequestAsset(const std::string& key, BuildFault& error)
    {
        auto known = assets.find(key);
        if (known != assets.end())
        {
            if (known->second == nullptr)
                error = BuildFault{"", "the asset " + key + " could not be made", faultedAssets.count(key) != 0};
            return known->second;
        }
        const size_t slash = key.find('/');
        const std::string kind = key.substr(0, slash), name = slash == std::string::npos ? "" : key.substr(slash + 1);
        if (!assetsBeingMade.insert(key).second)
        {
            error.message = "the asset " + key + " refers to itself";
            return nullptr;
        }
        const size_t faultsBefore = errors->size();
        Object* asset = MakeAsset(kind, name, error.message);
        assetsBeingMade.erase(key);
        assets[key] = asset;
        if (asset == nullptr && errors->size() != faultsBefore)
        {
            faultedAssets.insert(key);
            error.listed = true;
        }
        return asset;
    }

    const Description* AssetDescription(const std::string& kind, const std::string& name) const
    {
        auto table = content.assets.find(kind);
        if (table == content.assets.end())
            return nullptr;
        auto entry = table->second.find(name);
        return entry == table->second.end() ? nullptr : &entry->second;
    }

    std::string AssetFileName(const std::string& kind) const
    {
        if (kind == "clips" || kind == "skins")
            return kind + "/";
        return kind + ".jsonc";
    }

    nlohmann::json PlainJson(const Description& json) const { return nlohmann::json::parse(json.dump()); }

    bool ReportMakerErrors(const std::string& where, const std::vector<std::string>& messages)
    {
        for (const std::string& message : messages)
            Fault(where, message);
        return messages.empty();
    }

    void ReportMakerFaults(const std::string& where, const std::vector<BuildFault>& faults)
    {
        for (const BuildFault& fault : faults)
            Fault(where, fault);
    }

    // The constants' "texts" section: how the game reads its texts.
    Description TextRules() const
    {
        return content.constants.contains("texts") ? content.constants["texts"] : Description();
    }

    // A texture's description with its palette colours, constants (a label
    // may show a game literal, "const:menuLiterals.reviewTitle"), price and
    // road filled in; false after reporting a fault.
    bool ResolveTexture(Description& json, const std::string& where)
    {
        bool resolved = ResolvePalette(json, where) && ResolveConstants(json, where);
        // Prices and roads are the bundled game's guards and paths.
        if (json.contains("overlay") && content.gameRules)
            resolved = ResolvePrice(json["overlay"], where + ".overlay.price") && resolved;
        if (json.contains("road") && content.gameRules)
            resolved = ResolveRoad(json["road"], where + ".road.scene") && resolved;
        return resolved;
    }

    Object* MakeAsset(const std::string& kind, const std::string& name, std::string& error)
    {
        const int shared = SharedFile(level);
        if (kind == "prefabs")
            return MakePrefab(name, error);
        if (kind == "shaders")
        {
            Shader* shader = ContentShader(name, error);
            if (shader != nullptr)
            {
                Place(shared, *shader);
                CheckShaderText(name, *shader);
            }
            return shader;
        }
        if (kind == "texts" && name == "gametexts")
        {
            if (!content.hasTextTable)
            {
                error = "no text table texts/en.tsv";
                return nullptr;
            }
            TextAsset* text = Produce<TextAsset>();
            std::vector<std::string> messages;
            const bool madeText = MakeTextTable({{"table", "texts/en.tsv"}, {"rules", TextRules()}}, content.folder,
                                                *text, messages);
            if (!ReportMakerErrors("texts/en.tsv: /", messages) || !madeText)
                return nullptr;
            text->SetName("gametexts");
            Place(shared, *text);
            return text;
        }
        const Description* description = AssetDescription(kind, name);
        if (description == nullptr)
        {
            error = "no asset " + kind + "/" + name;
            return nullptr;
        }
        const std::string where = AssetFileName(kind) + (kind == "clips" || kind == "skins" ? name + ".jsonc: /"
                                                                                          : ": /" + name);
        std::vector<std::string> messages;
        // Materials and skins tell the faults they only repeat.
        std::vector<BuildFault> faults;
        Object* asset = nullptr;
        if (kind == "textures")
        {
            Description json = *description;
            if (!ResolveTexture(json, where))
            {
                error = "the asset textures/" + name + " could not be made";
                return nullptr;
            }
            const nlohmann::json plain = PlainJson(json);
            DrawnTexture drawn;
            bool drawnAhead = false;
            if (texturePool == nullptr || !texturePool->Take(name, plain, drawn, drawnAhead, messages))
                drawnAhead = DrawTexture(plain, content.folder, drawn, messages);
            Texture2D* texture = Produce<Texture2D>();
            if (drawnAhead && StoreTexture(drawn, *texture, messages))
                asset = texture;
        }
        else if (kind == "sounds")
        {
            AudioClip* clip = Produce<AudioClip>();
            if (MakeSound(PlainJson(*description), content.folder, *clip, messages))
                asset = clip;
        }
        else if (kind == "clips")
        {
            // Event texts name the game's constants ("const:events.deathDone"),
            // so a clip relays what the scripts compare against.
            Description json = *description;
            if (!ResolveConstants(json, where))
            {
                error = "the asset clips/" + name + " could not be made";
                return nullptr;
            }
            AnimationClip* clip = Produce<AnimationClip>();
            if (MakeClip(PlainJson(json), content.folder, *clip, messages))
                asset = clip;
            CheckClipEventMethods(json, messages);
        }
        else if (kind == "fonts")
        {
            GameFont font;
            if (MakeFont(PlainJson(*description), content.folder, font, messages) && font.font != nullptr)
            {
                for (Object* part : {static_cast<Object*>(font.texture), static_cast<Object*>(font.material)})
                {
                    if (part != nullptr)
                    {
                        made.push_back(part);
                        Place(shared, *part);
                    }
                }
                made.push_back(font.font);
                asset = font.font;
            }
        }
        else if (kind == "materials")
            asset = MakeMaterial(name, *description, where, faults);
        else if (kind == "skins")
            asset = MakeGameSkin(*description, where, faults);
        else
        {
            error = "no kind of asset " + kind;
            return nullptr;
        }
        ReportMakerErrors(where, messages);
        ReportMakerFaults(where, faults);
        if (asset == nullptr)
        {
            if (messages.empty() && faults.empty())
                Fault(where, "could not be made");
            error = "the asset " + kind + "/" + name + " could not be made";
            return nullptr;
        }
        if (asset->GetName() == nullptr || asset->GetName()[0] == '\0')
            asset->SetName(name.c_str());
        Place(shared, *asset);
        return asset;
    }

    Shader* ContentShader(const std::string& stem, std::string& error)
    {
        auto text = content.shaders.find(stem);
        if (text == content.shaders.end())
        {
            error = "no shader shaders/" + stem + ".shader";
            return nullptr;
        }
        Shader* shader = Produce<Shader>();
        shader->SetScript(text->second, false);
        return shader;
    }

    // A shader text that does not build draws everything magenta, and a
    // fallback is found by name at load: each is refused here, and a
    // fallback among the content's shaders is mapped, as the built-in ones
    // are, so the player finds it whatever names the global shaders list.
    void CheckShaderText(const std::string& stem, Shader& shader)
    {
        const std::string where = "shaders/" + stem + ".shader";
        const std::string& text = content.shaders.at(stem);
        Zelvik::ShaderErrors parseErrors;
        std::unique_ptr<Zelvik::ParserShader> parsed(
            Zelvik::ParseShaderText(text.data(), text.size(), Zelvik::kRendererKindGLES11, parseErrors));
        if (parsed == nullptr)
        {
            for (const Zelvik::ShaderError& each : parseErrors.GetErrors())
                if (!each.warning)
                    errors->push_back(where + ":" + std::to_string(each.line) + ": " + each.message);
            if (!parseErrors.HasErrors())
                Fault(where + ": /", "the shader text does not parse");
            return;
        }
        if (!shader.IsSupported())
        {
            Fault(where + ": /", std::string("no subshader of ") + shader.GetName() + " runs on the engine's device");
            return;
        }
        if (parsed->fallbackOff || parsed->fallbackName.empty())
            return;
        const auto slot = files[0].fixed.find(kScriptMapperSlot + 1);
        ScriptMapper* mapper =
            slot != files[0].fixed.end() ? dynamic_pptr_cast<ScriptMapper>(slot->second) : nullptr;
        if (mapper == nullptr || mapper->FindShader(parsed->fallbackName) != nullptr)
            return;
        std::string ignored;
        Shader* fallback = ShaderByName(parsed->fallbackName, ignored);
        if (fallback != nullptr)
        {
            mapper->AddShader(*fallback, parsed->fallbackName);
            return;
        }
        std::string known;
        for (const auto& entry : mapper->GetShaders().m_ObjectToName)
            known += (known.empty() ? "" : ", ") + entry.second;
        Fault(where + ": /Fallback", "no shader named " + parsed->fallbackName +
                                         " in shaders/ or the built-in resources (" + known + ")");
    }

    // The content shader whose text names it name ("Game/Sprite").
    Shader* ShaderByName(const std::string& name, std::string& error)
    {
        for (const auto& [stem, text] : content.shaders)
        {
            (void)text;
            BuildFault ignored;
            Object* shader = RequestAsset("shaders/" + stem, ignored);
            if (shader != nullptr && name == shader->GetName())
                return static_cast<Shader*>(shader);
        }
        error = "no shader named " + name + " in shaders/";
        return nullptr;
    }

    // A material's texture reference names a texture or a font: a text
    // element drawn with its own material takes the glyphs from that
    // material's texture, so a text material names the font whose atlas it
    // draws.
    Texture* MaterialTexture(const std::string& reference, BuildFault& error)
    {
        Object* target = ResolveReference(reference, "", nullptr, error);
        if (target == nullptr)
            return nullptr;
        if (Font* font = dynamic_pptr_cast<Font>(target))
        {
            Texture* atlas = font->m_Texture;
            if (atlas == nullptr)
                error.message = reference + " is a font without an atlas";
            return atlas;
        }
        if (!Object::IsDerivedFrom(target, Texture::kClassID))
        {
            error.message = reference + " is a " + Object::ClassName(target) + ", not a Texture or a Font";
            return nullptr;
        }
        return static_cast<Texture*>(target);
    }

    Material* MakeMaterial(const std::string& name, const Description& description, const std::string& where,
                           std::vector<BuildFault>& faults)
    {
        Description json = description;
        ResolveConstants(json, where);
        if (!json.is_object() || !json.contains("shader") || !json["shader"].is_string())
        {
            faults.push_back({"", "a material names its \"shader\""});
            return nullptr;
        }
        std::string error;
        const std::string shaderName = json["shader"].get<std::string>();
        Object* shader = StartsWith(shaderName, kBuiltinReferencePrefix)
                             ? BuiltinReference(shaderName.substr(std::strlen(kBuiltinReferencePrefix)), error)
                             : ShaderByName(shaderName, error);
        if (shader == nullptr || !Object::IsDerivedFrom(shader, Shader::kClassID))
        {
            faults.push_back({"", error.empty() ? shaderName + " is no shader" : error});
            return nullptr;
        }
        Shader& chosen = *static_cast<Shader*>(shader);
        // What the shader's Properties block declares, by the member that
        // sets each kind: a name it lacks would be saved and never drawn.
        std::map<std::string, std::string> declared;
        const Zelvik::ShaderProperties& defaults = chosen.GetIntShader()->GetDefaultProperties();
        for (const auto& entry : defaults.GetFloats())
            declared[PropertyName(entry.first)] = "floats";
        for (const auto& entry : defaults.GetVectors())
            declared[PropertyName(entry.first)] = "colors";
        for (const auto& entry : defaults.GetTextures())
            declared[PropertyName(entry.first)] = "textures";
        std::string names;
        for (const auto& entry : declared)
            names += (names.empty() ? "" : ", ") + entry.first;
        const std::string shaderLabel = std::string("shader ") + chosen.GetName();
        Material* material = Material::CreateFromShader(&chosen, 0);
        made.push_back(material);
        material->SetName(name.c_str());
        for (auto member = json.begin(); member != json.end(); ++member)
        {
            const std::string& key = member.key();
            const Description& values = member.value();
            if (key == "shader")
                continue;
            if (key != "textures" && key != "colors" && key != "floats")
            {
                faults.push_back({"", "unknown member \"" + key + "\" (a material has shader, textures, colors, floats)"});
                continue;
            }
            if (!values.is_object())
            {
                faults.push_back({"", key + ": expected {\"PROPERTY\": value, ...}, got " + values.dump()});
                continue;
            }
            for (auto property = values.begin(); property != values.end(); ++property)
            {
                const auto kind = declared.find(property.key());
                if (kind == declared.end())
                {
                    faults.push_back({"", shaderLabel + " has no property " + property.key() + " (it has: " +
                                       (names.empty() ? "none" : names) + ")"});
                    continue;
                }
                if (kind->second != key)
                {
                    faults.push_back({"", key + "." + property.key() + ": " + shaderLabel + "'s " + property.key() +
                                       " is set under \"" + kind->second + "\", not \"" + key + "\""});
                    continue;
                }
                const FastPropertyName name(property.key().c_str());
                const Description& value = property.value();
                ColourValue colour;
                std::string colourError;
                if (key == "floats" && value.is_number())
                    material->SetFloat(name, value.get<float>());
                else if (key == "colors")
                {
                    if (ReadColourValue(PlainJson(value), colour, colourError))
                        material->SetColor(name, ColorRGBAf(colour.r, colour.g, colour.b, colour.a));
                    else
                        faults.push_back({"", key + "." + property.key() + ": " + colourError});
                }
                else if (key == "textures" && value.is_string())
                {
                    BuildFault why;
                    Texture* texture = MaterialTexture(value.get<std::string>(), why);
                    if (texture == nullptr)
                        faults.push_back({"", key + "." + property.key() + ": " + why.message, why.listed});
                    else
                        material->SetTexture(name, texture);
                }
                else
                    faults.push_back({"", key + "." + property.key() + ": expected " +
                                       (key == "floats" ? "a number" : "a texture reference") +
                                       ", got " + value.dump()});
            }
        }
        if (!faults.empty())
            return nullptr;
        return material;
    }

    static std::string PropertyName(int id)
    {
        FastPropertyName name;
        name.index = id;
        return name.GetName();
    }

    Object* MakeGameSkin(const Description& description, const std::string& where, std::vector<BuildFault>& faults)
    {
        SkinInputs inputs;
        inputs.manager = manager;
        inputs.font = [this](const std::string& name) -> Font* {
            BuildFault ignored;
            return dynamic_pptr_cast<Font>(RequestAsset("fonts/" + name, ignored));
        };
        inputs.texture = [this](const std::string& name) -> Texture2D* {
            BuildFault ignored;
            return dynamic_pptr_cast<Texture2D>(RequestAsset("textures/" + name, ignored));
        };
        // A font or texture the skin names that was not made has its own
        // lines where it is described.
        inputs.listed = [this](const std::string& key) { return faultedAssets.count(key) != 0; };
        if (const Description* styles = FindConstant(content.constants, "styles.names"))
        {
            for (const Description& style : *styles)
            {
                if (style.is_string())
                    inputs.styleNames.push_back(style.get<std::string>());
            }
        }
        Description whole;
        std::vector<std::string> messages;
        const bool extended = ExtendedSkinDescription(content, description, whole, messages);
        for (const std::string& message : messages)
            faults.push_back({"", message});
        if (!extended || !ResolvePalette(whole, where))
            return nullptr;
        // The face rule reads the styles this file writes itself: a chapter's
        // skin that gives a style a new face gives it all its states' faces.
        if (description.contains("styles"))
            inputs.ownStyles = PlainJson(description["styles"]);
        MonoBehaviour* skin = nullptr;
        if (!MakeSkin(PlainJson(whole), content.folder, inputs, skin, faults) || skin == nullptr)
            return nullptr;
        made.push_back(skin);
        if (MonoScript* script = skin->GetScript())
            scripts.emplace(script->GetScriptClassName(), script);
        return skin;
    }

    Object* MakePrefab(const std::string& name, std::string& error)
    {
        auto prefab = content.prefabs.find(name);
        if (prefab == content.prefabs.end())
        {
            error = "no prefab prefabs/" + name + ".jsonc";
            return nullptr;
        }
        Scope scope;
        scope.file = prefab->second.file;
        scope.fileIndex = SharedFile(level);
        std::vector<PendingFields> pending;
        std::vector<GameObject*> roots;
        const size_t errorsBefore = errors->size();
        MakeObjects(prefab->second.roots, nullptr, scope, pending, roots);
        CheckSaveableNames(scope, pending);
        ApplyPending(pending, scope);
        NoteClipPaths(scope);
        CheckSavedArrays(scope);
        if (errors->size() != errorsBefore || roots.empty())
        {
            error = "the prefab " + name + " could not be made";
            return nullptr;
        }
        return roots.front();
    }

    // Scripts ---------------------------------------------------------------

    MonoScript* ScriptForClass(const std::string& className, std::string& error)
    {
        auto known = scripts.find(className);
        if (known != scripts.end())
            return known->second;
        if (manager == nullptr)
        {
            error = "no script can be used without the game's assemblies";
            return nullptr;
        }
        const char* assembly = kGameAssembly;
        MonoClass* klass = manager->FindClassInAssembly(className, "", kGameAssembly);
        if (klass == nullptr && (klass = manager->FindClassInAssembly(className, "", kShowcaseAssembly)) != nullptr)
            assembly = kShowcaseAssembly;
        if (klass == nullptr)
        {
            error = "no script class " + className + " in " + kGameAssembly + " or " + kShowcaseAssembly;
            return nullptr;
        }
        MonoScript* script = CreateMonoScriptForClass(klass);
        if (script == nullptr)
        {
            error = "could not make the script " + className;
            return nullptr;
        }
        // Named by file, as the player's script manager lists its assemblies.
        script->SetName(className.c_str());
        script->SetAssemblyName(assembly);
        script->ResolveClassAndBuildCache();
        made.push_back(script);
        scripts[className] = script;
        return script;
    }

    // Objects ---------------------------------------------------------------

    void MakeObjects(const std::vector<ObjectDescription>& descriptions, Transform* parent, Scope& scope,
                     std::vector<PendingFields>& pending, std::vector<GameObject*>& made)
    {
        for (const ObjectDescription& description : descriptions)
        {
            GameObject* gameObject = NewGameObjectWithComponents(description.name, "Transform", nullptr);
            // Inactive while it is made: the game's scripts must not run in
            // the builder (ApplyPending activates it as described).
            gameObject->SetActiveFlagInternal(false);
            Transform* transform = gameObject->QueryComponent<Transform>();
            made.push_back(gameObject);
            this->made.push_back(gameObject);
            scope.objects[description.path] = gameObject;
            Place(scope.fileIndex, *gameObject);
            Place(scope.fileIndex, *transform);
            if (parent != nullptr)
                transform->SetParent(parent, Transform::kLocalValuesStay);
            const std::string where = scope.file + ": " + description.path;
            PendingFields object{gameObject, description.json, where, "GameObject"};
            pending.push_back(object);
            const size_t firstComponent = pending.size();
            if (description.json.contains("components"))
            {
                for (const Description& component : description.json["components"])
                    MakeComponent(*gameObject, component, scope, where, pending);
            }
            NoteSaveComponents(*gameObject, description.path, firstComponent, scope, pending);
            std::vector<GameObject*> children;
            MakeObjects(description.children, transform, scope, pending, children);
        }
    }

    void MakeComponent(GameObject& gameObject, const Description& description, Scope& scope, const std::string& where,
                       std::vector<PendingFields>& pending)
    {
        const bool isScript = description.contains("script");
        const std::string className = description[isScript ? "script" : "class"].get<std::string>();
        const std::string at = where + "#" + className;
        std::string error;
        Component* component = nullptr;
        if (isScript)
        {
            MonoScript* script = ScriptForClass(className, error);
            if (script != nullptr)
            {
                scriptUsedAt.emplace(className, at);
                component = ProduceAndAttachComponent(gameObject, MonoBehaviour::kClassID, script, &error);
            }
        }
        else
        {
            const int classID = Object::ClassIDForName(className.c_str());
            if (classID == -1)
                error = "no engine class " + className;
            else if (!Object::IsClassDerivedFrom(classID, Component::kClassID))
                error = className + " is no component";
            else if (classID == Transform::kClassID)
                error = "every object has its Transform: set it with \"transform\"";
            else
                component = ProduceAndAttachComponent(gameObject, classID, nullptr, &error);
        }
        if (component == nullptr)
        {
            Fault(at, error.empty() ? "could not be made" : error);
            return;
        }
        made.push_back(component);
        Place(scope.fileIndex, *component);
        Description fields = description;
        fields.erase(isScript ? "script" : "class");
        pending.push_back({component, fields, at, className});
    }

    // Saving ------------------------------------------------------------------

    // Saveables and save managers are noted, and a saveable's "saves"
    // ({"Type": ["member", ...]}) becomes its selections: componentIndex 1 +
    // the component's place on the object (the Transform's is 0).
    void NoteSaveComponents(GameObject& gameObject, const std::string& path, size_t first, Scope& scope,
                            std::vector<PendingFields>& pending)
    {
        for (size_t i = first; i < pending.size(); ++i)
        {
            PendingFields& item = pending[i];
            if (item.className == kSaveManagerScript)
                scope.saveManagers.push_back({&gameObject, path, i});
            if (item.className == kSaveableScript)
                scope.saveables.push_back({&gameObject, path, i});
            if (!item.fields.contains(kSavesMember))
                continue;
            const Description saves = item.fields[kSavesMember];
            item.fields.erase(kSavesMember);
            if (item.className != kSaveableScript)
            {
                Fault(item.where + "." + kSavesMember, std::string("only a ") + kSaveableScript + " saves members");
                continue;
            }
            item.fields["selections"] = Selections(gameObject, saves, item.where + "." + kSavesMember, path, scope);
        }
    }

    bool IsLaterScript(const std::string& className) const
    {
        const Description& global = content.global;
        if (!global.contains("laterScripts") || !global["laterScripts"].is_array())
            return false;
        for (const Description& name : global["laterScripts"])
        {
            if (name.is_string() && name.get<std::string>() == className)
                return manager == nullptr || manager->FindClassInAssembly(className, "", kGameAssembly) == nullptr;
        }
        return false;
    }

    Description Selections(GameObject& gameObject, const Description& saves, const std::string& where,
                           const std::string& path, Scope& scope)
    {
        Description selections = Description::array();
        if (!saves.is_object())
        {
            Fault(where, "saves are {\"Type\": [\"member\", ...]}");
            return selections;
        }
        for (auto entry = saves.begin(); entry != saves.end(); ++entry)
        {
            const std::string& typeName = entry.key();
            const std::string at = where + "." + typeName;
            int index = -1;
            MonoClass* klass = nullptr;
            for (int i = 0; i < gameObject.ComponentCount() && index < 0; ++i)
            {
                Component* component = gameObject.GetComponentPtrAtIndex(i);
                MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component);
                MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
                if (script != nullptr && script->GetScriptClassName() == typeName)
                    klass = script->GetClass();
                else if (behaviour == nullptr && Object::ClassName(component) == typeName && manager != nullptr)
                    klass = manager->FindEngineClass(typeName.c_str(), true);
                else
                    continue;
                index = i;
            }
            if (index < 0 && IsLaterScript(typeName))
            {
                droppedSelections.push_back({{"file", scope.file}, {"object", path}, {"type", typeName},
                                             {"members", entry.value()}});
                continue;
            }
            if (index < 0 || klass == nullptr)
            {
                Fault(at, "this object has no component " + typeName + " to save");
                continue;
            }
            if (!entry.value().is_array() || entry.value().empty())
            {
                Fault(at, "the saved members are a list of names");
                continue;
            }
            Description fields = Description::array(), properties = Description::array();
            for (const Description& member : entry.value())
            {
                const SavedMember found =
                    member.is_string() ? FindSavedMember(klass, member.get<std::string>()) : SavedMember();
                if (found.kind == SavedMemberKind::kNone)
                {
                    Fault(at, typeName + " has no public field or property " + member.dump());
                    continue;
                }
                (found.kind == SavedMemberKind::kField ? fields : properties).push_back(member);
                Component* component = gameObject.GetComponentPtrAtIndex(index);
                if (found.kind == SavedMemberKind::kField && found.isArray && dynamic_pptr_cast<MonoBehaviour>(component))
                    scope.savedArrays.push_back({component, member.get<std::string>(), at});
            }
            selections.push_back({{"typeName", typeName}, {"fieldNames", fields}, {"propertyNames", properties},
                                  {"componentIndex", index + 1}});
        }
        return selections;
    }

    // A saved object's name and record name become keys: a leading letter,
    // no separator, not the spawned objects' prefix, one of each per scene.
    void CheckSaveableNames(Scope& scope, const std::vector<PendingFields>& pending)
    {
        const Description* separator = FindConstant(content.constants, "saveKeys.separator");
        const Description* spawnPrefix = FindConstant(content.constants, "saveKeys.spawnPrefix");
        const std::string reserved = spawnPrefix != nullptr && spawnPrefix->is_string() ? spawnPrefix->get<std::string>() : "";
        const std::string forbidden = separator != nullptr && separator->is_string() ? separator->get<std::string>() : "";
        std::set<std::string> names, saveNames;
        auto check = [&](const std::string& name, const std::string& where, const char* what, std::set<std::string>& seen) {
            if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])) ||
                (!forbidden.empty() && name.find(forbidden) != std::string::npos) ||
                (!reserved.empty() && StartsWith(name, reserved.c_str())))
                Fault(where, std::string("the ") + what + " \"" + name + "\" names saved records: it starts with a letter" +
                                 ", holds no \"" + forbidden + "\" and does not start with \"" + reserved + "\"");
            else if (!seen.insert(name).second)
                Fault(where, std::string("a second saveable has the ") + what + " \"" + name + "\"");
        };
        for (const SaveComponent& saveable : scope.saveables)
        {
            const PendingFields& item = pending[saveable.pending];
            check(saveable.object->GetName(), item.where, "object name", names);
            if (item.fields.contains("saveName") && item.fields["saveName"].is_string() &&
                !item.fields["saveName"].get<std::string>().empty())
                check(item.fields["saveName"].get<std::string>(), item.where + ".saveName", "saveName", saveNames);
        }
    }

    static bool IsBelowClone(GameObject& gameObject, const std::string& cloneSuffix)
    {
        for (Transform* parent = gameObject.QueryComponent<Transform>()->GetParent(); parent != nullptr;
             parent = parent->GetParent())
        {
            const std::string name = parent->GetGameObject().GetName();
            if (!cloneSuffix.empty() && name.size() >= cloneSuffix.size() &&
                name.compare(name.size() - cloneSuffix.size(), cloneSuffix.size(), cloneSuffix) == 0)
                return true;
        }
        return false;
    }

    // The scene's manager numbers its saveables in description order, so a
    // saved object keeps its record however the engine wakes the scene.
    void FillFixedObjects(Scope& scope, std::vector<PendingFields>& pending)
    {
        if (scope.saveManagers.empty())
            return;
        for (size_t i = 1; i < scope.saveManagers.size(); ++i)
            Fault(pending[scope.saveManagers[i].pending].where, "a scene has one save manager");
        const Description* clone = FindConstant(content.constants, "names.cloneSuffix");
        const std::string cloneSuffix = clone != nullptr && clone->is_string() ? clone->get<std::string>() : "";
        Description fixed = Description::array();
        for (const SaveComponent& saveable : scope.saveables)
        {
            if (!IsBelowClone(*saveable.object, cloneSuffix))
                fixed.push_back("@" + saveable.path + "#" + kSaveableScript);
        }
        pending[scope.saveManagers.front().pending].fields["fixedObjects"] = fixed;
    }

    // The game saves arrays of a fixed length: an empty one writes nothing
    // and would load what an earlier save left.
    void CheckSavedArrays(const Scope& scope)
    {
        for (const SavedArray& saved : scope.savedArrays)
        {
            MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(saved.component);
            MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
            if (instance == nullptr)
                continue;
            MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), saved.field.c_str());
            MonoArray* array = nullptr;
            if (field != nullptr)
                mono_field_get_value(instance, field, &array);
            if (array == nullptr || mono_array_length(array) == 0)
                Fault(saved.where, saved.field + " is an empty array: give the saved array its length");
        }
    }

    void ApplyObjectMembers(GameObject& gameObject, const Description& members, const std::string& where)
    {
        // The components and children report their own constants.
        Description own = members;
        own.erase("components");
        own.erase("children");
        const Description json = ResolvedMembers(own, where);
        if (json.contains("tag"))
        {
            const Description& tag = json["tag"];
            const int number = tag.is_string() ? TagNameToNumber(tag.get<std::string>()) : -1;
            if (number < 0)
                Fault(where + ".tag", "no tag " + tag.dump());
            else
                gameObject.SetTag(number);
        }
        if (json.contains("layer"))
        {
            const Description& layer = json["layer"];
            const int index = layer.is_string() ? LayerNameToIndex(layer.get<std::string>())
                                                : layer.is_number_integer() ? layer.get<int>() : -1;
            if (index < 0 || index >= kNumLayers)
                Fault(where + ".layer", "no layer " + layer.dump());
            else
                gameObject.SetLayer(index);
        }
        if (json.contains("active"))
        {
            if (!json["active"].is_boolean())
                Fault(where + ".active", "expected true or false, got " + json["active"].dump());
            else
                gameObject.SetActiveFlagInternal(json["active"].get<bool>());
        }
        if (json.contains("transform"))
            ApplyTransform(*gameObject.QueryComponent<Transform>(), json["transform"], where + ".transform");
    }

    bool Vector(const Description& json, Vector3f& out, const std::string& where)
    {
        if (!json.is_array() || json.size() != 3 ||
            !std::all_of(json.begin(), json.end(), [](const Description& v) { return v.is_number(); }))
        {
            Fault(where, "expected [x, y, z], got " + json.dump());
            return false;
        }
        out = Vector3f(json[0].get<float>(), json[1].get<float>(), json[2].get<float>());
        return true;
    }

    void ApplyTransform(Transform& transform, const Description& json, const std::string& where)
    {
        if (!json.is_object())
            return Fault(where, "a transform is {\"p\": [x, y, z], \"r\": [x°, y°, z°], \"s\": [x, y, z]}");
        for (auto member = json.begin(); member != json.end(); ++member)
        {
            Vector3f value;
            const std::string& key = member.key();
            if (key != "p" && key != "r" && key != "s")
                Fault(where + "." + key, "a transform has p, r (Euler degrees) and s");
            else if (Vector(member.value(), value, where + "." + key))
            {
                if (key == "p")
                    transform.SetLocalPosition(value);
                else if (key == "r")
                    transform.SetLocalEulerAngles(value);
                else
                    transform.SetLocalScale(value);
            }
        }
    }

    // A clip's curve moves the object its path names below the object whose
    // Animation plays it. A rig may lack a part another rig playing the same
    // clip has, but a path that names an object below none of the players
    // animates nothing: noted for each scene and prefab, judged at the end.
    struct CurveUse
    {
        bool found = false;
        std::string player;
    };
    std::map<std::pair<std::string, size_t>, CurveUse> curveUses;

    void NoteClipPaths(const Scope& scope)
    {
        std::map<const Object*, std::string> clipNames;
        for (const auto& [key, asset] : assets)
            if (asset != nullptr && StartsWith(key, "clips/"))
                clipNames[asset] = key.substr(std::strlen("clips/"));
        for (const auto& [path, gameObject] : scope.objects)
        {
            for (int i = 0; i < gameObject->ComponentCount(); ++i)
            {
                Animation* animation = dynamic_pptr_cast<Animation>(gameObject->GetComponentPtrAtIndex(i));
                if (animation == nullptr)
                    continue;
                std::set<std::string> played;
                for (const PPtr<AnimationClip>& clip : animation->GetClips())
                {
                    auto name = clipNames.find(clip.Dereference());
                    if (name != clipNames.end())
                        played.insert(name->second);
                }
                auto single = clipNames.find(animation->GetClip());
                if (single != clipNames.end())
                    played.insert(single->second);
                for (const std::string& name : played)
                {
                    const Description* clip = AssetDescription("clips", name);
                    if (clip == nullptr || !clip->contains("curves") || !(*clip)["curves"].is_array())
                        continue;
                    const Description& curves = (*clip)["curves"];
                    for (size_t c = 0; c < curves.size(); ++c)
                    {
                        const Description& curve = curves[c];
                        if (!curve.is_object() || !curve.contains("path") || !curve["path"].is_string())
                            continue;
                        const std::string below = curve["path"].get<std::string>();
                        CurveUse& use = curveUses[{name, c}];
                        use.found = use.found || below.empty() || scope.objects.count(path + "/" + below) != 0;
                        if (use.player.empty())
                            use.player = path + " of " + scope.file;
                    }
                }
            }
        }
    }

    void CheckClipPaths()
    {
        for (const auto& [curve, use] : curveUses)
        {
            if (use.found)
                continue;
            const Description& path = (*AssetDescription("clips", curve.first))["curves"][curve.second]["path"];
            Fault("clips/" + curve.first + ".jsonc: /",
                  "curves[" + std::to_string(curve.second) + "]: path \"" + path.get<std::string>() +
                      "\" names no object below the Animations that play the clip (the first: " + use.player + ")");
        }
    }

    void ApplyPending(std::vector<PendingFields>& pending, Scope& scope)
    {
        for (PendingFields& item : pending)
        {
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(item.object))
            {
                ApplyObjectMembers(*gameObject, item.fields, item.where);
                continue;
            }
            SetFields(*item.object, ResolvedMembers(item.fields, item.where), item.where, item.className, &scope);
        }
        // The objects are active unless described otherwise, set last and
        // as the flag alone, so that no script wakes.
        for (PendingFields& item : pending)
        {
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(item.object);
            const bool described = item.fields.contains("active") && item.fields["active"].is_boolean();
            if (gameObject != nullptr)
                gameObject->SetActiveFlagInternal(described ? item.fields["active"].get<bool>() : true);
        }
    }

    // The path graph: its own object with the children described under it,
    // a PATH/NODE object on each node no object stands on, the nodes' script
    // (numbered densely in description order, linked as each node lists its
    // links) when the scene names one, and the road drawn along the links.
    void MakePath(const SceneDescription& scene, Scope& scope, std::vector<PendingFields>& pending)
    {
        const PathDescription& path = scene.path;
        if (!path.present)
            return;
        const std::string root = "/" + path.name;
        const std::string where = scene.file + ": " + root;
        GameObject* pathObject = NewGameObjectWithComponents(path.name, "Transform", nullptr);
        Transform* pathTransform = pathObject->QueryComponent<Transform>();
        made.push_back(pathObject);
        scope.objects[root] = pathObject;
        Place(scope.fileIndex, *pathObject);
        Place(scope.fileIndex, *pathTransform);
        std::vector<GameObject*> children;
        MakeObjects(path.children, pathTransform, scope, pending, children);
        std::vector<Vector2f> points;
        std::vector<std::pair<int, int>> links;
        std::vector<std::string> nodePaths;
        for (size_t i = 0; i < path.nodes.size(); ++i)
        {
            const PathNodeDescription& node = path.nodes[i];
            nodePaths.push_back(node.object.empty() ? root + "/" + node.name : node.object);
            if (node.object.empty())
            {
                GameObject* nodeObject = NewGameObjectWithComponents(node.name, "Transform", nullptr);
                // Inactive until ApplyPending, like every described object,
                // so that the node's script does not wake in the builder.
                nodeObject->SetActiveFlagInternal(false);
                pending.push_back({nodeObject, Description::object(), where + "/" + node.name, "GameObject"});
                Transform* transform = nodeObject->QueryComponent<Transform>();
                made.push_back(nodeObject);
                scope.objects[nodePaths.back()] = nodeObject;
                Place(scope.fileIndex, *nodeObject);
                Place(scope.fileIndex, *transform);
                transform->SetParent(pathTransform, Transform::kLocalValuesStay);
                transform->SetLocalPosition(Vector3f(node.x, node.y, 0.0f));
            }
            points.push_back(Vector2f(node.x, node.y));
            for (int link : node.links)
            {
                if (int(i) < link)
                    links.push_back({int(i), link});
            }
        }
        if (path.json.contains("script") && path.json["script"].is_string())
        {
            const std::string className = path.json["script"].get<std::string>();
            for (size_t i = 0; i < path.nodes.size(); ++i)
            {
                auto object = scope.objects.find(nodePaths[i]);
                if (object == scope.objects.end())
                    continue;
                Description linked = Description::array();
                for (int link : path.nodes[i].links)
                    linked.push_back("@" + nodePaths[size_t(link)] + "#" + className);
                MakeComponent(*object->second, {{"script", className}, {"Index", int(i)}, {"Links", linked}}, scope,
                              scene.file + ": " + nodePaths[i], pending);
            }
        }
        if (links.empty() && points.empty())
            return;
        RoadShape shape;
        const Description road = path.json.contains("road") ? path.json["road"] : Description::object();
        GameObject* roadObject = NewGameObjectWithComponents("Road", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        made.push_back(roadObject);
        scope.objects[root + "/Road"] = roadObject;
        roadObject->QueryComponent<Transform>()->SetParent(pathTransform, Transform::kLocalValuesStay);
        Place(scope.fileIndex, *roadObject);
        for (int i = 0; i < roadObject->ComponentCount(); ++i)
            Place(scope.fileIndex, *roadObject->GetComponentPtrAtIndex(i));
        Mesh* mesh = Produce<Mesh>();
        mesh->SetName((scene.name + " Road").c_str());
        BuildRoadMesh(points, links, shape, *mesh);
        Place(SharedFile(level), *mesh);
        roadObject->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
        if (road.contains("material"))
        {
            BuildFault error;
            Object* material = road["material"].is_string()
                                   ? ResolveReference(road["material"].get<std::string>(), "Material", &scope, error)
                                   : nullptr;
            if (material == nullptr)
                Fault(where + "/Road#MeshRenderer.m_Materials",
                      error.message.empty() ? BuildFault{"", "expected a material reference"} : error);
            else
            {
                MeshRenderer* renderer = roadObject->QueryComponent<MeshRenderer>();
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(PPtr<Material>(static_cast<Material*>(material)), 0);
            }
        }
    }

    // Managers --------------------------------------------------------------

    Object* NewManager(int classID)
    {
        Object* object = Object::CreateObjectOfClass(classID);
        if (object == nullptr)
            return nullptr;
        object->Reset();
        object->SetName(Object::ClassNameOf(classID).c_str());
        made.push_back(object);
        return object;
    }

    void ApplyManagerFields(const Description& managers, const std::string& file, int firstSlot, int endSlot,
                            const std::vector<Object*>& slots)
    {
        if (!managers.is_object())
            return;
        for (auto entry = managers.begin(); entry != managers.end(); ++entry)
        {
            const std::string where = file + ": /managers/" + entry.key();
            Object* target = nullptr;
            for (int slot = firstSlot; slot < endSlot; ++slot)
            {
                if (slots[size_t(slot - firstSlot)] != nullptr && Object::ClassName(slots[size_t(slot - firstSlot)]) == entry.key())
                    target = slots[size_t(slot - firstSlot)];
            }
            if (target == nullptr)
            {
                Fault(where, "no manager " + entry.key() + " here");
                continue;
            }
            SetFields(*target, ResolvedMembers(entry.value(), where), where + "#" + entry.key(), entry.key(), nullptr);
        }
    }

    // Registers the project's tags and layers first: objects name them.
    void MakeGlobalManagers()
    {
        const Description& global = content.global;
        GlobalManagerTable& table = GetGlobalManagerTable();
        std::vector<Object*> slots(kGlobalManagerCount, nullptr);
        File& mainData = files[0];
        for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        {
            if (table.classIDs[slot] == -1)
                continue;
            Object* object = NewManager(table.classIDs[slot]);
            if (object == nullptr)
            {
                Fault("global.jsonc: /managers", "could not make the manager of slot " + std::to_string(slot));
                continue;
            }
            slots[size_t(slot)] = object;
            mainData.fixed[slot + 1] = object;
        }
        Description managers = global.contains("managers") ? global["managers"] : Description::object();
        // The tag manager's names are needed by everything after it.
        if (managers.contains("TagManager"))
        {
            Description tags = Description::object();
            tags["TagManager"] = managers["TagManager"];
            managers.erase("TagManager");
            ApplyManagerFields(tags, "global.jsonc", 0, kGlobalManagerCount, slots);
        }
        ApplyManagerFields(managers, "global.jsonc", 0, kGlobalManagerCount, slots);
        if (BuildSettings* settings = dynamic_pptr_cast<BuildSettings>(slots[kBuildSettingsSlot]))
        {
            settings->levels.clear();
            for (const SceneDescription& scene : content.scenes)
                settings->levels.push_back("Scenes/" + scene.name);
            // The digest list is written with the folder (nivex-game-data build).
            settings->hasGameFileDigests = true;
        }
        if (MonoManager* mono = dynamic_pptr_cast<MonoManager>(slots[kMonoManagerSlot]))
        {
            mono->m_AssemblyNames.clear();
            if (global.contains("assemblies") && global["assemblies"].is_array())
            {
                for (const Description& name : global["assemblies"])
                {
                    if (name.is_string())
                        mono->m_AssemblyNames.push_back(name.get<std::string>());
                    else
                        Fault("global.jsonc: /assemblies", "an assembly is a file name, not " + name.dump());
                }
            }
        }
        if (ScriptMapper* mapper = dynamic_pptr_cast<ScriptMapper>(slots[kScriptMapperSlot]))
        {
            MapBuiltinShaders(*mapper);
            if (global.contains("shaders") && global["shaders"].is_array())
            {
                for (const Description& name : global["shaders"])
                {
                    std::string error;
                    Shader* shader = name.is_string() ? ShaderByName(name.get<std::string>(), error) : nullptr;
                    if (shader == nullptr)
                        Fault("global.jsonc: /shaders", error.empty() ? "a shader is named by text" : error);
                    else
                        mapper->AddShader(*shader, name.get<std::string>());
                }
            }
        }
        for (auto member = global.begin(); member != global.end(); ++member)
        {
            static const std::set<std::string> kMembers = {"levels",   "assemblies",   "shaders",
                                                           "managers", "laterScripts", kContentRulesMember};
            if (kMembers.count(member.key()) == 0)
                Fault("global.jsonc: /" + member.key(),
                      "unknown member (global has levels, assemblies, shaders, managers, laterScripts, contentRules)");
        }
    }

    void MakeScene(const SceneDescription& scene)
    {
        Scope scope;
        scope.file = scene.file;
        scope.fileIndex = LevelFile(level);
        GlobalManagerTable& table = GetGlobalManagerTable();
        std::vector<Object*> slots;
        for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot)
        {
            Object* object = table.classIDs[slot] == -1 ? nullptr : NewManager(table.classIDs[slot]);
            slots.push_back(object);
            if (object != nullptr)
                Place(scope.fileIndex, *object);
        }
        ApplyManagerFields(scene.managers, scene.file, kGlobalManagerCount, kManagerCount, slots);
        std::vector<PendingFields> pending;
        std::vector<GameObject*> roots;
        MakeObjects(scene.roots, nullptr, scope, pending, roots);
        MakePath(scene, scope, pending);
        CheckSaveableNames(scope, pending);
        FillFixedObjects(scope, pending);
        ApplyPending(pending, scope);
        NoteClipPaths(scope);
        CheckSavedArrays(scope);
        CheckNodeCarriers(scene, scope);
    }

    // An object carrying a path node's script stands on the node's point,
    // where the road is drawn and distances are measured from.
    void CheckNodeCarriers(const SceneDescription& scene, Scope& scope)
    {
        for (const PathNodeDescription& node : scene.path.nodes)
        {
            auto object = node.object.empty() ? scope.objects.end() : scope.objects.find(node.object);
            if (object == scope.objects.end())
                continue;
            const Vector3f at = object->second->QueryComponent<Transform>()->GetPosition();
            if (std::fabs(at.x - node.x) > kNodeTolerance || std::fabs(at.y - node.y) > kNodeTolerance)
                Fault(scene.file + ": " + node.object,
                      "stands at (" + ShortestFloatText(at.x) + ", " + ShortestFloatText(at.y) + "), not on " +
                          node.name + " at (" + ShortestFloatText(node.x) + ", " + ShortestFloatText(node.y) + ")");
        }
    }

    void MakeUnusedAssets()
    {
        std::vector<std::string> keys;
        for (const auto& [kind, table] : content.assets)
        {
            for (const auto& entry : table)
                keys.push_back(kind + "/" + entry.first);
        }
        for (const auto& entry : content.shaders)
            keys.push_back("shaders/" + entry.first);
        for (const auto& entry : content.prefabs)
            keys.push_back("prefabs/" + entry.first);
        if (content.hasTextTable)
            keys.push_back("texts/gametexts");
        for (const std::string& key : keys)
        {
            // The asset's own faults are reported where it is described.
            BuildFault ignored;
            RequestAsset(key, ignored);
        }
        // The text table is what scripts load by its path (Resources.Load).
        const auto manager = files[0].fixed.find(kResourceManagerSlot + 1);
        ResourceManager* resources =
            manager != files[0].fixed.end() ? dynamic_pptr_cast<ResourceManager>(manager->second) : nullptr;
        const auto texts = assets.find("texts/gametexts");
        if (resources != nullptr && texts != assets.end() && texts->second != nullptr)
            resources->m_Container.insert({texts->first, PPtr<Object>(texts->second)});
    }

    // A shader names its fallback by the fallback's name, and the player
    // finds it through the script mapper, wherever the shader loads from: a
    // level, a prefab, a bundle or a primitive made at run time with the
    // built-in "Default-Diffuse.mat". So every data folder maps the built-in
    // resources file's shaders by their names ("VertexLit", "Diffuse"; the
    // hidden ones are the engine's own), before any shader of the build is
    // parsed. Local-ID order loads a fallback before the shaders naming it.
    void MapBuiltinShaders(ScriptMapper& mapper)
    {
        std::string error;
        if (!OpenBuiltinCatalog(error))
            return;
        std::vector<BuiltinResource> shaders;
        for (const BuiltinResource& resource : GetBuiltinResourceManager().GetResources())
        {
            std::string ignored;
            if (resource.classID == Shader::kClassID &&
                builtinCatalog->LocalID(resource.name, "Shader", ignored) == resource.localID)
                shaders.push_back(resource);
        }
        std::sort(shaders.begin(), shaders.end(),
                  [](const BuiltinResource& a, const BuiltinResource& b) { return a.localID < b.localID; });
        for (const BuiltinResource& resource : shaders)
        {
            Shader* shader = ResourceManager::GetBuiltinResource<Shader>(resource.name);
            if (shader != nullptr && !StartsWith(shader->GetName(), "Hidden/"))
                mapper.AddShader(*shader, shader->GetName());
        }
    }

    // Every behaviour class of the game's assembly: the named classes that
    // derive from MonoBehaviour and can be made (not abstract, not generic,
    // not nested), in table order.
    std::vector<std::string> GameBehaviourClasses() const
    {
        std::vector<std::string> names;
        const int index = manager != nullptr ? manager->IndexOfAssemblyName(kGameAssembly) : -1;
        const std::vector<MonoImage*>& images = manager != nullptr ? manager->GetAssemblyImages()
                                                                    : std::vector<MonoImage*>();
        MonoClass* behaviour = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
        if (index < 0 || index >= int(images.size()) || images[size_t(index)] == nullptr || behaviour == nullptr)
            return names;
        MonoImage* image = images[size_t(index)];
        const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
        // Row 1 is the module's own pseudo-type.
        for (int row = 2; row <= rows; ++row)
        {
            MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row));
            if (klass == nullptr || mono_class_get_nesting_type(klass) != nullptr ||
                (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0 ||
                !mono_class_is_subclass_of(klass, behaviour, false))
                continue;
            const std::string name = mono_class_get_name(klass);
            const std::string space = mono_class_get_namespace(klass);
            if (name.find('`') == std::string::npos)
                names.push_back(space.empty() ? name : space + "." + name);
        }
        return names;
    }

    // An animation event calls its method by name on the scripts of the
    // animated object: a name no behaviour class of the game's assembly has
    // would be sent to nobody. Without the game's assembly nothing is held.
    void CheckClipEventMethods(const Description& clip, std::vector<std::string>& messages)
    {
        if (!clip.is_object() || !clip.contains("events") || !clip["events"].is_array())
            return;
        if (eventMethods.empty())
        {
            const int index = manager != nullptr ? manager->IndexOfAssemblyName(kGameAssembly) : -1;
            const std::vector<MonoImage*>& images = manager != nullptr ? manager->GetAssemblyImages()
                                                                        : std::vector<MonoImage*>();
            MonoClass* behaviour = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
            if (index < 0 || index >= int(images.size()) || images[size_t(index)] == nullptr || behaviour == nullptr)
                return;
            MonoImage* image = images[size_t(index)];
            const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
            for (int row = 2; row <= rows; ++row)
            {
                MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row));
                if (klass == nullptr || !mono_class_is_subclass_of(klass, behaviour, false))
                    continue;
                for (MonoClass* level = klass; level != nullptr && level != behaviour;
                     level = mono_class_get_parent(level))
                {
                    void* iterator = nullptr;
                    while (MonoMethod* method = mono_class_get_methods(level, &iterator))
                        eventMethods.insert(mono_method_get_name(method));
                }
            }
            if (eventMethods.empty())
                return;
        }
        const Description& events = clip["events"];
        for (size_t i = 0; i < events.size(); ++i)
        {
            const Description& event = events[i];
            if (event.is_object() && event.contains("fn") && event["fn"].is_string() &&
                eventMethods.count(event["fn"].get<std::string>()) == 0)
                messages.push_back("events[" + std::to_string(i) + "]: fn \"" + event["fn"].get<std::string>() +
                                   "\" is a method of none of the game's behaviour classes");
        }
    }

    // The game's behaviour classes are each described or listed as added at
    // run time, once every scene and prefab is made.
    void CheckScriptUse()
    {
        if (!content.hasRunTimeScripts)
            return;
        const std::vector<std::string> classes = GameBehaviourClasses();
        if (classes.empty())
            Fault(std::string(kRunTimeScriptsFile) + ": /",
                  std::string("the list needs the game's assembly ") + kGameAssembly + " with its behaviour classes");
        else
            ::CheckScriptUse(content.runTimeScripts, classes, scriptUsedAt, *errors);
    }

    // Writing -----------------------------------------------------------------

    bool WriteFiles(const std::string& folder, std::vector<std::string>& writeErrors)
    {
        // The scripts close "mainData", by class name.
        for (const auto& [name, script] : scripts)
        {
            (void)name;
            files[0].objects.push_back(script);
        }
        // Every placed object's file and local ID.
        std::map<int, std::pair<int, int>> places;
        for (size_t f = 0; f < files.size(); ++f)
        {
            for (const auto& [localID, object] : files[f].fixed)
                places[object->GetInstanceID()] = {int(f), localID};
            int next = files[f].fixed.empty() ? files[f].firstLocalID : files[f].fixed.rbegin()->first + 1;
            for (Object* object : files[f].objects)
                places[object->GetInstanceID()] = {int(f), next++};
        }
        // Built-in objects loaded for the makers (the font shader) are
        // referenced like the stand-ins.
        for (const BuiltinResource& resource : GetBuiltinResourceManager().GetResources())
            builtinLocalIDs.emplace(resource.instanceID, resource.localID);
        const int kBuiltinFile = -1;
        for (size_t f = 0; f < files.size(); ++f)
        {
            std::vector<std::pair<int, Object*>> entries(files[f].fixed.begin(), files[f].fixed.end());
            int next = files[f].fixed.empty() ? files[f].firstLocalID : files[f].fixed.rbegin()->first + 1;
            for (Object* object : files[f].objects)
                entries.push_back({next++, object});
            std::set<int> referenced;
            ReferenceRecorder recorder(referenced);
            for (const auto& entry : entries)
            {
                ReferenceRemapTransfer transfer(recorder, false);
                entry.second->VirtualTransferRemap(transfer);
            }
            // Other files referenced, in a fixed order: data files by index,
            // the built-in resources last.
            std::set<int> others;
            for (int id : referenced)
            {
                auto place = places.find(id);
                if (place != places.end())
                {
                    if (place->second.first != int(f))
                        others.insert(place->second.first);
                }
                else if (builtinLocalIDs.count(id) != 0)
                    others.insert(kBuiltinFile);
                else
                {
                    Object* object = InstanceIDToObjectIfLoaded(id);
                    writeErrors.push_back(files[f].name + ": refers to " +
                                          (object != nullptr ? Object::ClassName(object) + " " + object->GetName()
                                                             : std::string("an object")) +
                                          " that no file holds");
                }
            }
            SerializedFileWriter writer;
            std::map<int, int> externalIndex;
            std::vector<int> order(others.begin(), others.end());
            std::stable_partition(order.begin(), order.end(), [&](int file) { return file != kBuiltinFile; });
            for (int file : order)
            {
                SerializedExternalRef reference;
                reference.pathName = file == kBuiltinFile ? kBuiltinResourcesVirtualPath : files[size_t(file)].name;
                writer.AddExternalRef(reference);
                externalIndex[file] = int(externalIndex.size()) + 1;
            }
            for (int id : referenced)
            {
                auto place = places.find(id);
                if (place != places.end())
                    writer.MapReference(id, place->second.first == int(f) ? 0 : externalIndex[place->second.first],
                                        place->second.second);
                else if (builtinLocalIDs.count(id) != 0)
                    writer.MapReference(id, externalIndex[kBuiltinFile], builtinLocalIDs[id]);
            }
            for (const auto& entry : entries)
            {
                writer.MapReference(entry.second->GetInstanceID(), 0, entry.first);
                if (!writer.AddObject(entry.first, *entry.second))
                    writeErrors.push_back(files[f].name + ": could not write the " + Object::ClassName(entry.second) +
                                          " at local ID " + std::to_string(entry.first));
            }
            if (!writeErrors.empty())
                return false;
            if (!writer.WriteToFile(PathJoin(folder, files[f].name)))
            {
                writeErrors.push_back(PathJoin(folder, files[f].name) + ": could not be written");
                return false;
            }
        }
        return true;
    }
};

GameDataBuilder::GameDataBuilder(const ContentDescription& content, MonoManager* manager)
    : m_Impl(new Impl(content, manager))
{
    for (size_t level = 0; level < content.scenes.size(); ++level)
    {
        Impl::File levelFile, shared;
        levelFile.name = LevelFileName(int(level));
        shared.name = SharedAssetsFileName(int(level));
        m_Impl->files.push_back(levelFile);
        m_Impl->files.push_back(shared);
    }
}

GameDataBuilder::~GameDataBuilder() = default;

std::unique_ptr<TextureDrawingPool> GameDataBuilder::DrawTexturesAhead(const ContentDescription& content)
{
    auto table = content.assets.find("textures");
    if (table == content.assets.end())
        return nullptr;
    // Resolved as Make will resolve them; a fault is left for Make to report
    // where the texture is made.
    Impl resolver(content, nullptr);
    std::vector<std::string> ignored;
    resolver.errors = &ignored;
    std::vector<std::pair<std::string, nlohmann::json>> descriptions;
    for (const auto& [name, description] : table->second)
    {
        Description json = description;
        ignored.clear();
        if (resolver.ResolveTexture(json, resolver.AssetFileName("textures") + ": /" + name))
            descriptions.emplace_back(name, resolver.PlainJson(json));
    }
    return std::make_unique<TextureDrawingPool>(std::move(descriptions), content.folder);
}

void GameDataBuilder::TakeTexturesDrawnAhead(std::unique_ptr<TextureDrawingPool> pool)
{
    m_Impl->texturePool = std::move(pool);
}

bool GameDataBuilder::Make(std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    m_Impl->errors = &errors;
    if (m_Impl->files.empty())
    {
        errors.push_back("global.jsonc: /levels: no level to build");
        return false;
    }
    m_Impl->level = 0;
    m_Impl->MakeGlobalManagers();
    for (size_t level = 0; level < m_Impl->content.scenes.size(); ++level)
    {
        m_Impl->level = int(level);
        m_Impl->MakeScene(m_Impl->content.scenes[level]);
    }
    // Every asset is made, so that a faulty one fails the build even unused;
    // the unused ones go with the first level.
    m_Impl->level = 0;
    m_Impl->MakeUnusedAssets();
    m_Impl->texturePool.reset();
    m_Impl->CheckScriptUse();
    m_Impl->CheckClipPaths();
    return errors.size() == before;
}

bool GameDataBuilder::Write(const std::string& folder, std::vector<std::string>& errors)
{
    return m_Impl->WriteFiles(folder, errors);
}

std::string GameDataBuilder::ManifestJson() const
{
    Description manifest = Description::object();
    manifest["droppedSelections"] = m_Impl->droppedSelections;
    return manifest.dump(2) + "\n";
}

std::vector<std::string> GameDataBuilder::FileNames() const
{
    std::vector<std::string> names;
    for (const Impl::File& file : m_Impl->files)
        names.push_back(file.name);
    return names;
}
