/*
 * Stores a local pose per transform, derives world poses and matrices by walking up the father
 * chain, and keeps the father and child links in step. Setters store local values, world setters
 * converting through the father first; apart from the WithoutNotification pair they then call
 * SendTransformChanged, which clears cached world matrices down the subtree and messages
 * interested receivers. Walks up the chain end only if fathers never loop, which SetParent and
 * CheckConsistency see to. The scale kind must follow each change of the local scale, because
 * matrix building chooses its path by it.
 */
#include "Runtime/BaseClasses/Transform.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "Runtime/BaseClasses/GameObjectLinkCheck.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(Transform)

namespace
{
// Field flags of the stored fields: the children are strong references that
// the reference collector follows; the father is cleared by remapping when it
// lies outside the remapped set, so a copied subtree never points back into
// the original's hierarchy.
const int kPoseFieldFlags = kRecordedFieldFlag0x800;
const int kChildrenFieldFlags = kRecordedFieldFlag0x10000 | kStrongReference | kRecordedFieldFlag0x20 | kRecordedFieldFlag0x1;
const int kFatherFieldFlags = kRecordedFieldFlag0x10000 | kClearReferenceOutsideRemapTable | kRecordedFieldFlag0x1;
// Pins the combined values, so that a changed flag constant stops the build instead of altering
// how the links are stored.
static_assert(kChildrenFieldFlags == 0x10061 && kFatherFieldFlags == 0x10081, "stored field flags");
}  // namespace

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kPoseFieldFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kPoseFieldFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kPoseFieldFlags);
    transfer.Transfer(m_Children, "m_Children", kChildrenFieldFlags);
    transfer.Transfer(m_Father, "m_Father", kFatherFieldFlags);
    // After a read the kind has to match the scale just loaded: BuildLocalMatrix leaves the scale
    // out altogether when the kind says kNoScaleTransform.
    ClassifyLocalScale();
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)

namespace
{
// Subtree walks keep their pending work here rather than on the call stack, so
// that deep hierarchies cannot exhaust it. A walk may start another one from
// inside a message handler; each walk only uses the entries above the size it
// found on entry.
struct SubtreeWalkFrame
{
    Transform* transform;
    // Index into the transform's child list of the entry to look at next.
    size_t nextChild;
};

// One stack serves the whole process and takes no lock, so two threads must not walk subtrees at
// the same time.
std::vector<SubtreeWalkFrame>& SubtreeWalkStack()
{
    static std::vector<SubtreeWalkFrame> stack;
    return stack;
}

// Calls visit on every descendant of root, depth first, a father before its
// children, children in list order. Child counts are read again on every step
// so that handlers may add children while the walk runs.
template <class Visit>
void VisitDescendants(Transform& root, Visit visit)
{
    if (root.GetChildrenCount() == 0)
        return;
    std::vector<SubtreeWalkFrame>& stack = SubtreeWalkStack();
    const size_t base = stack.size();
    stack.push_back({&root, 0});
    while (stack.size() > base)
    {
        SubtreeWalkFrame& top = stack.back();
        Transform* father = top.transform;
        if (top.nextChild >= size_t(father->GetChildrenCount()))
        {
            stack.pop_back();
            continue;
        }
        // The index moves on before visit runs, because top may no longer be valid once visit has
        // grown the stack.
        Transform* child = father->GetChild(int(top.nextChild++));
        if (child == nullptr)
            continue;
        // visit may start a walk of its own and grow the stack: no reference
        // into it is held across the call.
        visit(*child);
        // Pushed after the visit, so children the handler has just added are visited too. Being on
        // top, the child's own subtree comes before its siblings: a root with children A and B,
        // where A has child A1, is visited as A, A1, B. The root itself is not passed to visit.
        stack.push_back({child, 0});
    }
}

// The chain's kinds are ORed together, but the combined kind is 1 only when
// every transform of the chain is unscaled: a unit father over a scaled child
// is a scaled chain, not "unit and scaled".
int DropUnitKindUnderScale(int kind)
{
    // For example, kNoScaleTransform with kUniformScaleTransform leaves only
    // kUniformScaleTransform, while kNoScaleTransform alone has no other bit beside it and stays.
    if (kind & ~kNoScaleTransform)
        kind &= ~kNoScaleTransform;
    return kind;
}

float SanitizeFloat(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Rot(q) * Diag(scale), built by scaling the columns of the rotation.
Matrix3x3f RotationAndScale(const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    for (int row = 0; row < 3; ++row)
    {
        // Scaling columns puts the scale before the rotation, along the local axes: a scale of (2,
        // 1, 1) doubles column 0, so the rotated x axis gets length 2 and the others keep length
        // 1.
        m.Get(row, 0) *= scale.x;
        m.Get(row, 1) *= scale.y;
        m.Get(row, 2) *= scale.z;
    }
    return m;
}

// The inverse rotation-translation of a local pose, with the inverse scale in
// front when the scale is not unit.
void BuildLocalWorldToLocal(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                            int scaleKind, Matrix4x4f& matrix)
{
    matrix.MakeInverseRotationTranslation(position, rotation);
    if (scaleKind != kNoScaleTransform)
    {
        // The local matrix is translation, rotation, scale, so its inverse applies the inverse
        // scale last, as the left factor. The result goes to a separate matrix because the
        // multiplication must not write over its right operand.
        Matrix4x4f inverseScale, product;
        inverseScale.MakeScale(Vector3f::SafeInverse(scale));
        MultiplyMatrices4x4_VFP(&inverseScale, &matrix, &product);
        matrix = product;
    }
}
}  // namespace

Transform::Transform(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode),
      m_LocalRotation(Quaternionf::identity),
      m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::one),
      m_Children(StlBaseAllocator<TransformPtr>(allocator)),
      m_InternalScaleKind(kNoScaleTransform),
      m_CachedScaleKind(kNoScaleTransform),
      m_HasCachedMatrix(false)
{
    // Gives the matrix defined contents; it is not read until a query has filled it and set
    // m_HasCachedMatrix.
    m_CachedLocalToWorld.SetIdentity();
}

