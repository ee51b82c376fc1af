using System;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Interaction
{
    // The chapters as a player who has done the tutorial sees them on the
    // phone's 480 x 320: the body runs with the profile's tutorial off, which
    // the profile gets back afterwards, and leaves no radial menu open.
    public static class PhoneLevel
    {
        public static void WithTutorialDone(Action body)
        {
            PersistentGameState state = PersistentGameState.Instance;
            state.progress.tutorialPending = false;
            try
            {
                Host.SetScreenSize(480, 320);
                body();
            }
            finally
            {
                state.progress.tutorialPending = true;
                RadialMenu.IsOpen = false;
                RadialMenu.Current = null;
            }
        }
    }
}
