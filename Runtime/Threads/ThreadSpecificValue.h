#pragma once
// One pointer-sized value per thread, null on every thread until it sets one.

#include <pthread.h>

class ThreadSpecificValue
{
public:
    ThreadSpecificValue();
    ~ThreadSpecificValue();

    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    // The calling thread's value. Without a key (its creation failed) every
    // thread reads null and writes are ignored.
    void* Get() const;
    void Set(void* value);

private:
    pthread_key_t m_Key;
    bool m_HasKey;
};
