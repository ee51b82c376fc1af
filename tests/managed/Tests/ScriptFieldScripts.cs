using System;
using System.Collections.Generic;
using NivexEngine;

// Scripts whose fields the native script-field serialization tests write,
// read, describe and remap (tests/Runtime/Mono/ScriptFieldTransferTests.cpp).
namespace NivexTests
{
    public enum ByteKind : byte { A, B, C }
    public enum IntKind { X, Y = 7 }
    public enum ShortKind : short { P, Q }

    [Serializable]
    public class Item
    {
        public int id;
        public string label;
    }

    [Serializable]
    public abstract class AbstractItem
    {
        public int id;
    }

    // A field of a class without the serializable bit is skipped.
    public class NotSerializableItem
    {
        public int id;
    }

    // Curve fields: one the script fills, one left null.
    public class CurveFields : MonoBehaviour
    {
        public int before = 3;
        public AnimationCurve curve = new AnimationCurve(new Keyframe(0, 1), new Keyframe(2, 5));
        public AnimationCurve missing;
        public int after = 4;
    }

    // Styles stored with a script: one field and an array inside a nested
    // class. Measure reads each style's native record.
    [Serializable]
    public class StyleShelf
    {
        public GUIStyle[] styles = new GUIStyle[] { new GUIStyle(), new GUIStyle() };
    }

    public class StyleHolder : MonoBehaviour
    {
        public GUIStyle style = new GUIStyle();
        public StyleShelf shelf = new StyleShelf();

        public void Fill()
        {
            style.padding = new GUIEdgeOffsets(7, 5, 3, 1);
            shelf.styles[0].padding = new GUIEdgeOffsets(10, 20, 0, 0);
            shelf.styles[1].fixedWidth = 33f;
        }

        // The stored value changed behind the native record's back.
        public void ChangePaddingUnapplied(int left)
        {
            typeof(GUIEdgeOffsets).GetField("m_Left", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance)
                .SetValue(style.padding, left);
        }

        public string Measure()
        {
            return style.CalcSize("", null).x + " " + shelf.styles[0].CalcSize("", null).x + " " + shelf.styles[1].CalcSize("", null).x;
        }
    }

    // One field of every supported kind in a fixed order, then fields that
    // must not take part.
    public class FieldKinds : MonoBehaviour
    {
        public bool flag;
        public bool[] flags;
        public byte small;
        public int number;
        public float ratio;
        public double precise;
        public string text;
        public string missing;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect rect;
        public Quaternion rotation;
        public Matrix4x4 matrix;
        public Color color;
        public LayerMask mask;
        public ByteKind byteKind;
        public IntKind intKind;
        public int[] numbers;
        public List<Vector3> points;
        public string[] names;
        public FieldKinds target;
        public Item item;
        public Item[] items;

        public static int staticField = 5;
        public readonly int readOnlyField = 6;
        public const int constField = 7;
        [NonSerialized] public int notSerialized = 8;
        public long big;
        public char letter;
        public Color32 color32;
        public NotSerializableItem plain;
        public Dictionary<int, int> table;
        public AbstractItem abstractItem;

        public void Fill()
        {
            flag = true;
            flags = new bool[] { true, false, true, true, false };
            small = 200;
            number = -2;
            ratio = 1.5f;
            precise = 0.25;
            text = "abc";
            missing = null;
            v2 = new Vector2(1, 2);
            v3 = new Vector3(3, 4, 5);
            v4 = new Vector4(6, 7, 8, 9);
            rect = new Rect(10, 11, 12, 13);
            rotation = new Quaternion(14, 15, 16, 17);
            for (int i = 0; i < 16; ++i)
                matrix[i] = i;
            color = new Color(0.5f, 0.25f, 0.125f, 1);
            mask = 0x105;
            byteKind = ByteKind.C;
            intKind = IntKind.Y;
            numbers = new int[] { 1, 2, 3 };
            points = new List<Vector3>(8);
            points.Add(new Vector3(1, 2, 3));
            points.Add(new Vector3(4, 5, 6));
            names = new string[] { "a", "" };
            target = null;
            item = new Item();
            item.id = 9;
            item.label = "it";
            items = new Item[] { new Item(), new Item() };
            items[0].id = 1;
            items[1].id = 2;
            big = 1;
            letter = 'x';
        }

