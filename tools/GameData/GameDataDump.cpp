/*
 * Turns a serialized data file into JSON by generating each class's type tree from a fresh engine
 * object and parsing the stored bytes along it. ReadStoredObjects first loads the object table,
 * the bytes and the list of external files; FileDumper then parses object by object. A behaviour
 * takes a second pass: its script asset is found through m_Script, perhaps in another file, and
 * the tree is made again with the script's fields. What cannot be shown is reported beside the
 * rest instead of ending the dump. RoundTripsThroughValues uses the same trees to test that parsed
 * values write back to the same bytes.
 */
#include "tools/GameData/GameDataDump.h"

#include <fstream>
#include <map>
#include <memory>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/GameData/TypeTreeValues.h"

namespace
{
// Engine objects are released through DeleteObject, not by a plain delete, so the handle needs its
// own deleter.
struct ObjectDeleter
{
    void operator()(Object* object) const
    {
        if (object != nullptr)
            DeleteObject(object);
    }
};
typedef std::unique_ptr<Object, ObjectDeleter> ObjectHandle;

// Makes an object with default values, used for the layout of its class. The handle is empty for a
// class ID the engine does not know, and callers that take IDs from a file must test it.
ObjectHandle FreshObject(int classID)
{
    if (Object::FindClassInfo(classID) == nullptr)
        return ObjectHandle();
    Object* object = Object::CreateObjectOfClass(classID);
    if (object != nullptr)
        object->Reset();
    return ObjectHandle(object);
}

// Gives 0 when the field is absent or has fewer than 4 bytes, so a missing number looks like a
// stored 0. The const_cast is there for FindValue's signature; the value is only read.
int32_t ReadInt(const ValueNode& value, const char* name)
{
    ValueNode* field = FindValue(const_cast<ValueNode&>(value), name);
    int32_t number = 0;
    if (field != nullptr && field->bytes.size() >= 4)
        std::memcpy(&number, field->bytes.data(), 4);
    return number;
}

// A string's characters are the bytes of its first child node. An absent field gives an empty
// string.
std::string ReadString(const ValueNode& value, const char* name)
{
    ValueNode* field = FindValue(const_cast<ValueNode&>(value), name);
    if (field == nullptr || field->children.empty())
        return std::string();
    const std::vector<uint8_t>& text = field->children.front().bytes;
    return std::string(text.begin(), text.end());
}

// Dumps one file. It keeps the file's objects and externals for the whole dump, since a
// behaviour's script may be another object of the same file.
class FileDumper
{
public:
    FileDumper(const std::string& path, const std::string& dataFolder, MonoManager* manager)
        : m_Path(path), m_DataFolder(dataFolder), m_Manager(manager)
    {
    }

