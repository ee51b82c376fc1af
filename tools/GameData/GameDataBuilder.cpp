#include "tools/GameData/GameDataBuilder.h"
#include "tools/GameData/GameDataBuilderImpl.h"

#include <cstring>
#include <memory>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/GameData/BuiltinResourceCatalog.h"
#include "tools/GameData/CountFields.h"
#include "tools/GameData/EngineEnumFields.h"
#include "tools/GameData/NearestPath.h"
#include "tools/GameData/ScriptEnumFields.h"
#include "tools/GameData/TypeTreeValues.h"

std::string LevelFileName(int level) { return level == 0 ? "mainData" : "level" + std::to_string(level - 1); }
std::string SharedAssetsFileName(int level) { return "sharedassets" + std::to_string(level) + ".assets"; }

const char* const GameDataBuilder::Impl::kGameAssembly = "Assembly-CSharp.dll";
const char* const GameDataBuilder::Impl::kShowcaseAssembly = "Assembly-NivexScript.dll";
const char* const GameDataBuilder::Impl::kReferencePrefixScene = "@";
const char* const GameDataBuilder::Impl::kReferencePrefixAsset = "asset:";
const char* const GameDataBuilder::Impl::kReferencePrefixConstant = "const:";
const char* const GameDataBuilder::Impl::kReferencePrefixPalette = "palette:";
const char* const GameDataBuilder::Impl::kSaveableScript = "PrefsStore";
const char* const GameDataBuilder::Impl::kSaveManagerScript = "SceneSaveManager";
const char* const GameDataBuilder::Impl::kSavesMember = "saves";
const float GameDataBuilder::Impl::kNodeTolerance = 0.001f;

bool GameDataBuilder::Impl::StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

namespace
{
// The class a reference field holds: "PPtr<Camera>" -> "Camera".
std::string ReferencedClassName(const std::string& typeName)
{
    if (typeName.size() < 6)
        return "Object";
    return typeName.substr(5, typeName.size() - 6);
}
} // namespace

// A fault that repeats one listed where its cause is described (a
// reference to an asset whose own faults were listed) is not listed
// again, so each mistake is one line.
void GameDataBuilder::Impl::Fault(const std::string& where, BuildFault fault)
{
    fault.where = where;
    std::string line = fault.where + ": " + fault.message;
    if (!fault.listed && !TemplateFaultToldAlready(where, fault.message, line))
        errors->push_back(line);
}

// Whether the place is in (or on a component or field of) an object a
// template made and the like of the fault was told already, for this use
// of it or another; if not, line becomes the template's line.
bool GameDataBuilder::Impl::TemplateFaultToldAlready(const std::string& where, const std::string& message,
                                                     std::string& line)
{
    const TemplateOrigin* origin = nullptr;
    size_t longest = 0;
    for (const auto& [object, each] : templateObjects)
    {
        if (object.size() <= longest || where.compare(0, object.size(), object) != 0)
            continue;
        if (where.size() == object.size() || where[object.size()] == '#' || where[object.size()] == '.')
        {
            origin = &each;
            longest = object.size();
        }
    }
    const size_t colon = where.find(": ");
    if (origin == nullptr || colon == std::string::npos)
        return false;
    // On a component the use fills or writes: the fault is the use's own.
    for (const std::string& own : origin->ownComponents)
    {
        const std::string at = where.substr(0, longest) + "#" + own;
        if (where.compare(0, at.size(), at) == 0 && (where.size() == at.size() || where[at.size()] == '.'))
            return false;
    }
    std::string key;
    line = TemplateFaultLine(origin->name, origin->root, where.substr(0, colon), where.substr(colon + 2), message, key);
    return !toldTemplateFaults.insert(key).second;
}

// Replaces every "const:section.key" text inside value by the constant;
// false when one names none.
bool GameDataBuilder::Impl::ResolveConstants(Description& value, const std::string& where)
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
bool GameDataBuilder::Impl::ResolvePalette(Description& value, const std::string& where)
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
bool GameDataBuilder::Impl::GuardNumbers(const SceneDescription& prefab, int& type, int& cost)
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

