// Streamed-bundle decompression: a whole bundle fed to a stream in download-
// sized pieces and decompressed by its thread into memory blocks, against
// one call of the LZMA SDK's decoder on the same compressed data (the
// baseline). Both report bytes of decompressed data per second; the ratio of
// the two is the cost of the stream's chunking, thread and blocks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "LzmaDec.h"
#include "Runtime/Serialize/CompressedFileStream.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "tools/lib/StreamedBundleWriter.h"

namespace
{
void* Alloc(void*, size_t size)
{
    return size == 0 ? nullptr : malloc(size);
}
void Free(void*, void* address)
{
    free(address);
}
ISzAlloc gAllocator = {&Alloc, &Free};

// 4 MiB of bytes that compress about as well as serialized objects do.
const std::vector<uint8_t>& Bundle(size_t* uncompressed)
{
    static size_t size = 0;
    static std::vector<uint8_t> bundle = [] {
        std::vector<uint8_t> data(4u << 20);
        uint32_t seed = 7;
        for (size_t i = 0; i < data.size(); ++i)
        {
            seed = seed * 1103515245u + 12345u;
            data[i] = (i % 16) < 10 ? uint8_t(i / 64) : uint8_t(seed >> 28);
        }
        StreamedBundleWriter writer;
        writer.AddFile("CustomAssetBundle-bench", data);
        size = writer.BuildDecompressed().size();
        return writer.Write();
    }();
    *uncompressed = size;
    return bundle;
}

void BM_StreamedBundleDecompression(benchmark::State& state)
{
    size_t uncompressed = 0;
    const std::vector<uint8_t>& bundle = Bundle(&uncompressed);
    for (auto _ : state)
    {
        NivexWebHeader header;
        NivexWebStream::ParseHeader(header, bundle.data(), bundle.data() + bundle.size());
        NivexWebStream* stream = NivexWebStream::Create(header);
        const size_t piece = 16384;
        for (size_t at = 0; at < bundle.size(); at += piece)
        {
            size_t n = std::min(piece, bundle.size() - at);
            stream->AddData(bundle.data() + at, n, at + n == bundle.size());
        }
        stream->WaitAndUpdate();
        if (stream->GetError() != nullptr)
            state.SkipWithError(stream->GetError());
        stream->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(uncompressed));
}
BENCHMARK(BM_StreamedBundleDecompression)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LzmaDecodeBaseline(benchmark::State& state)
{
    size_t uncompressed = 0;
    const std::vector<uint8_t>& bundle = Bundle(&uncompressed);
    NivexWebHeader header;
    NivexWebStream::ParseHeader(header, bundle.data(), bundle.data() + bundle.size());
    const uint8_t* lzma = bundle.data() + header.headerSize;
    size_t lzmaSize = bundle.size() - header.headerSize;
    std::vector<uint8_t> out(uncompressed);
    for (auto _ : state)
    {
        SizeT outSize = out.size();
        SizeT inSize = lzmaSize - 13;
        ELzmaStatus status;
        SRes result = LzmaDecode(out.data(), &outSize, lzma + 13, &inSize, lzma, LZMA_PROPS_SIZE, LZMA_FINISH_END,
                                 &status, &gAllocator);
        if (result != SZ_OK)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(uncompressed));
}
BENCHMARK(BM_LzmaDecodeBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
