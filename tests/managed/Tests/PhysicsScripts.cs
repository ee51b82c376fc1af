using System;
using NivexEngine;

// The physics script API over a real scene. The native tests
// (tests/Runtime/Mono/PhysicsScriptTests.cpp) set up the physics manager,
// step it where a check needs it and call these checks, which throw on a
// failure.
namespace NivexTests
{
    public static class PhysicsChecks
    {
        static GameObject Box(string name, Vector3 position, int layer)
        {
            GameObject box = new GameObject(name);
            box.layer = layer;
            box.transform.position = position;
            box.AddComponent(typeof(BoxCollider));
            return box;
        }

        static void Near(Vector3 expected, Vector3 actual, string what)
        {
            Check.True((expected - actual).magnitude < 1e-4f, what + ": expected " + expected + " but was " + actual);
        }

        static void Near(float expected, float actual, string what)
        {
            Check.True(Math.Abs(expected - actual) < 1e-4f, what + ": expected " + expected + " but was " + actual);
        }

        public static void QueriesFollowTheDefaultsAndMasks()
        {
            GameObject hidden = Box("OnLayer2", new Vector3(0, 0, 5), 2);
            RaycastHit hit;
            Check.True(!Physics.Raycast(Vector3.zero, Vector3.forward), "layer 2 is skipped by default");
            Check.True(Physics.Raycast(Vector3.zero, Vector3.forward, out hit, float.PositiveInfinity, -1), "mask -1 hits layer 2");
            Check.True(ReferenceEquals(hidden.collider, hit.collider), "the hit's collider is the box's wrapper");
            Near(4.5f, hit.distance, "distance to the near face");
            Near(new Vector3(0, 0, -1), hit.normal, "normal");
            Check.True(hit.transform == hidden.transform, "a hit without a body names the collider's transform");
            Check.True(hit.rigidbody == null, "no body");
            Check.Equal(1, Physics.OverlapSphere(new Vector3(0, 0, 5), 1).Length, "OverlapSphere takes layer 2 by default");
            Check.True(!Physics.CheckSphere(new Vector3(0, 0, 5), 1), "CheckSphere skips layer 2 by default");
            Drop(hidden);
            hidden = Box("Front", new Vector3(0, 0, 5), 0);

            // A direction of length 5 casts along its unit vector; too short or NaN casts nothing.
            Check.True(Physics.Raycast(Vector3.zero, new Vector3(0, 0, 5), out hit), "a long direction");
            Near(4.5f, hit.distance, "distance along the normalised direction");
            Check.True(!Physics.Raycast(Vector3.zero, Vector3.zero, out hit) && hit.collider == null, "zero direction");
            Vector3 nan = new Vector3(float.NaN, 0, 1);
            Check.True(!Physics.Raycast(Vector3.zero, nan, out hit) && hit.collider == null, "NaN direction");
            Check.True(!Physics.Raycast(Vector3.zero, Vector3.forward, float.NaN), "NaN distance");
            foreach (Vector3 direction in new Vector3[] { Vector3.zero, nan, Vector3.back })
            {
                RaycastHit[] none = Physics.RaycastAll(Vector3.zero, direction);
                Check.True(none != null && none.Length == 0, "RaycastAll along " + direction + " is an empty array");
            }
            Check.Equal(1, Physics.RaycastAll(Vector3.zero, Vector3.forward).Length, "RaycastAll hits the box");

            // Line casts end at their second point.
            Check.True(!Physics.Linecast(Vector3.zero, Vector3.zero), "a line of no length");
            Check.True(!Physics.Linecast(Vector3.zero, new Vector3(0, 0, 4)), "the box lies beyond the end");
            Check.True(Physics.Linecast(Vector3.zero, new Vector3(0, 0, 6), out hit) && hit.collider == hidden.collider, "the line reaches the box");

            // A sphere cast is the capsule with both points at its centre.
            RaycastHit sphereHit, capsuleHit;
            Check.True(Physics.SphereCast(new Vector3(0, 0, 0), 0.25f, Vector3.forward, out sphereHit), "sphere cast");
            Check.True(Physics.CapsuleCast(Vector3.zero, Vector3.zero, 0.25f, Vector3.forward, out capsuleHit), "capsule cast");
            Near(sphereHit.distance, capsuleHit.distance, "the same distance");
            Near(sphereHit.point, capsuleHit.point, "the same point");
            Check.True(sphereHit.collider == capsuleHit.collider, "the same collider");
            Check.Equal(1, Physics.SphereCastAll(Vector3.zero, 0.25f, Vector3.forward).Length, "SphereCastAll");
            Check.True(Physics.CheckCapsule(new Vector3(0, 0, 4), new Vector3(0, 0, 6), 0.1f), "CheckCapsule");

            // The default sweep length is 1,000,000.
            Drop(hidden);
            GameObject far = Box("Far", new Vector3(0, 0, 1000010), 0);
            Check.True(!Physics.SphereCast(Vector3.zero, 0.25f, Vector3.forward, out hit), "a box beyond the default sweep");
            Check.True(Physics.SphereCast(Vector3.zero, 0.25f, Vector3.forward, out hit, 2000000), "the same box within reach");
            Drop(far);
        }

