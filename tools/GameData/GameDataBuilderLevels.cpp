// The builder's levels: objects and their components, the path graph,
// the managers and the scenes.
#include "tools/GameData/GameDataBuilderImpl.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/GameData/FloatText.h"
#include "tools/GameData/NearestPath.h"
#include "tools/GameData/RoadMesh.h"

// Works depth first: each object is made with its components, then its children are made under it.
// Described values are not set here. They are queued in pending and set by ApplyPending once every
// object of the scene exists, so a field can refer to an object that is made later. The made
// parameter receives the objects of this level only, while the member of the same name collects
// those of all depths.
void GameDataBuilder::Impl::MakeObjects(const std::vector<ObjectDescription>& descriptions, Transform* parent,
                                        Scope& scope, std::vector<PendingFields>& pending,
                                        std::vector<GameObject*>& made)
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
        // The parent is attached before any described transform is applied, so the p, r and s that
        // ApplyTransform sets later are values relative to this parent.
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalValuesStay);
        const std::string where = scope.file + ": " + description.path;
        if (!description.templateName.empty())
            templateObjects[where] = {description.templateName, description.templateRoot,
                                      description.ownComponents};
        // The object's own entry goes in ahead of those of its components and children, and
        // ApplyPending keeps that order.
        PendingFields object{gameObject, description.json, where, "GameObject"};
        pending.push_back(object);
        // Taken after the object's entry was queued, so it is the index of the first component's
        // entry. With 4 entries before this object, the object is entry 4 and firstComponent is 5.
        const size_t firstComponent = pending.size();
        if (description.json.contains("components"))
        {
            for (const Description& component : description.json["components"])
                MakeComponent(*gameObject, component, scope, where, pending);
        }
        // Has to come before the children are made: at this point the entries from firstComponent
        // to the end of pending are this object's components and nothing else.
        NoteSaveComponents(*gameObject, description.path, firstComponent, scope, pending);
        // The children's list is needed only for the call; the children are already reachable
        // through their transforms, scope.objects and the member made.
        std::vector<GameObject*> children;
        MakeObjects(description.children, transform, scope, pending, children);
    }
}

// Makes one component, from a script when the description has "script" and otherwise from an
// engine class. One of the two members must be there as text, as it is read without a check. On
// failure a fault is reported and nothing is queued, so ApplyPending never meets a component that
// was not made.
void GameDataBuilder::Impl::MakeComponent(GameObject& gameObject, const Description& description,
                                          Scope& scope, const std::string& where,
                                          std::vector<PendingFields>& pending)
{
    const bool isScript = description.contains("script");
    const std::string className = description[isScript ? "script" : "class"].get<std::string>();
    // The form "file: /path#Class" labels the component in faults, and it is also the label its
    // fields are reported under later.
    const std::string at = where + "#" + className;
    std::string error;
    Component* component = nullptr;
    if (isScript)
    {
        MonoScript* script = ScriptForClass(className, error);
        if (script != nullptr)
        {
            // emplace does not replace an entry, so a script used by several objects stays listed
            // with the first place that used it.
            scriptUsedAt.emplace(className, at);
            component = ProduceAndAttachComponent(gameObject, MonoBehaviour::kClassID, script, &error);
        }
    }
    else
    {
        const int classID = Object::ClassIDForName(className.c_str());
        if (classID == -1)
        {
            // The class name is unknown, so the names of the classes derived from Component are
            // gathered as candidates for a suggestion. If NearestPath returns nothing, the message
            // ends after the class name.
            std::vector<int> components;
            Object::CollectDerivedClassIDs(Component::kClassID, components, true);
            std::vector<std::string> names;
            for (int each : components)
                names.push_back(Object::ClassNameOf(each));
            const std::string nearest = NearestPath(className, names);
            error = "no engine class " + className + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
        }
        else if (!Object::IsClassDerivedFrom(classID, Component::kClassID))
            error = className + " is no component";
        else if (classID == Transform::kClassID)
            error = "every object has its Transform: set it with \"transform\"";
        else
            component = ProduceAndAttachComponent(gameObject, classID, nullptr, &error);
    }
    if (component == nullptr)
    {
        // The general message covers the case where making the component failed without giving a
        // reason.
        Fault(at, error.empty() ? "could not be made" : error);
        return;
    }
    made.push_back(component);
    Place(scope.fileIndex, *component);
    // The member that names the script or class is taken out of the copy, because everything left
    // in it is handed to SetFields as a field of the component.
    Description fields = description;
    fields.erase(isScript ? "script" : "class");
    pending.push_back({component, fields, at, className});
}

