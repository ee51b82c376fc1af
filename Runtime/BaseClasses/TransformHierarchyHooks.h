#pragma once
// What destroying a game object hierarchy needs of the transform hierarchy:
// the children of a transform and taking a transform out of its parent. The
// transform hierarchy installs its implementation; without one every
// transform counts as a root without children.

class Transform;

class TransformHierarchyHooks
{
public:
    virtual ~TransformHierarchyHooks() {}
    virtual int GetChildCount(Transform& transform) = 0;
    virtual Transform* GetChild(Transform& transform, int index) = 0;
    virtual void RemoveFromParent(Transform& transform) = 0;
};

void SetTransformHierarchyHooks(TransformHierarchyHooks* hooks);
TransformHierarchyHooks* GetTransformHierarchyHooks();