Transform::~Transform() {}

int Transform::PeekParentInstanceID() const
{
    return PeekReferencedInstanceID(m_Father);
}

// ---------------------------------------------------------------------------
// Life cycle

void Transform::Reset()
{
    Super::Reset();
    // Only the pose goes back to its defaults here; the father and child links stay as they are.
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    ClassifyLocalScale();
}

void Transform::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // Comes before the early return, so that freshly loaded transforms also lose any matrix
    // computed before their final values and links were in place.
    InvalidateWorldMatrixCache();
    // Objects integrated after loading are told nothing: their whole
    // hierarchy arrives at once and the receivers set themselves up on load.
    if (mode & kDidLoadFromDisk)
        return;
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
    ClassifyLocalScale();
}

// Claims the bit that SendTransformChangedToThisOnly tests, and only when the game object has a
// receiver for kTransformChanged. Without a game object the mask is 0.
uint32_t Transform::MessageInterestMask()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->HasMessageReceiver(kTransformChanged))
        return kTransformChangedInterestBit;
    return 0;
}

// Returns true only when this transform was itself on a loop and has been cut out of it. A chain
// that ends gives false, and so does a loop that lies wholly above this transform.
bool Transform::BreakLoadedCycle()
{
    // Two walkers up the father chain; they meet only when the chain loops.
    Transform* slow = GetParent();
    Transform* fast = slow != nullptr ? slow->GetParent() : nullptr;
    // Each round moves slow one step and fast two. With fathers this, A, B, this, the pair starts
    // at A and B, moves to B and A, and meets at this. A transform that is its own father meets at
    // once, before the first round.
    while (fast != nullptr && fast != slow)
    {
        slow = slow->GetParent();
        fast = fast->GetParent();
        if (fast != nullptr)
            fast = fast->GetParent();
    }
    // The fast walker ran off the top, so the chain ends and has no loop.
    if (fast == nullptr)
        return false;

    // A loop exists above; it is broken here only when this transform is on
    // it. A loop further up is broken by the consistency check of one of its
    // own members.
    Transform* walker = slow;
    // Goes once round the loop. The meeting point lies on it, so the walk is sure to return there,
    // and the do-while form tests the meeting point too.
    do
    {
        if (walker == this)
        {
            ErrorStringObject("CheckConsistency: Transform is its own ancestor", GetInstanceID());
            // The list entry goes first, while GetParent still leads to the father; clearing the
            // link then makes this transform a root.
            Transform* father = GetParent();
            iterator entry = father->FindChild(this);
            if (entry != father->end())
                father->m_Children.erase(entry);
            m_Father.SetObject(nullptr);
            return true;
        }
        walker = walker->GetParent();
    } while (walker != slow);
    return false;
}