    // Reading comes first because ScriptOf searches m_Objects and m_Externals. Only a file that
    // cannot be read sets error and gives a null JSON value; trouble with one object is noted in
    // that object's own entry.
    nlohmann::ordered_json Dump(std::string& error)
    {
        if (!ReadStoredObjects(m_Path, m_Objects, m_Externals, error))
            return nlohmann::ordered_json();
        nlohmann::ordered_json out;
        out["file"] = PathLastComponent(m_Path);
        out["externals"] = m_Externals;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const StoredObject& object : m_Objects)
            list.push_back(DumpObject(object));
        out["objects"] = list;
        return out;
    }

private:
    // The entry has "id" and "class", then either "fields" or "error". A behaviour whose script
    // cannot be followed gets the component's own fields and the reason the others are missing.
    nlohmann::ordered_json DumpObject(const StoredObject& stored)
    {
        nlohmann::ordered_json out;
        out["id"] = stored.localID;
        ObjectHandle object = FreshObject(stored.classID);
        out["class"] = object != nullptr ? Object::ClassName(object.get()) : "class " + std::to_string(stored.classID);
        if (object == nullptr)
        {
            out["error"] = "no engine class with ID " + std::to_string(stored.classID);
            return out;
        }
        TypeTreeNode tree;
        GenerateTypeTree(*object, tree);
        ValueNode values;
        std::string why;
        size_t consumed = 0;
        const bool isScript = stored.classID == MonoBehaviour::kClassID;
        // Only a prefix is parsed, because a behaviour's bytes go on with fields this tree does
        // not know yet. consumed tells where the known part ended.
        if (!ParseValuePrefix(tree, stored.bytes.data(), stored.bytes.size(), values, consumed, why))
        {
            out["error"] = why;
            return out;
        }
        // Without a manager, a behaviour with no bytes left over needs no script and is handled
        // like any other object below.
        if (isScript && (consumed < stored.bytes.size() || m_Manager != nullptr))
        {
            // The script's own fields follow the component's: parse them by
            // the script class when it can be found, and say why not when
            // it cannot (with the data folder, also of a script without
            // fields: the folder does not hold what the file names).
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object.get());
            ScriptIdentity identity;
            MonoScript* script = ScriptOf(values, identity, why);
            if (!identity.className.empty())
            {
                out["script"] = identity.className;
                out["assembly"] = identity.assembly;
            }
            if (script != nullptr)
            {
                // With the script set, the generated tree holds the script's fields after the
                // component's own. The bytes are therefore parsed again from the start, not from
                // consumed.
                behaviour->SetScript(PPtr<MonoScript>(script));
                GenerateTypeTree(*behaviour, tree);
                ValueNode whole;
                std::string mismatch;
                const bool parsed = ParseValues(tree, stored.bytes.data(), stored.bytes.size(), whole, mismatch);
                // The script is taken off again whether or not the parse succeeded, before the
                // handle deletes the object.
                behaviour->SetScript(PPtr<MonoScript>());
                if (parsed)
                {
                    out["fields"] = ValuesToJson(whole);
                    return out;
                }
                why = "its bytes do not follow the class " + identity.className + " of " + identity.assembly + ": " +
                      mismatch;
            }
            // Falls back to the values of the first pass. If 60 of 100 bytes were consumed,
            // "scriptBytes" is 40. why holds the reason from ScriptOf or the mismatch just found.
            out["fields"] = ValuesToJson(values);
            if (consumed < stored.bytes.size())
                out["scriptBytes"] = stored.bytes.size() - consumed;
            out["scriptFieldsNotShown"] = why;
            // Gathered for the caller only when a data folder was given; without one, missing
            // script fields are expected.
            if (!m_DataFolder.empty())
                m_Unshown.push_back(PathLastComponent(m_Path) + ": object " + std::to_string(stored.localID) +
                                    (identity.className.empty() ? "" : " (" + identity.className + " of " +
                                                                           identity.assembly + ")") +
                                    ": the script's fields are not shown: " + why);
            return out;
        }
        // For a class without a script, bytes left over mean that the tree and the data disagree:
        // 48 stored and 44 consumed is reported as 4 bytes. The parsed values are not shown then.
        if (consumed != stored.bytes.size())
        {
            out["error"] = std::to_string(stored.bytes.size() - consumed) + " bytes are left over after the last field";
            return out;
        }
        out["fields"] = ValuesToJson(values);
        return out;
    }

    // Stays empty until the script asset has been read, so an empty className tells DumpObject
    // that there is nothing to name.
    struct ScriptIdentity
    {
        std::string className;
        std::string nameSpace;
        std::string assembly;
    };

    // The script a component's m_Script names, made from the stored script
    // asset (in this file or another of the data folder); null with the
    // reason, and what the asset names when it was read.
    MonoScript* ScriptOf(const ValueNode& values, ScriptIdentity& identity, std::string& why)
    {
        if (m_Manager == nullptr)
        {
            why = "no data folder is given (--data DIR) to find its script class in";
            return nullptr;
        }
        ValueNode* reference = FindValue(const_cast<ValueNode&>(values), "m_Script");
        if (reference == nullptr)
        {
            why = "the component stores no m_Script";
            return nullptr;
        }
        // m_FileID 0 means this file and n the n-th external file, counted from 1; m_PathID is the
        // local ID in that file.
        const int32_t fileID = ReadInt(*reference, "m_FileID"), pathID = ReadInt(*reference, "m_PathID");
        if (fileID == 0 && pathID == 0)
        {
            why = "its m_Script is null";
            return nullptr;
        }
        // Declared out here because objects may point to it until the search below is done.
        std::vector<StoredObject> others;
        const std::vector<StoredObject>* objects = &m_Objects;
        std::string file = PathLastComponent(m_Path);
        if (fileID > 0)
        {
            // Tested before the list is indexed: file 3 with 2 externals is refused, while file 2
            // reads m_Externals[1].
            if (size_t(fileID) > m_Externals.size())
            {
                why = "its m_Script names file " + std::to_string(fileID) + ", and the file lists " +
                      std::to_string(m_Externals.size()) + " others";
                return nullptr;
            }
            file = m_Externals[size_t(fileID - 1)];
            std::vector<std::string> ignored;
            std::string error;
            if (!ReadStoredObjects(PathJoin(m_DataFolder, file), others, ignored, error))
            {
                why = "its script is in " + error;
                return nullptr;
            }
            objects = &others;
        }
        for (const StoredObject& stored : *objects)
        {
            // Both the ID and the class must match. An object of another class at that ID ends in
            // the "is no script" message after the loop.
            if (stored.localID != pathID || stored.classID != MonoScript::kClassID)
                continue;
            // Serves only to generate the tree of a script asset; the stored names are read from
            // the parsed values.
            ObjectHandle probe = FreshObject(MonoScript::kClassID);
            TypeTreeNode tree;
            GenerateTypeTree(*probe, tree);
            ValueNode script;
            std::string error;
            if (!ParseValues(tree, stored.bytes.data(), stored.bytes.size(), script, error))
            {
                why = "its script, object " + std::to_string(pathID) + " of " + file + ", does not read: " + error;
                return nullptr;
            }
            identity.className = ReadString(script, "m_ClassName");
            identity.nameSpace = ReadString(script, "m_Namespace");
            identity.assembly = ReadString(script, "m_AssemblyName");
            // Assembly, namespace and class together make the key, so classes of the same name in
            // different assemblies stay apart.
            const std::string key = identity.assembly + ":" + identity.nameSpace + "." + identity.className;
            auto known = m_Scripts.find(key);
            MonoScript* made = nullptr;
            if (known != m_Scripts.end())
                made = known->second;
            else
            {
                // A class that is not found is remembered as null, so it is looked up once per
                // file, while why is still filled in for each component that uses it.
                MonoClass* klass =
                    m_Manager->FindClassInAssembly(identity.className, identity.nameSpace, identity.assembly);
                made = klass != nullptr ? CreateMonoScriptForClass(klass) : nullptr;
                m_Scripts[key] = made;
            }
            if (made == nullptr)
                why = "no class " + (identity.nameSpace.empty() ? "" : identity.nameSpace + ".") +
                      identity.className + " in " + PathJoin(PathJoin(m_DataFolder, "Managed"), identity.assembly);
            return made;
        }
        why = "its m_Script names object " + std::to_string(pathID) + " of " + file + ", which is no script";
        return nullptr;
    }