// Sets the tag, layer, active flag and transform of one object; ApplyPending calls it for the
// entries that are game objects. Each member is optional and is checked by itself: a wrong one is
// reported and leaves the object's value as it was, and the others are still applied.
void GameDataBuilder::Impl::ApplyObjectMembers(GameObject& gameObject, const Description& members,
                                               const std::string& where)
{
    // The components and children report their own constants.
    Description own = members;
    own.erase("components");
    own.erase("children");
    const Description json = ResolvedMembers(own, where);
    if (json.contains("tag"))
    {
        const Description& tag = json["tag"];
        // A tag can be given by name only. A number in the description becomes -1 here and so ends
        // in the same fault as an unknown name.
        const int number = tag.is_string() ? TagNameToNumber(tag.get<std::string>()) : -1;
        if (number < 0)
            Fault(where + ".tag", "no tag " + tag.dump());
        else
            gameObject.SetTag(number);
    }
    if (json.contains("layer"))
    {
        const Description& layer = json["layer"];
        // A layer can be given by name or by index. 5 is taken as the index 5, while 5.0 is not an
        // integer in JSON terms and becomes -1, which the range check below turns into a fault.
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

// Reads exactly three numbers: [1, 2.5, 3] is accepted, while [1, 2] and [1, 2, "3"] are faults.
// On a fault it returns false and leaves out untouched, so the caller must not use the value then.
bool GameDataBuilder::Impl::Vector(const Description& json, Vector3f& out, const std::string& where)
{
    // The array test has to stand first, since the size and the elements mean coordinates only for
    // an array.
    if (!json.is_array() || json.size() != 3 ||
        !std::all_of(json.begin(), json.end(), [](const Description& v) { return v.is_number(); }))
    {
        Fault(where, "expected [x, y, z], got " + json.dump());
        return false;
    }
    out = Vector3f(json[0].get<float>(), json[1].get<float>(), json[2].get<float>());
    return true;
}

// Applies the members that are present, so a transform with only "p" keeps its rotation and scale.
// An unknown or malformed member is reported and the loop goes on, which brings up all faults of
// one transform in a single run.
void GameDataBuilder::Impl::ApplyTransform(Transform& transform, const Description& json,
                                           const std::string& where)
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

// Curves name their objects by a path below the object that carries the Animation. For each curve
// of each clip played in this scene, this notes in curveUses whether that object exists. The notes
// add up over the scenes, so CheckClipPaths has to run after the last call. It reads the clips
// from the Animations themselves, so ApplyPending must have set their fields before.
void GameDataBuilder::Impl::NoteClipPaths(const Scope& scope)
{
    // Turns the asset table round, from the clip object to its name: the key "clips/Walk" gives
    // "Walk". Null assets are left out, so an empty clip reference on an Animation finds no name
    // and is passed over.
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
            // A set, because the Animation's single clip may also stand in its list of clips, and
            // each clip needs to be looked at only once.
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
                // Malformed curves are skipped without a fault, here and in the loop below; only
                // curves whose path is text get an entry in curveUses.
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
                    // An empty path means the Animation's own object and so is found at once.
                    // Otherwise, for an Animation on "/Door" and a curve path "Hinge", the object
                    // looked for is "/Door/Hinge". One hit is enough: found stays true even if
                    // another player of the clip has no such object.
                    use.found = use.found || below.empty() || scope.objects.count(path + "/" + below) != 0;
                    // Keeps the first player seen, which CheckClipPaths names in its message.
                    if (use.player.empty())
                        use.player = path + " of " + scope.file;
                }
            }
        }
    }
}