        static void Drop(GameObject go) { NivexEngine.Object.DestroyImmediate(go); }

        public static void OverlapSphereKeepsOnlyShapesThatOverlap()
        {
            // The sphere touches the rotated box's bounds but not the box itself.
            GameObject box = Box("Turned", Vector3.zero, 0);
            box.transform.rotation = Quaternion.Euler(0, 45, 0);
            Check.Equal(0, Physics.OverlapSphere(new Vector3(0.65f, 0, 0.65f), 0.05f).Length, "bounds alone do not count");
            Check.Equal(1, Physics.OverlapSphere(Vector3.zero, 0.1f).Length, "the box itself counts");
            Drop(box);
        }

        public static void SettingsAndLayerCollisions()
        {
            Physics.IgnoreLayerCollision(3, 5);
            Check.True(Physics.GetIgnoreLayerCollision(5, 3), "symmetric");
            Physics.IgnoreLayerCollision(3, 5, false);
            Check.True(!Physics.GetIgnoreLayerCollision(3, 5) && !Physics.GetIgnoreLayerCollision(5, 3), "restored");
            Physics.bounceThresholdAlias = 3;
            Near(3, Physics.bounceThreshold, "bounceThresholdAlias");
            Physics.penetrationPenaltyForce = 5;
            Check.Equal(0f, Physics.penetrationPenaltyForce, "penetrationPenaltyForce");
            Physics.gravity = new Vector3(0, -3, 1);
            Near(new Vector3(0, -3, 1), Physics.gravity, "gravity");
            Physics.gravity = new Vector3(0, -9.81f, 0);
            Physics.sleepVelocity = 0.25f;
            Near(0.25f, Physics.sleepVelocity, "sleepVelocity");
            Physics.solverIterationCount = 9;
            Check.Equal(9, Physics.solverIterationCount, "solverIterationCount");
        }

        public static void IgnoreLayerCollisionOutOfRange()
        {
            Physics.IgnoreLayerCollision(32, 0);
            Check.True(!Physics.GetIgnoreLayerCollision(0, 0), "nothing changed");
        }

        public static void HitRecords()
        {
            RaycastHit hit = new RaycastHit();
            Check.True(hit.collider == null && hit.rigidbody == null && hit.transform == null, "a default record names nothing");
            Near(new Vector3(1, 0, 0), hit.barycentricCoordinate, "default barycentric");
            hit.barycentricCoordinate = new Vector3(0.2f, 0.3f, 0.5f);
            Near(new Vector3(0.2f, 0.3f, 0.5f), hit.barycentricCoordinate, "barycentric round trip");
            Check.Equal(new Vector2(0, 0), hit.textureCoord, "no collider, no texture coordinate");
            Check.Equal(hit.textureCoord2, hit.textureCoord2Alias, "alias");

            GameObject box = Box("Asked", new Vector3(0, 0, 5), 0);
            Collider collider = box.collider;
            Check.True(collider.Raycast(new Ray(Vector3.zero, Vector3.forward), out hit, 100), "the collider's own cast");
            Check.True(ReferenceEquals(collider, hit.collider), "answers the asking collider itself");
            Check.True(!collider.Raycast(new Ray(Vector3.zero, Vector3.back), out hit, 100) && hit.collider == null, "a miss");
            // Rays without a usable direction answer false before the physics kit sees them.
            Ray unusable = new Ray(Vector3.zero, Vector3.forward);
            foreach (Vector3 direction in new Vector3[] { Vector3.zero, new Vector3(float.NaN, 0, 1), new Vector3(0, 0, float.PositiveInfinity) })
            {
                unusable.direction = direction;
                Check.True(!collider.Raycast(unusable, out hit, 100) && hit.collider == null, "the collider's cast along " + direction);
                Check.True(!Physics.Raycast(Vector3.zero, direction, out hit) && hit.collider == null, "a scene cast along " + direction);
            }
            Drop(box);
        }

