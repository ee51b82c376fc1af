#pragma once
// The builder's state and its parts, shared by the files that make them:
// GameDataBuilder.cpp (the content's constants, fields through the type
// tree, references), GameDataBuilderAssets.cpp, GameDataBuilderScripts.cpp
// (script classes, the save system's scene data, the checks of the
// game's behaviour classes), GameDataBuilderLevels.cpp (objects, paths,
// managers, scenes) and GameDataBuilderWriting.cpp (the files).

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoTypes.h"
#include "tools/GameData/BuildFault.h"
#include "tools/GameData/BuiltinResourceCatalog.h"
#include "tools/GameData/GameDataBuilder.h"
#include "tools/GameData/TextureDrawingPool.h"

class Component;
class Material;
class ScriptMapper;
class Shader;
class Texture;
class Transform;
struct Vector3f;

struct GameDataBuilder::Impl
{
    // Defined once, in GameDataBuilder.cpp.
    static const char* const kGameAssembly;
    // The showcase's assembly, compiled against the engine alone.
    static const char* const kShowcaseAssembly;
    static const char* const kReferencePrefixScene;
    static const char* const kReferencePrefixAsset;
    static const char* const kReferencePrefixConstant;
    static const char* const kReferencePrefixPalette;
    // The game's save system, as the builder lays out its scene data.
    static const char* const kSaveableScript;
    static const char* const kSaveManagerScript;
    static const char* const kSavesMember;
    // How far an object carrying a path node may stand from the node's point.
    static const float kNodeTolerance;

    static bool StartsWith(const std::string& text, const char* prefix);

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
    // The assets being made, each inside the one before.
    std::vector<std::string> assetsBeingMade;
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
    // The names the content shaders that were not made declare.
    std::set<std::string> faultedShaderNames;
    // Lines Make tells that are no fault.
    std::vector<std::string> warnings;
    // Shader names two content files declare, listed once.
    std::set<std::string> listedDuplicateShaderNames;
    // ContentShaderFallbacks' table: stem -> (name, fallback).
    std::map<std::string, std::pair<std::string, std::string>> shaderFallbacks;
    // The line of each asset reference that named no asset, by its key.
    std::map<std::string, std::string> missingAssets;
    std::unique_ptr<BuiltinResourceCatalog> builtinCatalog;
    std::vector<Object*> made;
    // Selections of script classes a later change adds, dropped until then.
    Description droppedSelections = Description::array();
    // The objects templates made, by their place ("scenes/a.jsonc:
    // /Board/Tile"): the template and the place of the object it made; and
    // the faults of such objects told, so that a template's fault is told
    // once whichever files use it (TemplateFaultLine).
    struct TemplateOrigin
    {
        std::string name;
        std::string root;
        std::set<std::string> ownComponents;
    };
    std::map<std::string, TemplateOrigin> templateObjects;
    std::set<std::string> toldTemplateFaults;

    Impl(const ContentDescription& c, MonoManager* m) : content(c), manager(m) {}

    void Fault(const std::string& where, const std::string& message) { Fault(where, BuildFault{"", message}); }
    void Fault(const std::string& where, BuildFault fault);
    bool TemplateFaultToldAlready(const std::string& where, const std::string& message, std::string& line);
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

    bool ResolveConstants(Description& value, const std::string& where);
    bool ResolvePalette(Description& value, const std::string& where);
    static bool GuardNumbers(const SceneDescription& prefab, int& type, int& cost);
    static const ObjectDescription* FindComponentObject(const std::vector<ObjectDescription>& objects,
                                                        const std::string& script, const Description*& component);
    bool ResolvePrice(Description& overlay, const std::string& where);
    bool ResolveRoad(Description& road, const std::string& where);
    Description ResolvedMembers(const Description& members, const std::string& where);

    // Fields through the type tree ----------------------------------------------

    bool SetFields(Object& object, const Description& fields, const std::string& where, const std::string& className,
                   Scope* scope);

    // References --------------------------------------------------------------

    Object* ResolveReference(const std::string& text, const std::string& wantedClass, Scope* scope,
                             BuildFault& error);
    bool HoldsClass(Object& target, const std::string& wantedClass) const;
    MonoClass* ManagedClassOf(Object& target) const;
    static std::string ClassOfTarget(Object& target);
    static std::string WithArticle(const std::string& name);
    std::string OneStepFix(const std::string& text, Object& target, const std::string& wantedClass) const;
    static Component* ComponentOf(GameObject& gameObject, const std::string& className);
    Object* SceneReference(const std::string& text, Scope* scope, std::string& error);
    Object* AssetReference(const std::string& key, BuildFault& error);
    std::string MissingObject(const std::string& path, const std::string& classPart, const Scope* scope) const;
    static bool DescribesPath(const std::vector<ObjectDescription>& objects, const std::string& path);
    bool OpenBuiltinCatalog(std::string& error);
    Object* BuiltinReference(const std::string& text, std::string& error);

