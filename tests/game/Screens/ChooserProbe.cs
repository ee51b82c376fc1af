using NivexEngine;

namespace NivexGameTests.Screens
{
    // Draws the intro's language chooser and start button, which no screen
    // of the game shows.
    public class ChooserProbe : MonoBehaviour
    {
        public IntroScreen intro;

        void OnGUI()
        {
            intro.DrawLanguageChooser();
            intro.DrawStartButton(new Rect(400f, 260f, 70f, 40f));
        }
    }
}
