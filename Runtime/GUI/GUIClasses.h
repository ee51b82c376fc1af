#pragma once
// The classes of text and the screen-space GUI, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour, 133)
public:
    using Behaviour::Behaviour;
};

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement, 131)
public:
    using GUIElement::GUIElement;
};

class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement, 132)
public:
    using GUIElement::GUIElement;
};

void RegisterGUIClasses();
