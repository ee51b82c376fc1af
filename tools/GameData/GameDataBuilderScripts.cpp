// The builder's scripts: the script asset of each class a description
// names, the save system's scene data and the checks of the game's
// behaviour classes.
#include "tools/GameData/GameDataBuilderImpl.h"

#include <cctype>
#include <mono/metadata/tokentype.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "tools/GameData/NearestPath.h"
#include "tools/GameData/SavedMembers.h"
#include "tools/GameData/ScriptUseRules.h"

// Looks for the class in the cache first, then in the game's assembly, then in the showcase
// assembly. Returns null with a reason in error when no script can be had. The cache comes before
// the check for the manager, so a script that is already known needs no assemblies.
MonoScript* GameDataBuilder::Impl::ScriptForClass(const std::string& className, std::string& error)
{
    // One script asset serves every component of a class: later calls get the same pointer, and
    // WriteFiles writes the asset once.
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
    // The showcase assembly is asked only when the game's own has no such class, so the game's
    // class wins where both have the name. The assembly name changes together with klass, because
    // the script stores it further down.
    if (klass == nullptr && (klass = manager->FindClassInAssembly(className, "", kShowcaseAssembly)) != nullptr)
        assembly = kShowcaseAssembly;
    if (klass == nullptr)
    {
        // Named are the assemblies the game has, and the class of theirs
        // the name most likely meant.
        std::string there;
        std::vector<std::string> classes;
        for (const char* each : {kGameAssembly, kShowcaseAssembly})
        {
            // An assembly the game does not have is neither named in the message nor searched for
            // a similar class.
            if (manager->IndexOfAssemblyName(each) < 0)
                continue;
            // The first assembly found gives " in A" and a second makes it " in A or B". If there
            // stays empty, the message says that the game has no script assembly.
            there += (there.empty() ? " in " : " or ") + std::string(each);
            for (const std::string& name : BehaviourClassesOf(each))
                classes.push_back(name);
        }
        error = "no script class " + className + (there.empty() ? " (the game has no script assembly)" : there);
        const std::string nearest = NearestPath(className, classes);
        if (!nearest.empty())
            error += "; did you mean " + nearest + "?";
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
    // Only a finished script is remembered. A class that failed is looked up again on the next
    // call and gives its error again.
    scripts[className] = script;
    return script;
}

// Saveables and save managers are noted, and a saveable's "saves"
// ({"Type": ["member", ...]}) becomes its selections: componentIndex 1 +
// the component's place on the object (the Transform's is 0).
void GameDataBuilder::Impl::NoteSaveComponents(GameObject& gameObject, const std::string& path, size_t first,
                                               Scope& scope, std::vector<PendingFields>& pending)
{
    // Entries before first are passed over: those from first to the end are taken as the
    // components of this object. The notes hold the index into pending, not a pointer, so they
    // stay valid when pending grows for later objects.
    for (size_t i = first; i < pending.size(); ++i)
    {
        PendingFields& item = pending[i];
        if (item.className == kSaveManagerScript)
            scope.saveManagers.push_back({&gameObject, path, i});
        if (item.className == kSaveableScript)
            scope.saveables.push_back({&gameObject, path, i});
        if (!item.fields.contains(kSavesMember))
            continue;
        // This has to be a copy: the erase below destroys the member, and a reference to it would
        // dangle.
        const Description saves = item.fields[kSavesMember];
        // Taken out before the class is checked, so "saves" never stays among the component's
        // fields, even when it is faulted.
        item.fields.erase(kSavesMember);
        if (item.className != kSaveableScript)
        {
            Fault(item.where + "." + kSavesMember, std::string("only a ") + kSaveableScript + " saves members");
            continue;
        }
        item.fields["selections"] = Selections(gameObject, saves, item.where + "." + kSavesMember, path, scope);
    }
}

// True for a class that content.global lists under "laterScripts" and the game's assembly does not
// have. Once the assembly has the class, the listing no longer counts and a missing component is a
// fault again. Without a manager the listing alone decides.
bool GameDataBuilder::Impl::IsLaterScript(const std::string& className) const
{
    const Description& global = content.global;
    if (!global.contains("laterScripts") || !global["laterScripts"].is_array())
        return false;
    for (const Description& name : global["laterScripts"])
    {
        // The first entry with this name settles the answer; entries that are not strings are
        // passed over.
        if (name.is_string() && name.get<std::string>() == className)
            return manager == nullptr || manager->FindClassInAssembly(className, "", kGameAssembly) == nullptr;
    }
    return false;
}

// Makes one selection for each type in saves, by finding the component on the object and sorting
// the member names into fields and properties. A faulty type or member is reported and left out
// while the rest goes on, so one run shows all such faults and the result may be partial.
Description GameDataBuilder::Impl::Selections(GameObject& gameObject, const Description& saves,
                                              const std::string& where, const std::string& path, Scope& scope)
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
        // Stops at the first component of the type: with two of the same type on an object, the
        // earlier one is saved.
        for (int i = 0; i < gameObject.ComponentCount() && index < 0; ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component);
            MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
            // A script is matched by its own class name. Other components are matched by their
            // engine class name, which needs the manager to find the managed class. A behaviour
            // never matches by engine class, so "MonoBehaviour" as a type finds nothing by that
            // way.
            if (script != nullptr && script->GetScriptClassName() == typeName)
                klass = script->GetClass();
            else if (behaviour == nullptr && Object::ClassName(component) == typeName && manager != nullptr)
                klass = manager->FindEngineClass(typeName.c_str(), true);
            else
                continue;
            index = i;
        }
        // Asked only after the search, so a component that is on the object is saved even if its
        // class is listed. Otherwise the selection is set aside with its file, object and members
        // instead of being faulted.
        if (index < 0 && IsLaterScript(typeName))
        {
            droppedSelections.push_back({{"file", scope.file}, {"object", path}, {"type", typeName},
                                         {"members", entry.value()}});
            continue;
        }
        // klass can be null although the component was found, when its script or the manager gives
        // no class. Members could not be looked up then.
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
            // A member that is not a string takes the default SavedMember and is expected to end
            // in the same fault as an unknown name; dump() can print either.
            const SavedMember found =
                member.is_string() ? FindSavedMember(klass, member.get<std::string>()) : SavedMember();
            if (found.kind == SavedMemberKind::kNone)
            {
                Fault(at, typeName + " has no public field or property " + member.dump());
                continue;
            }
            (found.kind == SavedMemberKind::kField ? fields : properties).push_back(member);
            Component* component = gameObject.GetComponentPtrAtIndex(index);
            // The array's length is not judged here. CheckSavedArrays does that from the script's
            // managed instance, which is why only arrays of behaviours are noted.
            if (found.kind == SavedMemberKind::kField && found.isArray && dynamic_pptr_cast<MonoBehaviour>(component))
                scope.savedArrays.push_back({component, member.get<std::string>(), at});
        }
        // For example {"Transform": ["position"]} on an object whose Transform is at index 0 gives
        // typeName "Transform", "position" under propertyNames, an empty fieldNames and
        // componentIndex 0 + 1 = 1.
        selections.push_back({{"typeName", typeName}, {"fieldNames", fields}, {"propertyNames", properties},
                              {"componentIndex", index + 1}});
    }
    return selections;
}

