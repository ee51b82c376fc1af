/*
 * Combines several textures into one atlas and reports where each landed. PackTexturesIntoAtlas
 * drops nulls and repeats, then PackAtlas picks a mode and a start size and places the entries
 * through AtlasNode::Insert, retrying with a larger atlas or smaller entries until all fit. Only
 * then is the atlas allocated and filled. The entries point into the node tree, so the tree must
 * stay unchanged until the fill is done. The mode can only move from DXT1 through DXT5 to
 * uncompressed, and it decides both the alignment and the fill function.
 */
#include "Runtime/Graphics/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/PowerOfTwo.h"

namespace
{
// Ends packing that can't succeed: entries with a side of 4 or less stop shrinking, so five 4x4
// textures in an atlas limited to 8x8 would retry forever.
const int kMaxShrinkSteps = 100;

enum AtlasMode
{
    kAtlasUncompressed = 0,
    kAtlasDXT1 = 1,
    kAtlasDXT5 = 2,
};

// The size is the one taken up in the atlas and may be smaller than the texture. inputIndex keeps
// the caller's position through the sort, and node belongs to the tree in PackAtlas.
struct PackEntry
{
    Texture2D* texture;
    int width;
    int height;
    int inputIndex;
    AtlasNode* node;
};

// Adding 3 and clearing the two low bits gives 5 -> 8 and leaves 8 at 8.
int RoundUpTo4(int value)
{
    return (value + 3) & ~3;
}

// Fills level 0 only; the smaller levels come from the RebuildMipMap in PackTexturesIntoAtlas.
// Clearing first leaves the gaps between entries transparent black.
void FillUncompressed(Texture2D& atlas, const std::vector<PackEntry>& entries)
{
    ImageReference level;
    atlas.GetImageReference(&level, 0, 0);
    ClearImage(level, ColorRGBA32(0, 0, 0, 0), 3);
    for (const PackEntry& entry : entries)
    {
        ImageReference target =
            ClipImage(level, int(entry.node->x), int(entry.node->y), entry.width, entry.height);
        ImageReference source;
        // A source with a usable reference is blitted directly, though its size may differ from a
        // shrunk target. Otherwise ExtractImage fills a temporary image of exactly the entry's
        // size.
        if (entry.texture->GetImageReference(&source, 0, 0) && source.IsValid())
        {
            BlitImage(target, source, 2);
            continue;
        }
        Image extracted(entry.width, entry.height, kTexFormatRGBA32);
        entry.texture->ExtractImage(extracted, 0);
        BlitImage(target, extracted, 0);
    }
}

// Copies whole DXT blocks level by level, without scaling. That works only for entries at their
// original size, which PackAtlas ensures by leaving the compressed modes as soon as it halves or
// shrinks one.
void FillCompressed(Texture2D& atlas, const std::vector<PackEntry>& entries)
{
    const int atlasFormat = atlas.GetTextureFormat();
    // A DXT1 block of 4x4 texels takes 8 bytes, a DXT5 block 16.
    const int blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    const int atlasLevels = atlas.CountDataMipmaps();
    uint8_t* atlasData = atlas.GetRawImageData(0);
    if (atlasData == nullptr)
        return;
    std::fill(atlasData, atlasData + atlas.GetCompleteImageSize(), uint8_t(0));
    for (const PackEntry& entry : entries)
    {
        Texture2D& texture = *entry.texture;
        const uint8_t* textureData = texture.GetRawImageData(0);
        if (textureData == nullptr)
            continue;
        const int textureFormat = texture.GetTextureFormat();
        const int levels = std::min(texture.CountDataMipmaps(), atlasLevels);
        int x = int(entry.node->x), y = int(entry.node->y);
        int leafWidth = int(entry.node->width), leafHeight = int(entry.node->height);
        int textureWidth = texture.GetDataWidth(), textureHeight = texture.GetDataHeight();
        int atlasWidth = atlas.GetDataWidth(), atlasHeight = atlas.GetDataHeight();
        for (int level = 0; level < levels; ++level)
        {
            // Sides are held at 4 or more while positions keep halving, so a small level could
            // reach past the atlas edge; the chain ends before such a write.
            if (x + textureWidth > atlasWidth || y + textureHeight > atlasHeight)
                break;
            // Start of the level plus whole blocks. In an atlas 256 wide, x = 64 and y = 32 give
            // 64 / 4 + 256 * 8 / 4 = 528 blocks, or 4224 bytes for DXT1.
            uint8_t* destination =
                atlasData +
                MipChainSize(atlas.GetDataWidth(), atlas.GetDataHeight(), atlasFormat, level) +
                size_t(x / 4 + (atlasWidth * (y / 4)) / 4) * size_t(blockBytes);
            const uint8_t* source =
                textureData + MipChainSize(texture.GetDataWidth(), texture.GetDataHeight(), textureFormat, level);
            // DXT5 into DXT1 needs no branch, because one DXT5 input already lifts the atlas to
            // DXT5 or beyond.
            if (textureFormat == atlasFormat)
                CopyCompressedBlockRows(textureFormat, source, textureWidth, textureHeight, destination, atlasWidth,
                                        textureHeight, false);
            else if (textureFormat == kTexFormatDXT1 && atlasFormat == kTexFormatDXT5)
                WidenDXT1Blocks(source, textureWidth, textureHeight, destination, atlasWidth);
            textureWidth = std::max(textureWidth / 2, 4);
            textureHeight = std::max(textureHeight / 2, 4);
            atlasWidth = std::max(atlasWidth / 2, 4);
            atlasHeight = std::max(atlasHeight / 2, 4);
            x /= 2;
            y /= 2;
            leafWidth /= 2;
            leafHeight /= 2;
            // A level can be copied only if it starts on a block boundary. An entry at x = 8 goes
            // on to x = 4 in level 1, but x = 2 in level 2 lies inside a block, so it stops there.
            if (x % 4 != 0 || y % 4 != 0 || leafWidth < 4 || leafHeight < 4)
                break;
        }
    }
}
} // namespace

