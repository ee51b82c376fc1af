namespace NivexEngine
{
    // Results of the connect and server-start calls, and the reasons a
    // connection attempt failed ("OnFailedToConnect").
    public enum NetworkConnectionError
    {
        NoError = 0,
        InternalDirectConnectFailed = -5,
        EmptyConnectTarget = -4,
        IncorrectParameters = -3,
        CreateSocketOrThreadFailure = -2,
        AlreadyConnectedToAnotherServer = -1,
        ConnectionFailed = 15,
        TooManyConnectedPlayers = 18,
        RSAPublicKeyMismatch = 21,
        ConnectionBanned = 22,
        InvalidPassword = 23,
        NATTargetNotConnected = 69,
        NATTargetConnectionLost = 71,
        NATPunchthroughFailed = 73,
    }

    // Why a connection ended ("OnDisconnectedFromServer").
    public enum NetworkDisconnection
    {
        Disconnected = 19,
        LostConnection = 20,
    }

    public enum NetworkPeerType
    {
        Disconnected = 0,
        Server = 1,
        Client = 2,
    }

    // How much the network code logs.
    public enum NetworkLogLevel
    {
        Off = 0,
        Informational = 1,
        Full = 3,
    }

    // Who a remote call reaches; the buffered forms are kept for later joiners.
    public enum RPCMode
    {
        Server = 0,
        Others = 1,
        All = 2,
        OthersBuffered = 5,
        AllBuffered = 6,
    }

    public enum NetworkStateSynchronization
    {
        Off = 0,
        ReliableDeltaCompressed = 1,
        Unreliable = 2,
    }
}
