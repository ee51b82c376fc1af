#pragma once
// The classes of settings, resources and bundles, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"

void RegisterMiscClasses();
