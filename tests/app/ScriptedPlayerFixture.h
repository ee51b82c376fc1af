#pragma once
// The player run over a data folder of its own: the build's assemblies, one
// C# script of the game compiled beside them, and a "mainData" whose one level
// holds a game object carrying that script.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PlayerProcessFixture.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/lib/SerializedFileWriter.h"

class ScriptedPlayerFixture : public PlayerProcessFixture
{
protected:
    ScriptedPlayerFixture(const char* folderPrefix, const char* scriptClass, const char* scriptSource)
        : PlayerProcessFixture(folderPrefix), m_ScriptClass(scriptClass), m_ScriptSource(scriptSource)
    {
    }

    std::string WriteText(const std::string& name, const std::string& text)
    {
        std::string path = PathJoin(m_Folder, name);
        EXPECT_TRUE(WriteBytesToFile(text.data(), text.size(), path));
        return path;
    }

    // A "Managed" folder of links to the build's engine and class libraries
    // and the game's script compiled beside them.
    bool MakeManagedFolder(const std::string& dataFolder)
    {
        std::string managed = PathJoin(dataFolder, "Managed");
        CreateDirectory(managed);
        std::string source = PathJoin(NIVEX_SAMPLE_DATA_FOLDER, "Managed");
        DIR* dir = opendir(source.c_str());
        if (dir == nullptr)
            return false;
        while (dirent* entry = readdir(dir))
        {
            std::string name = entry->d_name;
            // The sample's own game assembly stays out: this folder's is compiled here.
            if (name == "." || name == ".." || name.rfind("Assembly-CSharp", 0) == 0)
                continue;
            EXPECT_EQ(symlink(PathJoin(source, name).c_str(), PathJoin(managed, name).c_str()), 0) << name;
        }
        closedir(dir);
        std::string scriptSource = WriteText(m_ScriptClass + ".cs", m_ScriptSource);
        std::string command = "mcs -nologo -target:library -r:'" + PathJoin(source, "NivexEngine.dll") + "' -out:'" +
                              PathJoin(managed, "Assembly-CSharp.dll") + "' '" + scriptSource + "' 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // The build's built-in resources (shaders, font, GUI skin) linked into
    // the data folder.
    bool LinkBuiltinResources(const std::string& dataFolder)
    {
        return symlink(PathJoin(NIVEX_SAMPLE_DATA_FOLDER, kBuiltinResourcesFileName).c_str(),
                       PathJoin(dataFolder, kBuiltinResourcesFileName).c_str()) == 0;
    }

    // "mainData": every global manager, the script manager listing the
    // game's assembly, one level of one game object carrying the script.
    bool WriteMainData(const std::string& dataFolder)
    {
        RegisterEngineClassesOnce();
        SerializedFileWriter writer;
        if (m_AdjustMainDataWriter)
            m_AdjustMainDataWriter(writer);
        std::vector<std::pair<int, Object*>> objects;
        auto place = [&](int localID, Object* object) {
            objects.push_back({localID, object});
            writer.MapReference(object->GetInstanceID(), 0, localID);
        };
        GlobalManagerTable& table = GetGlobalManagerTable();
        for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        {
            if (table.classIDs[slot] == -1)
                continue;
            Object* manager = Object::CreateObjectOfClass(table.classIDs[slot]);
            if (manager == nullptr)
                return false;
            manager->Reset();
            if (m_AdjustGlobalManager)
                m_AdjustGlobalManager(slot, *manager);
            if (slot == kBuildSettingsSlot)
                static_cast<BuildSettings*>(manager)->levels.push_back("Assets/Probe.scene");
            if (slot == kMonoManagerSlot)
                static_cast<MonoManager*>(manager)->m_AssemblyNames = {"NivexEngine.dll", "Placeholder.dll",
                                                                       "Assembly-CSharp.dll"};
            place(slot + 1, manager);
        }
        int localID = kGlobalManagerCount + 1;
        for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot)
        {
            if (table.classIDs[slot] == -1)
                continue;
            if (Object* manager = Object::CreateObjectOfClass(table.classIDs[slot]))
            {
                manager->Reset();
                place(localID++, manager);
            }
        }
        MonoScript* script = Object::Produce<MonoScript>();
        script->SetName(m_ScriptClass.c_str());
        script->SetScriptClassName(m_ScriptClass);
        script->SetNameSpace("");
        script->SetAssemblyName("Assembly-CSharp.dll");
        place(localID++, script);
        GameObject* probe = NewGameObjectWithComponents("Probe", "Transform", nullptr);
        // Attached as stored: the class is only resolved once the player
        // has loaded the game's assembly.
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        if (probe == nullptr || behaviour == nullptr)
            return false;
        behaviour->SetScript(PPtr<MonoScript>(script));
        probe->AttachComponent(*behaviour);
        std::vector<GameObject*> level = {probe};
        if (m_AdjustLevel)
            m_AdjustLevel(*probe, level);
        for (GameObject* gameObject : level)
        {
            place(localID++, gameObject);
            for (int i = 0; i < gameObject->ComponentCount(); ++i)
                place(localID++, gameObject->GetComponentPtrAtIndex(i));
        }
        for (size_t i = 0; i < m_ExtraObjects.size(); ++i)
            place(kExtraObjectLocalID + int(i), m_ExtraObjects[i]);
        for (const auto& entry : objects)
        {
            if (!writer.AddObject(entry.first, *entry.second))
                return false;
            if (entry.second == behaviour)
                writer.AppendRawBytes(entry.first, m_ScriptFieldBytes);
        }
        return writer.WriteToFile(PathJoin(dataFolder, "mainData"));
    }

