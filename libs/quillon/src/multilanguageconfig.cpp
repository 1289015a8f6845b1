/*
 * Keeps the top-level entries of a configuration file as name and value pairs. LoadConfig()
 * empties the store, reads the file through CXmlNode and appends one heap-allocated entry per
 * child element of the root; FindConfig() then searches them by the name that belongs to a key.
 * The store takes no lock, so a load must not overlap a lookup.
 */
#include "quillon/multilanguageconfig.h"

#include "languagesingleton_impl.h"
#include "quillon/xmlnode.h"

#include <QtCore/QFileInfo>

namespace Quillon {

template class CLanguageSingleton<CMultiLanguageConfigManager>;

CMultiLanguageConfig::CMultiLanguageConfig() = default;

CMultiLanguageConfig::~CMultiLanguageConfig() = default;

QString CMultiLanguageConfig::GetName() const
{
    return m_strName;
}

void CMultiLanguageConfig::SetName(const QString& name)
{
    m_strName = name;
}

void CMultiLanguageConfig::SetValue(const QString& value)
{
    m_strValue = value;
}

CMultiLanguageConfigManager::CMultiLanguageConfigManager() = default;

CMultiLanguageConfigManager::~CMultiLanguageConfigManager()
{
    ClearConfigs();
}

bool CMultiLanguageConfigManager::LoadConfig(const QString& path)
{
    // Clearing comes before the checks, so a failed load leaves an empty store and not the
    // previous file's entries.
    ClearConfigs();

    if (!QFileInfo::exists(path))
        return false;

    CXmlNode root;
    if (!root.LoadFile(path))
        return false;

    const int count = root.ChildCount();
    for (int i = 0; i < count; ++i) {
        const CXmlNode child = root.ChildAt(i);
        auto* config = new CMultiLanguageConfig;
        config->m_strName = child.GetName();
        // The first Value element at any depth counts; without one, GetText() on the null node
        // gives a null string.
        config->m_strValue = child.FirstChildByTag(QStringLiteral("Value")).GetText();
        m_configs.append(config);
    }
    return true;
}

void CMultiLanguageConfigManager::ClearConfigs()
{
    qDeleteAll(m_configs);
    m_configs.clear();
}

// The store keeps ownership: the pointer dangles after the next LoadConfig() or ClearConfigs().
const CMultiLanguageConfig* CMultiLanguageConfigManager::FindConfig(int key) const
{
    const QString name = ConfigKeyName(key);
    for (const CMultiLanguageConfig* config : m_configs) {
        if (config->m_strName == name)
            return config;
    }
    return nullptr;
}

QString CMultiLanguageConfigManager::ConfigKeyName(int key)
{
    switch (key) {
    case KeyVersion: return QStringLiteral("Version");
    case KeyMatchingVersion: return QStringLiteral("MatchingVersion");
    case KeyLanguages: return QStringLiteral("Languages");
    default: return QString();
    }
}

} // namespace Quillon
