/*
 * Serializes values in either direction through one set of calls, optionally as differences
 * against a base state. With a snapshot, each number, view ID or string costs a changed bit plus
 * its value if it changed, and the resulting state is appended to the snapshot in the layout the
 * base is read in. Without one, plain values go on the wire. Writer and reader must therefore make
 * the same calls in the same order against the same base. A failure clears m_Ok, and later calls
 * still run.
 */
#include "Runtime/Network/BitstreamPacker.h"

#include <cmath>
#include <cstring>

#include "Runtime/Network/BitStream.h"

// Without a snapshot the base is ignored altogether. A snapshot without base data gets a base size
// of zero, so each base value reads as zero or empty and only values differing from that count as
// changed.
BitstreamPacker::BitstreamPacker(BitStream& stream, std::vector<uint8_t>* snapshot, const uint8_t* baseData,
                                 size_t baseSize, bool reading)
    : m_Stream(stream), m_Reading(reading), m_BaseData(snapshot != nullptr ? baseData : nullptr),
      m_BaseSize(snapshot != nullptr && baseData != nullptr ? baseSize : 0), m_Snapshot(snapshot)
{
}

// With a base of 6 bytes, a first int reads bytes 0 to 3; a second would need 8 bytes, so it comes
// back as zero and the position still moves to 8. T has to be a type that can be copied as raw
// bytes.
template <class T>
T BitstreamPacker::ReadBase()
{
    T value;
    std::memset(&value, 0, sizeof(value));
    if (m_BasePosition + sizeof(T) <= m_BaseSize)
        std::memcpy(&value, m_BaseData + m_BasePosition, sizeof(T));
    // Past the end of the base the value is zero; the position moves anyway.
    m_BasePosition += sizeof(T);
    return value;
}

// Stores the value in its memory layout, not in wire order, so that ReadBase can copy it straight
// back. Must be called only with a snapshot present.
template <class T>
void BitstreamPacker::AppendSnapshot(const T& value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    m_Snapshot->insert(m_Snapshot->end(), bytes, bytes + sizeof(T));
}

std::string BitstreamPacker::ReadBaseString()
{
    uint32_t length = ReadBase<uint32_t>();
    std::string value;
    // The first test keeps the subtraction from wrapping around when the position has already
    // passed the end of the base.
    if (m_BasePosition <= m_BaseSize && length <= m_BaseSize - m_BasePosition)
        value.assign(reinterpret_cast<const char*>(m_BaseData + m_BasePosition), length);
    m_BasePosition += length;
    return value;
}

void BitstreamPacker::AppendSnapshotString(const std::string& value)
{
    AppendSnapshot(uint32_t(value.size()));
    m_Snapshot->insert(m_Snapshot->end(), value.begin(), value.end());
}

// The order of prefix, number and type has to match AppendSnapshotViewID.
NetworkViewID BitstreamPacker::ReadBaseViewID()
{
    uint32_t prefix = ReadBase<uint32_t>();
    uint32_t id = ReadBase<uint32_t>();
    uint32_t type = ReadBase<uint32_t>();
    return NetworkViewID(prefix, id, type);
}

void BitstreamPacker::AppendSnapshotViewID(const NetworkViewID& value)
{
    AppendSnapshot(value.GetLevelPrefix());
    AppendSnapshot(value.GetIDNumber());
    AppendSnapshot(value.GetType());
}

// The overloads let SerializeNumber pick the wire width from the type of the value. Signed values
// travel as their unsigned bit pattern: a char of -1 goes out as FF and is converted back by the
// matching WireRead.
void BitstreamPacker::WireWrite(char value) { m_Stream.WriteUInt8(uint8_t(value)); }
void BitstreamPacker::WireWrite(short value) { m_Stream.WriteUInt16(uint16_t(value)); }
void BitstreamPacker::WireWrite(int value) { m_Stream.WriteInt32(value); }
void BitstreamPacker::WireWrite(float value) { m_Stream.WriteFloat(value); }

bool BitstreamPacker::WireRead(char& value)
{
    uint8_t byte;
    if (!m_Stream.ReadUInt8(byte))
        return false;
    value = char(byte);
    return true;
}

bool BitstreamPacker::WireRead(short& value)
{
    uint16_t bits;
    if (!m_Stream.ReadUInt16(bits))
        return false;
    value = short(bits);
    return true;
}

bool BitstreamPacker::WireRead(int& value)
{
    int32_t bits;
    if (!m_Stream.ReadInt32(bits))
        return false;
    value = bits;
    return true;
}

bool BitstreamPacker::WireRead(float& value) { return m_Stream.ReadFloat(value); }

// Against a base of 7, an int of 7 costs one bit, while 8 costs 33: the changed bit and the full
// value. The new value is sent whole, never as a numeric difference.
template <class T>
void BitstreamPacker::SerializeNumber(T& value)
{
    if (m_Snapshot == nullptr)
    {
        if (m_Reading)
        {
            if (!WireRead(value))
                m_Ok = false;
        }
        else
        {
            WireWrite(value);
            m_Changed = true;
        }
        return;
    }
    // Read before the direction is decided, so the base position advances by one value whichever
    // branch follows.
    T base = ReadBase<T>();
    if (m_Reading)
    {
        bool changed = false;
        // When the bit can't be read, changed stays false and the value falls back to the base.
        if (!m_Stream.ReadBit(changed))
            m_Ok = false;
        if (changed)
        {
            if (!WireRead(value))
            {
                m_Ok = false;
                value = base;
            }
        }
        else
            value = base;
        // Appended even after a failed read, so that the fields that follow keep their places in
        // the snapshot.
        AppendSnapshot(value);
        return;
    }
    if (value != base)
    {
        m_Stream.Write1();
        WireWrite(value);
        AppendSnapshot(value);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        AppendSnapshot(base);
    }
}

