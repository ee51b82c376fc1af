#pragma once
// Six square faces of one power-of-two size, the images of a Texture2D.
// Uploaded only on devices with cube maps (not this one).

#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D, 89)
public:
    Cubemap(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode) {}

    int GetDimension() const override { return 4; }
    // Always six images; imageCount is ignored.
    bool InitTexture(int width, int height, int format, int flags = kMipMapFlag, int imageCount = 6) override;
    void UploadTexture(bool force) override;
};
