#pragma once
// Notifications: events about one object that interest unrelated observers.
// An observer subscribes a callback to a notification message for one observed
// object; the observed object posts the message.

#include <map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"

class MessageIdentifier;

class NotificationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NotificationManager, GlobalGameManager, 52)
public:
    typedef void (*NotificationCallback)(Object* observed, void* userData);

    // One empty subscriber list per notification message; writes each
    // message's position among the notifications (name order) into it.
    NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // observed may be null: such subscriptions answer posts by a null sender.
    void AddObserver(const MessageIdentifier& message, NotificationCallback callback, void* userData,
                     Object* observed);
    // Calls the first subscription made for the sender, only that one.
    void PostNotification(const MessageIdentifier& message, Object* sender);
    // Removes every subscription to message with this user data.
    bool RemoveObserver(const MessageIdentifier& message, void* userData);

private:
    struct Subscription
    {
        void* userData;
        NotificationCallback callback;
    };
    // Keyed by the observed object's instance ID; equal keys keep insertion order.
    typedef std::multimap<int, Subscription> SubscriberList;

    SubscriberList* ListFor(const MessageIdentifier& message);

    std::vector<SubscriberList> m_Subscribers;
};

// The manager of slot 12; null before the global managers exist.
NotificationManager* NotificationManagerInstance();