void AtlasNode::Reset(float nodeWidth, float nodeHeight)
{
    // Frees the whole subtree, so node pointers handed out by earlier Insert calls become invalid.
    left.reset();
    right.reset();
    x = 0;
    y = 0;
    width = nodeWidth;
    height = nodeHeight;
    used = false;
}

// Inner nodes try the left child, then the right. A leaf that fits closely is taken whole; a
// larger one is split and the search goes on in its left part. For 30x20 with gap 2 in an empty,
// unaligned 64x64 node, the first split makes a strip 64x22, the second a leaf 32x22, which is
// taken.
AtlasNode* AtlasNode::Insert(float w, float h, float gap, bool align)
{
    if (left != nullptr)
    {
        if (AtlasNode* found = left->Insert(w, h, gap, align))
            return found;
        return right->Insert(w, h, gap, align);
    }
    if (used || w > width || h > height)
        return nullptr;
    const float dw = width - w;
    const float dh = height - h;
    // Leftovers of up to two gaps are not worth a split: with gap 2, a 60x60 entry takes a 64x64
    // leaf whole. With align, a rest below 4 in both directions couldn't hold a block either.
    if ((dw <= 2 * gap && dh <= 2 * gap) || (align && dw < 4 && dh < 4))
    {
        used = true;
        return this;
    }
    left.reset(new AtlasNode);
    right.reset(new AtlasNode);
    // Cutting along the larger leftover keeps the free remainder in one big piece.
    if (dw > dh)
    {
        // With align only the right child's start is rounded: w = 20 and gap = 2 give a left child
        // 22 wide and a right child starting 24 further on.
        int step = int(w + gap);
        if (align)
            step = RoundUpTo4(step);
        *left = AtlasNode{nullptr, nullptr, x, y, w + gap, height, false};
        const float rightX = x + float(step);
        *right = AtlasNode{nullptr, nullptr, rightX, y, x + width - rightX, height, false};
    }
    else
    {
        int step = int(h + gap);
        if (align)
            step = RoundUpTo4(step);
        *left = AtlasNode{nullptr, nullptr, x, y, width, h + gap, false};
        const float rightY = y + float(step);
        *right = AtlasNode{nullptr, nullptr, x, rightY, width, y + height - rightY, false};
    }
    // The left child is made to hold the rectangle plus its gap, so this takes at most one more
    // split.
    return left->Insert(w, h, gap, align);
}

