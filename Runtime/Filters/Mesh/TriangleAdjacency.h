#pragma once
// Which triangle of a list lies across each edge of each triangle, found by
// sorting the edges instead of hashing them. The strip builder walks it.

#include <cstddef>
#include <cstdint>
#include <vector>

class TriangleAdjacency
{
public:
    enum
    {
        kOpenEdge = 0xFFFFFFFFu,
        kFaceMask = 0x3FFFFFFFu,
        kNoEdge = 255,
        // Face numbers must leave the two top bits of a link free.
        kMaxFaceCount = 0x3FFFFFFF,
    };

    // Per triangle: its vertices A, B, C, then one link per edge in the order
    // (A, B), (A, C), (B, C). A link is kOpenEdge, or the neighbour's face
    // number with, in bits 30-31, the number of the shared edge as the
    // neighbour sees it.
    struct Face
    {
        uint32_t vertex[3];
        uint32_t link[3];

        // 0 for (A, B), 1 for (A, C), 2 for (B, C), in either order; kNoEdge otherwise.
        int EdgeIndex(uint32_t v0, uint32_t v1) const;
        // The vertex not on the edge (v0, v1), matched in either order; false when
        // the edge is none of this face's.
        bool OppositeVertex(uint32_t v0, uint32_t v1, uint32_t& opposite) const;
        int Degree() const
        {
            return int(link[0] != kOpenEdge) + int(link[1] != kOpenEdge) + int(link[2] != kOpenEdge);
        }
    };

    // triangleCount triangles from 3 * triangleCount indices. False when an
    // edge is shared by three or more triangles (the surface is not a
    // manifold) or an edge lookup fails; the table is then unusable.
    bool Build(const uint32_t* indices, size_t triangleCount);

    size_t GetFaceCount() const { return m_Faces.size(); }
    const Face& GetFace(size_t face) const { return m_Faces[face]; }

    static uint32_t LinkedFace(uint32_t link) { return link & kFaceMask; }
    static int LinkedEdge(uint32_t link) { return int(link >> 30); }

private:
    bool LinkFaces(uint32_t first, uint32_t second, uint32_t v0, uint32_t v1);

    std::vector<Face> m_Faces;
};