// Reports a curve once, and only if none of the Animations playing its clip has the object. A clip
// that no Animation plays has no entry and is not reported.
void GameDataBuilder::Impl::CheckClipPaths()
{
    for (const auto& [curve, use] : curveUses)
    {
        if (use.found)
            continue;
        // Read without checks because NoteClipPaths makes an entry only after it has seen the
        // clip's description, its curves array and a text path at this index. The descriptions
        // must not change between the two calls.
        const Description& path = (*AssetDescription("clips", curve.first))["curves"][curve.second]["path"];
        Fault("clips/" + curve.first + ".jsonc: /",
              "curves[" + std::to_string(curve.second) + "]: path \"" + path.get<std::string>() +
                  "\" names no object below the Animations that play the clip (the first: " + use.player + ")");
    }
}

// Gives the queued objects and components their described values, in the order they were queued.
// It must run after MakeObjects and MakePath, when the scope holds every object that a reference
// can name.
void GameDataBuilder::Impl::ApplyPending(std::vector<PendingFields>& pending, Scope& scope)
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
        // A missing or non-boolean "active" counts as true. The node objects of MakePath, queued
        // with an empty description, become active this way.
        const bool described = item.fields.contains("active") && item.fields["active"].is_boolean();
        if (gameObject != nullptr)
            gameObject->SetActiveFlagInternal(described ? item.fields["active"].get<bool>() : true);
    }
}

// The path graph: its own object with the children described under it,
// a PATH/NODE object on each node no object stands on, the nodes' script
// (numbered densely in description order, linked as each node lists its
// links) when the scene names one, and the road drawn along the links.
void GameDataBuilder::Impl::MakePath(const SceneDescription& scene, Scope& scope,
                                     std::vector<PendingFields>& pending)
{
    const PathDescription& path = scene.path;
    if (!path.present)
        return;
    const std::string root = "/" + path.name;
    const std::string where = scene.file + ": " + root;
    // This object is not queued in pending, so no described transform is applied to it. The road's
    // points are relative to it while CheckNodeCarriers compares world positions, so the two agree
    // only as long as this transform adds no offset.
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
        // nodePaths runs parallel to path.nodes and holds, for each node, the path of the object
        // that stands for it: either one made here below the root or the scene object that the
        // node names.
        nodePaths.push_back(node.object.empty() ? root + "/" + node.name : node.object);
        if (node.object.empty())
        {
            GameObject* nodeObject = NewGameObjectWithComponents(node.name, "Transform", nullptr);
            // Inactive until ApplyPending, like every described object,
            // so that the node's script does not wake in the builder.
            nodeObject->SetActiveFlagInternal(false);
            // The empty description sets no members; the entry is there so that ApplyPending
            // activates the object.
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
            // A link listed by both its ends is kept once, from the lower-numbered node. If nodes
            // 0 and 1 list each other, node 0 adds {0, 1} and node 1 adds nothing. A node's link
            // to itself is dropped as well.
            if (int(i) < link)
                links.push_back({int(i), link});
        }
    }
    // A second loop over the nodes, since a link may point to a node further on and nodePaths has
    // to be complete before the references are written.
    if (path.json.contains("script") && path.json["script"].is_string())
    {
        const std::string className = path.json["script"].get<std::string>();
        for (size_t i = 0; i < path.nodes.size(); ++i)
        {
            auto object = scope.objects.find(nodePaths[i]);
            if (object == scope.objects.end())
                continue;
            Description linked = Description::array();
            // Links are written as references, such as "@/Path/B#Script" for node B below "/Path".
            // The component meant may not be made yet; the text is resolved in ApplyPending. Each
            // link must be a valid index into path.nodes.
            for (int link : path.nodes[i].links)
                linked.push_back("@" + nodePaths[size_t(link)] + "#" + className);
            // Goes through MakeComponent like a described component, so a script that cannot be
            // made is reported in the same way and Index and Links are set with the other queued
            // fields.
            MakeComponent(*object->second, {{"script", className}, {"Index", int(i)}, {"Links", linked}}, scope,
                          scene.file + ": " + nodePaths[i], pending);
        }
    }
    // Links come from nodes, so this leaves only when there are no nodes. Nodes without any link
    // still get a Road object and a mesh.
    if (links.empty() && points.empty())
        return;
    RoadShape shape;
    const Description road = path.json.contains("road") ? path.json["road"] : Description::object();
    // The road carries engine components and no script, so it needs neither the inactive start nor
    // an entry in pending.
    GameObject* roadObject = NewGameObjectWithComponents("Road", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    made.push_back(roadObject);
    scope.objects[root + "/Road"] = roadObject;
    roadObject->QueryComponent<Transform>()->SetParent(pathTransform, Transform::kLocalValuesStay);
    Place(scope.fileIndex, *roadObject);
    // The Transform is among the components, so this loop places it too, unlike the code above,
    // which places an object's Transform by name.
    for (int i = 0; i < roadObject->ComponentCount(); ++i)
        Place(scope.fileIndex, *roadObject->GetComponentPtrAtIndex(i));
    Mesh* mesh = Produce<Mesh>();
    mesh->SetName((scene.name + " Road").c_str());
    BuildRoadMesh(points, links, shape, *mesh);
    // The mesh goes into the level's shared file, while the object that shows it goes into the
    // level file itself.
    Place(SharedFile(level), *mesh);
    roadObject->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
    if (road.contains("material"))
    {
        BuildFault error;
        // A material that is not text leaves error empty, which selects the general message below.
        // With either fault the road stays in the scene, but no material is assigned.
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
            // The cast to Material rests on ResolveReference having been asked for that class.
            renderer->SetMaterial(PPtr<Material>(static_cast<Material*>(material)), 0);
        }
    }
}

