using System;
using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    public interface IObjectModelProbe
    {
        int Probe();
    }

    public class ProbeScript : MonoBehaviour, IObjectModelProbe
    {
        public int Probe() { return 7; }
    }

    public class DerivedProbeScript : ProbeScript
    {
    }

    public class OtherScript : MonoBehaviour
    {
    }

    // The object model against the real engine: names, null semantics,
    // cloning, component queries, tags and the bad calls' exceptions.
    public static class ObjectModelTests
    {
        static GameObject Cube()
        {
            return GameObject.CreatePrimitive(3);
        }

        [Test]
        public static void ToStringNamesTheObjectAndDestroyedGivesNull()
        {
            GameObject cube = Cube();
            Check.Equal("Cube (NivexEngine.GameObject)", cube.ToString(), "game object");
            Check.Equal("Cube (NivexEngine.Transform)", cube.transform.ToString(), "component");
            Check.True(cube && cube != null, "live");
            Object.DestroyImmediate(cube);
            Check.Equal("null", cube.ToString(), "destroyed");
            Check.True(!cube && cube == null, "destroyed equals null");
            Check.True(cube.Equals(null) && cube.Equals("not an engine object"), "Equals compares with null");
        }

        [Test]
        public static void InstantiateClonesWithNameAndPose()
        {
            GameObject cube = Cube();
            GameObject child = new GameObject("Child");
            child.transform.parent = cube.transform;
            GameObject clone = (GameObject)Object.Instantiate(cube);
            Check.Equal("Cube(Clone)", clone.name, "clone name");
            Check.True(clone != cube && clone.GetInstanceID() != cube.GetInstanceID(), "a new object");
            Check.Equal(1, clone.transform.childCount, "children copied");
            Check.True(clone.transform.GetChild(0) != child.transform, "child is a copy");

            GameObject placed = (GameObject)Object.Instantiate(cube, new Vector3(1f, 2f, 3f), Quaternion.Euler(0f, 90f, 0f));
            Check.True(placed.transform.position == new Vector3(1f, 2f, 3f), "placed position");
            Check.True(Quaternion.Angle(placed.transform.rotation, Quaternion.Euler(0f, 90f, 0f)) < 0.01f, "placed rotation");

            Check.Throws<ArgumentException>(() => Object.Instantiate(null), "Instantiate(null)");
            Check.Throws<ArgumentException>(() => Object.Instantiate(null, Vector3.zero, Quaternion.identity), "Instantiate(null, pose)");
            Object.DestroyImmediate(cube);
            Check.Throws<NullReferenceException>(() => Object.Instantiate(cube), "destroyed source");
            Object.DestroyImmediate(clone);
            Object.DestroyImmediate(placed);
        }

        [Test]
        public static void CreatePrimitiveOfEachKindAndUnknownKinds()
        {
            string[] names = { "Sphere", "Capsule", "Cylinder", "Cube", "Plane" };
            for (int kind = 0; kind < names.Length; ++kind)
            {
                GameObject primitive = GameObject.CreatePrimitive(kind);
                Check.Equal(names[kind], primitive.name, "kind " + kind);
                Check.True(primitive.collider != null && primitive.transform != null, "collider and transform of " + names[kind]);
                Object.DestroyImmediate(primitive);
            }
            Check.True(GameObject.CreatePrimitive(5) == null, "kind 5");
            Check.True(GameObject.CreatePrimitive(-1) == null, "kind -1");
        }

        [Test]
        public static void NewGameObjectHasTransformAndDefaultName()
        {
            GameObject unnamed = new GameObject();
            Check.Equal("New Game Object", unnamed.name, "default name");
            GameObject named = new GameObject("Named", typeof(ProbeScript));
            Check.True(named.transform != null && named.GetComponent<ProbeScript>() != null, "transform and listed component");
            named.name = "Renamed";
            Check.Equal("Renamed", named.name, "set name");
            Check.True(!named.isStatic, "isStatic");
            named.isStatic = true;
            Check.True(!named.isStatic, "isStatic ignores writes");
            Object.DestroyImmediate(unnamed);
            Object.DestroyImmediate(named);
        }

        [Test]
        public static void ComponentQueriesFindScriptsByBaseClassAndInterface()
        {
            GameObject go = new GameObject("Queries");
            OtherScript other = go.AddComponent<OtherScript>();
            DerivedProbeScript derived = go.AddComponent<DerivedProbeScript>();
            Check.True(other != null && derived != null, "scripts added");
            Check.True(go.GetComponent(typeof(IObjectModelProbe)) == derived, "interface");
            Check.True(go.GetComponent<ProbeScript>() == derived, "base script class");
            Check.Equal(7, ((IObjectModelProbe)derived.GetComponent(typeof(IObjectModelProbe))).Probe(), "through the component");
            Check.True(go.GetComponent("DerivedProbeScript") == derived, "by script name");
            Check.True(go.GetComponent("Transform") == go.transform, "by engine class name");
            Check.True(go.GetComponent("NoSuchThing") == null, "unknown name");
            Check.True(go.GetComponent(typeof(Camera)) == null, "engine class not present");

            Component[] all = go.GetComponents(typeof(MonoBehaviour));
            Check.Equal(typeof(Component[]), all.GetType(), "untyped array");
            Check.Equal(2, all.Length, "both scripts");
            Check.True(all[0] == other && all[1] == derived, "component order");
            ProbeScript[] typed = go.GetComponents<ProbeScript>();
            Check.Equal(1, typed.Length, "typed");
            Check.Equal(3, go.GetComponents(typeof(Component)).Length, "every component");

            Check.True(go.AddComponent(typeof(Transform)) == null, "a second Transform is refused");
            Check.Equal(1, go.GetComponents(typeof(Transform)).Length, "still one Transform");
            Object.DestroyImmediate(go);
        }

        [Test]
        public static void HierarchyQueriesSkipInactiveObjectsButNotTheirChildren()
        {
            GameObject root = new GameObject("Root");
            GameObject middle = new GameObject("Middle");
            GameObject leaf = new GameObject("Leaf");
            middle.transform.parent = root.transform;
            leaf.transform.parent = middle.transform;
            ProbeScript middleProbe = middle.AddComponent<ProbeScript>();
            ProbeScript leafProbe = leaf.AddComponent<ProbeScript>();
            middle.active = false;

            Check.True(root.GetComponentInHierarchy(typeof(ProbeScript)) == leafProbe, "inactive middle skipped");
            ProbeScript[] active = root.GetComponentsInHierarchy<ProbeScript>();
            Check.Equal(1, active.Length, "active only");
            ProbeScript[] every = root.GetComponentsInHierarchy<ProbeScript>(true);
            Check.Equal(2, every.Length, "include inactive");
            Check.True(every[0] == middleProbe && every[1] == leafProbe, "pre-order");

            root.SetActiveWithChildren(false);
            Check.True(!root.active && !leaf.active, "all switched off");
            root.SetActiveWithChildren(true);
            Check.True(root.active && middle.active && leaf.active, "all switched on");
            Object.DestroyImmediate(root);
        }

        [Test]
        public static void TagsAndLayers()
        {
            GameObject go = new GameObject("Tagged");
            Check.Equal("Untagged", go.tag, "default tag");
            NivexException undefined = Check.Throws<NivexException>(() => go.CompareTag("nope"), "CompareTag");
            Check.Equal("Tag: nope is not defined!", undefined.Message, "message");
            Check.Equal("Tag: nope is not defined!", Check.Throws<NivexException>(() => go.tag = "nope", "set_tag").Message, "set message");
            Check.Throws<NivexException>(() => GameObject.FindGameObjectWithTag("nope"), "find undefined");

            Check.True(GameObject.FindGameObjectWithTag("Untagged") == null, "the untagged list is not searched");
            Check.Equal(0, GameObject.FindGameObjectsWithTag("Untagged").Length, "none untagged");

            go.tag = "Player";
            Check.True(go.CompareTag("Player") && go.transform.CompareTag("Player"), "CompareTag");
            Check.True(!go.CompareTag("Untagged"), "other tag");
            Check.True(GameObject.FindGameObjectWithTag("Player") == go, "found by tag");
            GameObject[] players = GameObject.FindGameObjectsWithTag("Player");
            Check.Equal(typeof(GameObject[]), players.GetType(), "array of GameObject");
            Check.Equal(1, players.Length, "one player");
            go.active = false;
            Check.True(GameObject.FindGameObjectWithTag("Player") == null, "inactive objects are not found");
            go.active = true;

            go.layer = 9;
            Check.Equal(9, go.layer, "layer");
            go.layer = 40;
            Check.Equal(9, go.layer, "out-of-range layer refused");
            Object.DestroyImmediate(go);
        }

        [Test]
        public static void FindByPath()
        {
            GameObject root = new GameObject("PathRoot");
            GameObject arm = new GameObject("Arm");
            GameObject hand = new GameObject("Hand");
            arm.transform.parent = root.transform;
            hand.transform.parent = arm.transform;
            Check.True(GameObject.Find("PathRoot/Arm/Hand") == hand, "GameObject.Find");
            Check.True(GameObject.Find("PathRoot/Nothing") == null, "missing path");
            Check.True(root.transform.Find("Arm/Hand") == hand.transform, "Transform.Find");
            Check.True(hand.transform.Find("..") == arm.transform, "parent step");
            Check.True(root.transform.FindChildNamed("Missing") == null, "missing child");
            Object.DestroyImmediate(root);
        }

        [Test]
        public static void HideFlagsKeepFourBitsAndHideFromTheSceneQueries()
        {
            GameObject go = new GameObject("HiddenFromFind");
            OtherScript script = go.AddComponent<OtherScript>();
            go.hideFlags = 0x1F;
            Check.Equal(15, go.hideFlags, "four bits stored");
            Check.Equal(15, script.hideFlags, "passed on to the components");
            go.hideFlags = 4;
            Check.Equal(0, Object.FindObjectsOfType(typeof(OtherScript)).Length, "hidden from FindObjectsOfType");
            Check.Equal(0, Object.FindObjectsOfTypeIncludingAssets(typeof(OtherScript)).Length, "and from the asset query");
            Check.Equal(1, Object.FindObjectsOfTypeAll(typeof(OtherScript)).Length, "but not from FindObjectsOfTypeAll");
            go.hideFlags = 0;
            Check.Equal(1, Object.FindObjectsOfType(typeof(OtherScript)).Length, "found again");
            Object.DestroyImmediate(go);
        }

        [Test]
        public static void FindFirstObjectOfTypeWithoutInstancesIsNull()
        {
            Check.True(Object.FindFirstObjectOfType(typeof(OtherScript)) == null, "no instances");
            GameObject go = new GameObject("Findable");
            OtherScript script = go.AddComponent<OtherScript>();
            Check.True(Object.FindFirstObjectOfType(typeof(OtherScript)) == script, "one instance");
            Object[] found = Object.FindObjectsOfType(typeof(OtherScript));
            Check.Equal(typeof(OtherScript[]), found.GetType(), "array of the type");
            Object.DestroyImmediate(go);
            Check.Equal(0, Object.FindObjectsOfType(typeof(OtherScript)).Length, "destroyed");
        }
    }

    public static class TransformTests
    {
        static bool Near(Vector3 a, Vector3 b)
        {
            return (a - b).magnitude < 1e-4f;
        }

        static bool Near(Quaternion a, Quaternion b)
        {
            return Quaternion.Angle(a, b) < 0.01f;
        }

        [Test]
        public static void ChildIndexOutOfRangeRaises()
        {
            GameObject parent = new GameObject("Parent");
            new GameObject("Child").transform.parent = parent.transform;
            Transform t = parent.transform;
            Check.Equal("Child", t.GetChild(0).name, "child 0");
            Check.Equal("Transform child out of bounds", Check.Throws<NivexException>(() => t.GetChild(t.childCount), "GetChild(childCount)").Message, "message");
            Check.Throws<NivexException>(() => t.GetChild(-1), "GetChild(-1)");
            Check.Throws<NullReferenceException>(() => t.IsChildOf(null), "IsChildOf(null)");
            Object.DestroyImmediate(parent);
        }

        [Test]
        public static void LocalEulerAnglesAreDegrees()
        {
            GameObject go = new GameObject("Euler");
            Transform t = go.transform;
            t.localEulerAngles = new Vector3(0f, 90f, 0f);
            Check.True(Near(t.localRotation, Quaternion.AngleAxis(90f, Vector3.up)), "90 degrees about y");
            Check.True(Near(t.localEulerAngles, new Vector3(0f, 90f, 0f)), "read back");
            t.localRotation = new Quaternion(0f, 0f, 0f, 0f);
            Check.True(t.localRotation == Quaternion.identity, "a zero quaternion is stored as identity");
            t.localRotation = new Quaternion(0f, 2f, 0f, 0f);
            Check.True(Mathf.Abs(t.localRotation.y - 1f) < 1e-6f, "stored normalized");
            Object.DestroyImmediate(go);
        }

        [Test]
        public static void LookAtAndRotateAroundDegenerateInputsChangeNothing()
        {
            GameObject go = new GameObject("Looker");
            Transform t = go.transform;
            t.position = new Vector3(1f, 2f, 3f);
            t.rotation = Quaternion.Euler(10f, 20f, 30f);
            Quaternion before = t.rotation;
            t.LookAt(t.position);
            Check.True(t.rotation == before, "LookAt of own position");
            t.RotateAround(Vector3.zero, 1f);
            Check.True(t.rotation == before, "RotateAround with a zero axis");
            t.RotateAroundLocal(Vector3.zero, 1f);
            Check.True(t.rotation == before, "RotateAroundLocal with a zero axis");
            t.LookAt((Transform)null);
            Check.True(t.rotation == before, "LookAt a null target");

            t.rotation = Quaternion.identity;
            t.LookAt(t.position + new Vector3(1f, 0f, 0f));
            Check.True(Near(t.forward, new Vector3(1f, 0f, 0f)), "looks along +x");
            t.LookAt(t.position + new Vector3(0f, 5f, 0f));
            Check.True(Near(t.forward, new Vector3(0f, 1f, 0f)), "looking straight up still turns");
            Object.DestroyImmediate(go);
        }

        [Test]
        public static void RotateInSelfAndWorldSpace()
        {
            GameObject parent = new GameObject("RotParent");
            GameObject child = new GameObject("RotChild");
            child.transform.parent = parent.transform;
            parent.transform.rotation = Quaternion.Euler(0f, 90f, 0f);
            Transform t = child.transform;

            t.Rotate(new Vector3(0f, 0f, 30f));
            Check.True(Near(t.localRotation, Quaternion.Euler(0f, 0f, 30f)), "self: local rotation");
            t.localRotation = Quaternion.identity;
            t.Rotate(new Vector3(30f, 0f, 0f), 0);
            // rotation * (inverse(rotation) * q * rotation) turns about the world axes.
            Check.True(Near(t.rotation, Quaternion.Euler(30f, 0f, 0f) * Quaternion.Euler(0f, 90f, 0f)), "world space");
            Check.True(!Near(t.localRotation, Quaternion.Euler(30f, 0f, 0f)), "not about the local axes");

            t.localRotation = Quaternion.identity;
            t.Rotate(new Vector3(1f, 0f, 0f), 90f, 0);
            Check.True(Near(t.rotation, Quaternion.AngleAxis(90f, new Vector3(1f, 0f, 0f)) * Quaternion.Euler(0f, 90f, 0f)), "axis in world space");

            GameObject orbiter = new GameObject("Orbiter");
            orbiter.transform.position = new Vector3(1f, 0f, 0f);
            orbiter.transform.RotateAround(Vector3.zero, Vector3.up, 90f);
            Check.True(Near(orbiter.transform.position, new Vector3(0f, 0f, -1f)), "orbit position");
            Check.True(Near(orbiter.transform.rotation, Quaternion.AngleAxis(90f, Vector3.up)), "orbit rotation");

            orbiter.transform.rotation = Quaternion.identity;
            orbiter.transform.Translate(new Vector3(0f, 0f, 1f));
            Check.True(Near(orbiter.transform.position, new Vector3(0f, 0f, 0f)), "translate in self space");
            orbiter.transform.rotation = Quaternion.Euler(0f, 90f, 0f);
            orbiter.transform.Translate(new Vector3(0f, 0f, 1f));
            Check.True(Near(orbiter.transform.position, new Vector3(1f, 0f, 0f)), "self space follows the rotation");
            orbiter.transform.Translate(new Vector3(0f, 0f, 1f), 0);
            Check.True(Near(orbiter.transform.position, new Vector3(1f, 0f, 1f)), "world space");
            orbiter.transform.Translate(new Vector3(0f, 0f, 1f), (Transform)null);
            Check.True(Near(orbiter.transform.position, new Vector3(1f, 0f, 2f)), "null relative transform is world space");

            Object.DestroyImmediate(parent);
            Object.DestroyImmediate(orbiter);
        }

        [Test]
        public static void PointsDirectionsAndHierarchy()
        {
            GameObject parent = new GameObject("Space");
            GameObject child = new GameObject("SpaceChild");
            parent.transform.position = new Vector3(10f, 0f, 0f);
            parent.transform.localScale = new Vector3(2f, 2f, 2f);
            child.transform.parent = parent.transform;
            Check.True(Near(child.transform.position, Vector3.zero), "world pose kept on parenting");
            Check.True(Near(child.transform.localPosition, new Vector3(-5f, 0f, 0f)), "local position under a scaled parent");
            Check.True(Near(parent.transform.TransformPoint(1f, 0f, 0f), new Vector3(12f, 0f, 0f)), "TransformPoint");
            Check.True(Near(parent.transform.InverseTransformPoint(new Vector3(12f, 0f, 0f)), new Vector3(1f, 0f, 0f)), "InverseTransformPoint");
            Check.True(Near(parent.transform.lossyScale, new Vector3(2f, 2f, 2f)), "lossy scale");
            Check.True(Near(child.transform.lossyScale, new Vector3(1f, 1f, 1f)), "world scale kept on parenting");
            Check.True(child.transform.root == parent.transform && parent.transform.root == parent.transform, "root");
            Check.True(child.transform.IsChildOf(parent.transform) && child.transform.IsChildOf(child.transform), "IsChildOf");
            Check.True(!parent.transform.IsChildOf(child.transform), "not a child of its child");
            Check.True(Near(parent.transform.localToWorldMatrix.MultiplyPoint(new Vector3(1f, 0f, 0f)), new Vector3(12f, 0f, 0f)), "matrix");

            GameObject gone = new GameObject("Gone");
            Transform goneTransform = gone.transform;
            Object.DestroyImmediate(gone);
            child.transform.parent = goneTransform;
            Check.True(child.transform.parent == null, "a destroyed parent detaches");
            child.transform.parent = parent.transform;

            parent.transform.DetachChildren();
            Check.Equal(0, parent.transform.childCount, "detached");
            Check.True(child.transform.parent == null, "no parent");
            Check.True(Near(child.transform.position, Vector3.zero), "world pose kept on detaching");
            Object.DestroyImmediate(parent);
            Object.DestroyImmediate(child);
        }

        [Test]
        public static void EnumeratorSeesChildrenAddedWhileItRuns()
        {
            GameObject parent = new GameObject("Enumerated");
            new GameObject("First").transform.parent = parent.transform;
            List<string> seen = new List<string>();
            foreach (Transform child in parent.transform)
            {
                seen.Add(child.name);
                if (seen.Count == 1)
                    new GameObject("Added").transform.parent = parent.transform;
            }
            Check.Equal("First,Added", string.Join(",", seen.ToArray()), "children seen");

            seen.Clear();
            foreach (Transform child in parent.transform)
            {
                seen.Add(child.name);
                Object.DestroyImmediate(parent.transform.GetChild(parent.transform.childCount - 1).gameObject);
            }
            Check.Equal("First", string.Join(",", seen.ToArray()), "ends early when children go");
            Object.DestroyImmediate(parent);
        }
    }
}
