#include "Runtime/Misc/MiscClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(AssetBundle)

void RegisterMiscClasses()
{
    QualitySettings::RegisterClassStub();
    PlayerSettings::RegisterClassStub();
    BuildSettings::RegisterClassStub();
    AssetBundle::RegisterClassStub();
    ResourceManager::RegisterClassStub();
    PreloadData::RegisterClassStub();
}