        public void GrowItems()
        {
            items = new Item[] { new Item(), new Item(), new Item() };
        }

        public string Describe()
        {
            return string.Format("{0} {1} {2} {3} {4} {5} [{6}] {7} {8} {9} {10} {11} {12} {13} {14} {15} {16} {17} {18}",
                flag, string.Join(",", Array.ConvertAll(flags, b => b ? "1" : "0")), small, number, ratio, precise,
                text, missing == null ? "null" : "[" + missing + "]", v3.y, rect.height, matrix[7], mask.value,
                byteKind, intKind, string.Join(",", Array.ConvertAll(numbers, n => n.ToString())),
                points.Count + "/" + points[1].z, names.Length, item.label, items.Length + ":" + items[1].id);
        }
    }

    public class PrivateFields : MonoBehaviour
    {
        private int hidden = 1;
        [SerializeField] private int shown = 2;
        protected int guarded = 3;
        [SerializeField] protected int guardedShown = 4;
        public int open = 5;
    }

    [SerializePrivateVariables]
    public class PrivateFieldsBase : MonoBehaviour
    {
        private int baseHidden = 1;
    }

    // The base's attribute does not reach the derived class's private fields.
    public class PrivateFieldsDerived : PrivateFieldsBase
    {
        private int derivedHidden = 2;
        public int derivedOpen = 3;
    }

    public class UnsupportedEnumScript : MonoBehaviour
    {
        public ShortKind shortKind;
        public ShortKind[] shortKinds;
        public int after = 4;
    }

    // Nesting: Link holds a further Link, so a chain reaches the depth limit.
    [Serializable]
    public class Link
    {
        public int value;
        public Link next;
        public int tail;
    }

    [Serializable]
    public class Chain1 { public int v = 1; public Chain2 next; public int tail = 11; }
    [Serializable]
    public class Chain2 { public int v = 2; public Chain3 next; public int tail = 12; }
    [Serializable]
    public class Chain3 { public int v = 3; public Chain4 next; public int tail = 13; }
    [Serializable]
    public class Chain4 { public int v = 4; public Chain5 next; public int tail = 14; }
    [Serializable]
    public class Chain5 { public int v = 5; public Chain6 next; public int tail = 15; }
    [Serializable]
    public class Chain6 { public int v = 6; public Chain7 next; public int tail = 16; }
    [Serializable]
    public class Chain7 { public int v = 7; public Chain8 next; public int tail = 17; }
    [Serializable]
    public class Chain8 { public int v = 8; public Chain9 next; public int tail = 18; }
    [Serializable]
    public class Chain9 { public int v = 9; public int tail = 19; }

    public class NestingScript : MonoBehaviour
    {
        public Link self;
        public Chain1 chain;
        public NestingScript own;
    }

    // References between script components and to engine objects, for
    // loading, cloning and remapping.
    public class Enemy : MonoBehaviour
    {
        public Enemy partner;
        public Enemy[] others;
        public List<Enemy> squad;
        public GameObject where;
        public Item item;
        public int health = 10;

        public bool PartnerIs(Enemy other) { return object.ReferenceEquals(partner, other); }
        public int OthersCount() { return others == null ? -1 : others.Length; }
        public Enemy Other(int index) { return others[index]; }
    }

    public class BaseEnemy : MonoBehaviour
    {
        public int baseValue = 1;
    }

    public class DerivedEnemy : BaseEnemy
    {
        public int derivedValue = 2;
    }
}
