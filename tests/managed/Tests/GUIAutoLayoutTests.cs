using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;

namespace NivexTests
{
    // Two scripts with layouts of their own.
    public class LayoutScriptA : MonoBehaviour
    {
        public static Action<int> s_Body;
        void OnGUI() { if (s_Body != null) s_Body(Event.current.rawType); }
    }

    public class LayoutScriptB : MonoBehaviour
    {
        public static Action<int> s_Body;
        void OnGUI() { if (s_Body != null) s_Body(Event.current.rawType); }
    }

    // Automatic layout through the GUI manager: items and groups measured and
    // placed, record and replay, and the front end's controls and gaps.
    public static class GUIAutoLayoutTests
    {
        const int MouseDown = 0, Repaint = 7, Layout = 8, Used = 12;
        const BindingFlags Any = BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static | BindingFlags.Instance;

        static object Get(object target, string name)
        {
            Type type = target as Type ?? target.GetType();
            object instance = target is Type ? null : target;
            FieldInfo field = type.GetField(name, Any);
            if (field != null)
                return field.GetValue(instance);
            return type.GetProperty(name, Any).GetValue(instance, null);
        }

        static object Call(Type type, string name, params object[] args)
        {
            try { return type.GetMethod(name, Any).Invoke(null, args); }
            catch (TargetInvocationException e) { throw e.InnerException; }
        }

        // An option of any kind, as only the engine's factories make them.
        static GUIAutoLayoutOption Option(int kind, object value)
        {
            return (GUIAutoLayoutOption)Activator.CreateInstance(typeof(GUIAutoLayoutOption), Any, null, new object[] { kind, value }, null);
        }

        static int CurrentGroupEntries()
        {
            object current = Get(typeof(GUIAutoLayoutState), "current");
            return ((IList)Get(Get(current, "currentGroup"), "entries")).Count;
        }

        // A style that neither stretches nor has margins, or one with the
        // given margins.
        static GUIStyle Fixed(int margin = 0)
        {
            GUIStyle s = new GUIStyle();
            s.stretchWidth = false;
            s.margin = new GUIEdgeOffsets(margin, margin, margin, margin);
            return s;
        }

        // Runs `body` in a layout pass and a repaint and returns
        // the rectangles it noted with `Note` during the repaint.
        static List<Rect> s_Noted = new List<Rect>();
        static int s_Type;
        static void Note(Rect r) { if (s_Type == Repaint) s_Noted.Add(r); }

        static List<Rect> Placed(Action body)
        {
            s_Noted.Clear();
            WithScreen(() => GUIControlTests.WithScript(type => { s_Type = type; body(); }, () => Native.GUIRepaint()));
            return new List<Rect>(s_Noted);
        }

        // The screen the layout tests run on, in the host's orientation.
        const int kScreenWidth = 320, kScreenHeight = 480;

        static void WithScreen(Action action)
        {
            int w = Screen.width, h = Screen.height;
            Native.SetScreenPhysicalSize(kScreenWidth, kScreenHeight, false);
            Check.Equal(kScreenWidth, Screen.width, "the layout's screen width");
            try { action(); }
            finally { Native.SetScreenPhysicalSize(w, h, false); }
        }

        static void Row(float width, Action items)
        {
            GUIAutoLayout.BeginRow(GUIAutoLayout.WidthOption(width));
            items();
            GUIAutoLayout.EndRow();
        }

        static string Show(List<Rect> rects)
        {
            List<string> parts = new List<string>();
            foreach (Rect r in rects)
                parts.Add(r.x + "," + r.y + "," + r.width + "," + r.height);
            return string.Join(" | ", parts.ToArray());
        }

        // ------------------------------------------------------------------
        // Items and groups.

