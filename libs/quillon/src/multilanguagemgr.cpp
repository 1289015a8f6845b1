/*
 * Answers questions about languages from two sources. Names, locales and icon paths come from the
 * compiled table, indexed by language number, and work before Init(). The enabled languages come
 * from the process-wide configuration store, which Init() fills and the queries search anew on
 * each call. The manager has no fields of its own, so all its instances give the same answers.
 */
#include "quillon/multilanguagemgr.h"

#include "languagesingleton_impl.h"
#include "quillon/multilanguageconfig.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtGui/QPixmap>

#include <algorithm>
#include <iterator>

namespace Quillon {

// The header declares this instantiation exported; MSVC takes the export here.
#if defined(_MSC_VER)
template class QUILLON_EXPORT CLanguageSingleton<CMultiLanguageMgr>;
#else
template class CLanguageSingleton<CMultiLanguageMgr>;
#endif

namespace {

struct LanguageEntry {
    const char* name;
    QLocale::Language language;
    QLocale::Country country;
};

// Indexed by language number; generated from the language table at build time.
const LanguageEntry kLanguages[] = {
#include "languagetable.inc"
};

// Valid numbers run from 0 to the table size minus one; any other gives nullptr, which the callers
// turn into their own default.
const LanguageEntry* FindLanguage(int language)
{
    if (language < 0 || language >= static_cast<int>(std::size(kLanguages)))
        return nullptr;
    return &kLanguages[language];
}

CMultiLanguageConfigManager& ConfigStore()
{
    return CLanguageSingleton<CMultiLanguageConfigManager>::Instance();
}

// These two numbers are positions in the language table, so they must move with their rows if the
// table is reordered.
const int kKoreanLanguage = 9;
const int kThaiLanguage = 10;

} // namespace

CMultiLanguageMgr::CMultiLanguageMgr() = default;

// A copy has nothing to take over: it reads the same table and the same store as the original.
CMultiLanguageMgr::CMultiLanguageMgr(const CMultiLanguageMgr& other) : CLanguageSingleton<CMultiLanguageMgr>(other)
{}

CMultiLanguageMgr& CMultiLanguageMgr::operator=(const CMultiLanguageMgr&)
{
    return *this;
}

CMultiLanguageMgr::~CMultiLanguageMgr() = default;

bool CMultiLanguageMgr::Init()
{
    return ConfigStore().LoadConfig(QCoreApplication::applicationDirPath() + QStringLiteral("/Quillon.xml"));
}

// Leaves the store as it is, so the queries still answer from the last Init().
bool CMultiLanguageMgr::Uninit()
{
    return true;
}

// Keeps the order of first appearance and drops repeats: "0, 19 ,19,1" gives 0, 19, 1. Numbers are
// not checked against the table, so a caller can receive one that has no name. The output is
// cleared first and is therefore empty on failure.
bool CMultiLanguageMgr::GetSupportLanguageType(std::vector<int>& languages) const
{
    languages.clear();

    const CMultiLanguageConfig* config = ConfigStore().FindConfig(CMultiLanguageConfigManager::KeyLanguages);
    if (!config)
        return false;

    const QStringList parts = config->m_strValue.split(QLatin1Char(','));
    for (const QString& part : parts) {
        // A part that is not a number reads as 0.
        const int language = part.trimmed().toInt(nullptr, 10);
        if (std::find(languages.begin(), languages.end(), language) == languages.end())
            languages.push_back(language);
    }
    return true;
}

// An unknown number gives the default locale, which cannot be told apart from a real match by the
// result alone.
QLocale CMultiLanguageMgr::GetLocaleByLanuguage(int language) const
{
    const LanguageEntry* entry = FindLanguage(language);
    if (!entry)
        return QLocale();
    return QLocale(entry->language, entry->country);
}

QString CMultiLanguageMgr::LanguageTypeToString(int language) const
{
    const LanguageEntry* entry = FindLanguage(language);
    if (!entry)
        return QString();
    return QString::fromLatin1(entry->name);
}

QString CMultiLanguageMgr::GetQmFileDir(int language) const
{
    return LanguageTypeToString(language);
}

// Both files must exist before any output is written, so on false the icons and sizes are as the
// caller passed them.
bool CMultiLanguageMgr::GetLanguageNamePixmap(int language, QIcon& normalIcon, QIcon& hoverIcon, int& width,
                                              int& height, const QString& /*reserved*/) const
{
    const QString name = LanguageTypeToString(language);
    if (name.isEmpty())
        return false;

    const QString normalPath = QStringLiteral(":/Multilanguage/images/%1_nor.svg").arg(name, 0, QLatin1Char(' '));
    const QString hoverPath = QStringLiteral(":/Multilanguage/images/%1_hover.svg").arg(name, 0, QLatin1Char(' '));
    if (!QFileInfo::exists(normalPath) || !QFileInfo::exists(hoverPath))
        return false;

    // The size is taken from the normal image alone. If Qt cannot decode SVG the pixmap is null
    // and both values become 0, yet the call still succeeds.
    const QPixmap normalPixmap(normalPath);
    width = normalPixmap.width();
    height = normalPixmap.height();

    normalIcon.addFile(normalPath, QSize(), QIcon::Normal, QIcon::Off);
    hoverIcon.addFile(hoverPath, QSize(), QIcon::Normal, QIcon::Off);
    return true;
}

// The number is not range-checked; whatever is neither Korean nor Thai gets Arial. The style hint
// steers Qt's substitute when the family is not installed.
QFont CMultiLanguageMgr::GetBestDiplayFontForUI(int language) const
{
    QFont font;
    font.setFamily(QStringLiteral("Arial"));
    font.setPointSize(9);
    font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);

    if (language == kKoreanLanguage)
        font.setFamily(QStringLiteral("Batang"));
    else if (language == kThaiLanguage)
        font.setFamily(QStringLiteral("Tahoma"));
    return font;
}

bool CMultiLanguageMgr::GetPluginVersion(QString& text) const
{
    text = QString();

    const CMultiLanguageConfig* config = ConfigStore().FindConfig(CMultiLanguageConfigManager::KeyLanguages);
    if (!config)
        return false;

    text = config->m_strValue.trimmed();
    return true;
}

} // namespace Quillon
