using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A flat image drawn on the screen by the GUI layer, tinted by its colour
    // and grown by its pixel inset.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUITexture : GUIElement
    {
        public GUITexture() { }

        public Color color
        {
            get { Color value; INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_color(ref Color value);

        public extern Texture texture { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Rect pixelInset
        {
            get { Rect value; INTERNAL_get_pixelInset(out value); return value; }
            set { INTERNAL_set_pixelInset(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_pixelInset(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_pixelInset(ref Rect value);
    }
}
