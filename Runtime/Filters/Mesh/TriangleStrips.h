#pragma once
// Index-buffer helpers for triangle strips. A strip is read the usual way:
// triangle i uses entries i, i + 1 and i + 2, and every odd triangle has its
// first two entries swapped so that all triangles keep one winding.

#include <cstddef>
#include <cstdint>
#include <vector>

// The triangles of the strip whose three indices are pairwise different
// (positions 0 .. count - 3; fewer than 3 indices hold none).
size_t CountStripTriangles(const uint16_t* strip, size_t count);
size_t CountStripTriangles(const uint32_t* strip, size_t count);

// Appends the strip's non-degenerate triangles to list, three indices each,
// odd triangles with their first two indices swapped. A degenerate triangle is
// skipped but still counts for the parity.
void StripToTriangleList(const uint16_t* strip, size_t count, std::vector<uint32_t>& list);
void StripToTriangleList(const uint32_t* strip, size_t count, std::vector<uint32_t>& list);

// n - 2 for a strip, n / 3 for a list; never below 0.
int TriangleCountFromIndexCount(int indexCount, bool strip);

// Replaces strip with one strip covering the indexCount / 3 triangles and
// returns 1; returns 0 with strip untouched when no single strip can be built
// (an edge shared by three triangles, no triangles, or no memory).
int BuildSingleStrip(const uint32_t* triangles, size_t indexCount, std::vector<uint32_t>& strip);
