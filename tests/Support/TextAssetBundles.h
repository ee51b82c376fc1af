#pragma once
// Contents of the bundles the tests download: bytes that do not compress,
// and the first file of an asset bundle whose table of contents names text
// assets.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "tools/lib/SerializedFileWriter.h"

inline std::vector<uint8_t> NoiseBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
    {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

struct BundleText
{
    std::string name;
    std::string text;
    // The entry's preload slice holds its own asset; otherwise it has none.
    bool preloaded = false;
};

// The table of contents at local ID 1 and the text assets at 2, 3, ... in
// order, each under its name; mainIndex names the main asset. The first
// entry's reference goes through firstFileID (0 this file, n the n-th of
// the external references).
inline std::vector<uint8_t> TextAssetBundleFile(const std::vector<BundleText>& texts, size_t mainIndex,
                                                const std::vector<SerializedExternalRef>& externals = {},
                                                int32_t firstFileID = 0)
{
    SerializedFileWriter writer;
    for (const SerializedExternalRef& reference : externals)
        writer.AddExternalRef(reference);
    AssetBundle toc(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        TextAsset text(&GetNivexDefaultAllocator(), kCreateObjectDefault);
        text.SetName(texts[i].name.c_str());
        text.SetScript(texts[i].text);
        writer.AddObject(int32_t(2 + i), text);
        AssetInfo info;
        int placeholder = 1000001 + 2 * int(i);
        info.asset.SetInstanceID(placeholder);
        writer.MapReference(placeholder, i == 0 ? firstFileID : 0, int32_t(2 + i));
        if (texts[i].preloaded)
        {
            info.preloadIndex = int32_t(toc.m_PreloadTable.size());
            info.preloadSize = 1;
            toc.m_PreloadTable.push_back(info.asset);
        }
        toc.m_Container.insert(std::make_pair(texts[i].name, info));
        if (i == mainIndex)
            toc.m_MainAsset = info;
    }
    writer.AddObject(1, toc);
    return writer.WriteToMemory();
}
