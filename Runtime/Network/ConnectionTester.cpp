/*
 * Drives a second network peer through one reachability test at a time. Run picks the test,
 * connects to the tester and records the mode. Update then hands each received packet to
 * HandlePacket, where the accepted connection sends the request that fits the mode and the
 * tester's answer sets m_Status. Timeouts and lost or failed connections go through Fail, which
 * also starts the wait before the next attempt. A running test moves on only while Update keeps
 * being called.
 */
#include "Runtime/Network/ConnectionTester.h"

#include <ctime>

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// CLOCK_MONOTONIC keeps the windows right when the calendar time is changed; 5 s and 250,000,000
// ns give 5.25.
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

ConnectionTester::ClockFunction gClock = &MonotonicSeconds;

// A test that runs longer than this has timed out; an error blocks new tests
// for as long.
const double kTestWindowSeconds = 10.0;
const int kConnectAttempts = 12;
const int kConnectIntervalMs = 500;
} // namespace

void ConnectionTester::SetClockForTests(ClockFunction clock)
{
    gClock = clock != nullptr ? clock : &MonotonicSeconds;
}

ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& tester)
    : m_Manager(manager), m_TesterAddress(tester)
{
    if (NetKit* kit = GetNetKit())
        m_Peer = kit->CreatePeer();
}

ConnectionTester::~ConnectionTester()
{
    if (m_Peer != nullptr)
        m_Peer->Shutdown(0);
}

void ConnectionTester::WriteNatTypeRequest(BitStream& stream, const SystemAddress& own)
{
    stream.WriteUInt8(kNetMsgNatTypeDetectionRequest);
    stream.WriteUInt32(own.binaryAddress);
    stream.WriteUInt16(own.port);
}

void ConnectionTester::WriteConnectionTestRequest(BitStream& stream, int port)
{
    stream.WriteUInt8(kNetMsgConnectionTestRequest);
    stream.WriteInt32(port);
}

// The mode must return to idle, or Run would take the old test for a running one. Dropping an
// error status also lifts the wait that Run applies after a failure.
void ConnectionTester::SetAddress(const SystemAddress& tester)
{
    m_TesterAddress = tester;
    if (m_Peer != nullptr)
        m_Peer->Shutdown(0);
    m_Status = kConnectionTestUndetermined;
    m_TestMode = kIdle;
}

// No packet case in HandlePacket sets this result. Whoever sees the tester connect to the server
// has to report it before Update's time limit turns the test into an error.
void ConnectionTester::ReportPublicAddressConfirmed()
{
    m_Status = kConnectionTestPublicConnectable;
    EndTest(200);
}

void ConnectionTester::EndTest(int blockMs)
{
    m_TestMode = kIdle;
    if (m_Peer != nullptr)
        m_Peer->Shutdown(blockMs);
}

// m_Peer must exist and be active, which Run ensures. True means only that the attempt has begun;
// its outcome arrives later as a packet in HandlePacket.
bool ConnectionTester::ConnectToTester()
{
    // An address that never resolved is not tried (it would be broadcast).
    if (m_TesterAddress.binaryAddress == SystemAddress::Unassigned().binaryAddress)
        return false;
    std::string host = m_TesterAddress.ToString(false);
    return m_Peer->Connect(host.c_str(), m_TesterAddress.port, nullptr, 0, kConnectAttempts, kConnectIntervalMs);
}

void ConnectionTester::Fail()
{
    // The error's time starts the window in which no new test begins.
    m_Status = kConnectionTestError;
    m_StartTime = gClock();
    EndTest(0);
}

// Returns either the error or -1, never a finished result; that one is read from Update or
// GetStatus.
int ConnectionTester::Run(bool forceNAT)
{
    // The wait is 11 seconds: after a failure at time 100, a call at 110.9 still returns the
    // error, while one at 111 clears it and goes on to start a test in the same call.
    if (m_Status == kConnectionTestError)
    {
        // Within the window after an error no new attempt is made.
        if (gClock() - m_StartTime < kTestWindowSeconds + 1.0)
            return kConnectionTestError;
        m_StartTime = gClock();
        m_Status = kConnectionTestUndetermined;
    }
    // A call during a test leaves its start time alone, so repeated calls cannot stretch the time
    // limit.
    if (m_TestMode > kIdle)
        return kConnectionTestUndetermined;
    // A failure here is returned but not stored in m_Status, so the next call tries again without
    // a wait.
    if (m_Peer == nullptr || (!m_Peer->IsActive() && !m_Peer->Startup(2, 1, 0)))
    {
        ErrorString("Failed to initialize network connection before NAT test.");
        return kConnectionTestError;
    }
    m_StartTime = gClock();

    if (!HavePublicAddress() || forceNAT)
    {
        if (!m_Peer->IsConnected(m_TesterAddress))
        {
            m_Manager.NetworkInfo("Connecting to connection tester at %s", m_TesterAddress.ToString().c_str());
            if (!ConnectToTester())
            {
                ErrorString("Failed to connect to connection tester during NAT test.\n");
                Fail();
                return kConnectionTestError;
            }
        }
        m_TestMode = kNatTest;
        return kConnectionTestUndetermined;
    }

    m_Manager.NetworkInfo("Starting public address connection test\n");
    if (m_Manager.GetPeerType() != kNetworkServer)
    {
        // Without a server there is nothing to connect back to, so the result is known without
        // asking the tester. This call still returns -1; the next Update reports the stored value.
        m_Status = kConnectionTestPublicNoServer;
        m_TestMode = kIdle;
        m_Peer->Shutdown(200);
        return kConnectionTestUndetermined;
    }
    if (!ConnectToTester())
    {
        ErrorString("Failed to connect the connection tester.\n");
        Fail();
        return kConnectionTestError;
    }
    m_TestMode = kPublicAddressTest;
    return kConnectionTestUndetermined;
}