// Repairs in an order that matters: numbers first, then the father chain, then both directions of
// the links. The later steps and all world queries walk the chain, so it must end before they run.
void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    m_LocalRotation.x = SanitizeFloat(m_LocalRotation.x);
    m_LocalRotation.y = SanitizeFloat(m_LocalRotation.y);
    m_LocalRotation.z = SanitizeFloat(m_LocalRotation.z);
    m_LocalRotation.w = SanitizeFloat(m_LocalRotation.w);
    m_LocalPosition.x = SanitizeFloat(m_LocalPosition.x);
    m_LocalPosition.y = SanitizeFloat(m_LocalPosition.y);
    m_LocalPosition.z = SanitizeFloat(m_LocalPosition.z);
    m_LocalScale.x = SanitizeFloat(m_LocalScale.x);
    m_LocalScale.y = SanitizeFloat(m_LocalScale.y);
    m_LocalScale.z = SanitizeFloat(m_LocalScale.z);
    // Runs after the components are made finite, since one NaN or infinity would spoil the length
    // used to normalize all four.
    m_LocalRotation = Quaternionf::NormalizeOrIdentity(m_LocalRotation);

    // Loaded data may name a chain of fathers that loops back; every walk up
    // the chain would then never end.
    BreakLoadedCycle();

    // Read again here because breaking a loop may have cleared the father. A father that does not
    // list this transform gets it appended at the end of its children.
    Transform* father = GetParent();
    if (father != nullptr && father->FindChild(this) == father->end())
        father->AppendChild(*this);

    std::unordered_set<Transform*> listed;
    // The index advances only past an entry that is kept; after an erase the next entry has moved
    // into the same slot.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Resolve();
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + ptrdiff_t(i));
            continue;
        }
        // Where the two directions disagree, the child's own father link wins and the list entry
        // is dropped. The child's own check adds it to the father it names.
        if (child->GetParent() != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + ptrdiff_t(i));
            continue;
        }
        // A second entry for the same child would leave a stale entry behind
        // when the child is moved, and could later make the lists loop.
        if (!listed.insert(child).second)
        {
            ErrorStringObject("CheckConsistency: Transform child is listed twice", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + ptrdiff_t(i));
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Local values

int Transform::ClassifyScale(const Vector3f& scale)
{
    // Axes within kScaleEpsilon of each other count as equal. So (1, 1, 1) is kNoScaleTransform
    // and (2, 2, 2) is uniform, but (-1, -1, -1) and (0, 0, 0) are classed as non-uniform with the
    // odd-negative bit.
    if (CompareApproximately(scale.x, scale.y, kScaleEpsilon) && CompareApproximately(scale.y, scale.z, kScaleEpsilon))
    {
        if (CompareApproximately(scale.x, 1.0f, kScaleEpsilon))
            return kNoScaleTransform;
        if (scale.x > 0.0f)
            return kUniformScaleTransform;
        return kNonUniformScaleTransform | kOddNegativeScaleTransform;
    }
    int kind = kNonUniformScaleTransform;
    // Set for one or more axes at or below zero, whatever their number; (1, 2, 3) does not get it
    // and (-1, -2, 1) does. Whether the chain really mirrors is settled later by ApplyMirrorCheck.
    if (scale.x <= 0.0f || scale.y <= 0.0f || scale.z <= 0.0f)
        kind |= kOddNegativeScaleTransform;
    return kind;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    // The value is stored before the message goes out, so receivers that read the transform see
    // the new position. The other notifying setters keep the same order.
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = Quaternionf::NormalizeOrIdentity(rotation);
    SendTransformChanged(kRotationChanged);
}

// The caller has to supply a unit quaternion: world queries take the conjugate as the inverse
// rotation, which holds only at length 1.
void Transform::SetLocalRotationUnnormalized(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    // The kind is renewed before the message, because a receiver may ask for a matrix at once and
    // BuildLocalMatrix goes by the kind.
    ClassifyLocalScale();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

// Changes all three parts under one notification, where the separate setters would walk the
// subtree three times.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = Quaternionf::NormalizeOrIdentity(rotation);
    m_LocalScale = scale;
    ClassifyLocalScale();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& eulerDegrees)
{
    Vector3f radians(Deg2Rad(eulerDegrees.x), Deg2Rad(eulerDegrees.y), Deg2Rad(eulerDegrees.z));
    SetLocalRotation(QuaternionFromEulerAngles(radians));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    // Normalizes a copy, since SetLocalRotationUnnormalized may have stored a rotation of another
    // length.
    Vector3f radians = EulerAnglesFromQuaternion(Quaternionf::NormalizeOrIdentity(m_LocalRotation));
    return Vector3f(Rad2Deg(radians.x), Rad2Deg(radians.y), Rad2Deg(radians.z));
}

// ---------------------------------------------------------------------------
// World queries

Vector3f Transform::GetPosition() const
{
    // The position starts out in the father's space, and each ancestor then scales, rotates and
    // offsets it. Local (1, 0, 0) under an unrotated father at (5, 0, 0) with scale 2 gives (2, 0,
    // 0) + (5, 0, 0) = (7, 0, 0). This transform's own scale plays no part.
    Vector3f position = m_LocalPosition;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        position = Quaternionf::RotateVector(a->m_LocalRotation, Scale(a->m_LocalScale, position)) + a->m_LocalPosition;
    return position;
}

Quaternionf Transform::GetRotation() const
{
    // Ancestors multiply from the left, so the root's rotation is applied last. Scale is left out,
    // so a mirroring ancestor does not show in the result.
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        rotation = a->m_LocalRotation * rotation;
    return rotation;
}

// Gives the same results as GetPosition and GetRotation with one walk up the chain instead of two.
void Transform::GetWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        position = Quaternionf::RotateVector(a->m_LocalRotation, Scale(a->m_LocalScale, position)) + a->m_LocalPosition;
        rotation = a->m_LocalRotation * rotation;
    }
}

