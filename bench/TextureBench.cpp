// Image and texture work against the plain operation it is built on, in one
// run: a converting blit against memcpy of the bytes, a 1024 x 1024 mip
// chain and upload against one glTexImage2D of level 0, ETC1 decoding
// against Mesa's upload of the same blocks, and decoding a PNG into a texture
// against libpng's simplified reader.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/GLESSystemFunctions.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Platform/Image/ImageFixtureWriter.h"
#include "Platform/Image/LibraryImageCodec.h"
#include "Runtime/GfxDevice/CompressedTextureDecoding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Startup/EngineClassRegistration.h"

namespace
{
// Fills a buffer from a 32-bit linear congruential generator with a fixed seed, so equal counts
// give equal bytes in every run and both sides of a comparison see the same input. The unsigned
// arithmetic wraps by definition. The first step gives 7 * 1664525 + 1013904223 = 1025555898,
// whose top byte is 61.
std::vector<uint8_t> Noise(size_t count)
{
    std::vector<uint8_t> bytes(count);
    uint32_t seed = 7;
    for (uint8_t& b : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator modulo 2^32 repeat after very
        // short periods.
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

// One headless context and device for the whole run.
GfxDevice& Device()
{
    // Both statics are built on the first call only. The surface comes first because the device is
    // created on it.
    static EGLHeadlessSurface surface;
    static GfxDevice* device = [] {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        // Has to run before any Object::Produce, so benchmarks that make a Texture2D call Device()
        // first.
        InitializeEngineClassRegistry();
        InstallLibraryImageCodec();
        GfxDevice* created = CreateHeadlessGfxDevice(surface, 16, 16);
        if (created == nullptr)
            std::abort();
        return created;
    }();
    return *device;
}

const int kBlitSide = 512;

void BM_BlitRGB24ToRGBA32(benchmark::State& state)
{
    // Tightly packed rows: 512 * 3 = 1536 bytes for the source and 512 * 4 = 2048 for the
    // destination, matching the strides given below.
    std::vector<uint8_t> source = Noise(size_t(kBlitSide * kBlitSide * 3));
    std::vector<uint8_t> destination(size_t(kBlitSide * kBlitSide * 4));
    const ImageReference from(kBlitSide, kBlitSide, kBlitSide * 3, kTexFormatRGB24, source.data());
    const ImageReference to(kBlitSide, kBlitSide, kBlitSide * 4, kTexFormatRGBA32, destination.data());
    for (auto _ : state)
    {
        BlitImage(to, from, kBlitCopy);
        benchmark::DoNotOptimize(destination.data());
    }
    // Counts the bytes written, 512 * 512 * 4 = 1048576 per round, not the smaller RGB24 input, so
    // the rate compares directly with the memcpy one.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(destination.size()));
}
BENCHMARK(BM_BlitRGB24ToRGBA32);

void BM_MemcpyOfTheBytes(benchmark::State& state)
{
    std::vector<uint8_t> source = Noise(size_t(kBlitSide * kBlitSide * 4));
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(destination.size()));
}
BENCHMARK(BM_MemcpyOfTheBytes);

void BM_MipChainAndUpload1024(benchmark::State& state)
{
    // Called for its setup alone; the returned device is not needed here.
    Device();
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->InitTexture(1024, 1024, kTexFormatRGBA32, Texture2D::kMipMapFlag, 1);
    const std::vector<uint8_t> level0 = Noise(size_t(1024 * 1024 * 4));
    // Only the first 1024 * 1024 * 4 bytes, level 0, are filled; the smaller levels are left to
    // the update being timed.
    std::memcpy(texture->GetRawImageData(), level0.data(), level0.size());
    for (auto _ : state)
    {
        texture->UpdateImageData();
        // glFinish returns only when the GL work is complete, so the round times the upload and
        // not just the queueing of it.
        GLES().Finish();
    }
    DeleteObject(texture);
}
BENCHMARK(BM_MipChainAndUpload1024)->Unit(benchmark::kMillisecond);

void BM_OneTexImage2DOfLevel0(benchmark::State& state)
{
    GfxDevice& device = Device();
    const std::vector<uint8_t> level0 = Noise(size_t(1024 * 1024 * 4));
    const TextureID texture = device.AllocateTextureID();
    for (auto _ : state)
    {
        // glTexImage2D acts on the currently bound texture, so the binding must come before it.
        device.SetTexture(0, texture, kTexDim2D);
        GLES().TexImage2D(gl::TEXTURE_2D, 0, GLint(gl::RGBA), 1024, 1024, 0, gl::RGBA, gl::UNSIGNED_BYTE, level0.data());
        GLES().Finish();
    }
    // The device outlives this benchmark, so the texture is given back here.
    device.DeleteTexture(texture);
}
BENCHMARK(BM_OneTexImage2DOfLevel0)->Unit(benchmark::kMillisecond);

const int kETC1Side = 256;

void BM_ETC1Decode(benchmark::State& state)
{
    // ETC1 stores each 4 x 4 block in 8 bytes, half a byte per pixel: 256 * 256 / 2 = 32768 bytes,
    // or 4096 blocks.
    const std::vector<uint8_t> blocks = Noise(size_t(kETC1Side * kETC1Side / 2));
    std::vector<uint8_t> rgba(size_t(kETC1Side * kETC1Side * 4));
    for (auto _ : state)
    {
        DecompressTextureBlocks(kTexFormatETC_RGB4, kETC1Side, kETC1Side, blocks.data(), blocks.size(), kETC1Side,
                                kETC1Side, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_ETC1Decode)->Unit(benchmark::kMicrosecond);

void BM_MesaETC1Upload(benchmark::State& state)
{
    GfxDevice& device = Device();
    const std::vector<uint8_t> blocks = Noise(size_t(kETC1Side * kETC1Side / 2));
    const TextureID texture = device.AllocateTextureID();
    for (auto _ : state)
    {
        device.SetTexture(0, texture, kTexDim2D);
        // GL rejects the call unless the size passed equals what the format and dimensions imply,
        // here 32768 bytes.
        GLES().CompressedTexImage2D(gl::TEXTURE_2D, 0, gl::ETC1_RGB8_OES, kETC1Side, kETC1Side, 0,
                                    GLsizei(blocks.size()), blocks.data());
        GLES().Finish();
    }
    device.DeleteTexture(texture);
}
BENCHMARK(BM_MesaETC1Upload)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> BenchPNG()
{
    PNGFixture png;
    png.width = 256;
    png.height = 256;
    // PNG color type 6 is RGBA, hence four samples per pixel.
    png.colorType = 6;
    png.samples = Noise(size_t(256 * 256 * 4));
    // i / 4 is the pixel index and % 256 its column, so all four channels hold the column: sample
    // 1030 belongs to pixel 257, column 1, and becomes 1.
    for (size_t i = 0; i < png.samples.size(); ++i)
        png.samples[i] = uint8_t((i / 4) % 256);  // smooth rows: a realistic compression ratio
    return WritePNGFixture(png);
}

void BM_LoadPNGIntoTexture(benchmark::State& state)
{
    Device();
    const std::vector<uint8_t> png = BenchPNG();
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->InitTexture(256, 256, kTexFormatARGB32, 0, 1);
    texture->SetIsReadable(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImageIntoTexture(*texture, png.data(), png.size(), false));
    DeleteObject(texture);
}
BENCHMARK(BM_LoadPNGIntoTexture)->Unit(benchmark::kMicrosecond);

void BM_LibpngSimplifiedReader(benchmark::State& state)
{
    // Same PNG bytes as the texture benchmark, but decoded into a plain vector, so no device is
    // set up.
    const std::vector<uint8_t> png = BenchPNG();
    std::vector<uint8_t> rgba;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPNGWithSimplifiedReader(png, rgba));
}
BENCHMARK(BM_LibpngSimplifiedReader)->Unit(benchmark::kMicrosecond);
} // namespace
