#include "tools/GameData/GameDataDump.h"

#include <fstream>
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
struct ObjectDeleter
{
    void operator()(Object* object) const
    {
        if (object != nullptr)
            DeleteObject(object);
    }
};
typedef std::unique_ptr<Object, ObjectDeleter> ObjectHandle;

ObjectHandle FreshObject(int classID)
{
    if (Object::FindClassInfo(classID) == nullptr)
        return ObjectHandle();
    Object* object = Object::CreateObjectOfClass(classID);
    if (object != nullptr)
        object->Reset();
    return ObjectHandle(object);
}

int32_t ReadInt(const ValueNode& value, const char* name)
{
    ValueNode* field = FindValue(const_cast<ValueNode&>(value), name);
    int32_t number = 0;
    if (field != nullptr && field->bytes.size() >= 4)
        std::memcpy(&number, field->bytes.data(), 4);
    return number;
}

std::string ReadString(const ValueNode& value, const char* name)
{
    ValueNode* field = FindValue(const_cast<ValueNode&>(value), name);
    if (field == nullptr || field->children.empty())
        return std::string();
    const std::vector<uint8_t>& text = field->children.front().bytes;
    return std::string(text.begin(), text.end());
}

class FileDumper
{
public:
    FileDumper(const std::string& path, const std::string& dataFolder, MonoManager* manager)
        : m_Path(path), m_DataFolder(dataFolder), m_Manager(manager)
    {
    }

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
        if (!ParseValuePrefix(tree, stored.bytes.data(), stored.bytes.size(), values, consumed, why))
        {
            out["error"] = why;
            return out;
        }
        if (isScript && consumed < stored.bytes.size())
        {
            // The script's own fields follow the component's: parse them by
            // the script class when it can be found.
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object.get());
            MonoScript* script = ScriptOf(values);
            if (script != nullptr)
            {
                behaviour->SetScript(PPtr<MonoScript>(script));
                out["script"] = script->GetScriptClassName();
                GenerateTypeTree(*behaviour, tree);
                why.clear();
                if (ParseValues(tree, stored.bytes.data(), stored.bytes.size(), values, why))
                {
                    out["fields"] = ValuesToJson(values);
                    behaviour->SetScript(PPtr<MonoScript>());
                    return out;
                }
                behaviour->SetScript(PPtr<MonoScript>());
                ParseValuePrefix(tree, stored.bytes.data(), stored.bytes.size(), values, consumed, why);
                GenerateTypeTree(*object, tree);
                ParseValuePrefix(tree, stored.bytes.data(), stored.bytes.size(), values, consumed, why);
            }
            out["fields"] = ValuesToJson(values);
            out["scriptBytes"] = stored.bytes.size() - consumed;
            return out;
        }
        if (consumed != stored.bytes.size())
        {
            out["error"] = std::to_string(stored.bytes.size() - consumed) + " bytes are left over after the last field";
            return out;
        }
        out["fields"] = ValuesToJson(values);
        return out;
    }

    // The script a component's m_Script names, made from the stored script
    // asset (in this file or another of the data folder).
    MonoScript* ScriptOf(const ValueNode& values)
    {
        if (m_Manager == nullptr)
            return nullptr;
        ValueNode* reference = FindValue(const_cast<ValueNode&>(values), "m_Script");
        if (reference == nullptr)
            return nullptr;
        const int32_t fileID = ReadInt(*reference, "m_FileID"), pathID = ReadInt(*reference, "m_PathID");
        std::vector<StoredObject> others;
        const std::vector<StoredObject>* objects = &m_Objects;
        if (fileID > 0)
        {
            if (size_t(fileID) > m_Externals.size() || m_DataFolder.empty())
                return nullptr;
            std::vector<std::string> ignored;
            std::string error;
            if (!ReadStoredObjects(PathJoin(m_DataFolder, m_Externals[size_t(fileID - 1)]), others, ignored, error))
                return nullptr;
            objects = &others;
        }
        for (const StoredObject& stored : *objects)
        {
            if (stored.localID != pathID || stored.classID != MonoScript::kClassID)
                continue;
            ObjectHandle probe = FreshObject(MonoScript::kClassID);
            TypeTreeNode tree;
            GenerateTypeTree(*probe, tree);
            ValueNode script;
            std::string error;
            if (!ParseValues(tree, stored.bytes.data(), stored.bytes.size(), script, error))
                return nullptr;
            const std::string className = ReadString(script, "m_ClassName");
            auto known = m_Scripts.find(className);
            if (known != m_Scripts.end())
                return known->second;
            MonoClass* klass = m_Manager->FindClassInAssembly(className, ReadString(script, "m_Namespace"),
                                                              ReadString(script, "m_AssemblyName"));
            MonoScript* made = klass != nullptr ? CreateMonoScriptForClass(klass) : nullptr;
            m_Scripts[className] = made;
            return made;
        }
        return nullptr;
    }

    std::string m_Path;
    std::string m_DataFolder;
    MonoManager* m_Manager;
    std::vector<StoredObject> m_Objects;
    std::vector<std::string> m_Externals;
    std::map<std::string, MonoScript*> m_Scripts;
};
} // namespace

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
    std::ifstream stream(path, std::ios::binary);
    for (const SerializedObjectInfo& info : file.GetObjectTable())
    {
        if (info.isDestroyed != 0)
            continue;
        StoredObject object{info.localID, info.classID, std::vector<uint8_t>(size_t(info.byteSize))};
        stream.seekg(std::streamoff(file.GetBaseOffset()) + info.byteStart);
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

nlohmann::ordered_json DumpDataFile(const std::string& path, const std::string& dataFolder, MonoManager* manager,
                                    std::string& error)
{
    return FileDumper(path, dataFolder, manager).Dump(error);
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
    if (consumed != stored.bytes.size() && stored.classID != MonoBehaviour::kClassID)
    {
        error = std::to_string(stored.bytes.size() - consumed) + " bytes are left over after the last field";
        return false;
    }
    std::vector<uint8_t> written;
    WriteValues(values, written);
    if (!std::equal(written.begin(), written.end(), stored.bytes.begin(), stored.bytes.begin() + long(consumed)) ||
        written.size() != consumed)
    {
        error = "the values write back other bytes";
        return false;
    }
    return true;
}