// A saved object's name and record name become keys: a leading letter,
// no separator, not the spawned objects' prefix, one of each per scene.
void GameDataBuilder::Impl::CheckSaveableNames(Scope& scope, const std::vector<PendingFields>& pending)
{
    const Description* separator = FindConstant(content.constants, "saveKeys.separator");
    const Description* spawnPrefix = FindConstant(content.constants, "saveKeys.spawnPrefix");
    // A constant that is absent or not a string becomes an empty text, and the check below then
    // leaves its rule out.
    const std::string reserved = spawnPrefix != nullptr && spawnPrefix->is_string() ? spawnPrefix->get<std::string>() : "";
    const std::string forbidden = separator != nullptr && separator->is_string() ? separator->get<std::string>() : "";
    // Object names and save names are counted apart: the same text may be used once as each, but
    // not twice as either.
    std::set<std::string> names, saveNames;
    // A name of the wrong form is reported for that alone and not added to seen, so it gets one
    // fault and cannot make a later name a duplicate. With "." as separator, "Door.1" fails and
    // "Door1" passes. The cast is needed because std::isalpha is undefined for negative char
    // values.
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
        // saveName is optional: absent, not a string or empty, it is not checked here.
        if (item.fields.contains("saveName") && item.fields["saveName"].is_string() &&
            !item.fields["saveName"].get<std::string>().empty())
            check(item.fields["saveName"].get<std::string>(), item.where + ".saveName", "saveName", saveNames);
    }
}