public:
    // Complete only after Dump has run.
    const std::vector<std::string>& Unshown() const { return m_Unshown; }

private:
    std::string m_Path;
    std::string m_DataFolder;
    MonoManager* m_Manager;
    std::vector<StoredObject> m_Objects;
    std::vector<std::string> m_Externals;
    // Scripts made for this dump by assembly, namespace and class; an entry may be null.
    std::map<std::string, MonoScript*> m_Scripts;
    std::vector<std::string> m_Unshown;
};
} // namespace

// Reads the raw bytes of every object that is not destroyed, without interpreting them. On false,
// error names the path, and objects may hold those read before the failure.
bool ReadStoredObjects(const std::string& path, std::vector<StoredObject>& objects, std::vector<std::string>& externals,
                       std::string& error)
{
    objects.clear();
    externals.clear();
    SerializedFile file;
    if (!file.OpenFromFile(path, nullptr, nullptr, nullptr, 16384, 2, kIsBuiltinResourcesFile))
    {
        error = path + ": no readable data file";
        return false;
    }
    // SerializedFile gives the table and the externals; the bytes come from this second stream on
    // the same path.
    std::ifstream stream(path, std::ios::binary);
    for (const SerializedObjectInfo& info : file.GetObjectTable())
    {
        if (info.isDestroyed != 0)
            continue;
        StoredObject object{info.localID, info.classID, std::vector<uint8_t>(size_t(info.byteSize))};
        // byteStart counts from the file's base offset: with a base of 4096 and a start of 32 the
        // object begins at 4128.
        stream.seekg(std::streamoff(file.GetBaseOffset()) + info.byteStart);
        // A read that ends early also fails here, so a file that was cut off is reported and no
        // half-filled object is kept.
        if (!stream.read(reinterpret_cast<char*>(object.bytes.data()), info.byteSize))
        {
            error = path + ": the object at local ID " + std::to_string(info.localID) + " cannot be read";
            return false;
        }
        objects.push_back(std::move(object));
    }
    for (const SerializedExternalRef& reference : file.GetExternalRefs())
        externals.push_back(reference.pathName);
    return true;
}

// When unshown is given, its contents are replaced, not added to. A failed dump leaves it empty,
// since no object was reached.
nlohmann::ordered_json DumpDataFile(const std::string& path, const std::string& dataFolder, MonoManager* manager,
                                    std::string& error, std::vector<std::string>* unshown)
{
    FileDumper dumper(path, dataFolder, manager);
    nlohmann::ordered_json dump = dumper.Dump(error);
    if (unshown != nullptr)
        *unshown = dumper.Unshown();
    return dump;
}

bool RoundTripsThroughValues(const StoredObject& stored, std::string& error)
{
    ObjectHandle object = FreshObject(stored.classID);
    if (object == nullptr)
    {
        error = "no engine class with ID " + std::to_string(stored.classID);
        return false;
    }
    TypeTreeNode tree;
    GenerateTypeTree(*object, tree);
    ValueNode values;
    size_t consumed = 0;
    if (!ParseValuePrefix(tree, stored.bytes.data(), stored.bytes.size(), values, consumed, error))
        return false;
    // A behaviour may have bytes left over, as its script's fields are not in this tree. For it,
    // the test covers the component's own part alone.
    if (consumed != stored.bytes.size() && stored.classID != MonoBehaviour::kClassID)
    {
        error = std::to_string(stored.bytes.size() - consumed) + " bytes are left over after the last field";
        return false;
    }
    std::vector<uint8_t> written;
    WriteValues(values, written);
    // Only the consumed bytes are compared, and the length must agree as well, so output that is
    // too short or too long fails like a differing byte.
    if (!std::equal(written.begin(), written.end(), stored.bytes.begin(), stored.bytes.begin() + long(consumed)) ||
        written.size() != consumed)
    {
        error = "the values write back other bytes";
        return false;
    }
    return true;
}
