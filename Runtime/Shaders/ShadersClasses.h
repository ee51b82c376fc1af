#pragma once
// The classes of materials and shaders, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TextAsset.h"

class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject, 21)
public:
    using NamedObject::NamedObject;
};

class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset, 48)
public:
    using TextAsset::TextAsset;
};

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94)
public:
    using GlobalGameManager::GlobalGameManager;
};

class CGProgram : public TextAsset
{
    DECLARE_OBJECT_CLASS(CGProgram, TextAsset, 109)
public:
    using TextAsset::TextAsset;
};

void RegisterShadersClasses();