        [Test]
        public static void GroupsMeasureAndPlaceTheirItems()
        {
            GUIStyle stretchy = Fixed();
            GUIStyle padded = Fixed();
            padded.padding = new GUIEdgeOffsets(2, 3, 0, 0);
            GUIStyle emptyBox = new GUIStyle();
            emptyBox.padding = new GUIEdgeOffsets(3, 4, 5, 6);
            GUIStyle emptyFixed = new GUIStyle(emptyBox);
            emptyFixed.fixedWidth = 70f;
            emptyFixed.fixedHeight = 40f;
            GUIStyle wrapped = new GUIStyle();
            wrapped.wordWrap = true;
            GUIStyle cell = Fixed();
            cell.fixedWidth = 20f;
            cell.fixedHeight = 10f;
            var cases = new[] {
                new { name = "row 150: both halfway", body = (Action)(() => Row(150, () => {
                        Note(GUIAutoLayoutState.GetRect(50, 100, 10, 10, Fixed()));
                        Note(GUIAutoLayoutState.GetRect(50, 100, 10, 10, Fixed())); })),
                      expect = "0,0,75,10 | 75,0,75,10" },
                new { name = "row 300: both at their maximum", body = (Action)(() => Row(300, () => {
                        Note(GUIAutoLayoutState.GetRect(50, 100, 10, 10, Fixed()));
                        Note(GUIAutoLayoutState.GetRect(50, 100, 10, 10, Fixed())); })),
                      expect = "0,0,100,10 | 100,0,100,10" },
                new { name = "row 300: the stretching one takes the rest", body = (Action)(() => Row(300, () => {
                        Note(GUIAutoLayoutState.GetRect(50, 100, 10, 10, Fixed(), GUIAutoLayout.StretchWidthOption(true)));
                        Note(GUIAutoLayoutState.GetRect(50, 100, 10, 10, Fixed())); })),
                      expect = "0,0,200,10 | 200,0,100,10" },
                new { name = "a flexible gap outweighs a stretching item 10000 to 1", body = (Action)(() => Row(10101, () => {
                        Note(GUIAutoLayoutState.GetRect(100, 100, 10, 10, Fixed(), GUIAutoLayout.StretchWidthOption(true)));
                        GUIAutoLayout.FlexibleGap();
                        Note(GUIAutoLayoutState.GetRect(0, 0, 10, 10, Fixed())); })),
                      expect = "0,0,101,10 | 10101,0,0,10" },
                new { name = "positions round halves to even, the sum does not, nothing across", body = (Action)(() => Row(12.5f, () => {
                        Note(GUIAutoLayoutState.GetRect(10.5f, 10.5f, 7.5f, 7.5f, Fixed()));
                        Note(GUIAutoLayoutState.GetRect(1, 1, 7.5f, 7.5f, Fixed()));
                        Note(GUIAutoLayoutState.GetRect(1, 1, 7.5f, 7.5f, Fixed())); })),
                      expect = "0,0,10,7.5 | 10,0,1,7.5 | 12,0,1,7.5" },
                new { name = "margins 5 and 8 collapse to 8", body = (Action)(() => Row(28, () => {
                        Note(GUIAutoLayoutState.GetRect(10, 10, 10, 10, Fixed(5)));
                        Note(GUIAutoLayoutState.GetRect(10, 10, 10, 10, Fixed(8))); })),
                      expect = "0,5,10,10 | 18,8,10,10" },
                new { name = "outer margins: up to the parent without a style, into the padding with one", body = (Action)(() => {
                        GUIAutoLayout.BeginRow();
                        Note(GUIAutoLayoutState.GetRect(10, 10, 10, 10, Fixed(5)));
                        GUIAutoLayout.EndRow();
                        GUIAutoLayout.BeginRow(padded);
                        Note(GUIAutoLayoutState.GetRect(10, 10, 10, 10, Fixed(5)));
                        GUIAutoLayout.EndRow();
                        GUIAutoLayout.BeginRow();
                        Note(GUIAutoLayoutState.GetRect(10, 10, 10, 10, Fixed()));
                        GUIAutoLayout.EndRow(); }),
                      expect = "5,0,10,10 | 5,20,10,10 | 0,35,10,10" },
                new { name = "a plain group with a height option pads its width", body = (Action)(() => {
                        GUIAutoLayout.BeginRow(GUIAutoLayout.HeightOption(20));
                        GUIAutoLayoutState.GetRect(10, 10, 10, 10, Fixed(5));
                        GUIAutoLayout.EndRow();
                        Note(GUIAutoLayoutState.GetLastRect()); }),
                      expect = "0,0,20,20" },
                new { name = "a column clamps fixed items and spans stretching ones", body = (Action)(() => {
                        GUIAutoLayout.BeginColumn(GUIAutoLayout.WidthOption(200));
                        Note(GUIAutoLayoutState.GetRect(50, 100, 10, 10, Fixed()));
                        Note(GUIAutoLayoutState.GetRect(50, 100, 10, 10, stretchy, GUIAutoLayout.StretchWidthOption(true)));
                        GUIAutoLayout.EndColumn(); }),
                      expect = "0,0,100,10 | 0,10,200,10" },
                new { name = "an empty styled group is its padding, fixed size or not", body = (Action)(() => {
                        GUIAutoLayout.BeginRow(emptyBox);
                        GUIAutoLayout.EndRow();
                        Note(GUIAutoLayoutState.GetLastRect());
                        GUIAutoLayout.BeginRow(emptyFixed);
                        GUIAutoLayout.EndRow();
                        Note(GUIAutoLayoutState.GetLastRect()); }),
                      expect = "0,0,7,11 | 0,11,7,11" },
                new { name = "an aspect item of ratio 2 placed 300 wide is 150 high", body = (Action)(() => {
                        GUIAutoLayout.BeginColumn(GUIAutoLayout.WidthOption(300));
                        Note(GUIAutoLayoutState.GetAspectRect(2f));
                        GUIAutoLayout.EndColumn(); }),
                      expect = "0,0,300,150" },
                new { name = "5 grid cells in 2 columns make 3 rows", body = (Action)(() => {
                        GUIAutoLayout.ChoiceGrid(0, new string[] { "a", "b", "c", "d", "e" }, 2, cell);
                        Note(GUIAutoLayoutState.GetLastRect()); }),
                      expect = "0,0,40,30" },
            };
            foreach (var c in cases)
                Check.Equal(c.expect, Show(Placed(c.body)), c.name);

            // Wrapped text follows its width, but a maximum-height option holds.
            Func<GUIAutoLayoutOption[], float> height = options => Placed(() => {
                GUIAutoLayout.BeginColumn(GUIAutoLayout.HeightOption(200), GUIAutoLayout.WidthOption(100));
                GUIAutoLayout.Label("some words that wrap", wrapped, options);
                Note(GUIAutoLayoutState.GetLastRect());
                GUIAutoLayout.EndColumn();
            })[0].height;
            Check.Equal(100f, height(new GUIAutoLayoutOption[] { GUIAutoLayout.MaxHeightOption(100) }), "the maximum-height option is kept");
            Check.True(height(null) < 100f, "without it the text's own height");
        }

