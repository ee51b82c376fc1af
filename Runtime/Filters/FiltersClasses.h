#pragma once
// The classes of meshes, renderers, particles, lines and trails, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"

class Renderer : public Component
{
    DECLARE_OBJECT_CLASS(Renderer, Component, 25)
public:
    using Component::Component;
};

class ParticleEmitter : public Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Component, 88)
public:
    using Component::Component;
};

class ParticleAnimator : public Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Component, 12)
public:
    using Component::Component;
};

class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15)
public:
    using ParticleEmitter::ParticleEmitter;
};

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, 23)
public:
    using Renderer::Renderer;
};

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
public:
    using Renderer::Renderer;
};

class MeshFilter : public Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Component, 33)
public:
    using Component::Component;
};

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43)
public:
    using NamedObject::NamedObject;
};

class WorldParticleCollider : public Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider, Component, 76)
public:
    using Component::Component;
};

class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87)
public:
    using ParticleEmitter::ParticleEmitter;
};

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, 96)
public:
    using Renderer::Renderer;
};

class TextMesh : public Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Component, 102)
public:
    using Component::Component;
};

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer, 120)
public:
    using Renderer::Renderer;
};

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
public:
    using Renderer::Renderer;
};

void RegisterFiltersClasses();
