#pragma once
// The ears of the scene: while enabled on an active game object it hands
// the kit its world position, velocity and orientation as kit listener 0,
// and puts the filters of its game object on the manager's effects group,
// where they process every source that does not bypass effects. The most
// recently enabled listener is the one sources measure their distance to.

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Transform;

class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioListener(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioListener() override;

    void Update() override;
    void FixedUpdate() override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    void UpdateAttributes();
    void ApplyFilters();
    void ReleaseFilters();
    Transform* GetTransform() const;

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    // 0 automatic (resolved at the first update), 1 fixed steps, 2 frames.
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    static void InitializeClass();

    IntrusiveListNode m_Node;

private:
    void ResolveUpdateMode();

    Vector3f m_LastPosition;
    int m_VelocityUpdateMode = 0;
};

// The velocity of a move from last to now in the current clock's step; zero
// when the step is not positive (a stopped clock).
Vector3f AudioVelocity(const Vector3f& now, const Vector3f& last);