    // Makes the built-in resources file "mainData"'s first external
    // reference (from m_AdjustMainDataWriter, before any stand-in).
    static void ReferToBuiltinResources(SerializedFileWriter& writer)
    {
        SerializedExternalRef resources;
        resources.pathName = kBuiltinResourcesVirtualPath;
        writer.AddExternalRef(resources);
    }
    // An object that "mainData" stores as the built-in object of that local ID.
    template <class T>
    static T* BuiltinResourceStandIn(SerializedFileWriter& writer, int32_t localID)
    {
        T* standIn = Object::Produce<T>();
        writer.MapReference(standIn->GetInstanceID(), 1, localID);
        return standIn;
    }

    // The two integers the player printed right after key, or (-1, -1).
    static std::pair<int, int> LoggedPoint(const std::string& output, const std::string& key)
    {
        const size_t at = output.find(key);
        int x = -1, y = -1;
        if (at == std::string::npos || std::sscanf(output.c_str() + at + key.size(), "%d %d", &x, &y) != 2)
            return {-1, -1};
        return {x, y};
    }

    // The lines of the player's output that start with "late " or "event "
    // (what the animation probes print), in order.
    static std::vector<std::string> ProbeLines(const std::string& output)
    {
        return LinesStartingWith(output, std::vector<std::string>{"late ", "event "});
    }
    static std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix)
    {
        return LinesStartingWith(output, std::vector<std::string>{prefix});
    }
    // The lines of the player's output that start with one of the prefixes,
    // in order and whole.
    static std::vector<std::string> LinesStartingWith(const std::string& output,
                                                      const std::vector<std::string>& prefixes)
    {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < output.size())
        {
            size_t end = output.find('\n', at);
            if (end == std::string::npos)
                end = output.size();
            const std::string line = output.substr(at, end - at);
            for (const std::string& prefix : prefixes)
            {
                if (line.rfind(prefix, 0) == 0)
                {
                    lines.push_back(line);
                    break;
                }
            }
            at = end + 1;
        }
        return lines;
    }

    std::string m_ScriptClass;
    std::string m_ScriptSource;
    // Assets written into "mainData" after the probe object, the first at
    // local ID kExtraObjectLocalID and the rest after it, so that stored
    // script fields can refer to them.
    static constexpr int kExtraObjectLocalID = 10000;
    std::vector<Object*> m_ExtraObjects;
    // Changes a global manager of "mainData" (by slot) before it is written.
    std::function<void(int slot, Object& manager)> m_AdjustGlobalManager;
    // The stored fields of the probe's script, in the script's field order.
    std::vector<uint8_t> m_ScriptFieldBytes;
    // Adds external references (and their objects' mappings) to the "mainData"
    // writer before anything is written.
    std::function<void(SerializedFileWriter& writer)> m_AdjustMainDataWriter;
    // Changes the script's game object and adds game objects to the level.
    std::function<void(GameObject& probe, std::vector<GameObject*>& level)> m_AdjustLevel;

protected:
    // The registry lives as long as the test program: registering again
    // would only report every class as registered twice.
    static void RegisterEngineClassesOnce()
    {
        static const bool registered = [] {
            SetMainThreadID();
            InitializeEngineClassRegistry();
            InitializeEngineClassCallbacks();
            return true;
        }();
        (void)registered;
    }
};
