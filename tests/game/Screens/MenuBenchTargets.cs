using System.Runtime.CompilerServices;

namespace NivexGameTests.Screens
{
    // What bench/GameMenuScreensBench.cpp times, 100,000 calls a loop: the
    // sharing client's logged-in question (a P/Invoke of the player's entry
    // point) against an empty internal call the benchmark registers.
    public static class MenuBenchTargets
    {
        const int Calls = 100000;

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void EmptyCall();

        public static int LoggedInQuestions()
        {
            int yes = 0;
            for (int i = 0; i < Calls; ++i)
            {
                if (SocialClient.IsLoggedIn())
                    yes += 1;
            }
            return yes;
        }

        public static int EmptyCalls()
        {
            for (int i = 0; i < Calls; ++i)
                EmptyCall();
            return Calls;
        }
    }
}
