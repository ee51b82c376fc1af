#pragma once
// The headless shader device with the build's own built-in resources
// ("nivex default resources" of the build's data folder, read only)
// registered, as the game-data builder has them when it makes fonts and the
// skin. Everything loaded from them goes in TearDown.

#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Support/PersistentObjects.h"
#include "Support/ShaderAssets.h"

class BuiltinDataTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        m_Manager = new PathNamePersistentManager(2);
        GetBuiltinResourceManager().ResetForTests();
        AddBuiltinResourcesPathRemap(*m_Manager, NIVEX_SAMPLE_DATA_FOLDER);
        GetBuiltinResourceManager().RegisterBuiltinResources();
    }

    void TearDown() override
    {
        GetBuiltinResourceManager().ResetForTests();
        DeleteLoadedPersistentObjects();
        delete m_Manager;
        ShaderAssetTest::TearDown();
    }

    PathNamePersistentManager* m_Manager = nullptr;
};