// Unlike GetPosition, the walk begins with this transform, so its own scale and rotation act on
// the point. For the zero point both give the same answer.
Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        p = Quaternionf::RotateVector(t->m_LocalRotation, Scale(t->m_LocalScale, p)) + t->m_LocalPosition;
    return p;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    // Recurses to the root first, so the outermost transform is undone first; then offset,
    // rotation and scale are undone here, the reverse of TransformPoint. Under an unrotated father
    // at (5, 0, 0) with scale 2, an identity child maps (7, 0, 0) to (7 - 5) / 2 = (1, 0, 0).
    const Transform* father = GetParent();
    Vector3f p = father != nullptr ? father->InverseTransformPoint(point) : point;
    Vector3f local = Quaternionf::RotateVector(Quaternionf::Conjugate(m_LocalRotation), p - m_LocalPosition);
    if (m_InternalScaleKind != kNoScaleTransform)
        local = Scale(local, Vector3f::SafeInverse(m_LocalScale));
    return local;
}

// Uses the rotations alone: neither position nor scale affects the result, and with unit rotations
// the length is kept.
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return Quaternionf::RotateVector(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return Quaternionf::RotateVector(Quaternionf::Conjugate(GetRotation()), direction);
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    // Keeps the full 3x3 product, because a rotated child under a non-uniformly scaled father is
    // sheared, which three scale factors cannot express.
    Matrix3x3f m = RotationAndScale(m_LocalRotation, m_LocalScale);
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        m = RotationAndScale(a->m_LocalRotation, a->m_LocalScale) * m;
    return m;
}

// Takes the world rotation off the left of the world matrix. What remains is the scale along the
// own axes, with any shear in the off-diagonal entries.
Matrix3x3f Transform::GetLossyScaleMatrix() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix3x3(Quaternionf::Conjugate(GetRotation()), inverseRotation);
    return inverseRotation * GetWorldRotationAndScale();
}

// Reads only the diagonal, so shear is lost. A child scaled (1, 3, 1) under a father scaled 2,
// both unrotated, gives (2, 6, 2).
Vector3f Transform::GetLossyScale() const
{
    Matrix3x3f m = GetLossyScaleMatrix();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

// A transform counts as a child of itself, because the walk starts here.
bool Transform::IsChildOf(const Transform& ancestor) const
{
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
    {
        if (t == &ancestor)
            return true;
    }
    return false;
}

Transform& Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* father = root->GetParent())
        root = father;
    return *root;
}

int Transform::GetHierarchyDepth() const
{
    int depth = 0;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        ++depth;
    return depth;
}

// ---------------------------------------------------------------------------
// World setters

void Transform::WorldPoseToLocal(const Vector3f& position, const Quaternionf& rotation, Vector3f& localPosition,
                                 Quaternionf& localRotation, bool normalize) const
{
    // SetWorldPose passes this transform's own fields as the outputs. That works because only the
    // father is read here, never the fields being written.
    const Transform* father = GetParent();
    if (father != nullptr)
    {
        localPosition = father->InverseTransformPoint(position);
        localRotation = Quaternionf::Conjugate(father->GetRotation()) * rotation;
    }
    else
    {
        localPosition = position;
        localRotation = rotation;
    }
    if (normalize)
        localRotation = Quaternionf::NormalizeOrIdentity(localRotation);
}