        // The quad of the native test: (0.5, 0) on it is uv (0.75, 0.5) and
        // secondary uv (0.375, 0.25).
        static RaycastHit HitQuad()
        {
            RaycastHit hit;
            Check.True(Physics.Raycast(new Vector3(0.5f, 0, 0), Vector3.forward, out hit, 100, -1), "the quad is hit");
            Check.True(hit.collider is MeshCollider, "by its mesh collider");
            return hit;
        }

        public static void MeshHitCoordinates()
        {
            RaycastHit hit = HitQuad();
            Near(new Vector3(0.75f, 0.5f, 0), (Vector3)hit.textureCoord, "textureCoord interpolates the uv");
            Near(new Vector3(0.375f, 0.25f, 0), (Vector3)hit.textureCoord2, "textureCoord2 the secondary uv");
            Near(new Vector3(0.4375f, 0.225f, 0), (Vector3)hit.lightmapCoord, "lightmapCoord scales and offsets it");
            Check.Throws<NullReferenceException>(() => { Vector2 unused = new RaycastHit().lightmapCoord; }, "no collider");
        }

        public static void MeshHitWithoutRenderer()
        {
            Near(new Vector3(0.375f, 0.25f, 0), (Vector3)HitQuad().lightmapCoord, "no renderer, no tiling");
        }

        public static void CollectorSafety()
        {
            GameObject[] boxes = new GameObject[100];
            for (int i = 0; i < boxes.Length; ++i)
                boxes[i] = Box("Row" + i, new Vector3(0, 0, 2 + i * 2), 0);
            RaycastHit[] first = Physics.RaycastAll(Vector3.zero, Vector3.forward);
            Check.Equal(100, first.Length, "every box");
            for (int frame = 0; frame < 10000; ++frame)
            {
                RaycastHit[] hits = Physics.RaycastAll(Vector3.zero, Vector3.forward);
                GC.Collect();
                Check.Equal(first.Length, hits.Length, "frame " + frame);
                for (int i = 0; i < hits.Length; i += 33)
                    Check.True(hits[i].collider == first[i].collider && hits[i].collider.name == first[i].collider.name, "same hit " + i);
            }
            foreach (GameObject box in boxes)
                Drop(box);
        }

        static Rigidbody s_ByVector, s_ByComponents, s_Exploded, s_ExplodedFull;

        static Rigidbody Body(string name, Vector3 position)
        {
            GameObject go = new GameObject(name);
            go.transform.position = position;
            Rigidbody body = (Rigidbody)go.AddComponent(typeof(Rigidbody));
            go.AddComponent(typeof(BoxCollider));
            body.useGravity = false;
            return body;
        }

        public static void PushBodies()
        {
            s_ByVector = Body("ByVector", new Vector3(10, 0, 0));
            s_ByComponents = Body("ByComponents", new Vector3(20, 0, 0));
            s_Exploded = Body("Exploded", new Vector3(30, 0, 0));
            s_ExplodedFull = Body("ExplodedFull", new Vector3(40, 0, 0));
            Check.True(s_ByVector.gameObject.rigidbody == s_ByVector, "the game object's shortcut answers the body");
            Check.True(s_ByVector.rigidbody == s_ByVector, "the component's shortcut answers the body");
            Check.True(s_ByVector.collider.attachedRigidbody == s_ByVector, "the collider's body");
            s_ByVector.AddForce(new Vector3(1, 2, 3), 0);
            s_ByComponents.AddForce(1, 2, 3);
            s_Exploded.AddExplosionForce(50, new Vector3(29, 0, 0), 5);
            s_ExplodedFull.AddExplosionForce(50, new Vector3(39, 0, 0), 5, 0.0f, 0);
        }

        public static void PushedBodiesAgree()
        {
            Check.True(s_ByVector.velocity.magnitude > 0, "the force moved the body");
            Near(s_ByVector.velocity, s_ByComponents.velocity, "AddForce overloads");
            Check.True(s_Exploded.velocity.magnitude > 0, "the explosion moved the body");
            Near(s_Exploded.velocity, s_ExplodedFull.velocity, "AddExplosionForce overloads");
        }