// Walks up from the object's parent to the root and looks for a name that ends with the suffix.
// The object's own name does not count. The object must have a Transform, as the result of the
// query is used at once.
bool GameDataBuilder::Impl::IsBelowClone(GameObject& gameObject, const std::string& cloneSuffix)
{
    for (Transform* parent = gameObject.QueryComponent<Transform>()->GetParent(); parent != nullptr;
         parent = parent->GetParent())
    {
        // With the suffix "(Clone)", the name "Door(Clone)" has 11 characters, so the comparison
        // starts at 11 - 7 = 4 and matches. The size test keeps that subtraction from wrapping on
        // shorter names, and an empty suffix is refused because it would match every name.
        const std::string name = parent->GetGameObject().GetName();
        if (!cloneSuffix.empty() && name.size() >= cloneSuffix.size() &&
            name.compare(name.size() - cloneSuffix.size(), cloneSuffix.size(), cloneSuffix) == 0)
            return true;
    }
    return false;
}

// The scene's manager numbers its saveables in description order, so a
// saved object keeps its record however the engine wakes the scene.
void GameDataBuilder::Impl::FillFixedObjects(Scope& scope, std::vector<PendingFields>& pending)
{
    // Without a save manager there is no component to hold the list.
    if (scope.saveManagers.empty())
        return;
    // Each manager after the first is faulted, and the list still goes to the first.
    for (size_t i = 1; i < scope.saveManagers.size(); ++i)
        Fault(pending[scope.saveManagers[i].pending].where, "a scene has one save manager");
    const Description* clone = FindConstant(content.constants, "names.cloneSuffix");
    const std::string cloneSuffix = clone != nullptr && clone->is_string() ? clone->get<std::string>() : "";
    Description fixed = Description::array();
    for (const SaveComponent& saveable : scope.saveables)
    {
        // Saveables below a clone get no number here. The others are written as references of the
        // form "@path#class", in the order NoteSaveComponents noted them.
        if (!IsBelowClone(*saveable.object, cloneSuffix))
            fixed.push_back("@" + saveable.path + "#" + kSaveableScript);
    }
    // Replaces a fixedObjects the description may have given, and is set even when the list is
    // empty. The change is made in pending, so it takes effect only before those fields are put
    // into the components.
    pending[scope.saveManagers.front().pending].fields["fixedObjects"] = fixed;
}

// The game saves arrays of a fixed length: an empty one writes nothing
// and would load what an earlier save left.
void GameDataBuilder::Impl::CheckSavedArrays(const Scope& scope)
{
    for (const SavedArray& saved : scope.savedArrays)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(saved.component);
        // Without a managed instance there is no value to read, and the array is passed over. The
        // instance must have its described values by now, or a filled array would look empty.
        MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (instance == nullptr)
            continue;
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), saved.field.c_str());
        // Stays null when the field is not found or holds null, and both are treated like an array
        // of length 0. For a reference type Mono writes the object pointer itself into the
        // variable.
        MonoArray* array = nullptr;
        if (field != nullptr)
            mono_field_get_value(instance, field, &array);
        if (array == nullptr || mono_array_length(array) == 0)
            Fault(saved.where, saved.field + " is an empty array: give the saved array its length");
    }
}

