/*
 * Finds, for each triangle edge, the triangle on its other side. Build writes three edge records
 * per face, sorts them so that equal edges meet, and passes each pair to LinkFaces, which stores
 * the neighbour in both faces. EdgeIndex and OppositeVertex let a caller step from face to face
 * over those links. The edge numbering (0 = ab, 1 = ac, 2 = bc) is shared by EdgeIndex,
 * OppositeVertex and the link slots.
 */
#include "Runtime/Filters/Mesh/TriangleAdjacency.h"

#include <algorithm>

#include "Runtime/Filters/Mesh/RankSorter.h"

// The direction of the edge does not matter, since neighbours with the same winding run along it
// in opposite directions.
int TriangleAdjacency::Face::EdgeIndex(uint32_t v0, uint32_t v1) const
{
    const uint32_t a = vertex[0], b = vertex[1], c = vertex[2];
    if ((v0 == a && v1 == b) || (v0 == b && v1 == a))
        return 0;
    if ((v0 == a && v1 == c) || (v0 == c && v1 == a))
        return 1;
    if ((v0 == b && v1 == c) || (v0 == c && v1 == b))
        return 2;
    return kNoEdge;
}

bool TriangleAdjacency::Face::OppositeVertex(uint32_t v0, uint32_t v1, uint32_t& opposite) const
{
    switch (EdgeIndex(v0, v1))
    {
    case 0: opposite = vertex[2]; return true;
    case 1: opposite = vertex[1]; return true;
    case 2: opposite = vertex[0]; return true;
    default: return false;
    }
}

bool TriangleAdjacency::LinkFaces(uint32_t first, uint32_t second, uint32_t v0, uint32_t v1)
{
    Face& f = m_Faces[first];
    Face& g = m_Faces[second];
    const int edgeOfFirst = f.EdgeIndex(v0, v1);
    const int edgeOfSecond = g.EdgeIndex(v0, v1);
    if (edgeOfFirst == kNoEdge || edgeOfSecond == kNoEdge)
        return false;
    // The low 30 bits hold the neighbour, the top two its edge number: face 5 over its edge 2 is
    // stored as 0x80000005.
    f.link[edgeOfFirst] = second | (uint32_t(edgeOfSecond) << 30);
    g.link[edgeOfSecond] = first | (uint32_t(edgeOfFirst) << 30);
    return true;
}

// After a false return the faces may be missing or only partly linked, so they must not be used.
bool TriangleAdjacency::Build(const uint32_t* indices, size_t triangleCount)
{
    m_Faces.clear();
    if (triangleCount > size_t(kMaxFaceCount))
        return false;
    m_Faces.resize(triangleCount);

    // Three edge records per face: smaller vertex, larger vertex, face.
    const size_t edgeCount = triangleCount * 3;
    std::vector<uint32_t> smaller(edgeCount), larger(edgeCount), faces(edgeCount);
    for (size_t t = 0; t < triangleCount; ++t)
    {
        Face& face = m_Faces[t];
        const uint32_t a = indices[t * 3], b = indices[t * 3 + 1], c = indices[t * 3 + 2];
        face.vertex[0] = a;
        face.vertex[1] = b;
        face.vertex[2] = c;
        face.link[0] = face.link[1] = face.link[2] = kOpenEdge;
        const uint32_t edges[3][2] = {{a, b}, {a, c}, {b, c}};
        for (int e = 0; e < 3; ++e)
        {
            smaller[t * 3 + e] = std::min(edges[e][0], edges[e][1]);
            larger[t * 3 + e] = std::max(edges[e][0], edges[e][1]);
            faces[t * 3 + e] = uint32_t(t);
        }
    }

    // Ordered by (larger, smaller, face): equal edges end up side by side.
    RankSorter sorter;
    // The least significant key goes first; each later sort keeps the earlier order among equal
    // keys. The count must stay the same throughout, or the ranks would restart.
    sorter.Sort(faces.data(), edgeCount, true).Sort(smaller.data(), edgeCount, true).Sort(larger.data(), edgeCount, true);
    const uint32_t* sorted = sorter.GetRanks();

    uint32_t group[2] = {0, 0};
    size_t groupSize = 0;
    uint32_t groupSmaller = 0, groupLarger = 0;
    // The extra turn at i == edgeCount closes the last group; the range tests keep it from reading
    // past the ranks.
    for (size_t i = 0; i <= edgeCount; ++i)
    {
        const bool sameEdge = i < edgeCount && groupSize != 0 && smaller[sorted[i]] == groupSmaller &&
                              larger[sorted[i]] == groupLarger;
        if (i < edgeCount && sameEdge)
        {
            // A third face on one edge has no slot in a link, so the whole build fails.
            if (groupSize == 2)
                return false;
            group[groupSize++] = faces[sorted[i]];
            continue;
        }
        // The group ends: one face is an open edge, two share it.
        if (groupSize == 2 && !LinkFaces(group[0], group[1], groupSmaller, groupLarger))
            return false;
        if (i == edgeCount)
            break;
        groupSmaller = smaller[sorted[i]];
        groupLarger = larger[sorted[i]];
        group[0] = faces[sorted[i]];
        groupSize = 1;
    }
    return true;
}