        public static void BodyMembers()
        {
            Rigidbody body = Body("Members", new Vector3(0, 50, 0));
            body.SetMaxAngularVelocity(7);
            Near(7, body.maxAngularVelocity, "SetMaxAngularVelocity");
            Check.Equal(Physics.solverIterationCount, body.solverIterationCount, "a new body takes the settings' count");
            body.solverIterationCount = 12;
            Check.Equal(12, body.solverIterationCount, "solverIterationCount");
            body.solverIterationCount = 0;
            body.solverIterationCount = -3;
            Check.Equal(12, body.solverIterationCount, "counts below 1 are refused");
            body.mass = 4;
            body.mass = -1;
            Near(4, body.mass, "a negative mass is refused");
            body.drag = 0.5f;
            Near(0.5f, body.drag, "drag");
            body.isKinematic = true;
            Check.True(body.isKinematic, "isKinematic");
            body.isKinematic = false;
            body.constraints = RigidbodyConstraints.FreezeRotation;
            Check.True(body.freezeRotation, "freezeRotation follows the constraints");
            body.constraints = RigidbodyConstraints.None;
            body.velocity = new Vector3(1, 2, 3);
            Near(new Vector3(1, 2, 3), body.velocity, "velocity");
            body.position = new Vector3(1, 50, 0);
            Near(new Vector3(1, 50, 0), body.position, "position");
            body.centerOfMass = new Vector3(0, 0.1f, 0);
            Near(new Vector3(0, 0.1f, 0), body.centerOfMass, "centerOfMass");
            Near(new Vector3(1, 50.1f, 0), body.worldCenterOfMass, "worldCenterOfMass");
            body.Sleep();
            Check.True(body.IsSleeping(), "asleep");
            body.WakeUp();
            Check.True(!body.IsSleeping(), "awake");

            RaycastHit hit;
            GameObject wall = Box("Wall", new Vector3(1, 50, 10), 0);
            Check.True(body.SweepTest(Vector3.forward, out hit) && hit.collider == wall.collider, "the sweep reaches the wall");
            Near(9, hit.distance, "sweep distance");
            Check.Equal(1, body.SweepTestAll(new Vector3(0, 0, 3)).Length, "SweepTestAll");
            Drop(wall);
            wall = Box("FarWall", new Vector3(1, 50, 1000010), 0);
            Check.True(!body.SweepTest(Vector3.forward, out hit), "the default sweep stops at 1,000,000");
            Drop(wall);

            NivexEngine.Object.DestroyImmediate(body);
            Check.True(!body.SweepTest(Vector3.zero, out hit), "a too short sweep answers first");
            Check.Equal(0, body.SweepTestAll(Vector3.zero).Length, "a too short sweep of all answers first");
            Check.Throws<NullReferenceException>(() => { float m = body.mass; }, "a destroyed body");
            Check.Throws<NullReferenceException>(() => body.AddForce(Vector3.up), "a destroyed body");
            Check.Throws<NullReferenceException>(() => body.SweepTest(Vector3.up, out hit), "a destroyed body's long sweep");
        }

        public static void CollidersAndMaterials()
        {
            GameObject go = new GameObject("Shapes");
            BoxCollider box = (BoxCollider)go.AddComponent(typeof(BoxCollider));
            box.extents = new Vector3(1, 2, 3);
            Near(new Vector3(2, 4, 6), box.size, "extents set the size");
            box.center = new Vector3(0, 1, 0);
            Near(new Vector3(0, 1, 0), box.center, "center");
            Near(new Vector3(0, 1, 0), box.bounds.center, "bounds");
            box.isTrigger = true;
            Check.True(box.isTrigger, "isTrigger");

            GameObject other = new GameObject("Round");
            SphereCollider sphere = (SphereCollider)other.AddComponent(typeof(SphereCollider));
            sphere.radius = 2;
            Near(2, sphere.radius, "radius");
            CapsuleCollider capsule = (CapsuleCollider)new GameObject("Capsule").AddComponent(typeof(CapsuleCollider));
            capsule.height = 3;
            capsule.direction = 2;
            Near(3, capsule.height, "height");
            Check.Equal(2, capsule.direction, "direction");

            PhysicMaterial unnamed = new PhysicMaterial();
            PhysicMaterial ice = new PhysicMaterial("Ice");
            Check.Equal("", unnamed.name, "unnamed");
            Check.Equal("Ice", ice.name, "named");
            ice.bouncinessAlias = 0.75f;
            Near(0.75f, ice.bounciness, "bouncinessAlias");
            ice.frictionDirection2Alias = new Vector3(1, 0, 0);
            Near(new Vector3(1, 0, 0), ice.frictionDirection2, "frictionDirection2Alias");
            ice.frictionCombine = PhysicMaterialCombine.Maximum;
            Check.Equal(PhysicMaterialCombine.Maximum, ice.frictionCombine, "frictionCombine");
            ice.dynamicFriction = 0.1f;
            Near(0.1f, ice.dynamicFriction, "dynamicFriction");

            sphere.sharedMaterial = ice;
            Check.True(sphere.sharedMaterial == ice, "sharedMaterial");
            PhysicMaterial own = sphere.material;
            Check.Equal("Ice (Instance)", own.name, "the collider's own copy");
            Check.True(ReferenceEquals(own, sphere.material), "read twice, the same copy");
            Check.True(sphere.sharedMaterial == own, "the copy is the collider's material now");
            sphere.sharedMaterial = null;
            Check.True(sphere.sharedMaterial == null, "cleared");

            NivexEngine.Object.DestroyImmediate(capsule);
            Check.Throws<NullReferenceException>(() => { float h = capsule.height; }, "a destroyed collider");
            Check.Throws<NullReferenceException>(() => { Bounds b = capsule.bounds; }, "a destroyed collider");
            Check.Throws<NullReferenceException>(() => Physics.IgnoreCollision(box, null), "IgnoreCollision with null");
            Drop(go);
            Drop(other);
        }

