/*
 * Keeps one subscriber list per notification message and calls back an observer when the observed
 * object posts. The constructor numbers the notifications, and ListFor uses that number to find
 * the list for adding, posting and removing. Observed objects are remembered by instance ID, with
 * 0 standing for none.
 */
#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(NotificationManager)

NotificationManager::NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    // Only the first-registered definition of a name gets an index. A duplicate keeps -1 and
    // ListFor rejects it.
    std::vector<MessageIdentifier*> notifications = MessageIdentifier::SortedByName(true);
    m_Subscribers.resize(notifications.size());
    for (size_t index = 0; index < notifications.size(); ++index)
        notifications[index]->SetNotificationIndex(int(index));
}

// The returned pointer stays valid while the manager lives, because m_Subscribers is sized only in
// the constructor.
NotificationManager::SubscriberList* NotificationManager::ListFor(const MessageIdentifier& message)
{
    const int index = message.GetNotificationIndex();
    if (!message.HasOption(MessageIdentifier::kMessageNotification) || index < 0 ||
        size_t(index) >= m_Subscribers.size())
    {
        ErrorString(std::string("The message ") + message.GetName() + " is not a notification message.");
        return nullptr;
    }
    return &m_Subscribers[size_t(index)];
}

void NotificationManager::AddObserver(const MessageIdentifier& message, NotificationCallback callback,
                                      void* userData, Object* observed)
{
    SubscriberList* list = ListFor(message);
    if (list == nullptr || callback == nullptr)
        return;
    // Storing the ID instead of the pointer means a subscription never dereferences the observed
    // object later.
    const int key = observed != nullptr ? observed->GetInstanceID() : 0;
    Subscription subscription = {userData, callback};
    // Nothing is merged: subscribing twice with the same arguments makes two entries.
    list->insert(std::make_pair(key, subscription));
}

void NotificationManager::PostNotification(const MessageIdentifier& message, Object* sender)
{
    SubscriberList* list = ListFor(message);
    if (list == nullptr)
        return;
    const int key = sender != nullptr ? sender->GetInstanceID() : 0;
    // lower_bound, not find: find may return any of several equal keys.
    SubscriberList::iterator found = list->lower_bound(key);
    // lower_bound stops at the first key not below the wanted one. With keys 10 and 30, a post for
    // 20 lands on 30 and must not call it.
    if (found == list->end() || found->first != key)
        return;
    // Copy before calling: the callback may change the subscriptions.
    const Subscription subscription = found->second;
    subscription.callback(sender, subscription.userData);
}

// Searches the whole list, since user data is not the key, so it drops this observer's
// subscriptions for all observed objects. Returns false when nothing matched.
bool NotificationManager::RemoveObserver(const MessageIdentifier& message, void* userData)
{
    SubscriberList* list = ListFor(message);
    if (list == nullptr)
        return false;
    bool removed = false;
    for (SubscriberList::iterator it = list->begin(); it != list->end();)
    {
        if (it->second.userData == userData)
        {
            // erase invalidates the iterator and returns the next one, so only the other branch
            // advances.
            it = list->erase(it);
            removed = true;
        }
        else
        {
            ++it;
        }
    }
    return removed;
}

NotificationManager* NotificationManagerInstance()
{
    return dynamic_pptr_cast<NotificationManager>(GetGlobalManagerIfExists(kNotificationManagerSlot));
}
