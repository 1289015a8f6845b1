#ifndef QUILLON_MULTILANGUAGECONFIG_H
#define QUILLON_MULTILANGUAGECONFIG_H

#include "languagesingleton.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace Quillon {

// One top-level entry of the configuration file.
class QUILLON_EXPORT CMultiLanguageConfig {
public:
    CMultiLanguageConfig();
    virtual ~CMultiLanguageConfig();

    QString GetName() const;
    void SetName(const QString& name);
    void SetValue(const QString& value);

    QString m_strName;
    QString m_strValue;
};

// Process-wide store of the configuration file's entries, in document order.
class QUILLON_EXPORT CMultiLanguageConfigManager : public CLanguageSingleton<CMultiLanguageConfigManager> {
    friend class CLanguageSingleton<CMultiLanguageConfigManager>;

public:
    enum ConfigKey { KeyVersion = 0, KeyMatchingVersion = 1, KeyLanguages = 2 };

    virtual ~CMultiLanguageConfigManager();

    // Replaces the store with the entries of the file at path.
    bool LoadConfig(const QString& path);
    void ClearConfigs();
    // First entry whose name is the key's name, or nullptr.
    const CMultiLanguageConfig* FindConfig(int key) const;

    static QString ConfigKeyName(int key);

private:
    CMultiLanguageConfigManager();
    // The store owns its entries: a copy would delete them twice.
    CMultiLanguageConfigManager(const CMultiLanguageConfigManager&) = delete;
    CMultiLanguageConfigManager& operator=(const CMultiLanguageConfigManager&) = delete;

    QList<CMultiLanguageConfig*> m_configs;
};

} // namespace Quillon

#endif // QUILLON_MULTILANGUAGECONFIG_H
