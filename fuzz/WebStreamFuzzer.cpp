// Bytes as a streamed-bundle download: the header parse, then the bytes fed
// in pieces to a stream (header, LZMA data, directory) until it finishes or
// fails, and the directory read from its blocks; then the same bytes fed to
// a stream that writes into a download cache in a temporary folder of its
// own (the directory checked and the files written one after another).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/CompressedFileStreamDiskCache.h"
#include "Runtime/Serialize/CompressedFileStream.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "FuzzScratchFolder.h"

namespace
{
// One cache below a fresh temporary folder for the whole run, removed at exit.
Cache* FuzzCache()
{
    static Cache* cache = []
    {
        const std::string folder = MakeFuzzScratchFolder("nivex-fuzz-webstream");
        if (folder.empty())
            return static_cast<Cache*>(nullptr);
        SetCacheRoot(PathJoin(folder, "Nivex"));
        Cache* made = new Cache();
        made->Open("Fuzz", false);
        made->SetBytesAllowed(int64_t(16) << 20);
        return made;
    }();
    return cache;
}

void Feed(NivexWebStream* stream, const uint8_t* data, size_t size)
{
    const size_t piece = 4099;
    for (size_t at = 0; at < size; at += piece)
    {
        size_t n = size - at < piece ? size - at : piece;
        stream->AddData(data + at, n, at + n == size);
    }
    stream->WaitAndUpdate();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NivexWebHeader header;
    if (NivexWebStream::ParseHeader(header, data, data + size) != NivexWebStream::kHeaderParsed)
        return 0;
    NivexWebStream* stream = NivexWebStream::Create(header);
    Feed(stream, data, size);
    if (CompressedFileStreamMemory* memory = stream->GetMemoryStream())
        memory->ParseDirectoryFromBlocks(true);
    stream->Release();

    if (Cache* cache = FuzzCache())
    {
        NivexWebStream* cached =
            NivexWebStream::Create(header, new CompressedFileStreamDiskCache(cache, "http://fuzz/bundle", 1));
        Feed(cached, data, size);
        cached->Release();
        // Entries do not pile up between inputs.
        DeleteFileOrFolder(cache->GetFolder(std::string(), false));
        cache->Clean();
    }
    return 0;
}
