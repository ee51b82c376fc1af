#pragma once
// The connection test: a second peer of the network manager's that asks the
// connection tester service whether this host can be reached from outside
// (it connects back to the host's server) or, behind a NAT, what kind of
// NAT it is. Results are the values of the managed ConnectionTesterStatus.

#include <cstdint>
#include <memory>

#include "Runtime/Network/NetKit.h"

class NetworkManager;

enum ConnectionTestResult
{
    kConnectionTestError = -2,
    kConnectionTestUndetermined = -1,
    kConnectionTestPublicConnectable = 2,
    kConnectionTestPublicPortBlocked = 3,
    kConnectionTestPublicNoServer = 4,
    kConnectionTestNatPortRestricted = 5,
    kConnectionTestNatSymmetric = 6,
    kConnectionTestNatFullCone = 7,
    kConnectionTestNatAddressRestricted = 8,
};

// The tester's messages besides the kit's own.
enum ConnectionTesterMessage
{
    // Ours, toward the tester: the address and port this peer sees as its own.
    kNetMsgNatTypeDetectionRequest = 107,
    // The tester's answer: the kit's NAT type in the second byte.
    kNetMsgNatTypeDetectionResult = 108,
    // Toward the tester: int32, the port of this host's server to connect to.
    kNetMsgConnectionTestRequest = 253,
    // The tester could not connect back.
    kNetMsgConnectionTestFailed = 254,
};

class ConnectionTester
{
public:
    ConnectionTester(NetworkManager& manager, const SystemAddress& tester);
    ~ConnectionTester();

    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Starts a test unless one runs or an error blocks it; the status to
    // report now.
    int Run(bool forceNAT);
    // Handles the tester's packets; the status after them. Every frame.
    int Update();
    // A new tester address: the peer stops, the status returns to -1.
    void SetAddress(const SystemAddress& tester);
    // The tester connected to this host's server.
    void ReportPublicAddressConfirmed();

    int GetStatus() const { return m_Status; }
    int GetTestMode() const { return m_TestMode; }
    NetPeer* GetPeerForTests() { return m_Peer.get(); }

    // Tests drive the clock the 10-s windows are measured on; null restores
    // the monotonic clock.
    typedef double (*ClockFunction)();
    static void SetClockForTests(ClockFunction clock);

    // The NAT type request and the connection test request as sent.
    static void WriteNatTypeRequest(BitStream& stream, const SystemAddress& own);
    static void WriteConnectionTestRequest(BitStream& stream, int port);

private:
    enum TestMode
    {
        kIdle = 0,
        kNatTest = 1,
        kPublicAddressTest = 2,
    };

    void EndTest(int blockMs);
    void Fail();
    bool ConnectToTester();
    void HandlePacket(const NetPacket& packet);

    NetworkManager& m_Manager;
    std::unique_ptr<NetPeer> m_Peer;
    SystemAddress m_TesterAddress;
    int m_Status = kConnectionTestUndetermined;
    int m_TestMode = kIdle;
    double m_StartTime = 0.0;
};
