#pragma once
// The road a chapter's path draws: a strip of the road's width along each
// link, the texture's v running one unit per width of length, and a disc at
// every node so that bends close, all in one plane at height z, facing -z.

#include <utility>
#include <vector>

#include "Runtime/Math/Vector2.h"

class Mesh;

struct RoadShape
{
    float width = 16.0f;
    float discRadius = 8.0f;
    int discSegments = 16;
    float z = 1.0f;
};

void BuildRoadMesh(const std::vector<Vector2f>& nodes, const std::vector<std::pair<int, int>>& links,
                   const RoadShape& shape, Mesh& out);
