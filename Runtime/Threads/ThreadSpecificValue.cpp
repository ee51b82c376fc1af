/*
 * Keeps one pointer per thread under a pthread key made in the constructor and deleted in the
 * destructor. No cleanup callback is registered, so what the pointers lead to stays the callers'
 * to free.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"

#include "Runtime/Utilities/LogAssert.h"

ThreadSpecificValue::ThreadSpecificValue()
    : m_Key()
    , m_HasKey(false)
{
    int rc = pthread_key_create(&m_Key, nullptr);
    m_HasKey = (rc == 0);
    if (rc != 0)
        ErrorString("rc != 0");
}

ThreadSpecificValue::~ThreadSpecificValue()
{
    if (!m_HasKey)
        return;
    int rc = pthread_key_delete(m_Key);
    if (rc != 0)
        ErrorString("rc != 0");
}

void* ThreadSpecificValue::Get() const
{
    if (!m_HasKey)
        return nullptr;
    return pthread_getspecific(m_Key);
}

void ThreadSpecificValue::Set(void* value)
{
    if (!m_HasKey)
        return;
    pthread_setspecific(m_Key, value);
}
