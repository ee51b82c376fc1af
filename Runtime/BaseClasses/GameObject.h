#pragma once
// The scene's containers and what attaches to them. These classes carry
// their class IDs and places in the class tree; their behaviour comes with
// the scene graph.

#include "Runtime/BaseClasses/EditorExtension.h"

class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension, 1)
public:
    GameObject(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}
};

class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension, 2)
public:
    Component(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}
};

class Behaviour : public Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Component, 8)
public:
    Behaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
};

// Registered so that the class ID exists; nothing derives from it.
class Filter : public Component
{
    DECLARE_OBJECT_CLASS(Filter, Component, 16)
public:
    Filter(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
};

// A component without fields of its own.
class Pipeline : public Component
{
    DECLARE_OBJECT_CLASS(Pipeline, Component, 17)
public:
    Pipeline(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
};