// Makes a manager with its default values, named after its class. It returns null if the class
// cannot be made, which the caller has to handle. Putting the manager into a file is also left to
// the caller: MakeGlobalManagers uses the fixed ids, MakeScene uses Place.
Object* GameDataBuilder::Impl::NewManager(int classID)
{
    Object* object = Object::CreateObjectOfClass(classID);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->SetName(Object::ClassNameOf(classID).c_str());
    made.push_back(object);
    return object;
}

// Finds each described manager by its class name among the slots from firstSlot up to, but not
// including, endSlot. The slots vector starts at firstSlot, so with a firstSlot of 10, slot 12 is
// slots[2]. It must hold an entry for every slot of the range, null where there is no manager. A
// name without a match is a fault, and the rest are still applied.
void GameDataBuilder::Impl::ApplyManagerFields(const Description& managers, const std::string& file,
                                               int firstSlot, int endSlot, const std::vector<Object*>& slots)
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
        // No scope is passed, since the managers are filled in before any scene object exists.
        SetFields(*target, ResolvedMembers(entry.value(), where), where + "#" + entry.key(), entry.key(), nullptr);
    }
}

// Registers the project's tags and layers first: objects name them.
void GameDataBuilder::Impl::MakeGlobalManagers()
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
        // The fixed ids start at 1, so slot 0 is filed under 1. A skipped or failed slot leaves a
        // gap, and the ids of the later ones do not move.
        mainData.fixed[slot + 1] = object;
    }
    // A copy, because TagManager is taken out of it below so that it is not applied a second time
    // with the others.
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
        // Done after the described fields are applied, so the level list always follows the order
        // of content.scenes, whatever the description of the manager says.
        settings->levels.clear();
        for (const SceneDescription& scene : content.scenes)
            settings->levels.push_back("Scenes/" + scene.name);
        // The digest list is written with the folder (nivex-game-data build).
        settings->hasGameFileDigests = true;
    }
    if (MonoManager* mono = dynamic_pptr_cast<MonoManager>(slots[kMonoManagerSlot]))
    {
        // The names come from the "assemblies" member alone; anything the manager's own fields put
        // in the list is dropped here.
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
                BuildFault error;
                Shader* shader = name.is_string() ? ShaderByName(name.get<std::string>(), error) : nullptr;
                // ShaderByName is not called for an entry that is not text, so the reason has to
                // be supplied here.
                if (shader == nullptr && error.message.empty())
                    error.message = "a shader is named by text";
                if (shader == nullptr)
                    Fault("global.jsonc: /shaders", error);
                else
                    mapper->AddShader(*shader, name.get<std::string>());
            }
        }
    }
    for (auto member = global.begin(); member != global.end(); ++member)
    {
        // A misspelt member would otherwise go unnoticed. Some of these names are accepted here
        // without being read in this method.
        static const std::set<std::string> kMembers = {"levels",   "assemblies",   "shaders",
                                                       "managers", "laterScripts", kContentRulesMember};
        if (kMembers.count(member.key()) == 0)
            Fault("global.jsonc: /" + member.key(),
                  "unknown member (global has levels, assemblies, shaders, managers, laterScripts, contentRules)");
    }
}