void Transform::SetPosition(const Vector3f& position)
{
    const Transform* father = GetParent();
    SetLocalPosition(father != nullptr ? father->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    // World rotation is the father's times the local one, so the father's conjugate on the left
    // leaves the local one. Normalizing removes the rounding picked up along the chain.
    Quaternionf local = father != nullptr ? Quaternionf::Conjugate(father->GetRotation()) * rotation : rotation;
    m_LocalRotation = Quaternionf::NormalizeOrIdentity(local);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    m_LocalRotation = father != nullptr ? Quaternionf::Conjugate(father->GetRotation()) * rotation : rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetWorldPose(const Vector3f& position, const Quaternionf& rotation)
{
    WorldPoseToLocal(position, rotation, m_LocalPosition, m_LocalRotation, true);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

// Stores the field only: no receiver is told and cached matrices stay as they are, here and in the
// descendants, so the caller has to see to both.
void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    const Transform* father = GetParent();
    m_LocalPosition = father != nullptr ? father->InverseTransformPoint(position) : position;
}

void Transform::SetWorldPoseWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    WorldPoseToLocal(position, rotation, m_LocalPosition, m_LocalRotation, true);
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float radians)
{
    // An axis of almost no length has no direction to normalize, so the call then does nothing and
    // sends no message.
    if (SqrMagnitude(localAxis) > kNormalizeEpsilon)
        RotateAroundLocalUnit(Vector3f::Normalize(localAxis), radians);
}

void Transform::RotateAroundLocalUnit(const Vector3f& unitLocalAxis, float radians)
{
    Quaternionf turn;
    turn.SetAxisAngle(unitLocalAxis, radians);
    // The turn stands on the left, so it is applied after the current local rotation and its axis
    // is read in the father's space. Normalizing each time keeps rounding from building up over
    // many small turns.
    m_LocalRotation = Quaternionf::Normalize(turn * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    // The axis is brought into this transform's own space, which is why the turn multiplies from
    // the right below. The effect equals turning the world rotation about the world axis.
    Vector3f localAxis = InverseTransformDirection(worldAxis);
    if (SqrMagnitude(localAxis) <= kNormalizeEpsilon)
        return;
    Quaternionf turn;
    turn.SetAxisAngle(Vector3f::Normalize(localAxis), radians);
    m_LocalRotation = Quaternionf::Normalize(m_LocalRotation * turn);
    SendTransformChanged(kRotationChanged);
}

// Only the local scale is changed, and it is solved against the current local rotation, so that
// rotation must be set beforehand.
void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    // With the scale at one, the world matrix holds just the ancestors and the local rotation. Its
    // inverse times the target leaves the local scale: a father scaled 2 and a target of 6 give
    // 0.5 * 6 = 3. Off-diagonal entries, meaning shear, are dropped.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverseWorld = GetWorldRotationAndScale();
    // A singular world matrix inverts to zeros, which gives a zero scale.
    inverseWorld.Invert();
    Matrix3x3f localScaleMatrix = inverseWorld * worldRotationAndScale;
    m_LocalScale = Vector3f(localScaleMatrix.Get(0, 0), localScaleMatrix.Get(1, 1), localScaleMatrix.Get(2, 2));
    ClassifyLocalScale();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

// ---------------------------------------------------------------------------
// Matrices

void Transform::BuildLocalMatrix(Matrix4x4f& matrix) const
{
    // The shorter form ignores m_LocalScale, so a kind that lags behind the scale would lose the
    // scale from the matrix.
    if (m_InternalScaleKind == kNoScaleTransform)
        matrix.MakeRotationTranslation(m_LocalPosition, m_LocalRotation);
    else
        matrix.MakeTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
}

int Transform::ApplyMirrorCheck(int kind) const
{
    // Two negative axes are a rotation, not a mirror.
    Vector3f lossy = GetLossyScale();
    // The two comparisons work out whether the number of negative axes is odd. Signs (-, -, +)
    // give false and then false, no mirror; (-, +, +) gives true and then true, a mirror.
    bool mirrored = (lossy.x < 0.0f) != (lossy.y < 0.0f);
    mirrored = mirrored != (lossy.z < 0.0f);
    if (!mirrored)
        kind &= ~kOddNegativeScaleTransform;
    return kind;
}

// Reduces the ORed bits of a chain to one consistent kind. The mirror check walks the chain again
// for the lossy scale, so it comes last and runs only when some scale had an axis at or below
// zero.
int Transform::FinishCombinedScaleKind(int kind) const
{
    kind = DropUnitKindUnderScale(kind);
    if (kind & kNonUniformScaleTransform)
        kind &= ~kUniformScaleTransform;
    if (kind & kOddNegativeScaleTransform)
        kind = ApplyMirrorCheck(kind);
    return kind;
}

int Transform::GetLocalToWorldMatrixAndKind(Matrix4x4f& matrix) const
{
    // The cache holds until a change here or in an ancestor clears it, through
    // SendTransformChanged or InvalidateWorldMatrixCache.
    if (m_HasCachedMatrix)
    {
        matrix = m_CachedLocalToWorld;
        return m_CachedScaleKind;
    }

    Matrix4x4f world, ancestorMatrix, product;
    BuildLocalMatrix(world);
    int kind = m_InternalScaleKind;
    // Builds from local values all the way up; ancestors' cached matrices are neither used nor
    // filled.
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        a->BuildLocalMatrix(ancestorMatrix);
        // The product must not be written over its right operand.
        MultiplyMatrices4x4_VFP(&ancestorMatrix, &world, &product);
        world = product;
        kind |= a->m_InternalScaleKind;
    }
    kind = FinishCombinedScaleKind(kind);

    m_CachedLocalToWorld = world;
    m_CachedScaleKind = kind;
    m_HasCachedMatrix = true;
    matrix = world;
    return kind;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    GetLocalToWorldMatrixAndKind(matrix);
    return matrix;
}

int Transform::CalcWorldMatrixAndUniformScale(Matrix4x4f& matrix, float& uniformScale) const
{
    Matrix4x4f ancestorMatrix, product;
    BuildLocalMatrix(matrix);
    int kind = m_InternalScaleKind;
    // The x axis stands for all three, which holds as long as no scale in the chain is
    // non-uniform; fathers scaled 2 and 3 over a unit child give 6. In the non-uniform case the
    // value is replaced by 1 below.
    uniformScale = m_LocalScale.x;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        a->BuildLocalMatrix(ancestorMatrix);
        MultiplyMatrices4x4_VFP(&ancestorMatrix, &matrix, &product);
        matrix = product;
        kind |= a->m_InternalScaleKind;
        uniformScale *= a->m_LocalScale.x;
    }
    // No mirror check is needed on this path: ClassifyScale sets the odd-negative bit only
    // together with the non-uniform one.
    if (!(kind & kNonUniformScaleTransform))
        return DropUnitKindUnderScale(kind);

    // Non-uniform chains are drawn from the unscaled matrix with the scale
    // applied separately (GetNonUniformScaleMatrix).
    kind = FinishCombinedScaleKind(kind);
    matrix = GetUnscaledLocalToWorldMatrix();
    uniformScale = 1.0f;
    return kind;
}