int ConnectionTester::Update()
{
    // Checked before packets are read, so an answer still queued when the limit passes no longer
    // counts. A test started at 100 still runs at 110 and fails just after.
    if (m_TestMode > kIdle && gClock() - m_StartTime > kTestWindowSeconds)
    {
        LogString("Timeout during connection test");
        Fail();
        return kConnectionTestError;
    }
    if (m_Peer == nullptr || !m_Peer->IsActive() || m_TestMode == kIdle)
        return m_Status;
    // HandlePacket can end the test and shut the peer down, so the peer is checked again before
    // each receive.
    while (m_Peer != nullptr && m_Peer->IsActive())
    {
        NetPacket* packet = m_Peer->ReceiveIgnoreRPC();
        if (packet == nullptr)
            break;
        HandlePacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
    return m_Status;
}

void ConnectionTester::HandlePacket(const NetPacket& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    const SystemAddress facilitator = m_Manager.GetFacilitatorAddress();
    const bool fromFacilitator = !facilitator.IsUnassigned() && packet.address == facilitator;
    const int identifier = packet.data[0];
    switch (identifier)
    {
        case kNetMsgConnectionRequestAccepted:
            if (fromFacilitator)
                break;
            if (m_TestMode == kNatTest)
            {
                m_Manager.NetworkInfo("Starting NAT connection test\n");
                BitStream request;
                WriteNatTypeRequest(request, m_Peer->GetExternalID(packet.address));
                m_Peer->Send(request, kNetPriorityHigh, kNetReliable, 0, m_TesterAddress, false);
            }
            else if (m_TestMode == kPublicAddressTest)
            {
                // The port is that of the manager's main peer, not of m_Peer, because the tester
                // is to reach the game server; without a main peer it is 0.
                NetPeer* main = m_Manager.GetPeer();
                int port = main != nullptr ? main->GetInternalID().port : 0;
                BitStream request;
                WriteConnectionTestRequest(request, port);
                m_Peer->Send(request, kNetPriorityHigh, kNetReliable, 0, m_TesterAddress, false);
                m_Manager.NetworkInfo("Connection Tester requesting test on external IP and port %d", port);
            }
            break;
        case kNetMsgConnectionAttemptFailed:
            if (fromFacilitator)
                m_Manager.NetworkError("ConnectionTester is unable to connect to the facilitator, test finished.");
            else
                m_Manager.NetworkInfo("Connection tester failed to connect to %s", packet.address.ToString().c_str());
            Fail();
            break;
        case kNetMsgNoFreeIncomingConnections:
            m_Manager.NetworkError("The facilitator is not accepting new connections, test finished.");
            Fail();
            break;
        case kNetMsgDisconnectionNotification:
        case kNetMsgConnectionBanned:
            Fail();
            break;
        case kNetMsgConnectionLost:
            m_Manager.NetworkError("Connection Tester lost connection with facilitator.");
            Fail();
            break;
        case kNetMsgNatTypeDetectionResult:
        {
            // Indexed by the tester's type byte: 1 becomes 7 and 4 becomes 6. Slot 0 only keeps
            // the indexes aligned, since type 0 is refused below, as are values above 4 and
            // packets too short to hold the byte (-1).
            static const int kResultOfType[] = {kConnectionTestError, kConnectionTestNatFullCone,
                                                kConnectionTestNatAddressRestricted, kConnectionTestNatPortRestricted,
                                                kConnectionTestNatSymmetric};
            int type = packet.length >= 2 ? packet.data[1] : -1;
            if (type >= 1 && type <= 4)
                m_Status = kResultOfType[type];
            else
            {
                m_Manager.NetworkError("Connection Tester returned invalid NAT type.");
                Fail();
                break;
            }
            EndTest(0);
            break;
        }
        case kNetMsgConnectionTestFailed:
            m_Status = kConnectionTestPublicPortBlocked;
            EndTest(200);
            break;
        default:
            m_Manager.NetworkInfo("ConnectionTester received invalid message type %d from %s", identifier,
                                  packet.address.ToString().c_str());
            break;
    }
}