// Builds one scene in a fixed order: managers, objects, path, queued values, then the checks that
// need those values. The scope is local, so a path found in one scene does not carry over to the
// next.
void GameDataBuilder::Impl::MakeScene(const SceneDescription& scene)
{
    Scope scope;
    scope.file = scene.file;
    scope.fileIndex = LevelFile(level);
    GlobalManagerTable& table = GetGlobalManagerTable();
    std::vector<Object*> slots;
    for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot)
    {
        Object* object = table.classIDs[slot] == -1 ? nullptr : NewManager(table.classIDs[slot]);
        // Null is pushed as well, to keep each manager at the index slot - kGlobalManagerCount
        // that ApplyManagerFields expects.
        slots.push_back(object);
        if (object != nullptr)
            Place(scope.fileIndex, *object);
    }
    ApplyManagerFields(scene.managers, scene.file, kGlobalManagerCount, kManagerCount, slots);
    std::vector<PendingFields> pending;
    std::vector<GameObject*> roots;
    MakeObjects(scene.roots, nullptr, scope, pending, roots);
    // Follows MakeObjects because a node may name an object of the scene, which must already be in
    // the scope to receive the node's script.
    MakePath(scene, scope, pending);
    CheckSaveableNames(scope, pending);
    FillFixedObjects(scope, pending);
    ApplyPending(pending, scope);
    NoteClipPaths(scope);
    CheckSavedArrays(scope);
    // Compares positions, so it has to come after ApplyPending has set the transforms.
    CheckNodeCarriers(scene, scope);
}

// An object carrying a path node's script stands on the node's point,
// where the road is drawn and distances are measured from.
void GameDataBuilder::Impl::CheckNodeCarriers(const SceneDescription& scene, Scope& scope)
{
    for (const PathNodeDescription& node : scene.path.nodes)
    {
        // Nodes that name no object are skipped, as MakePath put their objects on the point
        // itself. A named object that is not in the scope is skipped too.
        auto object = node.object.empty() ? scope.objects.end() : scope.objects.find(node.object);
        if (object == scope.objects.end())
            continue;
        // The world position counts, not the local one: an object at local (1, 0) under an
        // unrotated, unscaled parent at (2, 4) stands at (3, 4).
        const Vector3f at = object->second->QueryComponent<Transform>()->GetPosition();
        // The tolerance applies to x and y separately, a difference of exactly kNodeTolerance
        // still passes, and z is not compared.
        if (std::fabs(at.x - node.x) > kNodeTolerance || std::fabs(at.y - node.y) > kNodeTolerance)
            Fault(scene.file + ": " + node.object,
                  "stands at (" + ShortestFloatText(at.x) + ", " + ShortestFloatText(at.y) + "), not on " +
                      node.name + " at (" + ShortestFloatText(node.x) + ", " + ShortestFloatText(node.y) + ")");
    }
}
