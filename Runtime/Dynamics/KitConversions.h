/*
 * Copies vectors and quaternions component by component in both directions, so engine code can
 * call the kit without sharing a type with it.
 */
#pragma once
// Engine math types to and from the physics kit's plain structs.
#include "Runtime/Dynamics/PhysicsKit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline nivex::physkit::Vec3 ToKit(const Vector3f& v) { return {v.x, v.y, v.z}; }
inline nivex::physkit::Quat ToKit(const Quaternionf& q) { return {q.x, q.y, q.z, q.w}; }
// Position is the first argument but the second field of Pose, which stores q, then p.
inline nivex::physkit::Pose ToKit(const Vector3f& p, const Quaternionf& q) { return {ToKit(q), ToKit(p)}; }
inline Vector3f FromKit(const nivex::physkit::Vec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf FromKit(const nivex::physkit::Quat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
