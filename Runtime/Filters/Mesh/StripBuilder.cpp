/*
 * Covers a triangle list with strips and joins them into one. Build links the faces through
 * m_Adjacency and visits them from the least connected up; a face that is still free goes to
 * BestStripFromFace, which tries its three edges with WalkStrip, keeps the longest result, marks
 * its faces in m_Used and appends indices and length to the block arrays. JoinStrips then glues
 * the pieces together. Each start face is covered by its own strip, so no face is left out.
 */
#include "Runtime/Filters/Mesh/StripBuilder.h"

#include <algorithm>

#include "Runtime/Filters/Mesh/RankSorter.h"

// Each step adds one index and one face, so the result is the faces walked plus two. Faces (0,1,2)
// and (2,1,3) entered over edge (0,1) give 0 1 2 3.
size_t StripBuilder::WalkStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* out, uint32_t* outFaces)
{
    size_t length = 2;
    out[0] = oldest;
    out[1] = middle;
    for (;;)
    {
        const TriangleAdjacency::Face& current = m_Adjacency.GetFace(face);
        uint32_t newest;
        if (!current.OppositeVertex(oldest, middle, newest))
            break;
        out[length++] = newest;
        *outFaces++ = face;
        // Marked before moving on, so that a ring of faces cannot lead the walk back into itself.
        m_AttemptMark[face] = m_Attempt;

        const int edge = current.EdgeIndex(middle, newest);
        if (edge == TriangleAdjacency::kNoEdge)
            break;
        const uint32_t link = current.link[edge];
        if (link == TriangleAdjacency::kOpenEdge)
            break;
        face = TriangleAdjacency::LinkedFace(link);
        if (IsUsedInAttempt(face))
            break;
        // The window slides by one index: the next face is entered over the last two written.
        oldest = middle;
        middle = newest;
    }
    return length;
}

size_t StripBuilder::BestStripFromFace(uint32_t face)
{
    const TriangleAdjacency::Face& start = m_Adjacency.GetFace(face);
    const uint32_t a = start.vertex[0], b = start.vertex[1], c = start.vertex[2];
    const uint32_t startEdges[3][2] = {{a, b}, {c, a}, {b, c}};

    int best = 0;
    for (int j = 0; j < 3; ++j)
    {
        Candidate& candidate = m_Candidates[j];
        // A new number makes the marks of the previous attempt stale at once, with no clearing.
        // Numbers start at 1, so the initial marks of 0 match no attempt.
        ++m_Attempt;
        uint32_t* strip = candidate.indices.data();
        uint32_t* faces = candidate.faces.data();

        const size_t firstLength = WalkStrip(face, startEdges[j][0], startEdges[j][1], strip, faces);
        // Walk the other way from the start face: reverse what was found and
        // continue from its new end.
        std::reverse(strip, strip + firstLength);
        // The first walk covers at least the start face, so firstLength is 3 or more and the
        // offsets below cannot go negative. After the reversal the start face is the last entry.
        std::reverse(faces, faces + (firstLength - 2));
        const size_t secondLength =
            WalkStrip(face, strip[firstLength - 3], strip[firstLength - 2], strip + firstLength - 3,
                      faces + firstLength - 3);
        candidate.firstWalkLength = firstLength;
        // The second walk starts on the start face again and rewrites its three indices with the
        // same values, hence the minus 3. Walks of 5 and 4 give 6 indices over 4 faces.
        candidate.length = firstLength + secondLength - 3;
        if (candidate.length > m_Candidates[best].length)
            best = j;
    }

    Candidate& chosen = m_Candidates[best];
    size_t length = chosen.length;
    const size_t coveredFaces = length - 2;
    for (size_t i = 0; i < coveredFaces; ++i)
        m_Used[chosen.faces[i]] = 1;

    // Strips are one-sided: an odd first walk started the strip on the wrong
    // winding.
    uint32_t* strip = chosen.indices.data();
    if ((chosen.firstWalkLength & 1) != 0)
    {
        // Swapping the two middle indices keeps the same one or two faces and flips their winding
        // without adding an index.
        if (length == 3 || length == 4)
        {
            std::swap(strip[1], strip[2]);
        }
        else
        {
            std::reverse(strip, strip + length);
            if (((length - chosen.firstWalkLength) & 1) != 0)
            {
                // Shifts by one and leaves strip[0] in place, so the first index is doubled: 5 6 7
                // 8 9 becomes 5 5 6 7 8 9. This moves each face to the other parity. The ranges
                // overlap, so the copy must run from the back.
                std::copy_backward(strip, strip + length, strip + length + 1);
                ++length;
            }
        }
    }

    for (size_t i = 0; i < length; ++i)
        m_StripIndices.Add(strip[i]);
    m_StripLengths.Add(uint32_t(length));
    return coveredFaces;
}