        static HingeJoint s_Hinge;

        public static HingeJoint MakeHinge()
        {
            GameObject go = new GameObject("Hinged");
            go.AddComponent(typeof(Rigidbody));
            s_Hinge = (HingeJoint)go.AddComponent(typeof(HingeJoint));
            Check.True(go.hingeJoint == s_Hinge && s_Hinge.hingeJoint == s_Hinge, "the hinge shortcuts");
            return s_Hinge;
        }

        public static void ChangeHingeLimits()
        {
            JointLimits limits = s_Hinge.limits;
            limits.min = -30;
            limits.max = 45;
            s_Hinge.limits = limits;
            Check.Equal(-30f, s_Hinge.limits.min, "min");
            Check.Equal(45f, s_Hinge.limits.max, "max");
        }

        public static void JointMembers()
        {
            HingeJoint hinge = s_Hinge;
            JointMotor motor = new JointMotor();
            motor.targetVelocity = 90;
            motor.force = 10;
            motor.freeSpin = true;
            hinge.motor = motor;
            Check.True(hinge.motor.freeSpin, "freeSpin true");
            Check.Equal(90f, hinge.motor.targetVelocity, "targetVelocity");
            Check.Equal(10f, hinge.motor.force, "force");
            motor.freeSpin = false;
            hinge.motor = motor;
            Check.True(!hinge.motor.freeSpin, "freeSpin false");
            JointSpring spring = new JointSpring();
            spring.spring = 5;
            spring.damper = 2;
            spring.targetPosition = 15;
            hinge.spring = spring;
            Check.Equal(15f, hinge.spring.targetPosition, "spring target");
            hinge.useMotor = true;
            Check.True(hinge.useMotor, "useMotor");
            hinge.breakForce = 100;
            Check.Equal(100f, hinge.breakForce, "breakForce");
            hinge.axis = new Vector3(0, 0, 1);
            Near(new Vector3(0, 0, 1), hinge.axis, "axis");

            GameObject other = new GameObject("Other");
            Rigidbody otherBody = (Rigidbody)other.AddComponent(typeof(Rigidbody));
            hinge.connectedBody = otherBody;
            Check.True(hinge.connectedBody == otherBody, "connectedBody");
            hinge.connectedBody = null;
            Check.True(hinge.connectedBody == null, "no connected body");

            SpringJoint springJoint = (SpringJoint)other.AddComponent(typeof(SpringJoint));
            springJoint.maxDistance = 2;
            springJoint.spring = 30;
            Check.Equal(2f, springJoint.maxDistance, "maxDistance");
            Check.Equal(30f, springJoint.spring, "spring");

            NivexEngine.Object.DestroyImmediate(hinge);
            Check.Throws<NullReferenceException>(() => { JointLimits l = hinge.limits; }, "a destroyed joint's limits");
            Check.Throws<NullReferenceException>(() => { bool b = hinge.useMotor; }, "a destroyed joint's flag");
            Check.Throws<NullReferenceException>(() => hinge.breakForce = 1, "a destroyed joint's setter");
        }