        [Test]
        public static void BadSizesGiveFiniteRectangles()
        {
            var cases = new[] {
                new { name = "NaN and negative limits", body = (Action)(() => {
                        Note(GUIAutoLayoutState.GetRect(float.NaN, -5, -1, float.NaN));
                        Note(GUIAutoLayoutState.GetRect(10, 10, GUIAutoLayout.WidthOption(float.NaN), GUIAutoLayout.HeightOption(-3))); }) },
                new { name = "infinite sizes and ratios", body = (Action)(() => {
                        Note(GUIAutoLayoutState.GetRect(float.PositiveInfinity, float.PositiveInfinity, 1, 1));
                        Note(GUIAutoLayoutState.GetAspectRect(0f));
                        Note(GUIAutoLayoutState.GetAspectRect(float.NaN)); }) },
                new { name = "stretch weights up to int.MaxValue", body = (Action)(() => Row(300, () => {
                        for (int i = 0; i < 3; i++)
                            Note(GUIAutoLayoutState.GetRect(1, 2, 1, 1, GUIAutoLayout.StretchWidthOption(true), Option(6, int.MaxValue)));
                        Note(GUIAutoLayoutState.GetRect(1, 2, 1, 1, Option(6, -7))); })) },
                new { name = "a fixed area and a window at NaN", body = (Action)(() => {
                        GUIAutoLayout.BeginFixedArea(new Rect(float.NaN, float.PositiveInfinity, float.NaN, -5));
                        Note(GUIAutoLayoutState.GetRect(5, 5, 5, 5, Fixed()));
                        GUIAutoLayout.EndFixedArea();
                        GUIAutoLayout.Window(4, new Rect(float.NaN, float.NaN, float.NaN, float.NaN), id => Note(GUIAutoLayoutState.GetRect(5, 5, 5, 5, Fixed())), "w"); }) },
                new { name = "10,000 flexible gaps", body = (Action)(() => Row(300, () => {
                        for (int i = 0; i < 10000; i++)
                            GUIAutoLayout.FlexibleGap();
                        Note(GUIAutoLayoutState.GetRect(5, 5, 5, 5, Fixed())); })) },
            };
            foreach (var c in cases)
            {
                List<Rect> rects = Placed(c.body);
                Check.True(rects.Count > 0, c.name + ": placed");
                foreach (Rect r in rects)
                {
                    bool finite = !float.IsNaN(r.x + r.y + r.width + r.height) && !float.IsInfinity(r.x + r.y + r.width + r.height);
                    Check.True(finite && r.width >= 0 && r.height >= 0, c.name + ": " + Show(rects));
                }
            }
        }

        // ------------------------------------------------------------------
        // Record and replay.

        [Test]
        public static void LayoutAndUsedEventsGetPlaceholdersAndUsedEventsStillMakeGroups()
        {
            Rect onLayout = new Rect(), gridOnLayout = new Rect(), afterUse = new Rect(), gridAfterUse = new Rect();
            int entriesBefore = -1, entriesAfter = -1, entriesAfterGroup = -1;
            bool groupPushed = false;
            WithScreen(() => GUIControlTests.WithScript(type => {
                Rect r = GUIAutoLayoutState.GetRect(10, 10);
                if (type == Layout)
                {
                    onLayout = r;
                    gridOnLayout = GridRect();
                }
                if (type == MouseDown)
                {
                    Event.current.Use();
                    entriesBefore = CurrentGroupEntries();
                    afterUse = GUIAutoLayoutState.GetRect(20, 20);
                    gridAfterUse = GridRect();
                    entriesAfter = CurrentGroupEntries();
                    GUIAutoLayout.BeginColumn();
                    groupPushed = CurrentGroupEntries() == 0;
                    GUIAutoLayout.EndColumn();
                    entriesAfterGroup = CurrentGroupEntries();
                }
            }, () => GUIControlTests.Send(MouseDown, 1, 1)));
            Rect placeholder = new Rect(0, 0, 1, 1);
            Check.Equal(placeholder, onLayout, "a reservation on the layout event");
            Check.Equal(new Rect(0, 0, 0, 0), gridOnLayout, "the grid reservation on the layout event");
            Check.Equal(placeholder, afterUse, "a reservation on a used event");
            Check.Equal(placeholder, gridAfterUse, "the grid reservation on a used event");
            Check.Equal(entriesBefore, entriesAfter, "a used event records nothing");
            Check.True(groupPushed, "a group begun on a used event becomes the current group");
            Check.Equal(entriesBefore + 1, entriesAfterGroup, "and is recorded in its parent");
        }

