using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    public static class ObjectCountViewTests
    {
        static readonly string[] labels = ObjectCountTexts.Labels;

        // The Gallery with its own view switched off and a new one started.
        static void InGallery()
        {
            Host.LoadLevel(Scenes.Gallery);
            GameObject.Find("Counts").active = false;
            Host.Frames(1);
        }

        // Whether the lines are the seven of one report pass.
        static bool IsPass(List<string> lines, int at, string allLabel)
        {
            if (at + 7 > lines.Count || !lines[at].StartsWith(allLabel))
                return false;
            for (int i = 1; i < 7; ++i)
                if (!lines[at + i].StartsWith(labels[i]))
                    return false;
            return true;
        }

        static List<string> Reports(List<string> log)
        {
            return log.FindAll(l => l.StartsWith(ObjectCountTexts.BeforeCleanup) ||
                                    l.StartsWith(ObjectCountTexts.AfterCleanup) ||
                                    System.Array.Exists(labels, label => label != labels[0] && l.StartsWith(label)));
        }

        [Test]
        public static void TheStartReportCountsBeforeAndFiveSecondsAfterTheCleanup()
        {
            InGallery();
            List<string> first = Reports(LogRecorder.Capture(() => {
                new GameObject("Counter").AddComponent<ObjectCountView>();
                Host.Frames(1);
            }));
            List<string> waiting = Reports(LogRecorder.Capture(() => Host.Frames(145)));
            List<string> second = Reports(LogRecorder.Capture(() => Host.Frames(10)));
            Check.True(IsPass(first, 0, ObjectCountTexts.BeforeCleanup) && first.Count == 7,
                       "seven lines at the start: " + string.Join(" / ", first.ToArray()));
            Check.Equal(0, waiting.Count, "nothing more before 5 s");
            Check.True(IsPass(second, 0, ObjectCountTexts.AfterCleanup) && second.Count == 7,
                       "seven more 5 s later: " + string.Join(" / ", second.ToArray()));
            Host.Frames(1);
            Check.True(Drawn.All().Exists(d => d.Text.StartsWith(labels[0]) && int.Parse(d.Text.Substring(labels[0].Length)) > 0),
                       "the view draws All:<n>");
        }

        // The count of each of the pass's seven lines.
        static int[] Counts(List<string> lines, int at, string allLabel)
        {
            int[] counts = new int[7];
            for (int i = 0; i < 7; ++i)
                counts[i] = int.Parse(lines[at + i].Substring(i == 0 ? allLabel.Length : labels[i].Length));
            return counts;
        }

        // Once the view's own labels are drawn the scene's objects hold
        // still: a report then logs no larger count after queuing the cleanup
        // than before it, for an asset dropped before the report as for the
        // rest. Whether the cleanup frees the asset is up to the managed
        // collector, and it runs after the second pass has logged.
        [Test]
        public static void TheSecondPassCountsNoMoreThanTheFirstAfterAnAssetIsDropped()
        {
            InGallery();
            ObjectCountView view = new GameObject("Counter").AddComponent<ObjectCountView>();
            Host.Frames(1 + 150 + 10);
            List<string> reports = Reports(LogRecorder.Capture(() => {
                TextAsset asset = Resources.Load(Texts.Path) as TextAsset;
                Check.True(asset != null, "the text table loads as an asset");
                asset = null;
                view.BeginReport();
                Host.Frames(150 + 10);
            }));
            Check.True(reports.Count == 14 && IsPass(reports, 0, ObjectCountTexts.BeforeCleanup) &&
                       IsPass(reports, 7, ObjectCountTexts.AfterCleanup),
                       "one report to its end: " + string.Join(" / ", reports.ToArray()));
            int[] first = Counts(reports, 0, ObjectCountTexts.BeforeCleanup);
            int[] second = Counts(reports, 7, ObjectCountTexts.AfterCleanup);
            for (int i = 0; i < 7; ++i)
                Check.True(second[i] <= first[i], labels[i] + " " + second[i] + " after, " + first[i] + " before: " +
                           string.Join(" / ", reports.ToArray()));
        }

        [Test]
        public static void TwoPressesWithinFiveSecondsRunTwoReportsSideBySide()
        {
            InGallery();
            List<string> log = LogRecorder.Capture(() => {
                new GameObject("Counter").AddComponent<ObjectCountView>();
                Host.Frames(160);
                Drawn.TapAt(150f, 140f);
                Host.Frames(30);
                Drawn.TapAt(150f, 140f);
                Host.Frames(160);
            });
            List<string> reports = Reports(log);
            Check.Equal(6 * 7, reports.Count, "the start's two passes and two of each press");
            string[] order = { ObjectCountTexts.BeforeCleanup, ObjectCountTexts.AfterCleanup, ObjectCountTexts.BeforeCleanup,
                               ObjectCountTexts.BeforeCleanup, ObjectCountTexts.AfterCleanup, ObjectCountTexts.AfterCleanup };
            for (int pass = 0; pass < order.Length; ++pass)
                Check.True(IsPass(reports, pass * 7, order[pass]), "pass " + pass + ": " + reports[pass * 7]);
            Check.True(Drawn.WithText(ObjectCountTexts.Caption).Count == 1, "the one button");
        }
    }
}
