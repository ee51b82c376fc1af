#pragma once
// Turns a triangle list into one connected triangle strip: a greedy search
// for long strips that starts at the least connected triangles, keeps every
// strip's winding, and joins all strips into one with repeated indices.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Mesh/BlockArray.h"
#include "Runtime/Filters/Mesh/TriangleAdjacency.h"

class StripBuilder
{
public:
    // triangleCount triangles from 3 * triangleCount indices into one strip.
    // False when the triangles are not a manifold surface (an edge shared by
    // three of them) or there are none; strip is then untouched.
    bool Build(const uint32_t* indices, size_t triangleCount, std::vector<uint32_t>& strip);

private:
    // One candidate strip and the faces it covers.
    struct Candidate
    {
        std::vector<uint32_t> indices;
        std::vector<uint32_t> faces;
        size_t length;
        size_t firstWalkLength;
    };

    // The longest strip through face (of the three start edges); its faces
    // become used and its indices, winding fixed, go to the output blocks.
    // Returns the number of faces it covers.
    size_t BestStripFromFace(uint32_t face);
    // Follows neighbours from face over the edge (oldest, middle), writing
    // indices from out and faces from outFaces; returns the indices written.
    size_t WalkStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* out, uint32_t* outFaces);
    bool IsUsedInAttempt(uint32_t face) const { return m_Used[face] != 0 || m_AttemptMark[face] == m_Attempt; }
    static void JoinStrips(const std::vector<uint32_t>& indices, const std::vector<uint32_t>& lengths,
                           std::vector<uint32_t>& out);

    TriangleAdjacency m_Adjacency;
    // Faces taken by an accepted strip.
    std::vector<uint8_t> m_Used;
    // Faces taken by the attempt of that number (each start edge works on its
    // own view of the used flags without copying them).
    std::vector<uint32_t> m_AttemptMark;
    uint32_t m_Attempt = 0;
    Candidate m_Candidates[3];
    // The accepted strips back to back, and their lengths.
    BlockArray m_StripIndices;
    BlockArray m_StripLengths;
};
