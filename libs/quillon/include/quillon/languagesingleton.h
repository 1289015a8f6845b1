#ifndef QUILLON_LANGUAGESINGLETON_H
#define QUILLON_LANGUAGESINGLETON_H

#include "quillon_global.h"

namespace Quillon {

// Process-wide singleton base. Instance() creates the one T on first use and
// the library deletes it when it is unloaded. The definition of Instance()
// lives inside the library, which instantiates the template for its managers.
template <class T> class CLanguageSingleton {
public:
    static T& Instance();

    CLanguageSingleton(const CLanguageSingleton&) {}
    CLanguageSingleton& operator=(const CLanguageSingleton&) { return *this; }

protected:
    CLanguageSingleton() {}
    virtual ~CLanguageSingleton() {}
};

} // namespace Quillon

#endif // QUILLON_LANGUAGESINGLETON_H
