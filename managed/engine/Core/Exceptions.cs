using System;
using System.Runtime.Serialization;

namespace NivexEngine
{
    // The engine's own exception: raised by name from native code with a
    // formatted message.
    [Serializable]
    public class NivexException : SystemException
    {
        const int kResultInvalidPointer = unchecked((int)0x80004003);
        const string kDefaultMessage = "An engine exception was raised.";

        public NivexException() : base(kDefaultMessage) { HResult = kResultInvalidPointer; }
        public NivexException(string message) : base(message) { HResult = kResultInvalidPointer; }
        public NivexException(string message, Exception innerException) : base(message, innerException) { HResult = kResultInvalidPointer; }
        protected NivexException(SerializationInfo info, StreamingContext context) : base(info, context) {}
    }

    // An engine reference used after its object was destroyed.
    [Serializable]
    public class DestroyedObjectException : SystemException
    {
        const int kResultInvalidPointer = unchecked((int)0x80004003);
        const string kDefaultMessage = "An engine exception was raised.";

        public DestroyedObjectException() : base(kDefaultMessage) { HResult = kResultInvalidPointer; }
        public DestroyedObjectException(string message) : base(message) { HResult = kResultInvalidPointer; }
        public DestroyedObjectException(string message, Exception innerException) : base(message, innerException) { HResult = kResultInvalidPointer; }
        protected DestroyedObjectException(SerializationInfo info, StreamingContext context) : base(info, context) {}
    }

    // A component that a script asked for is not on its game object.
    [Serializable]
    public class ComponentMissingException : SystemException
    {
        const int kResultInvalidPointer = unchecked((int)0x80004003);
        const string kDefaultMessage = "An engine exception was raised.";

        public ComponentMissingException() : base(kDefaultMessage) { HResult = kResultInvalidPointer; }
        public ComponentMissingException(string message) : base(message) { HResult = kResultInvalidPointer; }
        public ComponentMissingException(string message, Exception innerException) : base(message, innerException) { HResult = kResultInvalidPointer; }
        protected ComponentMissingException(SerializationInfo info, StreamingContext context) : base(info, context) {}
    }

    // A serialized reference field that was never assigned.
    [Serializable]
    public class UnsetReferenceException : SystemException
    {
        const int kResultInvalidPointer = unchecked((int)0x80004003);
        const string kDefaultMessage = "An engine exception was raised.";

        public UnsetReferenceException() : base(kDefaultMessage) { HResult = kResultInvalidPointer; }
        public UnsetReferenceException(string message) : base(message) { HResult = kResultInvalidPointer; }
        public UnsetReferenceException(string message, Exception innerException) : base(message, innerException) { HResult = kResultInvalidPointer; }
        protected UnsetReferenceException(SerializationInfo info, StreamingContext context) : base(info, context) {}
    }
}
