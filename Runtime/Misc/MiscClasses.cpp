#include "Runtime/Misc/MiscClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(QualitySettings)
IMPLEMENT_OBJECT_CLASS(PlayerSettings)
IMPLEMENT_OBJECT_CLASS(BuildSettings)
IMPLEMENT_OBJECT_CLASS(AssetBundle)
IMPLEMENT_OBJECT_CLASS(ResourceManager)
IMPLEMENT_OBJECT_CLASS(PreloadData)

void RegisterMiscClasses()
{
    QualitySettings::RegisterClassStub();
    PlayerSettings::RegisterClassStub();
    BuildSettings::RegisterClassStub();
    AssetBundle::RegisterClassStub();
    ResourceManager::RegisterClassStub();
    PreloadData::RegisterClassStub();
}