bool PackAtlas(Texture2D& atlas, int maximumSize, const std::vector<Texture2D*>& textures, Rectf* rectangles,
               int gap, int initFlags)
{
    maximumSize = std::max(maximumSize, 8);
    std::vector<PackEntry> entries;
    entries.reserve(textures.size());
    int mode = kAtlasDXT1;
    bool anyMipMaps = false, allMipMaps = true;
    for (size_t i = 0; i < textures.size(); ++i)
    {
        Texture2D* texture = textures[i];
        PackEntry entry{texture, texture->GetDataWidth(), texture->GetDataHeight(), int(i), nullptr};
        bool halved = false;
        // Each side is halved on its own, so the aspect ratio may change: with a limit of 1024,
        // 4096x512 becomes 1024x512.
        while (entry.width > maximumSize && entry.width > 4)
        {
            entry.width >>= 1;
            halved = true;
        }
        while (entry.height > maximumSize && entry.height > 4)
        {
            entry.height >>= 1;
            halved = true;
        }
        const int format = texture->GetTextureFormat();
        // The result doesn't depend on the input order: any other format forces uncompressed,
        // otherwise a single DXT5 texture is enough for DXT5.
        if (format != kTexFormatDXT1 && format != kTexFormatDXT5)
            mode = kAtlasUncompressed;
        else if (format == kTexFormatDXT5 && mode == kAtlasDXT1)
            mode = kAtlasDXT5;
        if (halved)
            mode = kAtlasUncompressed;
        anyMipMaps = anyMipMaps || texture->HasMipMap();
        allMipMaps = allMipMaps && texture->HasMipMap();
        entries.push_back(entry);
    }
    // FillCompressed can only copy levels the inputs have. If some lack mip maps, the chain has to
    // be rebuilt from level 0, which needs an uncompressed atlas.
    if (anyMipMaps && !allMipMaps)
        mode = kAtlasUncompressed;
    // Large entries go first, while there are still large free areas. The stable sort keeps equal
    // areas in input order, so the same input gives the same layout.
    std::stable_sort(entries.begin(), entries.end(), [](const PackEntry& a, const PackEntry& b) {
        return int64_t(a.width) * a.height > int64_t(b.width) * b.height;
    });

    int64_t total = 0;
    for (const PackEntry& entry : entries)
        total += int64_t(entry.width) * entry.height;
    if (total <= 0)
        return false;
    // Starts near a square that holds the total area. Three 256x256 textures have 196608 texels,
    // whose root of about 443 gives width 512; 196608 / 512 = 384 then gives height 512.
    int atlasWidth =
        std::min<int64_t>(maximumSize, NextPowerOfTwo(uint32_t(std::sqrt(double(total)))));
    int atlasHeight = std::min<int64_t>(maximumSize, NextPowerOfTwo(uint32_t(total / atlasWidth)));

    AtlasNode root;
    int shrinkSteps = 0;
    for (;;)
    {
        // Every attempt starts from an empty tree, since the atlas size, the entries or the
        // alignment have changed since the last one.
        root.Reset(float(atlasWidth), float(atlasHeight));
        const bool align = mode != kAtlasUncompressed;
        bool allPlaced = true;
        for (PackEntry& entry : entries)
        {
            entry.node = root.Insert(float(entry.width), float(entry.height), float(gap), align);
            if (entry.node == nullptr)
            {
                allPlaced = false;
                break;
            }
        }
        if (allPlaced)
            break;
        if (atlasWidth == maximumSize && atlasHeight == maximumSize)
        {
            // At full size all entries shrink together, not just the one that failed: 100x60
            // becomes 75x45. Blocks can't be scaled, so the atlas turns uncompressed.
            for (PackEntry& entry : entries)
                if (entry.width > 4 && entry.height > 4)
                {
                    entry.width = entry.width * 3 / 4;
                    entry.height = entry.height * 3 / 4;
                }
            mode = kAtlasUncompressed;
            if (++shrinkSteps >= kMaxShrinkSteps)
                return false;
            continue;
        }
        // Doubles the shorter side, and the height when both are equal: 512x512, 512x1024,
        // 1024x1024. A limit that is no power of two is reached exactly through the min.
        if (atlasWidth != maximumSize)
        {
            if (atlasHeight == maximumSize || atlasWidth < atlasHeight)
                atlasWidth = std::min(atlasWidth * 2, maximumSize);
            else
                atlasHeight = std::min(atlasHeight * 2, maximumSize);
        }
        else
            atlasHeight = std::min(atlasHeight * 2, maximumSize);
    }

    const float W = float(atlasWidth), H = float(atlasHeight);
    for (const PackEntry& entry : entries)
    {
        const float x = entry.node->x, y = entry.node->y;
        // Uses the entry's size rather than the leaf's, which keeps the gap out of the rectangle.
        // A 128x64 entry at (256, 0) in a 512x512 atlas gets (0.5, 0, 0.25, 0.125).
        rectangles[entry.inputIndex] =
            Rectf(x / W, y / H, (x + float(entry.width)) / W - x / W, (y + float(entry.height)) / H - y / H);
    }

    const int flags = initFlags | (anyMipMaps ? Texture2D::kMipMapFlag : 0);
    const int format = mode == kAtlasUncompressed ? kTexFormatARGB32 : mode == kAtlasDXT1 ? kTexFormatDXT1
                                                                                          : kTexFormatDXT5;
    if (!atlas.InitTexture(atlasWidth, atlasHeight, format, flags, 1))
        return false;
    if (mode == kAtlasUncompressed)
    {
        ImageReference level;
        // FillUncompressed doesn't check its own reference to level 0, so this has to hold before
        // it runs.
        if (!atlas.GetImageReference(&level, 0, 0) || !level.IsValid())
            return false;
        FillUncompressed(atlas, entries);
    }
    else
        FillCompressed(atlas, entries);
    return true;
}