        static Rect GridRect()
        {
            Type grid = typeof(GUIAutoLayoutState).Assembly.GetType("NivexEngine.GUIAutoLayoutGridItem");
            return (Rect)Call(grid, "GetRect", new GUIControlContent[] { new GUIControlContent("x") }, 1, GUIStyle.none, null);
        }

        [Test]
        public static void TheScreenRootStartsAtTheOriginAndIsNoWiderThanItsItems()
        {
            var cases = new[] {
                new { name = "nothing asked for", body = (Action)(() => {}), root = "0,0,0,0" },
                new { name = "a stretching item of at most 100", body = (Action)(() => Note(GUIAutoLayoutState.GetRect(10, 100, 5, 5))), root = "0,0,100,5" },
                new { name = "an item wider than the screen", body = (Action)(() => Note(GUIAutoLayoutState.GetRect(10, 1000, 5, 5))), root = "0,0," + kScreenWidth + ",5" },
            };
            foreach (var c in cases)
            {
                object root = null;
                List<Rect> noted = Placed(() => {
                    c.body();
                    if (s_Type == Repaint)
                        root = Get(Get(typeof(GUIAutoLayoutState), "current"), "currentGroup");
                });
                Check.Equal(c.root, Show(new List<Rect> { (Rect)Get(root, "placedRect") }), c.name + ": the root");
                if (noted.Count > 0)
                    Check.Equal(((Rect)Get(root, "placedRect")).width, noted[0].width, c.name + ": the item spans it");
            }
        }

        // The two layout passes nothing calls yet, and the tree's debug text.
        [Test]
        public static void TheFullScreenAndFixedWidthPassesAndTheDebugText()
        {
            float height = -1;
            Rect fullScreen = new Rect(), toWidth = new Rect();
            string text = null;
            WithScreen(() => GUIControlTests.WithScript(type => {
                GUIAutoLayout.BeginColumn();
                GUIAutoLayoutState.GetRect(10, 100, 30, 30, Fixed());
                GUIAutoLayoutState.GetRect(10, 100, 12, 12, Fixed());
                GUIAutoLayout.EndColumn();
                if (type != Layout)
                    return;
                object root = Get(Get(typeof(GUIAutoLayoutState), "current"), "currentGroup");
                Call(typeof(GUIAutoLayoutState), "LayoutFullScreen");
                fullScreen = (Rect)Get(root, "placedRect");
                height = (float)Call(typeof(GUIAutoLayoutState), "LayoutToWidth", 60f);
                toWidth = (Rect)Get(root, "placedRect");
                text = root.ToString();
            }, () => Native.GUIRepaint()));
            Check.Equal(new Rect(0, 0, kScreenWidth, kScreenHeight), fullScreen, "the full screen, whatever the items' maxima");
            Check.Equal(60f, toWidth.width, "placed at the width given");
            Check.Equal(42f, height, "which gives the root's minimum height");
            string[] lines = text.Split('\n');
            Check.True(lines.Length == 6 && lines[1].StartsWith("    GUIAutoLayoutGroup") && lines[2].StartsWith("        GUIAutoLayoutItem")
                       && lines[4] == "    }" && lines[5] == "}",
                       "groups list their items indented, each group closed: " + text);
        }