const ObjectDescription*
GameDataBuilder::Impl::FindComponentObject(const std::vector<ObjectDescription>& objects,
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
bool GameDataBuilder::Impl::ResolvePrice(Description& overlay, const std::string& where)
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
bool GameDataBuilder::Impl::ResolveRoad(Description& road, const std::string& where)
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
Description GameDataBuilder::Impl::ResolvedMembers(const Description& members, const std::string& where)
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

bool GameDataBuilder::Impl::SetFields(Object& object, const Description& fields, const std::string& where,
                                      const std::string& className, Scope* scope)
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
    CheckCountFields(className, fields, &tree, content.gameRules, valueErrors);
    // Enum fields, a script's and the engine's, take their members' names
    // as well as numbers.
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&object);
    MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
    Description resolved = fields;
    if (script != nullptr && script->GetClass() != nullptr)
        ResolveEnumFields(script->GetClass(), &tree, resolved, valueErrors);
    else if (behaviour == nullptr)
        ResolveEngineEnumFields(className, &tree, resolved, valueErrors);
    ApplyJson(values, resolved, resolve, className, valueErrors);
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

Object* GameDataBuilder::Impl::ResolveReference(const std::string& text, const std::string& wantedClass,
                                                Scope* scope, BuildFault& error)
{
    Object* target = nullptr;
    if (StartsWith(text, kReferencePrefixScene))
        target = SceneReference(text.substr(1), scope, error.message);
    else if (StartsWith(text, kReferencePrefixAsset))
        target = AssetReference(text.substr(std::strlen(kReferencePrefixAsset)), error);
    else if (StartsWith(text, kBuiltinReferencePrefix))
        target = BuiltinReference(text.substr(std::strlen(kBuiltinReferencePrefix)), error.message);
    else
        error.message = "a reference is \"@/PATH#Class\", \"asset:KIND/NAME\" or \"builtin:NAME#Class\", not \"" +
                        text + "\"";
    if (target == nullptr || HoldsClass(*target, wantedClass))
        return target;
    std::string line = text + " is " + WithArticle(ClassOfTarget(*target)) + ", not " +
                       WithArticle(StartsWith(wantedClass, "$") ? wantedClass.substr(1) : wantedClass);
    const std::string fix = OneStepFix(text, *target, wantedClass);
    error = BuildFault{"", fix.empty() ? line : line + "; write " + fix};
    return nullptr;
}

// An engine field holds "PPtr<Class>" of an engine class; a script's field
// "PPtr<$Class>" of a managed class by its name. The player stores a
// script's reference only into a field whose class the object's managed
// class is or derives from, and null otherwise: so the build holds both to
// that one rule.
bool GameDataBuilder::Impl::HoldsClass(Object& target, const std::string& wantedClass) const
{
    const bool managed = StartsWith(wantedClass, "$");
    const std::string name = managed ? wantedClass.substr(1) : wantedClass;
    MonoClass* klass = managed ? ManagedClassOf(target) : nullptr;
    if (klass == nullptr)
    {
        const int classID = Object::ClassIDForName(name.c_str());
        return classID == -1 || Object::IsDerivedFrom(&target, classID);
    }
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
        if (name == mono_class_get_name(klass))
            return true;
    return false;
}

// The managed class the player wraps the object in: a script component's
// script class, else the engine class's managed twin.
MonoClass* GameDataBuilder::Impl::ManagedClassOf(Object& target) const
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&target);
    if (behaviour != nullptr && behaviour->GetScript() != nullptr && behaviour->GetScript()->GetClass() != nullptr)
        return behaviour->GetScript()->GetClass();
    return manager != nullptr ? manager->GetManagedClassForClassID(target.ClassID()) : nullptr;
}