void StripBuilder::JoinStrips(const std::vector<uint32_t>& indices, const std::vector<uint32_t>& lengths,
                              std::vector<uint32_t>& out)
{
    // total follows the size of out, and its parity decides the winding of whatever is appended
    // next.
    out.clear();
    size_t total = 0;
    size_t read = 0;
    for (size_t k = 0; k < lengths.size(); ++k)
    {
        size_t length = lengths[k];
        if (k != 0)
        {
            // Two repeated indices join the strips through degenerate triangles.
            const uint32_t first = indices[read];
            const bool wasOdd = (total & 1) != 0;
            // Strips 0 1 2 3 and 4 5 6 become 0 1 2 3 3 4 4 5 6; the second still starts at an
            // even position.
            out.push_back(out.back());
            out.push_back(first);
            total += 2;
            // After an odd count the joined strip would start on the other
            // winding: repeat its first index once more, or drop the repeat it
            // already starts with.
            if (wasOdd)
            {
                if (length > 1 && indices[read + 1] == first)
                {
                    // The doubled index had put the strip's real faces at odd positions. Starting
                    // at an odd position without it keeps them there.
                    ++read;
                    --length;
                }
                else
                {
                    out.push_back(first);
                    ++total;
                }
            }
        }
        out.insert(out.end(), indices.begin() + long(read), indices.begin() + long(read + length));
        read += length;
        total += length;
    }
}

bool StripBuilder::Build(const uint32_t* indices, size_t triangleCount, std::vector<uint32_t>& strip)
{
    if (triangleCount == 0 || !m_Adjacency.Build(indices, triangleCount))
        return false;

    // Least connected faces first, ties in face order.
    std::vector<uint32_t> degrees(triangleCount);
    for (size_t t = 0; t < triangleCount; ++t)
        degrees[t] = uint32_t(m_Adjacency.GetFace(t).Degree());
    RankSorter sorter;
    // The sort is stable and starts from the identity, which gives the ties their face order. The
    // ranks belong to sorter, so it must outlive the loop below.
    sorter.Sort(degrees.data(), triangleCount, true);
    const uint32_t* order = sorter.GetRanks();

    m_Used.assign(triangleCount, 0);
    m_AttemptMark.assign(triangleCount, 0);
    m_Attempt = 0;
    for (Candidate& candidate : m_Candidates)
    {
        // A strip holds at most every face plus two, one more after the
        // winding fix; the faces list is written one past the covered faces.
        candidate.indices.assign(triangleCount + 3, 0);
        candidate.faces.assign(triangleCount + 2, 0);
        candidate.length = 0;
    }
    m_StripIndices = BlockArray();
    m_StripLengths = BlockArray();

    size_t covered = 0;
    for (size_t i = 0; i < triangleCount && covered < triangleCount; ++i)
    {
        const uint32_t face = order[i];
        if (m_Used[face] == 0)
            covered += BestStripFromFace(face);
    }

    std::vector<uint32_t> stripIndices, stripLengths, joined;
    m_StripIndices.Collapse(stripIndices);
    m_StripLengths.Collapse(stripLengths);
    JoinStrips(stripIndices, stripLengths, joined);
    strip.assign(joined.begin(), joined.end());
    return true;
}