void BitstreamPacker::Serialize(bool& value)
{
    // The value bit stands for the changed bit: an unchanged bool still
    // costs one bit.
    if (m_Reading)
    {
        // The base value isn't needed for reading, but its byte must be stepped over or each later
        // field would read the wrong part of the base.
        if (m_Snapshot != nullptr)
            ReadBase<uint8_t>();
        bool bit = false;
        if (!m_Stream.ReadBit(bit))
            m_Ok = false;
        value = bit;
        if (m_Snapshot != nullptr)
            AppendSnapshot(value);
        return;
    }
    m_Stream.WriteBit(value);
    if (m_Snapshot == nullptr)
    {
        m_Changed = true;
        return;
    }
    bool base = ReadBase<uint8_t>() != 0;
    // The bit has been written either way; this flag records only whether the value differs from
    // the base.
    if (value != base)
        m_Changed = true;
    AppendSnapshot(value);
}

void BitstreamPacker::Serialize(char& value) { SerializeNumber(value); }
void BitstreamPacker::Serialize(short& value) { SerializeNumber(value); }
void BitstreamPacker::Serialize(int& value) { SerializeNumber(value); }

// The tolerance matters only to a writer with a snapshot. Reading is the same as for any other
// number, because the wire format does not depend on maxDelta.
void BitstreamPacker::Serialize(float& value, float maxDelta)
{
    if (m_Snapshot == nullptr || m_Reading)
    {
        SerializeNumber(value);
        return;
    }
    float base = ReadBase<float>();
    // |d| < 0 never holds, so a tolerance of 0 sends every value.
    if (!(std::fabs(value - base) < maxDelta))
    {
        m_Stream.Write1();
        WireWrite(value);
        AppendSnapshot(value);
        m_Changed = true;
    }
    else
    {
        // The base stays the reference, so small drifts add up until they show.
        m_Stream.Write0();
        // With a tolerance of 0.1 and a base of 1.0, a value of 1.05 is held back and 1.0 is
        // stored again. A later 1.12 is then measured against 1.0, not 1.05, and is sent.
        AppendSnapshot(base);
    }
}

// Each component carries its own changed bit. With a snapshot, a vector within tolerance costs
// three bits, and one where only x moved costs 35.
void BitstreamPacker::Serialize(Vector3f& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void BitstreamPacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

// Follows the same steps as SerializeNumber, with the ID's own Read and Write supplying the wire
// form.
void BitstreamPacker::Serialize(NetworkViewID& value)
{
    if (m_Snapshot == nullptr)
    {
        if (m_Reading)
        {
            if (!value.Read(m_Stream))
                m_Ok = false;
        }
        else
        {
            // An ID the compact form cannot hold spoils the message.
            if (!value.Write(m_Stream))
                m_Ok = false;
            m_Changed = true;
        }
        return;
    }
    NetworkViewID base = ReadBaseViewID();
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream.ReadBit(changed))
            m_Ok = false;
        if (changed)
        {
            if (!value.Read(m_Stream))
            {
                m_Ok = false;
                value = base;
            }
        }
        else
            value = base;
        AppendSnapshotViewID(value);
        return;
    }
    if (value != base)
    {
        m_Stream.Write1();
        if (!value.Write(m_Stream))
            m_Ok = false;
        AppendSnapshotViewID(value);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        AppendSnapshotViewID(base);
    }
}

void BitstreamPacker::Serialize(std::string& value)
{
    std::string base;
    if (m_Snapshot != nullptr)
        base = ReadBaseString();
    if (m_Reading)
    {
        // Starts as true so that, without a snapshot, the text is read directly with no changed
        // bit before it. If the bit itself is missing, the stream is exhausted, ReadString fails
        // as well and the base is used.
        bool changed = true;
        if (m_Snapshot != nullptr && !m_Stream.ReadBit(changed))
            m_Ok = false;
        if (changed)
        {
            if (!m_Stream.ReadString(value))
            {
                m_Ok = false;
                value = base;
            }
        }
        else
            value = base;
        if (m_Snapshot != nullptr)
            AppendSnapshotString(value);
        return;
    }
    if (m_Snapshot == nullptr)
    {
        m_Stream.WriteString(value);
        m_Changed = true;
        return;
    }
    if (value != base)
    {
        m_Stream.Write1();
        m_Stream.WriteString(value);
        AppendSnapshotString(value);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        AppendSnapshotString(base);
    }
}

// Raw bytes bypass the base and the snapshot, and their length is not sent. The reader must pass
// in the count it expects and gets 0 back if the stream holds fewer bytes.
void BitstreamPacker::Serialize(char* data, int& length)
{
    // Refused before the casts below, where a negative length would turn into an enormous size.
    if (length < 0)
    {
        m_Ok = false;
        length = 0;
        return;
    }
    if (m_Reading)
    {
        if (!m_Stream.ReadBytes(data, size_t(length)))
        {
            m_Ok = false;
            length = 0;
        }
        return;
    }
    m_Stream.WriteBytes(data, size_t(length));
    m_Changed = true;
}