        [Test]
        public static void ReplaysThatDifferFromTheLayoutFail()
        {
            var cases = new[] {
                new { name = "past a group's end", body = (Action<int>)(type => {
                        GUIAutoLayoutState.GetRect(10, 10);
                        if (type == Repaint)
                            GUIAutoLayoutState.GetRect(10, 10); }),
                      parts = new[] { "item 1", "recorded 1 items", "repaint" } },
                new { name = "a group where an item was recorded", body = (Action<int>)(type => {
                        if (type == Layout)
                            GUIAutoLayoutState.GetRect(10, 10);
                        else
                            GUIAutoLayout.BeginRow(); }),
                      parts = new[] { "plain item", "repaint" } },
                new { name = "a second replay without a layout event", body = (Action<int>)(type => {
                        GUIAutoLayoutState.GetRect(10, 10);
                        if (type == Repaint)
                        {
                            Call(typeof(GUIAutoLayoutState), "Begin", (int)Get(typeof(GUIUtility), "s_OwnerInstanceID"));
                            GUIAutoLayoutState.GetRect(10, 10);
                        } }),
                      parts = new[] { "item 1", "recorded 1 items" } },
            };
            foreach (var c in cases)
            {
                string message = null;
                WithScreen(() => GUIControlTests.WithScript(type => {
                    try { c.body(type); }
                    catch (ArgumentException e) { if (type == Repaint) message = e.Message; }
                }, () => Native.GUIRepaint()));
                Check.True(message != null, c.name + ": raises an argument error");
                foreach (string part in c.parts)
                    Check.True(message.Contains(part), c.name + ": \"" + message + "\" names " + part);
            }
            Check.Throws<ArgumentException>(() => Call(typeof(GUIAutoLayoutState), "CreateGroup", typeof(string)), "a class that is not a group");

            // Errors raised into the script on the layout event itself.
            var raised = new[] {
                new { name = "an end without a begin", body = (Action)(() => GUIAutoLayout.EndColumn()), error = typeof(InvalidOperationException) },
                new { name = "a width given as an int", body = (Action)(() => GUIAutoLayoutState.GetRect(10, 10, Option(0, 5))), error = typeof(InvalidCastException) },
                new { name = "a stretch given as a float", body = (Action)(() => GUIAutoLayoutState.GetRect(10, 10, Option(6, 1f))), error = typeof(InvalidCastException) },
            };
            foreach (var c in raised)
            {
                Type seen = null;
                List<Rect> after = new List<Rect>();
                bool broken = true;
                WithScreen(() => GUIControlTests.WithScript(type => {
                    if (type == Layout && broken)
                    {
                        try { c.body(); }
                        catch (Exception e) { seen = e.GetType(); }
                        broken = false;
                        return;
                    }
                    Rect r = GUIAutoLayoutState.GetRect(10, 10);
                    if (type == Repaint)
                        after.Add(r);
                }, () => { Native.GUIRepaint(); Native.GUIRepaint(); }));
                Check.Equal(c.error, seen, c.name);
                Check.Equal("0,0,10,10", Show(after), c.name + ": the next layout event starts afresh");
            }
        }

        [Test]
        public static void TwoScriptsKeepTheirOwnTrees()
        {
            List<Rect> a = new List<Rect>(), b = new List<Rect>();
            GameObject host = new GameObject("two layouts");
            LayoutScriptA.s_Body = type => { Rect r = GUIAutoLayoutState.GetRect(10, 10, 20, 20); if (type == Repaint) a.Add(r); };
            LayoutScriptB.s_Body = type => {
                GUIAutoLayout.Gap(7);
                Rect r = GUIAutoLayoutState.GetRect(30, 30, 40, 40);
                if (type == Repaint) b.Add(r);
            };
            host.AddComponent(typeof(LayoutScriptA));
            host.AddComponent(typeof(LayoutScriptB));
            try { WithScreen(() => { Native.GUIRepaint(); Native.GUIRepaint(); }); }
            finally
            {
                LayoutScriptA.s_Body = LayoutScriptB.s_Body = null;
                NivexEngine.Object.DestroyImmediate(host);
            }
            Check.Equal("0,0,10,20 | 0,0,10,20", Show(a), "the first script's rectangles");
            Check.Equal("0,7,30,40 | 0,7,30,40", Show(b), "the second script's, after its own gap");
        }

        // ------------------------------------------------------------------
        // Front end.

        [Test]
        public static void GapsAndFlexibleGapsTakeRoomAlongTheGroup()
        {
            Check.Equal("0,0,0,10 | 0,0,10,0", Show(Placed(() => {
                GUIAutoLayout.BeginColumn();
                GUIAutoLayout.Gap(10);
                Note(GUIAutoLayoutState.GetLastRect());
                GUIAutoLayout.EndColumn();
                GUIAutoLayout.BeginRow();
                GUIAutoLayout.Gap(10);
                Rect inRow = GUIAutoLayoutState.GetLastRect();
                GUIAutoLayout.EndRow();
                Note(new Rect(inRow.x, 0, inRow.width, inRow.height));
            })), "a gap of 10 in a column and in a row");
            Rect centred = Placed(() => Row(300, () => {
                GUIAutoLayout.FlexibleGap();
                GUIAutoLayout.Button("centred", GUIAutoLayout.WidthOption(100));
                Note(GUIAutoLayoutState.GetLastRect());
                GUIAutoLayout.FlexibleGap();
            }))[0];
            Check.Equal(new Vector2(100, 100), new Vector2(centred.x, centred.width), "two flexible gaps centre a fixed button");
        }

