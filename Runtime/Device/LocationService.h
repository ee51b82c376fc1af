#pragma once
// The device location and the internet-reachability answer. A desktop has
// no location hardware: starting asks the platform provider, and without one
// the service stays initializing and no location ever arrives.

#include <cstdint>

#pragma pack(push, 4)
struct LocationInfo
{
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
    double timestamp;  // seconds since 1970
};
#pragma pack(pop)
static_assert(sizeof(LocationInfo) == 28, "the managed LocationInfo has 28 bytes");

enum LocationServiceStatus
{
    kLocationServiceStopped = 0,
    kLocationServiceInitializing = 1,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3,
};

class LocationPlatform
{
public:
    virtual ~LocationPlatform() {}
    virtual bool ServicesEnabled() = 0;
    virtual void StartUpdates(double desiredAccuracy, double distanceFilter) = 0;
    virtual void StopUpdates() = 0;
};

void SetLocationPlatform(LocationPlatform* platform);
void SetLocationServiceAccuracy(float metres);
void SetLocationServiceDistanceFilter(float metres);
float GetLocationServiceAccuracy();
float GetLocationServiceDistanceFilter();
void StartLocationService();
void StopLocationService();
bool IsLocationServiceEnabledByUser();
int GetLocationServiceStatus();
LocationInfo GetLastLocation();
// The platform's callbacks.
void LocationDidUpdate(const LocationInfo& location);
void LocationDidFail();
void LocationResetForTests();

// Reachability flag bits as the platform reports them.
enum
{
    kReachabilityReachable = 0x2,
    kReachabilityConnectionRequired = 0x4,
    kReachabilityIsWWAN = 0x40000,
};
enum InternetReachability
{
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2,
};
int ReachabilityFromFlags(bool flagsRead, uint32_t flags);
// Reads the flags for the zero address; false when they cannot be read.
typedef bool (*ReachabilityFlagsReader)(uint32_t& flags);
// Null restores the desktop reader (a network interface that is up and not
// loopback counts as a local area network).
void SetReachabilityFlagsReader(ReachabilityFlagsReader reader);
int GetInternetReachability();
