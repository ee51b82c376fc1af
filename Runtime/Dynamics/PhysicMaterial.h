#pragma once
// A physic material asset: owns one kit material of the dynamic scene.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject, 134)
    DECLARE_OBJECT_SERIALIZE()
public:
    PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode);
    ~PhysicMaterial() override;
    void Reset() override;
    void Awake(AwakeFromLoadMode mode) override;

    void SetDynamicFriction(float value);
    float GetDynamicFriction() const { return dynamicFriction; }
    void SetStaticFriction(float value);
    float GetStaticFriction() const { return staticFriction; }
    void SetBounciness(float value);
    float GetBounciness() const { return bounciness; }
    void SetFrictionCombine(int mode);
    int GetFrictionCombine() const { return frictionCombine; }
    void SetBounceCombine(int mode);
    int GetBounceCombine() const { return bounceCombine; }
    void SetFrictionDirection2(const Vector3f& direction);
    const Vector3f& GetFrictionDirection2() const { return frictionDirection2; }
    void SetDynamicFriction2(float value);
    float GetDynamicFriction2() const { return dynamicFriction2; }
    void SetStaticFriction2(float value);
    float GetStaticFriction2() const { return staticFriction2; }
    // A copy of source owned by owner (source itself when owner already owns
    // it); a fresh default material named "Default (Instance)" without source.
    static PhysicMaterial* GetInstantiated(PhysicMaterial* source, const Object* owner);
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    int GetMaterialIndex() const { return m_MaterialIndex; }
    bool HasKitMaterial() const { return m_MaterialIndex >= 0; }
    // Forget the kit material (its scene is gone); Awake makes a new one.
    void DropKitMaterial() { m_MaterialIndex = -1; }

private:
    void PushDescription();
    void RefreshDefault();

    Vector3f frictionDirection2;
    int frictionCombine = 0;
    int bounceCombine = 0;
    float dynamicFriction = 0.4f;
    float staticFriction = 0.4f;
    float bounciness = 0;
    float dynamicFriction2 = 0;
    float staticFriction2 = 0;
    int m_MaterialIndex = -1;
    int m_OwnerInstanceID = 0;
};