        [Test]
        public static void ControlsAreSizedByTheStylesTheirFamilyMeasuresWith()
        {
            GUIStyle wide = new GUIStyle();
            wide.fixedWidth = 77f;
            List<Rect> inputs = Placed(() => {
                GUIAutoLayout.PasswordInput("abc", '*', wide, GUIAutoLayout.StretchWidthOption(false));
                Note(GUIAutoLayoutState.GetLastRect());
                GUIAutoLayoutState.GetRect(new GUIControlContent("abc"), GUI.skin.textField, GUIAutoLayout.StretchWidthOption(false));
                Note(GUIAutoLayoutState.GetLastRect());
            });
            Check.Equal(inputs[1].width, inputs[0].width, "a password input is sized as a text field");
            Check.True(inputs[0].width != 77f, "not with the style it draws with");

            // Segment styles told apart by their fixed widths and margins.
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            GUIStyle seg = Fixed(), left = Fixed(), mid = Fixed(), right = Fixed();
            seg.name = "seg"; left.name = "segleft"; mid.name = "segmid"; right.name = "segright";
            left.fixedWidth = 50f; left.margin = new GUIEdgeOffsets(100, 100, 0, 0);
            mid.fixedWidth = 20f; mid.margin = new GUIEdgeOffsets(3, 4, 0, 0);
            right.fixedWidth = 30f; right.margin = new GUIEdgeOffsets(5, 6, 0, 0);
            skin.customStyles = new GUIStyle[] { seg, left, mid, right };
            try
            {
                List<Rect> bar = Placed(() => {
                    GUI.skin = skin;
                    GUIAutoLayout.SegmentBar(0, new string[] { "a", "b" }, skin.GetStyle("seg"));
                    Note(GUIAutoLayoutState.GetLastRect());
                });
                // 2 x the widest (30) + the first style's left margin, the gap
                // between middle and last, and the last's right margin.
                Check.Equal(60f + 100f + 5f + 6f, bar[0].width, "two segments are measured with the middle and last styles");
            }
            finally { NivexEngine.Object.DestroyImmediate(skin); }
        }

        [Test]
        public static void AStyledRowDrawsItsBoxInEveryEvent()
        {
            GUIStyle boxed = new GUIStyle();
            var idsAfter = new Dictionary<string, int>();
            WithScreen(() => GUIControlTests.WithScript(type => {
                string kind = type == Layout ? "layout" : type == Repaint ? "repaint" : "other";
                GUIAutoLayout.BeginRow();
                idsAfter[kind + " plain"] = GUIUtility.GetControlID(0, 2);
                GUIAutoLayout.EndRow();
                GUIAutoLayout.BeginRow(boxed);
                idsAfter[kind + " boxed"] = GUIUtility.GetControlID(0, 2);
                GUIAutoLayout.EndRow();
            }, () => Native.GUIRepaint()));
            foreach (string kind in new[] { "layout", "repaint" })
                Check.Equal(idsAfter[kind + " plain"] + 2, idsAfter[kind + " boxed"], kind + ": the box took a control ID");
        }

        [Test]
        public static void TheGameScreensNamesAreTheSameControls()
        {
            string[] texts = new string[4];
            float[] values = new float[4];
            List<Rect> rects = Placed(() => {
                texts[0] = GUIAutoLayout.TextField("ab");
                Note(GUIAutoLayoutState.GetLastRect());
                texts[1] = GUIAutoLayout.TextInput("ab");
                Note(GUIAutoLayoutState.GetLastRect());
                texts[2] = GUIAutoLayout.TextArea("cd");
                Note(GUIAutoLayoutState.GetLastRect());
                texts[3] = GUIAutoLayout.TextBlock("cd");
                Note(GUIAutoLayoutState.GetLastRect());
                values[0] = GUIAutoLayout.HorizontalSlider(3f, 0f, 10f);
                Note(GUIAutoLayoutState.GetLastRect());
                values[1] = GUIAutoLayout.HorizontalValueSlider(3f, 0f, 10f);
                Note(GUIAutoLayoutState.GetLastRect());
                values[2] = GUIAutoLayout.VerticalSlider(4f, 0f, 10f);
                Note(GUIAutoLayoutState.GetLastRect());
                values[3] = GUIAutoLayout.VerticalValueSlider(4f, 0f, 10f);
                Note(GUIAutoLayoutState.GetLastRect());
            });
            for (int i = 0; i < 4; i++)
            {
                Check.Equal(rects[2 * i + 1].width, rects[2 * i].width, "pair " + i + ": the same width");
                Check.Equal(rects[2 * i + 1].height, rects[2 * i].height, "pair " + i + ": the same height");
            }
            Check.True(texts[0] == texts[1] && texts[2] == texts[3], "the same texts");
            Check.True(values[0] == values[1] && values[2] == values[3], "the same values");
        }

