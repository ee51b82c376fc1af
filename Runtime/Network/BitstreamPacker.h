#pragma once
// One call sequence that both writes and reads a state or an argument list.
// With a snapshot the packer compresses against the previous state: each
// value carries one changed bit and goes on the wire only when it differs
// from the base; every value (sent or not) lands in the new snapshot, which
// becomes the next base. Snapshot values are in host (little-endian) form:
// bool and char 1 byte, short 2, int and float 4, view IDs 12 (prefix,
// number, type), strings a 32-bit length and their bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

class BitStream;

class BitstreamPacker
{
public:
    // snapshot null: no delta compression (base ignored).
    BitstreamPacker(BitStream& stream, std::vector<uint8_t>* snapshot, const uint8_t* baseData, size_t baseSize,
                    bool reading);

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(short& value);
    void Serialize(int& value);
    void Serialize(float& value, float maxDelta);
    void Serialize(Vector3f& value, float maxDelta);
    void Serialize(Quaternionf& value, float maxDelta);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // A block of length bytes, without snapshot only; the caller serializes
    // the length first. Reading refuses a length past the bits left.
    void Serialize(char* data, int& length);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    BitStream& GetStream() { return m_Stream; }

private:
    template <class T> T ReadBase();
    template <class T> void AppendSnapshot(const T& value);
    std::string ReadBaseString();
    void AppendSnapshotString(const std::string& value);
    NetworkViewID ReadBaseViewID();
    void AppendSnapshotViewID(const NetworkViewID& value);

    // The wire forms of each kind.
    void WireWrite(char value);
    void WireWrite(short value);
    void WireWrite(int value);
    void WireWrite(float value);
    bool WireRead(char& value);
    bool WireRead(short& value);
    bool WireRead(int& value);
    bool WireRead(float& value);
    template <class T> void SerializeNumber(T& value);

    BitStream& m_Stream;
    bool m_Reading;
    const uint8_t* m_BaseData;
    size_t m_BaseSize;
    size_t m_BasePosition = 0;
    std::vector<uint8_t>* m_Snapshot;
    bool m_Changed = false;
    bool m_Ok = true;
};
