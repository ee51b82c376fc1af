using NivexEngine;

namespace NivexGameTests.Screens
{
    // The showcase's controls with its ornament arithmetic written out on
    // floats: the late-bound operators are all that differs.
    public class PlainShowcase : SkinShowcase
    {
        public override void DrawBar(object width)
        {
            float segments = Mathf.Floor((float)width - 152f) / 22f;
            GUIAutoLayout.BeginRow();
            GUIAutoLayout.Label("", "BarStart");
            for (float count = 0f; count < segments; count += 1f)
                GUIAutoLayout.Label("", "BarMiddle");
            GUIAutoLayout.Label("", "BarEnd");
            GUIAutoLayout.EndRow();
        }

        public override void DrawTitleOrnaments(object width)
        {
            float half = (float)width / 2f;
            GUI.Label(new Rect(half - 64f, 18f, 0f, 0f), "", "TitleLeft");
            GUI.Label(new Rect(half - 27f, 3f, 0f, 0f), "", "TitleMiddle");
            GUI.Label(new Rect(half + 20f, 12f, 0f, 0f), "", "TitleRight");
        }

        public override void DrawCornerOrnaments(object a, object b)
        {
            GUI.Label(new Rect((float)a - 120f, (float)b - 115f, 0f, 0f), "", "CornerUpper");
            GUI.Label(new Rect((float)a - 114f, (float)b - 83f, 0f, 0f), "", "CornerLower");
        }

        public override void DrawSideOrnaments(object a, object b)
        {
            GUI.Label(new Rect((float)a - 3f, (float)(int)b - 10f, 0f, 0f), "", "SideUpper");
            GUI.Label(new Rect((float)a - 22f, (float)(int)b - 9f, 0f, 0f), "", "SideLower");
        }
    }

    // Five rows of plain laid-out labels where the upgrade screen lays out
    // its rows.
    public class PlainRows : MonoBehaviour
    {
        public GUISkin skin;

        void OnGUI()
        {
            GUI.skin = skin;
            GUI.matrix = ScreenBase.CanvasMatrix();
            GUIAutoLayout.BeginFixedArea(new Rect(120f, 110f, 720f, 440f));
            for (int row = 0; row < 5; ++row)
            {
                GUIAutoLayout.BeginRow();
                GUIAutoLayout.Label("Damage +10%", GUIAutoLayout.WidthOption(300f));
                GUIAutoLayout.Label("0", GUIAutoLayout.WidthOption(80f));
                GUIAutoLayout.EndRow();
            }
            GUIAutoLayout.EndFixedArea();
        }
    }

    // What bench/GameScreensBench.cpp times: 1000 late-bound bar and title
    // computations against the same float arithmetic written out; GUI frames
    // (the GUI manager's layout and repaint passes) of the showcase against
    // the same controls on plain floats, and of the upgrade screen against
    // five rows of plain labels. The Intro's story stops drawing meanwhile.
    public static class ScreensBenchTargets
    {
        const int Calls = 1000;

        public static float LateBoundOps()
        {
            float sum = 0f;
            for (int i = 0; i < Calls; ++i)
            {
                object width = 350f + (i & 7);
                object segments = LateBound.Op("op_Division", Mathf.Floor(LateBound.ToFloat(LateBound.Op("op_Subtraction", width, 152))), 22);
                object half = LateBound.Op("op_Division", width, 2);
                object left = LateBound.Op("op_Subtraction", half, 64);
                if (LateBound.ToBool(LateBound.Op("op_LessThan", 0, segments)))
                    sum += LateBound.ToFloat(left);
            }
            return sum;
        }

        public static float PlainOps()
        {
            float sum = 0f;
            for (int i = 0; i < Calls; ++i)
            {
                float width = 350f + (i & 7);
                float segments = Mathf.Floor(width - 152f) / 22f;
                float left = width / 2f - 64f;
                if (0f < segments)
                    sum += left;
            }
            return sum;
        }

        // The game's skin, which the Intro's story holds.
        static GUISkin Skin()
        {
            foreach (Object skin in Resources.FindObjectsOfTypeAll(typeof(GUISkin)))
            {
                if (skin.name == "GameSkin")
                    return (GUISkin)skin;
            }
            return null;
        }

        static GameObject Make(System.Type type)
        {
            GUISkin skin = Skin();
            if (StoryScreen.Instance != null)
                StoryScreen.Instance.enabled = false;
            GameObject holder = new GameObject("Screens bench");
            Component made = holder.AddComponent(type);
            if (made is SkinShowcase)
                ((SkinShowcase)made).skin = skin;
            else if (made is ScreenBase)
                ((ScreenBase)made).skin = skin;
            else if (made is PlainRows)
                ((PlainRows)made).skin = skin;
            return holder;
        }

        public static GameObject MakeShowcase(int plain)
        {
            return Make(plain != 0 ? typeof(PlainShowcase) : typeof(SkinShowcase));
        }

        public static GameObject MakeUpgradeRows(int plain)
        {
            return Make(plain != 0 ? typeof(PlainRows) : typeof(UpgradeScreen));
        }

        public static void Drop(GameObject holder)
        {
            Object.DestroyImmediate(holder);
            if (StoryScreen.Instance != null)
                StoryScreen.Instance.enabled = true;
        }
    }
}