        [Test]
        public static void AScrollGroupAsksLittleOfItsParentAndPlacesItsContentWhole()
        {
            object group = null, parent = null;
            List<Rect> rects = Placed(() => Row(200, () => {
                GUIAutoLayout.BeginColumn();
                parent = Get(Get(typeof(GUIAutoLayoutState), "current"), "currentGroup");
                GUIAutoLayout.BeginScrollView(Vector2.zero);
                group = Get(Get(typeof(GUIAutoLayoutState), "current"), "currentGroup");
                Note(GUIAutoLayoutState.GetRect(500, 500, 10, 10, Fixed()));
                GUIAutoLayout.EndScrollView();
                Note(GUIAutoLayoutState.GetLastRect());
                GUIAutoLayout.EndColumn();
            }));
            Check.Equal(32f, (float)Get(parent, "minimumWidth"), "the minimum width it reports to its parent");
            Check.True((bool)Get(group, "showHorizontalBar"), "it shows its horizontal bar");
            Check.Equal(500f, (float)Get(group, "viewWidth"), "its view is as wide as the content");
            Check.Equal(500f, rects[0].width, "the content is placed 500 wide");
            Check.Equal(200f, rects[1].width, "in a view of 200");
        }

        [Test]
        public static void AScrollViewOnANamedBackgroundTakesTheBarsNamedAfterIt()
        {
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            GUIStyle fancy = new GUIStyle(), fancyBar = new GUIStyle(), plain = new GUIStyle();
            fancy.name = "fancy";
            fancyBar.name = "fancyverticalscrollbar";
            plain.name = "plain";
            skin.customStyles = new GUIStyle[] { fancy, fancyBar, plain };
            var bars = new Dictionary<string, object[]>();
            try
            {
                Placed(() => {
                    GUI.skin = skin;
                    foreach (string name in new[] { "fancy", "plain" })
                    {
                        GUIAutoLayout.BeginScrollView(Vector2.zero, skin.GetStyle(name));
                        object group = Get(Get(typeof(GUIAutoLayoutState), "current"), "currentGroup");
                        bars[name] = new object[] { Get(group, "verticalBarStyle"), Get(group, "horizontalBarStyle") };
                        GUIAutoLayout.EndScrollView();
                    }
                });
                Check.True(bars["fancy"][0] == fancyBar, "the background's own vertical bar");
                Check.True(bars["fancy"][1] == skin.horizontalScrollbar, "the skin's horizontal one where the background has none");
                Check.True(bars["plain"][0] == skin.verticalScrollbar && bars["plain"][1] == skin.horizontalScrollbar, "the skin's bars");
            }
            finally { NivexEngine.Object.DestroyImmediate(skin); }
        }

        [Test]
        public static void AFixedAreaIsPlacedAtItsRectangleAndClipsWhatOverflows()
        {
            Rect area = new Rect(), visible = new Rect();
            List<Rect> rects = Placed(() => {
                GUIAutoLayout.BeginFixedArea(new Rect(10, 20, 50, 40));
                object group = Get(Get(typeof(GUIAutoLayoutState), "current"), "currentGroup");
                Note(GUIAutoLayoutState.GetRect(100, 100, 10, 10, Fixed()));
                if (s_Type == Repaint)
                {
                    area = (Rect)Get(group, "placedRect");
                    visible = GUIClip.visibleRect;
                }
                GUIAutoLayout.EndFixedArea();
                Note(GUIAutoLayoutState.GetRect(5, 5, 5, 5, Fixed()));
            });
            Check.Equal(new Rect(10, 20, 50, 40), area, "the area is its rectangle, whatever its content");
            Check.Equal("0,0,100,10 | 0,0,5,5", Show(rects), "content in the area's coordinates; the screen's own tree after it");
            Check.Equal(new Rect(0, 0, 50, 40), visible, "what overflows is cut at the area's edge");
        }

        [Test]
        public static void EndingAFixedAreaOnAUsedEventLeavesTheStackAndTheClip()
        {
            int before = -1, afterBegin = -1, afterEnd = -1;
            Rect clipInside = new Rect(), clipAfter = new Rect();
            WithScreen(() => GUIControlTests.WithScript(type => {
                if (type != MouseDown)
                    return;
                Event.current.Use();
                object stack = Get(Get(typeof(GUIAutoLayoutState), "current"), "groupStack");
                Func<int> count = () => (int)Get(stack, "Count");
                before = count();
                GUIAutoLayout.BeginFixedArea(new Rect(10, 20, 50, 40));
                afterBegin = count();
                clipInside = GUIClip.topmostRect;
                GUIAutoLayout.EndFixedArea();
                afterEnd = count();
                clipAfter = GUIClip.topmostRect;
                GUI.EndClipArea();
            }, () => GUIControlTests.Send(MouseDown, 1, 1)));
            Check.Equal(before + 1, afterBegin, "beginning pushes a group on a used event");
            Check.Equal(afterBegin, afterEnd, "ending pops nothing");
            Check.Equal(clipInside, clipAfter, "and leaves the clip area open");
        }

