#pragma once
// The compressed form of one rotation curve: key times in hundredths of a
// second, delta-coded; key values as 32-bit packed quaternions; slopes at
// 6 bits per component, the out-slopes stored only where some key's differ
// from its in-slopes.

#include <string>

#include "Runtime/Filters/Mesh/PackedBitVector.h"

struct QuaternionCurve;

struct CompressedAnimationCurve
{
    static std::string GetTypeString() { return "CompressedAnimationCurve"; }

    std::string m_Path;
    PackedBitVectorInt m_Times;
    PackedBitVectorQuat m_Values;
    PackedBitVectorFloat m_Slopes;
    int m_PreInfinity = 0;
    int m_PostInfinity = 0;

    void CompressQuaternionCurve(const QuaternionCurve& curve);
    // Rebuilds the curve's keys, wrap modes and path. A record whose counts
    // disagree (times and values of different lengths, slopes not 4 or 8 per
    // key, data shorter than its items) is refused with an error: the curve
    // is left with no keys and false is answered.
    bool DecompressQuaternionCurve(QuaternionCurve& curve) const;

    // The curve's key times into m_Times: hundredths from the earlier of 0
    // and the first key, each stored as the step from the previous key.
    void CompressKeyTimes(const QuaternionCurve& curve);
    // m_Times into the curve: its key array resized to m_NumItems and timed.
    void DecompressKeyTimes(QuaternionCurve& curve) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
