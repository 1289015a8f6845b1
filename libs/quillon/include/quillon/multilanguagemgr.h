#ifndef QUILLON_MULTILANGUAGEMGR_H
#define QUILLON_MULTILANGUAGEMGR_H

#include "languagesingleton.h"

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QIcon>

#include <vector>

namespace Quillon {

class CMultiLanguageMgr;

// The manager's singleton is exported from the library. MSVC exports it through
// the explicit instantiation in the library's own source.
#if !(defined(_MSC_VER) && defined(QUILLON_LIBRARY))
extern template class QUILLON_EXPORT CLanguageSingleton<CMultiLanguageMgr>;
#endif

// The client's entry point: which languages are enabled and how each is shown.
// Typical use: Instance(), Init(), the queries, Uninit(). Only the creation of
// the instance is locked: Init() must not run while another thread queries.
class QUILLON_EXPORT CMultiLanguageMgr : public CLanguageSingleton<CMultiLanguageMgr> {
    friend class CLanguageSingleton<CMultiLanguageMgr>;

public:
    CMultiLanguageMgr(const CMultiLanguageMgr& other);
    CMultiLanguageMgr& operator=(const CMultiLanguageMgr& other);
    virtual ~CMultiLanguageMgr();

    // Loads "Quillon.xml" from the host program's folder; may be called again to reload.
    bool Init();
    bool Uninit();

    bool GetSupportLanguageType(std::vector<int>& languages) const;
    QLocale GetLocaleByLanuguage(int language) const;
    QString LanguageTypeToString(int language) const;
    QString GetQmFileDir(int language) const;
    bool GetLanguageNamePixmap(int language, QIcon& normalIcon, QIcon& hoverIcon, int& width, int& height,
                               const QString& reserved) const;
    QFont GetBestDiplayFontForUI(int language) const;
    bool GetPluginVersion(QString& text) const;

private:
    CMultiLanguageMgr();
};

} // namespace Quillon

#endif // QUILLON_MULTILANGUAGEMGR_H