bool PackTexturesIntoAtlas(Texture2D& atlas, int maximumSize, const std::vector<Texture2D*>& textures,
                           Rectf* rectangles, int gap, bool apply, bool makeNoLongerReadable)
{
    const int deviceMaximum = GetGraphicsCaps().maxTextureSize;
    // A device maximum of 0 or less sets no limit.
    if (deviceMaximum > 0)
        maximumSize = std::min(maximumSize, deviceMaximum);

    std::vector<Texture2D*> distinct;
    std::map<Texture2D*, int> positionOf;
    std::vector<int> entryPosition(textures.size(), -1);
    bool readAllowed = true;
    for (size_t i = 0; i < textures.size(); ++i)
    {
        Texture2D* texture = textures[i];
        // All rectangles are zeroed before packing starts, so a failed pack leaves only zeros
        // behind.
        rectangles[i] = Rectf(0, 0, 0, 0);
        if (texture == nullptr)
            continue;
        // Texels scripts may not read do not become readable through the atlas.
        readAllowed = readAllowed && texture->GetReadAllowed();
        // For the inputs A, B, A, distinct becomes A, B and entryPosition 0, 1, 0, which later
        // gives both A entries the same rectangle.
        auto found = positionOf.find(texture);
        if (found == positionOf.end())
        {
            found = positionOf.emplace(texture, int(distinct.size())).first;
            distinct.push_back(texture);
        }
        entryPosition[i] = found->second;
    }
    if (!distinct.empty())
    {
        std::vector<Rectf> placed(distinct.size());
        if (!PackAtlas(atlas, maximumSize, distinct, placed.data(), gap,
                       apply ? 0 : Texture2D::kKeepDeviceTexturesFlag))
            return false;
        for (size_t i = 0; i < textures.size(); ++i)
            if (entryPosition[i] >= 0)
                rectangles[i] = placed[size_t(entryPosition[i])];
        if (!readAllowed)
            atlas.SetReadAllowed(false);
    }
    if (apply)
    {
        // A compressed atlas already received its levels from FillCompressed.
        if (!IsCompressedTextureFormat(atlas.GetTextureFormat()))
            atlas.RebuildMipMap();
        if (makeNoLongerReadable)
        {
            // The texels are dropped after this upload, so the texture must
            // not be uploaded again from them.
            atlas.SetIsReadable(false);
            atlas.SetIsUnreloadable(true);
        }
        atlas.Awake(kDefaultAwakeFromLoad);
    }
    return true;
}
