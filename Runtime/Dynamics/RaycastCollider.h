#pragma once
// A ray of m_Length from its centre down the transform's -Y axis, made as a
// kit swept capsule of almost no radius; it never counts towards a body's mass.
#include "Runtime/Dynamics/Collider.h"

class RaycastCollider : public Collider
{
    DECLARE_OBJECT_CLASS(RaycastCollider, Collider, 140)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Collider::Collider;
    static void InitializeClass();

    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ContextReset() override;
    void CreateShape(Rigidbody* ignore) override;
    void UpdateShapeSize() override;
    bool ComputeShapePose(Transform& own, Transform& body, nivex::physkit::Pose& out) override;
    void TransformChanged(int flags) override;
    void UpdateShapePose() override;

    void SetLength(float length);
    float GetLength() const { return m_Length; }
    void SetCenter(const Vector3f& centre);
    const Vector3f& GetCenter() const { return m_Center; }
    float GetScaledLength();
    // World frame of the kit capsule: the ray's midpoint, turned upside down.
    void CalculateTransform(Vector3f& position, Quaternionf& rotation);

private:
    Vector3f m_Center;
    float m_Length = 1;
};
