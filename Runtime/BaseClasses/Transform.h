#pragma once
// Transform: the component that places a game object in the scene. It holds
// a position, rotation and scale relative to its father and the ordered list
// of its children; world values are found by walking up to the root. Only the
// local-to-world matrix is cached, one per transform, and every change clears
// the cache of the transform and its whole subtree.

#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/StlBaseAllocator.h"

class MessageIdentifier;
struct MessageData;

// Scale kinds of one transform's local scale and of a whole chain.
enum TransformScaleKind
{
    kNoScaleTransform = 1,
    kUniformScaleTransform = 2,
    kNonUniformScaleTransform = 4,
    kOddNegativeScaleTransform = 8,
};

// The change mask carried by "OnTransformChanged".
enum TransformChangeMask
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kAnimatedChanged = 16,
    kParentingChanged = 32,
};

// The bit of the game object's supported-message mask that says some
// component there receives "OnTransformChanged".
enum { kTransformChangedInterestBit = 8 };

class Transform : public Component
{
    DECLARE_OBJECT_CLASS(Transform, Component, 4)
    DECLARE_OBJECT_SERIALIZE()
public:
    // One word per reference: the resolved object, or the instance ID with
    // the low bit set until first use.
    typedef CachedPPtr<Transform> TransformPtr;
    typedef ObjectVector<TransformPtr> TransformList;
    typedef TransformList::iterator iterator;

    enum SetParentOption
    {
        kLocalValuesStay = 0,
        kWorldPoseStays = 1,
    };

    Transform(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Transform() override;

    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    uint32_t MessageInterestMask() override;

    // Local values.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    int GetLocalScaleKind() const { return m_InternalScaleKind; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationUnnormalized(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Degrees.
    void SetLocalEulerAngles(const Vector3f& eulerDegrees);
    Vector3f GetLocalEulerAngles() const;

    // World queries; each walks the chain.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetWorldPose(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetLossyScaleMatrix() const;
    Vector3f GetLossyScale() const;
    bool IsChildOf(const Transform& ancestor) const;
    Transform& GetRoot();
    int GetHierarchyDepth() const;

    // World setters.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    void SetWorldPose(const Vector3f& position, const Quaternionf& rotation);
    // Store only: no notification, the cached matrix keeps the old pose.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetWorldPoseWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void RotateAroundLocal(const Vector3f& localAxis, float radians);
    void RotateAroundLocalUnit(const Vector3f& unitLocalAxis, float radians);
    void RotateAround(const Vector3f& worldAxis, float radians);
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);

    // Matrices.
    int GetLocalToWorldMatrixAndKind(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    int CalcWorldMatrixAndUniformScale(Matrix4x4f& matrix, float& uniformScale) const;
    Matrix4x4f GetUnscaledLocalToWorldMatrix() const;
    Matrix4x4f GetUnscaledWorldToLocalMatrix() const;
    int GetUnscaledLocalToWorldMatrixAndKind(Matrix4x4f& matrix) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    int GetNonUniformScaleMatrix(Matrix4x4f& matrix) const;
    int GetScaleMatrix(Matrix4x4f& matrix) const;

    // Hierarchy.
    Transform* GetParent() const { return m_Father.Resolve(); }
    // The parent as read, not looked up: for checks before it is live.
    int PeekParentInstanceID() const;
    int GetChildrenCount() const { return int(m_Children.size()); }
    // The child at index, resolved; null when it cannot be loaded.
    Transform* GetChild(int index) const;
    TransformList& GetChildrenInternal() { return m_Children; }
    const TransformPtr& GetFatherInternal() const { return m_Father; }
    iterator begin() { return m_Children.begin(); }
    iterator end() { return m_Children.end(); }

    // False, with nothing changed, when newFather is this transform or one of
    // its descendants.
    bool SetParent(Transform* newFather, int options = kWorldPoseStays);
    void RemoveFromParent();
    // Before a deletion that is not the destruction of its hierarchy (unused
    // assets are unloaded one by one, in no order): the father stops listing
    // this transform and the children in memory name it by instance ID only,
    // so no pointer to it outlives it. Nothing is looked up or loaded.
    void UnlinkBeforeUnload();
    iterator FindChild(const Transform* child);
    Transform* FindByPath(const char* path);

    void BroadcastMessageToHierarchy(const MessageIdentifier& message, const MessageData& data);
    void SendTransformChanged(int mask);
    void InvalidateWorldMatrixCache();

    // The local scale kind of a scale (1, 2, 4 or 12).
    static int ClassifyScale(const Vector3f& scale);

    // Channel writes of the animation system, which tells the hierarchy once
    // after a whole sample (SendTransformChanged).
    Quaternionf& GetLocalRotationForAnimation() { return m_LocalRotation; }
    Vector3f& GetLocalPositionForAnimation() { return m_LocalPosition; }
    Vector3f& GetLocalScaleForAnimation() { return m_LocalScale; }
    void ReclassifyLocalScale() { ClassifyLocalScale(); }
    // Set by the curve binding on every transform with a bound channel.
    bool IsAnimated() const { return m_IsAnimated != 0; }
    void SetAnimated(bool animated) { m_IsAnimated = animated ? 1 : 0; }

private:
    void ClassifyLocalScale() { m_InternalScaleKind = ClassifyScale(m_LocalScale); }
    void SendTransformChangedToThisOnly(int mask);
    // The combined kind from the raw OR of the chain's kinds (1 dropped under
    // any scale, 2 dropped under 4, 8 through ApplyMirrorCheck).
    int FinishCombinedScaleKind(int kind) const;
    // Keeps 8 only when the lossy scale has an odd number of negative components.
    int ApplyMirrorCheck(int kind) const;
    void BuildLocalMatrix(Matrix4x4f& matrix) const;
    // Local rotation and position that give this world pose under the father.
    void WorldPoseToLocal(const Vector3f& position, const Quaternionf& rotation, Vector3f& localPosition,
                          Quaternionf& localRotation, bool normalize) const;
    bool BreakLoadedCycle();
    void AppendChild(Transform& child);

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    mutable TransformList m_Children;
    mutable TransformPtr m_Father;

    int m_InternalScaleKind;
    mutable Matrix4x4f m_CachedLocalToWorld;
    mutable int m_CachedScaleKind;
    mutable bool m_HasCachedMatrix;
    uint8_t m_IsAnimated = 0;
};

// The Transform of an active game object named by a path from a root, e.g.
// "Root/Arm/Hand"; a leading '/' restricts the first name to root objects.
Transform* FindGameObjectByPath(const char* path);

// Lets game-object destruction walk and detach transforms.
void InstallTransformHierarchyHooks();