// Carries the true world position, which ancestors' scales do affect, but its axes keep unit
// length.
Matrix4x4f Transform::GetUnscaledLocalToWorldMatrix() const
{
    Vector3f position;
    Quaternionf rotation;
    GetWorldPose(position, rotation);
    Matrix4x4f matrix;
    matrix.MakeRotationTranslation(position, rotation);
    return matrix;
}

Matrix4x4f Transform::GetUnscaledWorldToLocalMatrix() const
{
    Vector3f position;
    Quaternionf rotation;
    GetWorldPose(position, rotation);
    Matrix4x4f matrix;
    matrix.MakeInverseRotationTranslation(position, rotation);
    return matrix;
}

int Transform::GetUnscaledLocalToWorldMatrixAndKind(Matrix4x4f& matrix) const
{
    // Called for the kind, and it fills the cache on the way; the scaled matrix it returns is then
    // overwritten.
    int kind = GetLocalToWorldMatrixAndKind(matrix);
    matrix = GetUnscaledLocalToWorldMatrix();
    return kind;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f matrix, ancestorMatrix;
    BuildLocalWorldToLocal(m_LocalPosition, m_LocalRotation, m_LocalScale, m_InternalScaleKind, matrix);
    // The inverse of a chain reverses its order: this transform's inverse stays leftmost and each
    // ancestor's is multiplied on the right. Nothing is cached, so each call walks to the root.
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        BuildLocalWorldToLocal(a->m_LocalPosition, a->m_LocalRotation, a->m_LocalScale, a->m_InternalScaleKind,
                               ancestorMatrix);
        // The output may be the left operand.
        MultiplyMatrices4x4_VFP(&matrix, &ancestorMatrix, &matrix);
    }
    return matrix;
}

int Transform::GetNonUniformScaleMatrix(Matrix4x4f& matrix) const
{
    Matrix4x4f localToWorld;
    int kind = GetLocalToWorldMatrixAndKind(localToWorld);
    // A purely uniform scale yields the identity here, whereas GetScaleMatrix returns it as a
    // matrix.
    if (kind & kNonUniformScaleTransform)
    {
        Matrix4x4f unscaledWorldToLocal = GetUnscaledWorldToLocalMatrix();
        MultiplyMatrices4x4_VFP(&unscaledWorldToLocal, &localToWorld, &matrix);
        // Both factors share the world position, so the translation cancels except for rounding;
        // it is set to exactly zero.
        matrix.SetTranslation(Vector3f::zero);
    }
    else
    {
        matrix.SetIdentity();
    }
    return kind;
}

int Transform::GetScaleMatrix(Matrix4x4f& matrix) const
{
    Matrix4x4f localToWorld;
    int kind = GetLocalToWorldMatrixAndKind(localToWorld);
    // Without a scale bit the product would be the identity up to rounding, so the two pose walks
    // are saved.
    if (kind & (kUniformScaleTransform | kNonUniformScaleTransform))
    {
        Matrix4x4f unscaledWorldToLocal = GetUnscaledWorldToLocalMatrix();
        MultiplyMatrices4x4_VFP(&unscaledWorldToLocal, &localToWorld, &matrix);
        matrix.SetTranslation(Vector3f::zero);
    }
    else
    {
        matrix.SetIdentity();
    }
    return kind;
}

// ---------------------------------------------------------------------------
// Hierarchy

void Transform::AppendChild(Transform& child)
{
    // Changes this side of the link only; the child's m_Father is left for the caller to set.
    TransformPtr entry;
    entry.SetObject(&child);
    m_Children.push_back(entry);
}

Transform* Transform::GetChild(int index) const
{
    // Null stands for an index out of range as well as for an entry that does not resolve, so
    // callers that loop by index must test for it.
    if (index < 0 || size_t(index) >= m_Children.size())
        return nullptr;
    return m_Children[size_t(index)].Resolve();
}

Transform::iterator Transform::FindChild(const Transform* child)
{
    for (iterator it = m_Children.begin(); it != m_Children.end(); ++it)
    {
        if (it->Resolve() == child)
            return it;
    }
    return m_Children.end();
}

