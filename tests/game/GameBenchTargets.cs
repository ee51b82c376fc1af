using System.Collections.Generic;
using System.IO;

namespace NivexGameTests
{
    // The C# sides of bench/GameSaveBench.cpp.
    public static class GameBenchTargets
    {
        // TextTable's load of the resource at path, `times` over.
        public static void LoadTextTable(string path, int times)
        {
            TextTable.ResourcePath = path;
            for (int i = 0; i < times; ++i)
                TextTable.Load(Language.English);
        }

        // The baseline: the same text cut into its lines, `times` over.
        public static int SplitLines(string text, int times)
        {
            int count = 0;
            for (int i = 0; i < times; ++i)
            {
                List<string> lines = new List<string>();
                StringReader reader = new StringReader(text);
                string line;
                while ((line = reader.ReadLine()) != null)
                    lines.Add(line);
                count += lines.Count;
            }
            return count;
        }
    }
}