        public static void ForcesAndControllers()
        {
            GameObject pushed = new GameObject("Pushed");
            pushed.AddComponent(typeof(Rigidbody));
            ConstantForce force = (ConstantForce)pushed.AddComponent(typeof(ConstantForce));
            Check.True(pushed.constantForce == force, "the constantForce shortcut");
            force.force = new Vector3(0, 10, 0);
            force.relativeTorque = new Vector3(1, 0, 0);
            Near(new Vector3(0, 10, 0), force.force, "force");
            Near(new Vector3(1, 0, 0), force.relativeTorque, "relativeTorque");
            force.force = new Vector3(float.NaN, 0, 0);
            Near(new Vector3(0, 10, 0), force.force, "a NaN force is refused");

            MeshCollider mesh = (MeshCollider)new GameObject("Meshed").AddComponent(typeof(MeshCollider));
            Check.True(mesh.sharedMesh == null && mesh.meshAlias == null, "no mesh");
            mesh.convex = true;
            Check.True(mesh.convex, "convex");

            // Away from what other checks leave in the scene.
            GameObject wall = Box("Wall", new Vector3(203, 1, 0), 0);
            GameObject walker = new GameObject("Walker");
            walker.transform.position = new Vector3(200, 1, 0);
            CharacterController controller = (CharacterController)walker.AddComponent(typeof(CharacterController));
            walker.AddComponent(typeof(ControllerHitReader));
            CollisionFlags flags = controller.Move(new Vector3(5, 0, 0));
            Check.Equal(CollisionFlags.Sides, flags, "a move into the wall");
            Check.Equal(CollisionFlags.Sides, controller.collisionFlags, "the flags of the last move");
            Check.True(!controller.isGrounded, "not grounded");
            Check.True(walker.transform.position.x < 202.5f, "the wall stopped the move");
            Drop(wall);
            controller.radius = 0.25f;
            Near(0.25f, controller.radius, "radius");
            controller.stepOffset = 0.2f;
            Near(0.2f, controller.stepOffset, "stepOffset");
        }

        public static void Wheels()
        {
            GameObject car = new GameObject("Car");
            car.transform.position = new Vector3(-300, 50, 0);
            car.AddComponent(typeof(Rigidbody));
            WheelCollider wheel = (WheelCollider)car.AddComponent(typeof(WheelCollider));
            wheel.radius = 0.4f;
            Near(0.4f, wheel.radius, "radius");
            wheel.motorTorque = 20;
            Near(20, wheel.motorTorque, "motorTorque");
            WheelFrictionCurve curve = wheel.forwardFriction;
            Near(20000, curve.extremumValue, "the default extremum");
            curve.stiffnessFactor = 0.5f;
            wheel.forwardFriction = curve;
            Near(0.5f, wheel.forwardFriction.stiffnessFactor, "stiffnessFactor");
            JointSpring spring = wheel.suspensionSpring;
            spring.spring = 40;
            wheel.suspensionSpring = spring;
            Near(40, wheel.suspensionSpring.spring, "suspension spring");

            WheelHit hit = new WheelHit();
            hit.force = 7;
            hit.forwardSlip = 0.5f;
            Near(7, hit.force, "forwardSlip leaves force");
            Check.True(!wheel.isGrounded, "in the air");
            Check.True(!wheel.GetGroundHit(out hit), "no ground");
            Near(7, hit.force, "the record is left as passed");
            Near(0.5f, hit.forwardSlip, "the record is left as passed");
            Drop(car);
            Check.Throws<NullReferenceException>(() => { float r = wheel.rpm; }, "a destroyed wheel");
        }

