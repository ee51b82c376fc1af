#pragma once
// Packing many Texture2D images into one atlas texture: rectangles placed by
// a recursive split of the atlas area, the atlas grown by doubling a side
// and the inputs shrunk once it cannot grow. DXT inputs are copied block by
// block without decoding.

#include <memory>
#include <vector>

#include "Runtime/Math/Rect.h"

class Texture2D;

// One rectangle of the atlas: a leaf (free or used) or an inner node with
// exactly two children.
struct AtlasNode
{
    std::unique_ptr<AtlasNode> left;
    std::unique_ptr<AtlasNode> right;
    float x = 0, y = 0, width = 0, height = 0;
    bool used = false;

    void Reset(float nodeWidth, float nodeHeight);
    // The leaf that takes a width x height rectangle (with `gap` texels of
    // room to its right and above it), or null. With align, splits fall on
    // multiples of 4 texels (DXT blocks).
    AtlasNode* Insert(float w, float h, float gap, bool align);
};

// Packs the distinct textures (no nulls) into the atlas and writes one
// rectangle per texture in 0..1 atlas coordinates. False when nothing fits
// after 100 shrink steps, when every texture has area 0, or when the atlas
// refuses its size.
bool PackAtlas(Texture2D& atlas, int maximumSize, const std::vector<Texture2D*>& textures, Rectf* rectangles,
               int gap, int initFlags);

// The whole operation of scripts: null entries get (0, 0, 0, 0), a texture
// given twice shares one rectangle. With apply, the atlas's mip chain is
// rebuilt and it is uploaded; with makeNoLongerReadable its texels are
// dropped after that upload.
bool PackTexturesIntoAtlas(Texture2D& atlas, int maximumSize, const std::vector<Texture2D*>& textures,
                           Rectf* rectangles, int gap, bool apply, bool makeNoLongerReadable);