// What a reference names, as a reference names it: a script component by
// its script's class.
std::string GameDataBuilder::Impl::ClassOfTarget(Object& target)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&target);
    if (behaviour != nullptr && behaviour->GetScript() != nullptr)
        return behaviour->GetScript()->GetScriptClassName();
    return Object::ClassName(&target);
}

std::string GameDataBuilder::Impl::WithArticle(const std::string& name)
{
    const bool vowel = !name.empty() && std::strchr("AEIOU", name.front()) != nullptr;
    return (vowel ? "an " : "a ") + name;
}

// The reference that names what was meant, when it is one step away: the
// game object of a component for a field that holds game objects, or the
// one component of the wanted class on the object named. Empty otherwise.
std::string GameDataBuilder::Impl::OneStepFix(const std::string& text, Object& target,
                                              const std::string& wantedClass) const
{
    if (!StartsWith(text, kReferencePrefixScene) && text.rfind(std::string(kReferencePrefixAsset) + "prefabs/", 0) != 0)
        return std::string();
    const std::string base = text.substr(0, text.find('#'));
    GameObject* owner = dynamic_pptr_cast<GameObject>(&target);
    if (owner == nullptr)
    {
        Component* component = dynamic_pptr_cast<Component>(&target);
        owner = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        if (owner != nullptr && HoldsClass(*owner, wantedClass))
            return base;
    }
    if (owner == nullptr)
        return std::string();
    Component* fit = nullptr;
    for (int i = 0; i < owner->ComponentCount(); ++i)
    {
        Component* component = owner->GetComponentPtrAtIndex(i);
        if (!HoldsClass(*component, wantedClass))
            continue;
        if (fit != nullptr)
            return std::string();
        fit = component;
    }
    return fit != nullptr ? base + "#" + ClassOfTarget(*fit) : std::string();
}

// A component named by its engine class (or one derived from it) or its
// script's class; null when the object has none.
Component* GameDataBuilder::Impl::ComponentOf(GameObject& gameObject, const std::string& className)
{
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
    return nullptr;
}

Object* GameDataBuilder::Impl::SceneReference(const std::string& text, Scope* scope, std::string& error)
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
    if (Component* component = ComponentOf(gameObject, className))
        return component;
    error = path + " has no " + className;
    return nullptr;
}

// "prefabs/NAME#Class" names a component of the prefab's root, for a
// field of a component's class; every other asset is named whole.
Object* GameDataBuilder::Impl::AssetReference(const std::string& key, BuildFault& error)
{
    const std::string prefabs = "prefabs/";
    const size_t hash = key.find('#');
    if (hash == std::string::npos || key.rfind(prefabs, 0) != 0 || content.prefabs.count(key.substr(prefabs.size())))
        return RequestAsset(key, error);
    GameObject* root = dynamic_pptr_cast<GameObject>(RequestAsset(key.substr(0, hash), error));
    if (root == nullptr)
        return nullptr;
    const std::string className = key.substr(hash + 1);
    if (Component* component = ComponentOf(*root, className))
        return component;
    error.message = "the root of " + key.substr(0, hash) + " has no " + className;
    return nullptr;
}

// The line for a path that names no object: the path, and the nearest
// path there is. A path into a level is said to be one only where it is
// the mistake: a shared prefab loads and resolves before any level's
// objects exist, so a path it names outside itself could never be met.
std::string GameDataBuilder::Impl::MissingObject(const std::string& path, const std::string& classPart,
                                                 const Scope* scope) const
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

bool GameDataBuilder::Impl::DescribesPath(const std::vector<ObjectDescription>& objects,
                                          const std::string& path)
{
    for (const ObjectDescription& object : objects)
        if (object.path == path || DescribesPath(object.children, path))
            return true;
    return false;
}

// The file the build copies into the data folder, read at the first
// built-in reference.
bool GameDataBuilder::Impl::OpenBuiltinCatalog(std::string& error)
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

Object* GameDataBuilder::Impl::BuiltinReference(const std::string& text, std::string& error)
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

const std::vector<std::string>& GameDataBuilder::Warnings() const
{
    return m_Impl->warnings;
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
