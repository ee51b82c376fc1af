/*
 * Turns triangle strips into lists and lists into strips, and counts the triangles in either. The
 * 16-bit and 32-bit entry points share one template per job, so both widths treat degenerate
 * triangles alike. Strip building goes to StripBuilder, with running out of memory turned into a
 * return code.
 */
#include "Runtime/Filters/Mesh/TriangleStrips.h"

#include <new>

#include "Runtime/Filters/Mesh/StripBuilder.h"

namespace
{
template <class Index> size_t CountStripTrianglesT(const Index* strip, size_t count)
{
    size_t triangles = 0;
    // Written as i + 2 < count because count is unsigned: count - 2 would wrap for 0 or 1 entries.
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const Index a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a != b && b != c && a != c)
            ++triangles;
    }
    return triangles;
}

template <class Index> void StripToTriangleListT(const Index* strip, size_t count, std::vector<uint32_t>& list)
{
    list.reserve(list.size() + 3 * count);
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const uint32_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || b == c || a == c)
            continue;
        // Parity comes from the position, not from the triangles emitted: 0 1 2 3 gives (0, 1, 2)
        // and (2, 1, 3).
        if ((i & 1) == 0)
        {
            list.push_back(a);
            list.push_back(b);
        }
        else
        {
            list.push_back(b);
            list.push_back(a);
        }
        list.push_back(c);
    }
}
} // namespace

size_t CountStripTriangles(const uint16_t* strip, size_t count) { return CountStripTrianglesT(strip, count); }
size_t CountStripTriangles(const uint32_t* strip, size_t count) { return CountStripTrianglesT(strip, count); }

void StripToTriangleList(const uint16_t* strip, size_t count, std::vector<uint32_t>& list)
{
    StripToTriangleListT(strip, count, list);
}

void StripToTriangleList(const uint32_t* strip, size_t count, std::vector<uint32_t>& list)
{
    StripToTriangleListT(strip, count, list);
}

int TriangleCountFromIndexCount(int indexCount, bool strip)
{
    if (indexCount <= 0)
        return 0;
    if (strip)
        return indexCount > 2 ? indexCount - 2 : 0;
    return indexCount / 3;
}

int BuildSingleStrip(const uint32_t* triangles, size_t indexCount, std::vector<uint32_t>& strip)
{
    try
    {
        StripBuilder builder;
        std::vector<uint32_t> result;
        if (!builder.Build(triangles, indexCount / 3, result))
            return 0;
        // The copy is complete before the swap, so a bad_alloc here still leaves strip as it was.
        std::vector<uint32_t>(result.begin(), result.end()).swap(strip);
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}