        public static void CharacterAndConfigurableJoints()
        {
            GameObject go = new GameObject("Ragdoll");
            go.transform.position = new Vector3(0, -300, 0);
            go.AddComponent(typeof(Rigidbody));
            CharacterJoint character = (CharacterJoint)go.AddComponent(typeof(CharacterJoint));
            SoftJointLimit limit = character.swing1Limit;
            limit.limit = 30;
            limit.bouncinessAlias = 0.5f;
            character.swing1Limit = limit;
            Check.Equal(30f, character.swing1Limit.limit, "swing1Limit");
            Check.Equal(0.5f, character.swing1Limit.bounciness, "bouncinessAlias");
            character.targetAngularVelocity = new Vector3(0, 1, 0);
            Near(new Vector3(0, 1, 0), character.targetAngularVelocity, "targetAngularVelocity");

            GameObject other = new GameObject("Configured");
            other.transform.position = new Vector3(0, -310, 0);
            other.AddComponent(typeof(Rigidbody));
            ConfigurableJoint joint = (ConfigurableJoint)other.AddComponent(typeof(ConfigurableJoint));
            joint.xMotion = ConfigurableJointMotion.Locked;
            joint.angularZMotion = ConfigurableJointMotion.Limited;
            Check.Equal(ConfigurableJointMotion.Locked, joint.xMotion, "xMotion");
            Check.Equal(ConfigurableJointMotion.Free, joint.yMotion, "yMotion stays free");
            Check.Equal(ConfigurableJointMotion.Limited, joint.angularZMotion, "angularZMotion");
            JointDrive drive = joint.angularXDrive;
            drive.mode = JointDriveMode.Position;
            drive.positionSpring = 12;
            joint.angularXDrive = drive;
            Check.Equal(12f, joint.angularXDrive.positionSpring, "angularXDrive");
            Check.Equal(0f, joint.angularYZDrive.positionSpring, "angularYZDrive is its own drive");
            joint.projectionDistance = 0.5f;
            Check.Equal(0.5f, joint.projectionDistance, "projectionDistance");
            joint.configuredInWorldSpace = true;
            Check.True(joint.configuredInWorldSpace, "configuredInWorldSpace");
            joint.targetPosition = new Vector3(1, 2, 3);
            Near(new Vector3(1, 2, 3), joint.targetPosition, "targetPosition");
            Drop(go);
            Drop(other);
            Check.Throws<NullReferenceException>(() => { SoftJointLimit l = joint.linearLimit; }, "a destroyed joint");
        }
        // A mesh from (-0.5, 1, 2) to (1.5, 4, 3) (centre (0.5, 2.5, 2.5),
        // half extents (1, 1.5, 0.5)) under a scale that the fits ignore:
        // they size the collider in the object's own space.
        static GameObject MeshObject(string name, bool withBody)
        {
            GameObject go = new GameObject(name);
            go.transform.localScale = new Vector3(2, 3, 0.5f);
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(-0.5f, 1, 2), new Vector3(1.5f, 4, 3), new Vector3(0, 2, 2.5f) };
            mesh.RecalculateBounds();
            ((MeshFilter)go.AddComponent(typeof(MeshFilter))).sharedMesh = mesh;
            if (withBody)
                go.AddComponent(typeof(Rigidbody));
            return go;
        }

        public static void CollidersAndJointsFitTheMeshBounds()
        {
            Vector3 c = new Vector3(0.5f, 2.5f, 2.5f);
            GameObject go = MeshObject("Box", false);
            BoxCollider box = (BoxCollider)go.AddComponent(typeof(BoxCollider));
            Near(new Vector3(2, 3, 1), box.size, "box size: twice the half extents");
            Near(c, box.center, "box centre");
            Near(new Vector3(4, 9, 0.5f), box.bounds.size, "the box's world bounds are the scaled mesh box");
            Drop(go);

            go = MeshObject("Sphere", false);
            SphereCollider sphere = (SphereCollider)go.AddComponent(typeof(SphereCollider));
            Near(1.5f, sphere.radius, "sphere radius: the largest half extent");
            Near(c, sphere.center, "sphere centre");
            Drop(go);

            go = MeshObject("Capsule", false);
            CapsuleCollider capsule = (CapsuleCollider)go.AddComponent(typeof(CapsuleCollider));
            Near(1, capsule.radius, "capsule radius: the larger of the X and Z half extents");
            Near(3, capsule.height, "capsule height: the box's height");
            Check.Equal(1, capsule.direction, "the capsule stands on Y");
            Near(c, capsule.center, "capsule centre");
            Drop(go);

            go = MeshObject("Ray", false);
            RaycastCollider ray = (RaycastCollider)go.AddComponent(typeof(RaycastCollider));
            Near(1.5f, ray.length, "ray length: half the box's height");
            Near(c, ray.center, "ray start");
            Drop(go);

            go = MeshObject("Wheel", true);
            WheelCollider wheel = (WheelCollider)go.AddComponent(typeof(WheelCollider));
            Near(1.5f, wheel.radius, "wheel radius: the Y half extent");
            Near(0.15f, wheel.suspensionDistance, "suspension: a tenth of the radius");
            Near(c, wheel.center, "wheel centre");
            Near(20000, wheel.forwardFriction.extremumValue, "forward friction");
            Near(10000, wheel.sidewaysFriction.asymptoteValue, "sideways friction");
            Drop(go);

            go = MeshObject("Controller", false);
            CharacterController controller = (CharacterController)go.AddComponent(typeof(CharacterController));
            Near(3, controller.radius, "controller radius: max(c.x + e.x, c.z + e.z)");
            Near(8, controller.height, "controller height: 2 (c.y + e.y)");
            Near(Vector3.zero, controller.center, "the controller keeps its centre");
            Drop(go);

            foreach (Type kind in new Type[] { typeof(HingeJoint), typeof(SpringJoint), typeof(FixedJoint),
                                               typeof(CharacterJoint), typeof(ConfigurableJoint) })
            {
                go = MeshObject(kind.Name, true);
                Joint joint = (Joint)go.AddComponent(kind);
                Near(new Vector3(0, 4, 0), joint.anchor, kind.Name + " anchor: the box's top above the origin");
                Near(new Vector3(1, 0, 0), joint.axis, kind.Name + " axis");
                Drop(go);
            }

            // Without a mesh: the sizes of no bounds.
            go = new GameObject("Bare");
            go.AddComponent(typeof(Rigidbody));
            Joint bare = (Joint)go.AddComponent(typeof(HingeJoint));
            Near(Vector3.zero, bare.anchor, "no bounds, the anchor at the origin");
            Drop(go);
            go = new GameObject("BareController");
            controller = (CharacterController)go.AddComponent(typeof(CharacterController));
            Near(0.5f, controller.radius, "no bounds, controller radius");
            Near(2, controller.height, "no bounds, controller height");
            Drop(go);
        }

