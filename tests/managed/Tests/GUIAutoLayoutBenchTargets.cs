using System;
using System.Reflection;
using NivexEngine;

namespace NivexTests
{
    // The layout benchmark's menu (bench/GUIAutoLayoutBench.cpp): 100
    // controls, 50 buttons and 50 labels, placed by rows and columns, the same
    // controls at fixed rectangles, nothing, or 50 buttons at fixed rectangles
    // (the repaint log's benchmark).
    public class LayoutBenchMenu : MonoBehaviour
    {
        public const int Empty = 0, Fixed = 1, Laid = 2, Buttons = 3;
        public static int s_Mode;

        void OnGUI()
        {
            if (s_Mode == Fixed)
            {
                for (int row = 0; row < 10; row++)
                    for (int i = 0; i < 5; i++)
                    {
                        GUI.Button(new Rect(4 + i * 100, 4 + row * 24, 48, 20), "Button");
                        GUI.Label(new Rect(54 + i * 100, 4 + row * 24, 48, 20), "Label");
                    }
            }
            else if (s_Mode == Buttons)
            {
                for (int row = 0; row < 10; row++)
                    for (int i = 0; i < 5; i++)
                        GUI.Button(new Rect(4 + i * 100, 4 + row * 24, 96, 20), "Button");
            }
            else if (s_Mode == Laid)
            {
                GUIAutoLayout.BeginColumn();
                for (int row = 0; row < 10; row++)
                {
                    GUIAutoLayout.BeginRow();
                    for (int i = 0; i < 5; i++)
                    {
                        GUIAutoLayout.Button("Button");
                        GUIAutoLayout.Label("Label");
                    }
                    GUIAutoLayout.EndRow();
                }
                GUIAutoLayout.EndColumn();
            }
        }
    }

    public static class GUIAutoLayoutBenchTargets
    {
        const BindingFlags Inside = BindingFlags.NonPublic | BindingFlags.Instance;

        public static GameObject MakeMenu(int mode)
        {
            LayoutBenchMenu.s_Mode = mode;
            GameObject menu = new GameObject("layout bench menu");
            menu.AddComponent(typeof(LayoutBenchMenu));
            return menu;
        }

        public static void DropMenu(GameObject menu)
        {
            NivexEngine.Object.DestroyImmediate(menu);
        }

        // A row group of `count` items of widths 10 to 19, and its four
        // layout steps bound once.
        public static Action[] MakeRow(int count)
        {
            Assembly engine = typeof(GUIAutoLayoutState).Assembly;
            Type groupType = engine.GetType("NivexEngine.GUIAutoLayoutGroup");
            Type itemType = engine.GetType("NivexEngine.GUIAutoLayoutItem");
            object row = Activator.CreateInstance(groupType, true);
            groupType.GetField("vertical", Inside).SetValue(row, false);
            MethodInfo add = groupType.GetMethod("Add", Inside);
            ConstructorInfo make = itemType.GetConstructor(Inside, null, new Type[] { typeof(float), typeof(float), typeof(float), typeof(float), typeof(GUIStyle) }, null);
            for (int i = 0; i < count; i++)
            {
                float w = 10 + i % 10;
                add.Invoke(row, new object[] { make.Invoke(new object[] { w, w * 2, 10f, 10f, GUIStyle.none }) });
            }
            MethodInfo placeH = groupType.GetMethod("PlaceHorizontally", Inside);
            MethodInfo placeV = groupType.GetMethod("PlaceVertically", Inside);
            Action<float, float> h = (Action<float, float>)Delegate.CreateDelegate(typeof(Action<float, float>), row, placeH);
            Action<float, float> v = (Action<float, float>)Delegate.CreateDelegate(typeof(Action<float, float>), row, placeV);
            return new Action[] {
                (Action)Delegate.CreateDelegate(typeof(Action), row, groupType.GetMethod("MeasureWidth", Inside)),
                () => h(0f, 20000f),
                (Action)Delegate.CreateDelegate(typeof(Action), row, groupType.GetMethod("MeasureHeight", Inside)),
                () => v(0f, 10f),
            };
        }

        public static void MeasureAndPlace(Action[] steps)
        {
            for (int i = 0; i < steps.Length; i++)
                steps[i]();
        }

        public static float[] MakeWidths(int count)
        {
            float[] widths = new float[count];
            for (int i = 0; i < count; i++)
                widths[i] = 10 + i % 10;
            return widths;
        }

        public static float SumWidths(float[] widths)
        {
            float sum = 0f;
            for (int i = 0; i < widths.Length; i++)
                sum += widths[i];
            return sum;
        }
    }
}
