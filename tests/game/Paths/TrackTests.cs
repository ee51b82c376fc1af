using System;
using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;
using NivexTests;

namespace NivexGameTests.Paths
{
    public static class TrackTests
    {
        // T0(0,0) T1(10,0) T2(10,20) T3(40,20): stretches of 10, 20 and 30.
        sealed class Track : IDisposable
        {
            public readonly TrackMarker[] Markers = new TrackMarker[4];

            public Track()
            {
                Vector3[] points = { new Vector3(0, 0, 0), new Vector3(10, 0, 0), new Vector3(10, 20, 0), new Vector3(40, 20, 0) };
                for (int i = 0; i < points.Length; i++)
                {
                    GameObject marker = new GameObject("T" + i);
                    marker.transform.position = points[i];
                    marker.AddComponent(typeof(SphereCollider));
                    Markers[i] = (TrackMarker)marker.AddComponent(typeof(TrackMarker));
                    Markers[i].Id = i;
                }
                for (int i = 0; i < points.Length; i++)
                {
                    Markers[i].Previous = i > 0 ? Markers[i - 1] : null;
                    Markers[i].Next = i + 1 < points.Length ? Markers[i + 1] : null;
                }
            }

            public TrackPosition At(int marker, float offset)
            {
                return new TrackPosition(Markers[marker], offset);
            }

            public void Dispose()
            {
                foreach (TrackMarker marker in Markers)
                    Object.DestroyImmediate(marker.gameObject);
            }
        }

        static void Same(int marker, float offset, TrackPosition actual, string what)
        {
            Check.Equal("T" + marker, actual.Marker.name, what + ": marker");
            PathScene.Near(offset, actual.Offset, what + ": offset");
        }

        [Test]
        public static void DistancesAlongTheTrackIgnoreTheArgumentOrder()
        {
            using (Track track = new Track())
            {
                PathScene.Near(10f, TrackPosition.Distance(track.At(1, 0.25f), track.At(1, 0.75f)), "one stretch");
                PathScene.Near(10f, TrackPosition.Distance(track.At(1, 0.75f), track.At(1, 0.25f)), "one stretch, swapped");
                PathScene.Near(40f, TrackPosition.Distance(track.At(0, 0.5f), track.At(2, 0.5f)), "across a whole stretch");
                PathScene.Near(40f, TrackPosition.Distance(track.At(2, 0.5f), track.At(0, 0.5f)), "across, swapped");
                Check.True(track.At(1, 0.5f) < track.At(2, 0f) && track.At(1, 0.25f) < track.At(1, 0.5f), "ordered by marker, then offset");
                Check.True(track.At(1, 0.5f) == track.At(1, 0.5f) && !track.At(1, 0.5f).Equals(track.At(2, 0.5f)), "equality");
                Check.True(TrackMarker.FindById(2) == track.Markers[2] && TrackMarker.FindById(7) == null, "FindById");
            }
        }

        [Test]
        public static void APositionByDistanceCarriesOverToTheNeighbouringStretch()
        {
            using (Track track = new Track())
            {
                // 3 before T2 is 3 of T1's 20: 0.85, measured against T2's own stretch as the carry is.
                Same(1, 0.85f, new TrackPosition(track.Markers[2], -3f, false), "3 before T2");
                Same(2, 5f / 30f, new TrackPosition(track.Markers[1], 25f, false), "25 after T1");
                Same(1, 0.5f, new TrackPosition(track.Markers[1], 10f, false), "inside the stretch");
                Same(1, 0f, TrackPosition.Normalise(1f, track.Markers[0], 0f), "an offset of exactly 1");
                Same(2, 0.25f, new TrackPosition(track.Markers[2], 0.25f), "absolute");

                InvalidOperationException noPrevious = Check.Throws<InvalidOperationException>(
                    () => new TrackPosition(track.Markers[0], -1f, false), "before the first marker");
                Check.True(noPrevious.Message.Contains("T0"), "names the marker: " + noPrevious.Message);
                InvalidOperationException noNext = Check.Throws<InvalidOperationException>(
                    () => new TrackPosition(track.Markers[3], 1f, false), "after the last marker");
                Check.True(noNext.Message.Contains("T3"), "names the marker: " + noNext.Message);
            }
        }

        [Test]
        public static void AMarkerWithoutASphereFailsOnlyItsOwnStart()
        {
            GameObject boxed = new GameObject("Boxed");
            boxed.AddComponent(typeof(BoxCollider));
            GameObject round = new GameObject("Round");
            SphereCollider sphere = (SphereCollider)round.AddComponent(typeof(SphereCollider));
            TrackMarker marker = null;
            List<string> errors = LogRecorder.CaptureErrors(() =>
            {
                boxed.AddComponent(typeof(TrackMarker));
                marker = (TrackMarker)round.AddComponent(typeof(TrackMarker));
            });
            Check.Equal(1, errors.Count, "one failure: " + string.Join(" / ", errors.ToArray()));
            Check.True(errors[0].Contains("InvalidCastException"), "an invalid cast: " + errors[0]);
            PathScene.Near(2f, sphere.radius, "the sphere takes the marker's radius");
            Check.True(marker != null, "the sphere's marker started");
        }
    }
}
