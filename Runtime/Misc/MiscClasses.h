#pragma once
// The classes of settings, resources and bundles, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"

class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47)
public:
    using GlobalGameManager::GlobalGameManager;
};

class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129)
public:
    using GlobalGameManager::GlobalGameManager;
};

class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)
public:
    using GlobalGameManager::GlobalGameManager;
};

class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, 142)
public:
    using NamedObject::NamedObject;
};

class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147)
public:
    using GlobalGameManager::GlobalGameManager;
};

class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject, 150)
public:
    using NamedObject::NamedObject;
};

void RegisterMiscClasses();
