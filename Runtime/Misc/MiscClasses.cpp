/*
 * Registers the settings, build, bundle, resource and preload classes by calling each one's
 * RegisterClassStub in turn.
 */
#include "Runtime/Misc/MiscClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

void RegisterMiscClasses()
{
    QualitySettings::RegisterClassStub();
    PlayerSettings::RegisterClassStub();
    BuildSettings::RegisterClassStub();
    AssetBundle::RegisterClassStub();
    ResourceManager::RegisterClassStub();
    PreloadData::RegisterClassStub();
}
