namespace NivexEngine
{
    // What a connection test found; the values are the engine's results.
    public enum ConnectionTesterStatus
    {
        Error = -2,
        Undetermined = -1,
        PublicAddressConnectable = 2,
        PublicAddressPortBlocked = 3,
        PublicAddressNoServerStarted = 4,
        NatPortRestrictedCone = 5,
        NatSymmetric = 6,
        NatFullCone = 7,
        NatAddressRestrictedCone = 8,
    }
}
