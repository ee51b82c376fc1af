// Bytes as the first file of an asset bundle in memory: the bytes are
// wrapped into a streamed bundle by the bundle writer, decompressed, and the
// bundle is extracted; each container entry and the main asset are loaded,
// then the bundle is unloaded with its objects. In the fuzz build
// (AddressSanitizer) loaded objects, read blocks and stream chunks come from
// the heap one by one and go back to it at once, so an overrun or a read
// through a stale block is reported where it happens.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "tools/lib/StreamedBundleWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PathNamePersistentManager* manager = [] {
        InitializeEngineClassRegistry();
        return new PathNamePersistentManager(2);
    }();
    (void)manager;
    StreamedBundleWriter writer;
    writer.AddFile("CustomAssetBundle-fuzz", std::vector<uint8_t>(data, data + size));
    std::vector<uint8_t> download = writer.Write();
    NivexWebHeader header;
    if (NivexWebStream::ParseHeader(header, download.data(), download.data() + download.size()) != 0)
        return 0;
    NivexWebStream* stream = NivexWebStream::Create(header);
    stream->AddData(download.data(), download.size(), true);
    stream->WaitAndUpdate();
    if (AssetBundle* bundle = ExtractAssetBundleFromStream(stream, "http://127.0.0.1/fuzz"))
    {
        AssetBundle::Range range = bundle->GetContainerRange();
        for (auto i = range.first; i != range.second; ++i)
            i->second.asset.Dereference();
        bundle->m_MainAsset.asset.Dereference();
        UnloadAssetBundleFiles(*bundle, true);
    }
    stream->Release();
    return 0;
}
