#pragma once
// Box, sphere and capsule colliders: their sizes and centre, scaled into one
// kit shape, kept in step with the transform.
#include "Runtime/Dynamics/Collider.h"

// Kit radius and kit height (between the cap centres) of an upright capsule
// of this radius and total height under the lossy scale s: the larger of the
// X and Z scales scales the radius, the Y scale the height; neither below
// 0.00001.
void CapsuleKitExtents(float radius, float height, const Vector3f& s, float& kitRadius, float& kitHeight);

class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider, 65)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Collider::Collider;
    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ContextReset() override;
    void CreateShape(Rigidbody* ignore) override;
    void UpdateShapeSize() override;
    bool ComputeShapePose(Transform& own, Transform& body, nivex::physkit::Pose& out) override;
    void TransformChanged(int flags) override;
    void UpdateShapePose() override;

    void SetSize(const Vector3f& size);
    const Vector3f& GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& centre);
    const Vector3f& GetCenter() const { return m_Center; }
    Vector3f GetGlobalExtents();
    nivex::physkit::CCDSkeleton* CookConvexApproximation(float shrink);

private:
    Vector3f m_Center;
    Vector3f m_Size = Vector3f(1, 1, 1);
};

class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider, 135)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Collider::Collider;
    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ContextReset() override;
    AABB WorldBounds() override;
    void CreateShape(Rigidbody* ignore) override;
    void UpdateShapeSize() override;
    bool ComputeShapePose(Transform& own, Transform& body, nivex::physkit::Pose& out) override;
    void TransformChanged(int flags) override;
    void UpdateShapePose() override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetCenter(const Vector3f& centre);
    const Vector3f& GetCenter() const { return m_Center; }
    float GetScaledRadius();
    nivex::physkit::CCDSkeleton* CookConvexApproximation(float shrink);

private:
    float m_Radius = 0.5f;
    Vector3f m_Center;
};

class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider, 136)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Collider::Collider;
    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ContextReset() override;
    AABB WorldBounds() override;
    void CreateShape(Rigidbody* ignore) override;
    void UpdateShapeSize() override;
    bool ComputeShapePose(Transform& own, Transform& body, nivex::physkit::Pose& out) override;
    void TransformChanged(int flags) override;
    void UpdateShapePose() override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    void SetDirection(int direction);
    int GetDirection() const { return m_Direction; }
    void SetCenter(const Vector3f& centre);
    const Vector3f& GetCenter() const { return m_Center; }
    // Kit radius and kit height (the distance between the cap centres).
    void GetGlobalExtents(float& radius, float& height);
    Quaternionf AxisRotation() const;
    nivex::physkit::CCDSkeleton* CookConvexApproximation(float shrink);

private:
    float m_Radius = 0.5f;
    float m_Height = 1;
    int m_Direction = 1;
    Vector3f m_Center;
};