bool Transform::SetParent(Transform* newFather, int options)
{
    // Refuses a new father that is this transform or one of its descendants, which would close a
    // loop. Nothing has been changed at that point. A null father skips the test and makes this
    // transform a root.
    for (const Transform* t = newFather; t != nullptr; t = t->GetParent())
    {
        if (t == this)
            return false;
    }

    // Taken before the links change, because these queries walk the father chain.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    GetWorldPose(worldPosition, worldRotation);
    Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    // The old entry is removed before the new one is appended, so setting the same father again
    // moves this transform to the end of its list.
    if (Transform* oldFather = GetParent())
    {
        iterator entry = oldFather->FindChild(this);
        if (entry != oldFather->end())
            oldFather->m_Children.erase(entry);
    }
    if (newFather != nullptr)
        newFather->AppendChild(*this);
    m_Father.SetObject(newFather);

    if (options & kWorldPoseStays)
    {
        // Rotation has to come before the scale, which is solved against the new local rotation.
        // Each of the three calls sends its own message, and the parenting change follows
        // separately.
        SetRotation(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        SendTransformChanged(kParentingChanged);
    }
    else
    {
        // The local values are kept under the new father, so the world pose may change in every
        // respect and all bits are reported.
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged | kParentingChanged);
    }
    // Handlers may have filled caches again while the messages ran; clearing once more makes the
    // next query compute from the final links and values.
    InvalidateWorldMatrixCache();
    return true;
}

void Transform::RemoveFromParent()
{
    Transform* father = GetParent();
    if (father == nullptr)
        return;
    // Only the father's list changes. m_Father keeps its value, so GetParent still names the old
    // father afterwards.
    TransformList& siblings = father->m_Children;
    // Trying the last entry first makes removing children from the back cheap, with no search and
    // nothing to shift.
    if (!siblings.empty() && siblings.back().Resolve() == this)
    {
        siblings.pop_back();
        return;
    }
    iterator entry = father->FindChild(this);
    if (entry != siblings.end())
        siblings.erase(entry);
}

void Transform::UnlinkBeforeUnload()
{
    // Every transform deleted this way unlinks itself first, so a link held
    // as a pointer names a transform still in memory. The father may list
    // this transform by pointer while this transform names it by instance
    // ID: a father in memory is looked up (not loaded).
    const uintptr_t fatherWord = m_Father.GetWord();
    Transform* father = nullptr;
    // A word with its low bit clear is a pointer, or null; with the bit set it is an instance ID
    // plus that bit. ID 10 is stored as 11, and clearing the bit gives 10 back.
    if ((fatherWord & 1u) == 0)
        father = reinterpret_cast<Transform*>(fatherWord);
    else
        father = dynamic_pptr_cast<Transform>(InstanceIDToObjectIfLoaded(int(uint32_t(fatherWord & ~uintptr_t(1)))));
    if (father != nullptr)
    {
        TransformList& siblings = father->m_Children;
        const uintptr_t byPointer = reinterpret_cast<uintptr_t>(this);
        // The step through uint32_t keeps a negative ID from spreading its sign into the upper
        // half of a 64-bit word, where it would not match the stored form.
        const uintptr_t byID = uintptr_t(uint32_t(GetInstanceID())) | 1u;
        // Compares the stored words instead of resolving the entries, so looking for this
        // transform cannot load its siblings.
        for (size_t i = siblings.size(); i-- > 0;)
        {
            const uintptr_t word = siblings[i].GetWord();
            if (word == byPointer || word == byID)
            {
                siblings.erase(siblings.begin() + ptrdiff_t(i));
                break;
            }
        }
    }
    m_Father.SetObject(nullptr);
    // Children holding this transform as a pointer are switched back to its instance ID, since the
    // pointer would dangle after deletion. Entries that are null or stored as an ID are passed
    // over without a lookup.
    for (TransformPtr& entry : m_Children)
    {
        const uintptr_t word = entry.GetWord();
        if (word == 0 || (word & 1u) != 0)
            continue;
        Transform* child = reinterpret_cast<Transform*>(word);
        if (child->m_Father.GetWord() == reinterpret_cast<uintptr_t>(this))
            child->m_Father.SetInstanceID(GetInstanceID());
    }
}

namespace
{
// Shared by nested FindByPath calls, which may pass through FindGameObjectByPath.
int gFindByPathDepth = 0;

// Counts down on every way out of FindByPath, early returns included.
struct FindByPathDepthScope
{
    FindByPathDepthScope() { ++gFindByPathDepth; }
    ~FindByPathDepthScope() { --gFindByPathDepth; }
};

enum { kMaxFindByPathDepth = 2000 };
}  // namespace

Transform* Transform::FindByPath(const char* path)
{
    FindByPathDepthScope depth;
    // The count includes this call, so the 2001st nested call gives up with null. That bounds the
    // recursion for very long paths.
    if (gFindByPathDepth > kMaxFindByPathDepth || path == nullptr)
        return nullptr;
    // A leading slash leaves this subtree and searches the active objects without a father.
    if (path[0] == '/')
        return FindGameObjectByPath(path);

    // Splits off the first component: for "Arm/Hand" the slash is at offset 3, the length is 3 and
    // "Hand" is passed on.
    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? size_t(slash - path) : std::strlen(path);

    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        Transform* father = GetParent();
        // A path that ends in ".." yields the father itself; at a root the answer is null whatever
        // follows.
        if (slash == nullptr || father == nullptr)
            return father;
        return father->FindByPath(slash + 1);
    }

    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Resolve();
        if (child == nullptr)
            continue;
        const char* name = child->GetName();
        if (std::strlen(name) != length || std::memcmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // The first child with the name decides. If the rest is not found below it, a later
        // sibling of the same name is not tried.
        return child->FindByPath(slash + 1);
    }
    return nullptr;
}

