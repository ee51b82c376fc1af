using System.Runtime.InteropServices;

namespace NivexEngine
{
    // The record GUI.DrawTexture and Graphics.DrawTexture hand to the native
    // draw, by reference: its field order is part of the boundary (the engine
    // compares the runtime's offsets with its native twin at start-up).
    [StructLayout(LayoutKind.Sequential)]
    internal struct DrawTextureArguments
    {
        public Rect screenRect;
        public Texture texture;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public Material mat;
    }
}
