#ifndef QUILLON_LANGUAGESINGLETON_IMPL_H
#define QUILLON_LANGUAGESINGLETON_IMPL_H

// Definition of CLanguageSingleton<T>::Instance(); included only by the
// library sources that instantiate the template.

#include "quillon/languagesingleton.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <atomic>
#include <memory>

namespace Quillon {

template <class T> T& CLanguageSingleton<T>::Instance()
{
    // s_instance owns the object and deletes it when the library unloads;
    // s_published hands it to other threads. The release store after the
    // construction pairs with the acquire loads, so a thread that sees the
    // pointer without taking the lock also sees the finished object.
    static std::unique_ptr<T> s_instance;
    static QMutex m_mutex;
    static std::atomic<T*> s_published{nullptr};

    T* instance = s_published.load(std::memory_order_acquire);
    if (instance)
        return *instance;

    QMutexLocker locker(&m_mutex);
    instance = s_published.load(std::memory_order_acquire);
    if (!instance) {
        s_instance.reset(new T);
        instance = s_instance.get();
        s_published.store(instance, std::memory_order_release);
    }
    return *instance;
}

} // namespace Quillon

#endif // QUILLON_LANGUAGESINGLETON_IMPL_H
