using System;
using System.Reflection;
using NivexTests;

namespace NivexGameTests
{
    // The host's entry: runs the tests of one script area, the classes of
    // the namespace NivexGameTests.<area> (tests/game/<area>/), each from a
    // fresh state.
    public static class GameTests
    {
        public static void Run(string area, out int passed, out int failed)
        {
            string areaNamespace = "NivexGameTests." + area;
            TestRunner.Run(typeof(GameTests).Assembly, test => test.DeclaringType.Namespace == areaNamespace,
                           Host.ResetForTest, out passed, out failed);
            if (passed + failed == 0)
            {
                failed = 1;
                Console.WriteLine("FAILED " + area + ": no [Test] methods in the namespace " + areaNamespace);
            }
        }
    }
}
