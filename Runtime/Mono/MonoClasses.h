#pragma once
// The classes of the scripting bridge, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TextAsset.h"

class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, 114)
public:
    using Behaviour::Behaviour;
};

class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset, 115)
public:
    using TextAsset::TextAsset;
};

class MonoManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager, 116)
public:
    using GlobalGameManager::GlobalGameManager;
};

void RegisterMonoClasses();
