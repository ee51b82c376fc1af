#pragma once
// The CPU vertex transform of dynamic batching: vertices of one mesh,
// channel by channel from their own (possibly interleaved) sources, written
// packed in channel order (position, normal, colour, uv0, uv1, tangent) with
// positions transformed by the full matrix, normals and tangent directions
// by its 3x3 part (not renormalized) and everything else copied. Plain
// functions over caller-owned memory; nothing is allocated.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

struct VertexChannelSource
{
    const void* data = nullptr;
    // Bytes from one vertex to the next.
    size_t stride = 0;
};

// Bytes of each channel in the packed destination.
extern const int kVertexChannelBytes[6];
// The packed stride of a channel mask.
int PackedVertexStride(uint32_t channelMask);

// Channels of the mask whose source is null are skipped (their room in the
// destination is left unwritten). swapColorBytes exchanges the first and
// third byte of each colour.
void TransformVertices(const VertexChannelSource sources[6], uint32_t channelMask, const Matrix4x4f& matrix,
                       size_t count, void* destination, bool swapColorBytes);
// The batcher's entry: an interleaved source laid out in channel order
// (normal right after the position, the copied channels one after another)
// goes through the strided routine of its shape; any other layout, and
// colour with the second UV set but not the first, or tangents without
// normals, goes through TransformVertices. The result is the same either way.
void TransformVerticesStrided(const VertexChannelSource sources[6], uint32_t channelMask, const Matrix4x4f& matrix,
                              size_t count, void* destination);
// The plain scalar form with the same arithmetic order: the reference the
// tests and the benchmark hold the vector form against.
void TransformVerticesScalar(const VertexChannelSource sources[6], uint32_t channelMask,
                             const Matrix4x4f& matrix, size_t count, void* destination, bool swapColorBytes);
