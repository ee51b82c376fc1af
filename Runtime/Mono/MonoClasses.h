#pragma once
// The classes of the scripting bridge, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. The script
// manager lives in MonoManager.h; the script component and the script asset
// grow their fields and behaviour as their area is built.

#include <string>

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

    // The managed class the script names (without its namespace).
    const std::string& GetScriptClassName() const { return m_ClassName; }
    void SetScriptClassName(const std::string& name) { m_ClassName = name; }

private:
    std::string m_ClassName;
};

void RegisterMonoClasses();
