#pragma once
// The classes of graphics, textures and the transform hierarchy, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Transform.h"

class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject, 27)
public:
    using NamedObject::NamedObject;
};

class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture, 28)
public:
    using Texture::Texture;
};

class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture, 84)
public:
    using Texture::Texture;
};

class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D, 89)
public:
    using Texture2D::Texture2D;
};

class Texture3D : public Texture2D
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture2D, 117)
public:
    using Texture2D::Texture2D;
};

void RegisterGraphicsClasses();