        [Test]
        public static void ALayoutWindowIsWidenedToItsContent()
        {
            var cases = new[] {
                new { name = "narrower than its content", width = 20f, widened = true },
                new { name = "wide enough", width = 300f, widened = false },
            };
            foreach (var c in cases)
            {
                List<Rect> returned = new List<Rect>();
                GUIStyle windowStyle = null;
                WithScreen(() => GUIControlTests.WithScript(type => {
                    windowStyle = GUI.skin.window;
                    Rect r = GUIAutoLayout.Window(3, new Rect(50, 50, c.width, 200), id => GUIAutoLayoutState.GetRect(100, 100, 10, 10, Fixed()), "w");
                    if (type == Repaint)
                        returned.Add(r);
                }, () => { Native.GUIRepaint(); Native.GUIRepaint(); }));
                float content = 100f + Mathf.Max(windowStyle.padding.left, 0) + Mathf.Max(windowStyle.padding.right, 0);
                float expected = c.widened ? content : c.width;
                Check.Equal(expected, returned[0].width, c.name + ": the declaration after the layout returns the layout's width");
                Check.Equal(new Vector2(50, 50), new Vector2(returned[0].x, returned[0].y), c.name + ": at its place");
                Check.Equal(expected, returned[1].width, c.name + ": and so does the next frame's");
            }
        }

        [Test]
        public static void AWindowKeepsItsTreeWhicheverScriptDeclaresIt()
        {
            GameObject host = new GameObject("window owners");
            List<Rect> inside = new List<Rect>();
            bool aDeclares = true;
            GUIWindowCallback content = id => {
                GUIAutoLayout.Gap(4);
                Rect r = GUIAutoLayoutState.GetRect(30, 30, 10, 10, Fixed());
                if (Event.current.rawType == Repaint)
                    inside.Add(r);
            };
            LayoutScriptA.s_Body = type => { if (aDeclares) GUIAutoLayout.Window(9, new Rect(0, 0, 100, 100), content, "A"); };
            LayoutScriptB.s_Body = type => { if (!aDeclares) GUIAutoLayout.Window(9, new Rect(0, 0, 100, 100), content, "B"); };
            host.AddComponent(typeof(LayoutScriptA));
            host.AddComponent(typeof(LayoutScriptB));
            object cacheA = null, cacheB = null;
            try
            {
                WithScreen(() => {
                    Native.GUIRepaint();
                    cacheA = ((IDictionary)Get(typeof(GUIAutoLayoutState), "windowCaches"))[9];
                    aDeclares = false;
                    Native.GUIRepaint();
                    cacheB = ((IDictionary)Get(typeof(GUIAutoLayoutState), "windowCaches"))[9];
                });
            }
            finally
            {
                LayoutScriptA.s_Body = LayoutScriptB.s_Body = null;
                NivexEngine.Object.DestroyImmediate(host);
            }
            Check.True(cacheA != null && cacheA == cacheB, "one cache under the window's ID");
            Check.Equal(2, inside.Count, "the window ran in both frames");
            Check.Equal(inside[0], inside[1], "with the same placement");
        }

        // ------------------------------------------------------------------
        // Deep nesting.

        [Test]
        public static void NoMoreThanAThousandGroupsAreOpenAtOnce()
        {
            int begun = 0;
            string message = null;
            Placed(() => {
                if (s_Type != Layout)
                    return;
                try
                {
                    for (int i = 0; i < 1001; i++)
                    {
                        GUIAutoLayout.BeginColumn();
                        begun++;
                    }
                }
                catch (ArgumentException e) { message = e.Message; }
            });
            Check.Equal(1000, begun, "a thousand groups open");
            Check.True(message != null && message.Contains("1000"), "the next one names the limit: " + message);

            // 5,000 nested columns: each pass ends with one logged error, the
            // frame goes on and the next event starts from a fresh root.
            GameObject witness = new GameObject("witness");
            witness.AddComponent(typeof(GUIWitnessScript));
            bool deep = true;
            List<Rect> later = new List<Rect>();
            try
            {
                WithScreen(() => GUIControlTests.WithScript(type => {
                    if (deep)
                    {
                        for (int i = 0; i < 5000; i++)
                            GUIAutoLayout.BeginColumn();
                        for (int i = 0; i < 5000; i++)
                            GUIAutoLayout.EndColumn();
                    }
                    Rect r = GUIAutoLayoutState.GetRect(10, 10, 10, 10);
                    if (type == Repaint)
                        later.Add(r);
                }, () => {
                    GUIWitnessScript.s_Calls = 0;
                    List<string> log = LogRecorder.Capture(() => Native.GUIRepaint());
                    Check.Equal(2, log.Count, "one error for the layout event and one for the repaint: " + string.Join("\n", log.ToArray()));
                    foreach (string entry in log)
                        Check.True(entry.Contains("1000"), "the limit is named: " + entry);
                    Check.True(GUIWitnessScript.s_Calls > 0, "the other script still ran");
                    deep = false;
                    Native.GUIRepaint();
                }));
            }
            finally { NivexEngine.Object.DestroyImmediate(witness); }
            Check.Equal("0,0,10,10", Show(later), "the next pass lays out from a fresh root");
        }
    }
}