// Every behaviour class of the assembly: the named classes that derive
// from MonoBehaviour and can be made (not abstract, not generic, not
// nested), in table order. None where the game has no such assembly.
std::vector<std::string> GameDataBuilder::Impl::BehaviourClassesOf(const char* assembly) const
{
    std::vector<std::string> names;
    const int index = manager != nullptr ? manager->IndexOfAssemblyName(assembly) : -1;
    // The conditional makes a temporary vector, and binding it to a const reference keeps it alive
    // to the end of the function.
    const std::vector<MonoImage*>& images = manager != nullptr ? manager->GetAssemblyImages()
                                                                : std::vector<MonoImage*>();
    MonoClass* behaviour = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
    // The assembly may be listed and still have no image, so the index and the entry are both
    // tested.
    if (index < 0 || index >= int(images.size()) || images[size_t(index)] == nullptr || behaviour == nullptr)
        return names;
    MonoImage* image = images[size_t(index)];
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Row 1 is the module's own pseudo-type.
    for (int row = 2; row <= rows; ++row)
    {
        // A type token is the table's tag with the row number in its low bits: row 2 gives
        // 0x02000002.
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row));
        if (klass == nullptr || mono_class_get_nesting_type(klass) != nullptr ||
            (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0 ||
            !mono_class_is_subclass_of(klass, behaviour, false))
            continue;
        const std::string name = mono_class_get_name(klass);
        const std::string space = mono_class_get_namespace(klass);
        // Mono names a generic class with a backtick and its number of parameters, such as
        // "Pool`1"; such names are left out.
        if (name.find('`') == std::string::npos)
            names.push_back(space.empty() ? name : space + "." + name);
    }
    return names;
}

// An animation event calls its method by name on the scripts of the
// animated object: a name no behaviour class of the game's assembly has
// would be sent to nobody. Without the game's assembly nothing is held.
void GameDataBuilder::Impl::CheckClipEventMethods(const Description& clip, std::vector<std::string>& messages)
{
    if (!clip.is_object() || !clip.contains("events") || !clip["events"].is_array())
        return;
    // The names are gathered at the first clip with events and shared by all later clips. An empty
    // set means not gathered yet, so the attempt is repeated while the assembly is not there.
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
            // Unlike BehaviourClassesOf, this takes abstract, nested and generic classes too, so
            // the methods they declare also count.
            if (klass == nullptr || !mono_class_is_subclass_of(klass, behaviour, false))
                continue;
            // mono_class_get_methods lists only what a class declares itself, so the base classes
            // are climbed one by one. The climb stops before MonoBehaviour, whose own methods are
            // not accepted as event names.
            for (MonoClass* level = klass; level != nullptr && level != behaviour;
                 level = mono_class_get_parent(level))
            {
                // Mono keeps its position in the iterator: it has to start as null for each class,
                // and the call returns null after the last method.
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
        // Events without a string "fn" are passed over here. The index in the message counts from
        // 0, so the third event is "events[2]".
        const Description& event = events[i];
        if (event.is_object() && event.contains("fn") && event["fn"].is_string() &&
            eventMethods.count(event["fn"].get<std::string>()) == 0)
            messages.push_back("events[" + std::to_string(i) + "]: fn \"" + event["fn"].get<std::string>() +
                               "\" is a method of none of the game's behaviour classes");
    }
}

// The game's behaviour classes are each described or listed as added at
// run time, once every scene and prefab is made.
void GameDataBuilder::Impl::CheckScriptUse()
{
    if (!content.hasRunTimeScripts)
        return;
    // An empty result is a fault of its own, since there would be nothing to hold the list
    // against. In the other case the leading :: picks the free function; without it the name would
    // mean this method.
    const std::vector<std::string> classes = BehaviourClassesOf(kGameAssembly);
    if (classes.empty())
        Fault(std::string(kRunTimeScriptsFile) + ": /",
              std::string("the list needs the game's assembly ") + kGameAssembly + " with its behaviour classes");
    else
        ::CheckScriptUse(content.runTimeScripts, classes, scriptUsedAt, *errors);
}
