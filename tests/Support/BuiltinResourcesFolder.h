#pragma once
// The built-in resources written by the project's builder into a folder of
// the test's own and registered as the process's built-in resources, for
// code that looks up built-in shaders and materials by file name. Needs the
// graphics device (the shaders are built while written). Undone, with every
// object loaded from it, when it goes.

#include <stdlib.h>

#include <string>

#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Support/PersistentObjects.h"
#include "tools/lib/DefaultResources.h"
#include "tests/Support/TestWorkingDirectory.h"

class BuiltinResourcesFolder
{
public:
    BuiltinResourcesFolder()
    {
        m_Folder = MakeScratchFolder("nivex-builtin-resources");
        if (m_Folder.empty())
            return;
        m_Manager = new PathNamePersistentManager(2);
        GetBuiltinResourceManager().ResetForTests();
        m_Written = WriteDefaultResources(m_Folder);
        AddBuiltinResourcesPathRemap(*m_Manager, m_Folder);
        GetBuiltinResourceManager().RegisterBuiltinResources();
    }
    ~BuiltinResourcesFolder()
    {
        GetBuiltinResourceManager().ResetForTests();
        DeleteLoadedPersistentObjects();
        delete m_Manager;
        if (!m_Folder.empty())
            DeleteFileOrFolderRecursive(m_Folder);
    }
    BuiltinResourcesFolder(const BuiltinResourcesFolder&) = delete;
    BuiltinResourcesFolder& operator=(const BuiltinResourcesFolder&) = delete;

    bool IsWritten() const { return m_Written; }

private:
    std::string m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
    bool m_Written = false;
};