        static GameObject s_Ground, s_Faller;

        // A box dropped just above a static floor; both sides keep what they see.
        public static void DropABoxOnTheGround()
        {
            CollisionKeeper.groundSaw = CollisionKeeper.fallerSaw = null;
            s_Ground = new GameObject("Ground");
            BoxCollider floor = (BoxCollider)s_Ground.AddComponent(typeof(BoxCollider));
            floor.size = new Vector3(10, 1, 10);
            s_Ground.AddComponent(typeof(CollisionKeeper));
            s_Faller = new GameObject("Faller");
            s_Faller.transform.position = new Vector3(0, 1.05f, 0);
            s_Faller.AddComponent(typeof(Rigidbody));
            s_Faller.AddComponent(typeof(BoxCollider));
            s_Faller.AddComponent(typeof(CollisionKeeper));
        }

        public static void CollisionsNameTheOtherParty()
        {
            Collision seen = CollisionKeeper.groundSaw, fallerSaw = CollisionKeeper.fallerSaw;
            Check.True(seen != null && fallerSaw != null, "both sides saw the collision");
            Check.True(seen.other is Rigidbody && seen.other == s_Faller.rigidbody, "other: the faller's body");
            Check.True(seen.transform == s_Faller.transform && seen.gameObject == s_Faller, "the body's object");
            Near(-fallerSaw.relativeVelocity, seen.relativeVelocity, "each side sees the other's velocity");
            Check.Equal(seen.relativeVelocity, seen.relativeVelocityAlias, "relativeVelocityAlias");
            Check.Equal(Vector3.zero, seen.legacyVector, "legacyVector");
            Check.True(fallerSaw.other is BoxCollider && fallerSaw.other == s_Ground.collider,
                       "other without a body: the collider");
            Check.True(fallerSaw.rigidbody == null && fallerSaw.transform == s_Ground.transform, "the collider's object");
            Check.Equal(Vector3.zero, fallerSaw.legacyVector, "legacyVector of the other side");

            // The body goes, the collider stays: the record falls back to the collider.
            NivexEngine.Object.DestroyImmediate(s_Faller.rigidbody);
            Check.True(seen.other is BoxCollider && seen.other == s_Faller.collider, "other after the body went");
            Check.True(seen.transform == s_Faller.transform && seen.gameObject == s_Faller, "the collider's object");

            // Neither party is left.
            Drop(s_Faller);
            Drop(s_Ground);
            Check.True(seen.other == null && fallerSaw.other == null, "other of destroyed parties reads null");
            Check.True(seen.rigidbody == null && seen.collider == null, "the parties read null");
            Check.Throws<NullReferenceException>(() => { Transform t = seen.transform; }, "transform without parties");
            Check.Throws<NullReferenceException>(() => { GameObject g = seen.gameObject; }, "gameObject without parties");
            Check.Equal(seen.relativeVelocity, seen.relativeVelocityAlias, "the numbers stay readable");
            CollisionKeeper.groundSaw = CollisionKeeper.fallerSaw = null;
        }
    }

    // Keeps the first collision that its object, "Ground" or "Faller", receives.
    public class CollisionKeeper : MonoBehaviour
    {
        public static Collision groundSaw, fallerSaw;

        void OnCollisionEnter(Collision collision)
        {
            if (gameObject.name == "Ground" && groundSaw == null)
                groundSaw = collision;
            if (gameObject.name == "Faller" && fallerSaw == null)
                fallerSaw = collision;
        }
    }
}

