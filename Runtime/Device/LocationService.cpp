/*
 * Keeps the location service's status, settings and last location in file-level variables, and
 * answers whether the internet can be reached. Starting and stopping pass requests to the platform
 * provider, whose callbacks then set the status and the location. Reachability is separate: a
 * replaceable reader supplies flag bits, and ReachabilityFromFlags turns them into the answer.
 */
#include "Runtime/Device/LocationService.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace
{
// The platform's one-kilometre accuracy constant.
const float kAccuracyKilometer = 1000.0f;

// Not owned: it is never deleted here, so the provider must stay alive until it is replaced or set
// to null.
LocationPlatform* gLocationPlatform = nullptr;
int gStatus = kLocationServiceStopped;
float gDesiredAccuracy = kAccuracyKilometer;
float gDistanceFilter = 500.0f;
LocationInfo gLastLocation = {};

bool ReadDesktopReachabilityFlags(uint32_t& flags)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    // Cleared only once the list has been read, so a machine with no usable interface reports
    // success with no flags, which also ends as not reachable.
    flags = 0;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface may have no address at all, so the null test must come before the family is
        // read. Only IPv4 entries count.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0 &&
            (entry->ifa_flags & IFF_RUNNING) != 0)
            flags |= kReachabilityReachable;
    }
    freeifaddrs(list);
    return true;
}

// Never null, since the setter replaces null with the desktop reader; GetInternetReachability
// calls it unchecked.
ReachabilityFlagsReader gFlagsReader = &ReadDesktopReachabilityFlags;
} // namespace

void SetLocationPlatform(LocationPlatform* platform)
{
    gLocationPlatform = platform;
}

void SetLocationServiceAccuracy(float metres)
{
    // Only stored; a running service keeps the values it was started with until it is stopped and
    // started again.
    gDesiredAccuracy = metres;
}

void SetLocationServiceDistanceFilter(float metres)
{
    gDistanceFilter = metres;
}

float GetLocationServiceAccuracy()
{
    return gDesiredAccuracy;
}

float GetLocationServiceDistanceFilter()
{
    return gDistanceFilter;
}

void StartLocationService()
{
    // Only a running service ignores the call. A start after a failure, or while still
    // initializing, asks the provider again with the current settings.
    if (gStatus == kLocationServiceRunning)
        return;
    if (gLocationPlatform != nullptr)
        gLocationPlatform->StartUpdates(double(gDesiredAccuracy), double(gDistanceFilter));
    gStatus = kLocationServiceInitializing;
}

void StopLocationService()
{
    if (gStatus != kLocationServiceRunning)
        return;
    if (gLocationPlatform != nullptr)
        gLocationPlatform->StopUpdates();
    gStatus = kLocationServiceStopped;
}

// A desktop has no location service the user could have enabled.
bool IsLocationServiceEnabledByUser()
{
    return gLocationPlatform != nullptr && gLocationPlatform->ServicesEnabled();
}

int GetLocationServiceStatus()
{
    return gStatus;
}

LocationInfo GetLastLocation()
{
    // All zeros until the first update arrives; stopping or failing keeps the last location.
    return gLastLocation;
}

void LocationDidUpdate(const LocationInfo& location)
{
    gStatus = kLocationServiceRunning;
    gLastLocation = location;
}

void LocationDidFail()
{
    gStatus = kLocationServiceFailed;
}

void LocationResetForTests()
{
    // The provider and the flags reader are left as they were set.
    gStatus = kLocationServiceStopped;
    gDesiredAccuracy = kAccuracyKilometer;
    gDistanceFilter = 500.0f;
    gLastLocation = LocationInfo();
}

int ReachabilityFromFlags(bool flagsRead, uint32_t flags)
{
    if (!flagsRead)
        return kNotReachable;
    const bool cellular = (flags & kReachabilityIsWWAN) != 0;
    // A cellular link counts as usable even when a connection is still required. So 0x40006 gives
    // the carrier network, 0x6 gives not reachable and 0x2 gives the local area network; 0x40000
    // alone fails for want of the reachable bit.
    const bool usable = cellular || (flags & kReachabilityConnectionRequired) == 0;
    const bool reachable = (flags & kReachabilityReachable) != 0;
    if (!usable || !reachable)
        return kNotReachable;
    return cellular ? kReachableViaCarrierDataNetwork : kReachableViaLocalAreaNetwork;
}

void SetReachabilityFlagsReader(ReachabilityFlagsReader reader)
{
    gFlagsReader = reader != nullptr ? reader : &ReadDesktopReachabilityFlags;
}

int GetInternetReachability()
{
    uint32_t flags = 0;
    const bool read = gFlagsReader(flags);
    return ReachabilityFromFlags(read, flags);
}
