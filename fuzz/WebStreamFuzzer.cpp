// Bytes as a streamed-bundle download: the header parse, then the bytes fed
// in pieces to a stream (header, LZMA data, directory) until it finishes or
// fails, and the directory read from its blocks.

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/CompressedFileStream.h"
#include "Runtime/Serialize/NivexWebStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NivexWebHeader header;
    if (NivexWebStream::ParseHeader(header, data, data + size) != NivexWebStream::kHeaderParsed)
        return 0;
    NivexWebStream* stream = NivexWebStream::Create(header);
    const size_t piece = 4099;
    for (size_t at = 0; at < size; at += piece)
    {
        size_t n = size - at < piece ? size - at : piece;
        stream->AddData(data + at, n, at + n == size);
    }
    stream->WaitAndUpdate();
    if (CompressedFileStreamMemory* memory = stream->GetMemoryStream())
        memory->ParseDirectoryFromBlocks(true);
    stream->Release();
    return 0;
}
