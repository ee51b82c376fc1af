using System;
using System.Globalization;
using NivexEngine;

// A point on a waypoint track: a fraction of the stretch from Marker to its
// next marker.
public struct TrackPosition
{
    public float Offset;
    public TrackMarker Marker;

    public TrackPosition(TrackMarker marker, float value) : this(marker, value, true)
    {
    }

    // Absolute takes value as the fraction; otherwise it is a world distance
    // from the marker, backwards when negative.
    public TrackPosition(TrackMarker marker, float value, bool absolute)
    {
        Offset = 0f;
        Marker = null;
        Set(marker, value, absolute);
    }

    public void Set(TrackMarker marker, float value, bool absolute)
    {
        if (absolute)
        {
            Marker = marker;
            Offset = value;
            return;
        }
        // Normalise measures fractions of the marker's own stretch, whichever
        // way the distance goes, so this one does too.
        float fraction = value / StretchOf(marker, value < 0f);
        Marker = marker;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, Paths.TrackFraction, fraction));
        TrackPosition normalised = Normalise(Offset, Marker, fraction);
        Offset = normalised.Offset;
        Marker = normalised.Marker;
    }

    // The stretch from the marker to its next; the neighbour the move heads
    // for must exist.
    static float StretchOf(TrackMarker marker, bool backwards)
    {
        if (backwards && marker.Previous == null)
            throw new InvalidOperationException(string.Format(Paths.TrackNoPrevious, marker.name));
        if (marker.Next == null)
            throw new InvalidOperationException(string.Format(Paths.TrackNoNext, marker.name));
        return marker.DistanceTo(marker.Next);
    }

    // Moves offset t on marker m by delta stretches of m, carrying over to a
    // neighbouring stretch once at most.
    public static TrackPosition Normalise(float offset, TrackMarker marker, float delta)
    {
        float t = offset + delta;
        TrackMarker m = marker;
        if (t >= 1f)
        {
            float rest = (t - 1f) * marker.DistanceTo(marker.Next);
            if (marker.Next != null)
                m = marker.Next;
            t = m.Next != null ? rest / m.DistanceTo(m.Next) : 0f;
        }
        if (t < 0f)
        {
            float back = Math.Abs(t) * marker.DistanceTo(marker.Next);
            if (marker.Previous != null)
                m = marker.Previous;
            t = 1f - back / m.DistanceTo(m.Next);
        }
        TrackPosition result = new TrackPosition();
        result.Offset = t;
        result.Marker = m;
        return result;
    }

    public static float Distance(TrackPosition a, TrackPosition b)
    {
        if (a.Marker.Id > b.Marker.Id)
        {
            TrackPosition swap = a;
            a = b;
            b = swap;
        }
        if (a.Marker != b.Marker)
        {
            float length = (1f - a.Offset) * Stretch(a.Marker);
            for (TrackMarker m = a.Marker.Next; m != null && m != b.Marker; m = m.Next)
                length += Stretch(m);
            return length + b.Offset * Stretch(b.Marker);
        }
        return Math.Abs(b.Offset - a.Offset) * Stretch(a.Marker);
    }

    static float Stretch(TrackMarker marker)
    {
        return marker.Next == null ? 0f : marker.DistanceTo(marker.Next);
    }

    public static bool operator <(TrackPosition a, TrackPosition b)
    {
        return a.Marker.Id < b.Marker.Id || (a.Marker == b.Marker && a.Offset < b.Offset);
    }

    public static bool operator >(TrackPosition a, TrackPosition b)
    {
        return a.Marker.Id > b.Marker.Id || (a.Marker == b.Marker && a.Offset > b.Offset);
    }

    public static bool operator ==(TrackPosition a, TrackPosition b)
    {
        return a.Marker == b.Marker && a.Offset == b.Offset;
    }

    public static bool operator !=(TrackPosition a, TrackPosition b)
    {
        return !(a == b);
    }

    public override bool Equals(object other)
    {
        return other is TrackPosition && this == (TrackPosition)other;
    }

    public override int GetHashCode()
    {
        return base.GetHashCode();
    }

    public override string ToString()
    {
        return Paths.TrackOpen + Marker.name + Paths.TrackJoin + Offset.ToString(CultureInfo.InvariantCulture) + Paths.TrackClose;
    }
}
