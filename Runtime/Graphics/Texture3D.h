#pragma once
// A stack of power-of-two slices, the images of a Texture2D ("m_ImageCount"
// is the depth). This device has no volume textures: uploads only log.

#include "Runtime/Graphics/Texture2D.h"

class Texture3D : public Texture2D
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture2D, 117)
public:
    Texture3D(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode) {}

    int GetDimension() const override { return 3; }
    // imageCount is the depth.
    bool InitTexture(int width, int height, int format, int flags, int depth) override;
    void UploadTexture(bool force) override;
};