    // Assets ----------------------------------------------------------------

    Object* RequestAsset(const std::string& key, BuildFault& error);
    const Description* AssetDescription(const std::string& kind, const std::string& name) const;
    static const std::vector<std::string>& AssetKinds();
    bool HasAsset(const std::string& kind, const std::string& name) const;
    std::vector<std::string> AssetNames(const std::string& kind) const;
    std::string MissingAsset(const std::string& kind, const std::string& name) const;
    std::string AssetFileName(const std::string& kind) const;
    nlohmann::json PlainJson(const Description& json) const { return nlohmann::json::parse(json.dump()); }

    bool ReportMakerErrors(const std::string& where, const std::vector<std::string>& messages);
    void ReportMakerFaults(const std::string& where, const std::vector<BuildFault>& faults);
    Description TextRules() const;
    bool ResolveTexture(Description& json, const std::string& where);
    Object* MakeAsset(const std::string& kind, const std::string& name, std::string& error);
    Shader* ContentShader(const std::string& stem, std::string& error);
    bool CheckShaderText(const std::string& stem, Shader& shader);
    const std::map<std::string, std::pair<std::string, std::string>>& ContentShaderFallbacks();
    bool FallbackLoop(const std::string& name, std::vector<std::string>& loop);
    Shader* ShaderByName(const std::string& name, BuildFault& error, bool builtinByReference = false);
    Texture* MaterialTexture(const std::string& reference, BuildFault& error);
    Material* MakeMaterial(const std::string& name, const Description& description, const std::string& where,
                           std::vector<BuildFault>& faults);
    static std::string PropertyName(int id);
    Object* MakeGameSkin(const std::string& name, const Description& description, const std::string& where,
                         std::vector<BuildFault>& faults);
    Object* MakePrefab(const std::string& name, std::string& error);

    // Scripts ---------------------------------------------------------------

    MonoScript* ScriptForClass(const std::string& className, std::string& error);

    // Objects ---------------------------------------------------------------

    void MakeObjects(const std::vector<ObjectDescription>& descriptions, Transform* parent, Scope& scope,
                     std::vector<PendingFields>& pending, std::vector<GameObject*>& made);
    void MakeComponent(GameObject& gameObject, const Description& description, Scope& scope, const std::string& where,
                       std::vector<PendingFields>& pending);

    // Saving ------------------------------------------------------------------

    void NoteSaveComponents(GameObject& gameObject, const std::string& path, size_t first, Scope& scope,
                            std::vector<PendingFields>& pending);
    bool IsLaterScript(const std::string& className) const;
    Description Selections(GameObject& gameObject, const Description& saves, const std::string& where,
                           const std::string& path, Scope& scope);
    void CheckSaveableNames(Scope& scope, const std::vector<PendingFields>& pending);
    static bool IsBelowClone(GameObject& gameObject, const std::string& cloneSuffix);
    void FillFixedObjects(Scope& scope, std::vector<PendingFields>& pending);
    void CheckSavedArrays(const Scope& scope);
    void ApplyObjectMembers(GameObject& gameObject, const Description& members, const std::string& where);
    bool Vector(const Description& json, Vector3f& out, const std::string& where);
    void ApplyTransform(Transform& transform, const Description& json, const std::string& where);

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

    void NoteClipPaths(const Scope& scope);
    void CheckClipPaths();
    void ApplyPending(std::vector<PendingFields>& pending, Scope& scope);
    void MakePath(const SceneDescription& scene, Scope& scope, std::vector<PendingFields>& pending);

    // Managers --------------------------------------------------------------

    Object* NewManager(int classID);
    void ApplyManagerFields(const Description& managers, const std::string& file, int firstSlot, int endSlot,
                            const std::vector<Object*>& slots);
    void MakeGlobalManagers();
    void MakeScene(const SceneDescription& scene);
    void CheckNodeCarriers(const SceneDescription& scene, Scope& scope);
    void MakeUnusedAssets();
    void MapBuiltinShaders(ScriptMapper& mapper);
    std::vector<std::string> BehaviourClassesOf(const char* assembly) const;
    void CheckClipEventMethods(const Description& clip, std::vector<std::string>& messages);
    void CheckScriptUse();

    // Writing -----------------------------------------------------------------

    bool WriteFiles(const std::string& folder, std::vector<std::string>& writeErrors);
};