Transform* FindGameObjectByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // With a leading slash the first component must name an object without a father; otherwise it
    // may match an active object at any depth.
    const bool rootsOnly = path[0] == '/';
    if (rootsOnly)
        ++path;
    if (*path == '\0')
        return nullptr;

    // Tagged objects are searched first, so one of them wins over an untagged object that fits the
    // same path.
    IntrusiveList* lists[2] = {&GetTaggedActiveGameObjects(), &GetUntaggedActiveGameObjects()};
    for (IntrusiveList* list : lists)
    {
        for (IntrusiveList::iterator it = list->begin(); it != list->end(); ++it)
        {
            GameObject* gameObject = static_cast<GameObjectListNode&>(*it).owner;
            const char* name = gameObject->GetName();
            const size_t nameLength = std::strlen(name);
            if (std::strncmp(path, name, nameLength) != 0)
                continue;
            // The name must be a whole path component: "Root" names neither
            // "Roo" nor "Root2".
            const char* rest = path + nameLength;
            if (*rest != '\0' && *rest != '/')
                continue;
            // A trailing slash is accepted here: "Root/" leaves an empty rest and is treated like
            // "Root".
            if (*rest == '/')
                ++rest;

            Transform* transform = gameObject->QueryComponent<Transform>();
            if (transform == nullptr)
                continue;
            if (rootsOnly && transform->GetParent() != nullptr)
                continue;
            if (*rest == '\0')
            {
                if (gameObject->IsActive())
                    return transform;
                continue;
            }
            // Neither a failed search below this object nor an inactive result ends the loop, so
            // another object with the same first name can still supply the match.
            Transform* found = transform->FindByPath(rest);
            if (found != nullptr && found->IsActive())
                return found;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Messages

void Transform::BroadcastMessageToHierarchy(const MessageIdentifier& message, const MessageData& data)
{
    // This game object gets the message first and the descendants follow, fathers before children.
    // Transforms without a game object are passed over, but their children are still reached.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessage(message, data);
    VisitDescendants(*this, [&](Transform& descendant) {
        if (GameObject* gameObject = descendant.GetGameObjectPtr())
            gameObject->SendMessage(message, data);
    });
}

void Transform::SendTransformChangedToThisOnly(int mask)
{
    // Cleared before the message, so a handler that asks for the matrix gets a new one, and before
    // the early return, so a transform without a game object is covered too.
    m_HasCachedMatrix = false;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    uint32_t supported = gameObject->GetSupportedMessages();
    // The mask is collected on demand: the special value means it has not been worked out yet, not
    // that nothing is supported.
    if (supported == GameObject::kSupportedMessagesNotComputed)
        supported = gameObject->CollectSupportedMessages();
    if (supported & kTransformChangedInterestBit)
        gameObject->SendMessage(kTransformChanged, MessageData(MessageData::kIntType, intptr_t(mask)));
}

void Transform::SendTransformChanged(int mask)
{
    SendTransformChangedToThisOnly(mask);
    // Descendants are always visited, receivers or not, so that their caches are cleared.
    const int descendantMask = mask | kPositionChanged;
    // Descendants always get the position bit, because turning or scaling an ancestor moves them
    // as well: a change of rotation alone reaches them as position plus rotation.
    VisitDescendants(*this, [descendantMask](Transform& descendant) {
        descendant.SendTransformChangedToThisOnly(descendantMask);
    });
}

// Does the cache part of SendTransformChanged without telling any receiver.
void Transform::InvalidateWorldMatrixCache()
{
    m_HasCachedMatrix = false;
    VisitDescendants(*this, [](Transform& descendant) { descendant.m_HasCachedMatrix = false; });
}

// ---------------------------------------------------------------------------
// What game-object destruction uses

namespace
{
// Passes the calls straight on, so game-object destruction can walk and unlink the hierarchy
// through the interface alone.
class TransformHierarchyHooksImpl : public TransformHierarchyHooks
{
public:
    int GetChildCount(Transform& transform) override { return transform.GetChildrenCount(); }
    Transform* GetChild(Transform& transform, int index) override { return transform.GetChild(index); }
    void RemoveFromParent(Transform& transform) override { transform.RemoveFromParent(); }
};
}  // namespace

void InstallTransformHierarchyHooks()
{
    // A static object, so the installed pointer stays good after this function returns; calling
    // again installs the same object.
    static TransformHierarchyHooksImpl hooks;
    SetTransformHierarchyHooks(&hooks);
}
