#pragma once
// The mesh calls' value types read by position, checked against the managed
// layout when the engine assembly loads.

#include "Runtime/Export/Generated/Graphics.h"

// CombineInstance and BoneWeight, in that order.
const ManagedRecordLayout* GetMeshRecordLayouts(int* count);
