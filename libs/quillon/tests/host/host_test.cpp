// Uses the shared library the way the client does: through the exported
// interface only, with the configuration file in the program's own folder.

#include <quillon/languageplugin.h>
#include <quillon/multilanguagemgr.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtGui/QImageReader>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using Quillon::CLanguageSingleton;
using Quillon::CMultiLanguageMgr;

namespace {

// Goes through the base template's exported Instance(), so the test also needs that symbol to link
// against the library.
CMultiLanguageMgr& Manager()
{
    return CLanguageSingleton<CMultiLanguageMgr>::Instance();
}

// Must build the same path as CMultiLanguageMgr::Init(), or the tests would write a file that the
// library does not read.
QString ConfigPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Quillon.xml");
}

// These tests share one file on disk and one process-wide store. Each starts without the file, and
// two runs of the program from the same folder at once would disturb each other.
class HostConfigTest : public ::testing::Test {
protected:
    // Removes a file that an interrupted run may have left behind.
    void SetUp() override { QFile::remove(ConfigPath()); }
    void TearDown() override
    {
        // The file has to go before Init() is called: the load then clears the store, finds
        // nothing to read and stops.
        QFile::remove(ConfigPath());
        Manager().Init(); // leaves the store empty for the next test
    }

    // Writes a complete configuration in which only the Languages value varies. The file is closed
    // when the helper returns, so its content is on disk before the test calls Init().
    static void WriteLanguages(const QByteArray& value)
    {
        QFile file(ConfigPath());
        // A fatal assertion returns from this helper only; the calling test goes on and fails at
        // its own check of Init().
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillon>\n"
                   "  <Version><Value>2.0</Value></Version>\n"
                   "  <MatchingVersion><Value>1.9</Value></MatchingVersion>\n"
                   "  <Languages><Value>" +
                   value + "</Value></Languages>\n</Quillon>\n");
    }
};

// What the library should report for one language; iconWidth is the width in the SVG files, whose
// height is 22 throughout.
struct Language {
    const char* name;
    QLocale::Language language;
    QLocale::Country country;
    int iconWidth;
};

// The position of a row is its language number, from 0 for English to 39 for Uzbek, so the order
// is part of what is tested. Names are compared exactly, spelling included, because the icon paths
// are built from them.
const Language kTable[] = {
    {"English", QLocale::English, QLocale::UnitedStates, 39},
    {"Chinese", QLocale::Chinese, QLocale::China, 52},
    {"Greek", QLocale::Greek, QLocale::Greece, 51},
    {"Dutch", QLocale::Dutch, QLocale::Netherlands, 58},
    {"Czech", QLocale::Czech, QLocale::CzechRepublic, 41},
    {"Slovak", QLocale::Slovak, QLocale::Slovakia, 85},
    {"French", QLocale::French, QLocale::France, 45},
    {"Italian", QLocale::Italian, QLocale::Italy, 42},
    {"Russian", QLocale::Russian, QLocale::RussianFederation, 78},
    {"Korean", QLocale::Korean, QLocale::SouthKorea, 37},
    {"Thai", QLocale::Thai, QLocale::Thailand, 53},
    {"Traditional_Chinese", QLocale::Chinese, QLocale::Taiwan, 52},
    {"Malaysia", QLocale::Malay, QLocale::Malaysia, 80},
    {"Hebrew", QLocale::Hebrew, QLocale::Israel, 36},
    {"Bulgarian", QLocale::Bulgarian, QLocale::Bulgaria, 90},
    {"Portuguese", QLocale::Portuguese, QLocale::Portugal, 57},
    {"Spainish", QLocale::Spanish, QLocale::Spain, 42},
    {"Polish", QLocale::Polish, QLocale::Poland, 31},
    {"Hungarian", QLocale::Hungarian, QLocale::Hungary, 76},
    {"German", QLocale::German, QLocale::Germany, 45},
    {"Croatian", QLocale::Croatian, QLocale::Croatia, 45},
    {"Finnish", QLocale::Finnish, QLocale::Finland, 36},
    {"Vietnamese", QLocale::Vietnamese, QLocale::Vietnam, 58},
    {"Japanese", QLocale::Japanese, QLocale::Japan, 36},
    {"Turkish", QLocale::Turkish, QLocale::Turkey, 36},
    {"Danish", QLocale::Danish, QLocale::Denmark, 34},
    {"Romanian", QLocale::Romanian, QLocale::Romania, 80},
    {"Estonian", QLocale::Estonian, QLocale::Estonia, 23},
    {"Swedish", QLocale::Swedish, QLocale::Sweden, 44},
    {"Norwegian", QLocale::NorwegianBokmal, QLocale::Norway, 33},
    {"Slovenian", QLocale::Slovenian, QLocale::Slovenia, 66},
    {"Serbian", QLocale::Serbian, QLocale::Serbia, 33},
    {"Latvian", QLocale::Latvian, QLocale::Latvia, 41},
    {"Lithuanian", QLocale::Lithuanian, QLocale::Lithuania, 43},
    {"Brasil", QLocale::Portuguese, QLocale::Brazil, 57},
    {"Kazakh", QLocale::Kazakh, QLocale::Kazakhstan, 32},
    {"Kirghiz", QLocale::Kirghiz, QLocale::Kyrgyzstan, 38},
    {"Arabic", QLocale::Arabic, QLocale::Egypt, 34},
    {"Persian", QLocale::Persian, QLocale::Iran, 31},
    {"Uzbek", QLocale::Uzbek, QLocale::Uzbekistan, 35},
};

// Reads the image as plain XML, which needs no SVG decoder. A missing or malformed file gives a
// null element. The root stays usable after the local document is gone, since QDom nodes are
// reference counted.
QDomElement SvgRoot(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QDomElement();
    QDomDocument document;
    if (!document.setContent(&file))
        return QDomElement();
    return document.documentElement();
}

} // namespace

TEST(HostSingleton, InstanceIsOneObjectAndCopiesAreUsable)
{
    CMultiLanguageMgr& first = Manager();
    EXPECT_EQ(&first, &Manager());
    // The copy is a separate object, yet it answers from the same table; number 19 is the German
    // row.
    const CMultiLanguageMgr copy(first);
    EXPECT_EQ(copy.LanguageTypeToString(19), QStringLiteral("German"));
}

TEST(HostLanguageTable, EveryLanguageHasItsNameLocaleAndIcons)
{
    const CMultiLanguageMgr& manager = Manager();
    // Without Qt's SVG image plug-in the pixmap stays null, so the size checks below expect 0 by 0
    // while the call itself must still succeed.
    const bool svgReader = QImageReader::supportedImageFormats().contains("svg");
    const int n = static_cast<int>(sizeof(kTable) / sizeof(kTable[0]));
    // Fixes the table at 40 rows, which makes 39 the last valid number; the test of numbers
    // outside the table relies on 40 being the first invalid one.
    ASSERT_EQ(n, 40);

    for (int i = 0; i < n; ++i) {
        const Language& expected = kTable[i];
        const QString name = QString::fromLatin1(expected.name);
        // Adds the language name to each failure message, since all rows run through the same
        // assertions.
        SCOPED_TRACE(expected.name);

        EXPECT_EQ(manager.LanguageTypeToString(i), name);
        EXPECT_EQ(manager.GetQmFileDir(i), name);
        const QLocale locale = manager.GetLocaleByLanuguage(i);
        EXPECT_EQ(locale.language(), expected.language);
        EXPECT_EQ(locale.country(), expected.country);

        QIcon normal;
        QIcon hover;
        // Starts at -1, a size no pixmap reports, so a call that left the outputs alone would fail
        // the checks.
        int width = -1;
        int height = -1;
        // Fatal, because the size and icon checks below mean nothing if the lookup failed.
        ASSERT_TRUE(manager.GetLanguageNamePixmap(i, normal, hover, width, height, QString()));
        EXPECT_EQ(width, svgReader ? expected.iconWidth : 0);
        EXPECT_EQ(height, svgReader ? 22 : 0);
        EXPECT_FALSE(normal.isNull());
        EXPECT_FALSE(hover.isNull());

        // The artwork: size and colours of both states.
        const QString base = QStringLiteral(":/Multilanguage/images/") + name;
        // The resource is opened directly, so the artwork is checked even where the SVG plug-in is
        // absent.
        const QDomElement nor = SvgRoot(base + QStringLiteral("_nor.svg"));
        const QDomElement hov = SvgRoot(base + QStringLiteral("_hover.svg"));
        ASSERT_FALSE(nor.isNull());
        ASSERT_FALSE(hov.isNull());
        for (const QDomElement& svg : {nor, hov}) {
            EXPECT_EQ(svg.attribute(QStringLiteral("width")).toInt(), expected.iconWidth);
            EXPECT_EQ(svg.attribute(QStringLiteral("height")).toInt(), 22);
        }
        // Finds a text element only as a direct child of the root; if it were nested, the element
        // would be null and the fill check would compare an empty string.
        const QDomElement norText = nor.firstChildElement(QStringLiteral("text"));
        const QDomElement hovText = hov.firstChildElement(QStringLiteral("text"));
        // Hex colours may be written in either case, so they are compared in upper case.
        EXPECT_EQ(norText.attribute(QStringLiteral("fill")).toUpper(), QStringLiteral("#666666"));
        EXPECT_FALSE(norText.hasAttribute(QStringLiteral("stroke")));
        if (i == 14) { // Bulgarian: grey with a white outline
            EXPECT_EQ(hovText.attribute(QStringLiteral("fill")).toUpper(), QStringLiteral("#666666"));
            EXPECT_EQ(hovText.attribute(QStringLiteral("stroke")).toUpper(), QStringLiteral("#FFFFFF"));
        } else {
            EXPECT_EQ(hovText.attribute(QStringLiteral("fill")).toUpper(), QStringLiteral("#FFFFFF"));
            EXPECT_FALSE(hovText.hasAttribute(QStringLiteral("stroke")));
        }
    }
}

TEST(HostLanguageTable, NumbersOutsideTheTableGiveDefaults)
{
    const CMultiLanguageMgr& manager = Manager();
    // Covers both edges, -1 and 40, one number further out, and the extremes of int, which a
    // faulty index calculation would be most likely to mishandle.
    for (int language : {-1, 40, 45, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(language);
        EXPECT_TRUE(manager.LanguageTypeToString(language).isEmpty());
        EXPECT_TRUE(manager.GetQmFileDir(language).isEmpty());
        // The fallback is the default locale of the process, so it is compared with a fresh
        // QLocale() and not with a fixed language.
        EXPECT_EQ(manager.GetLocaleByLanuguage(language), QLocale());
        EXPECT_EQ(manager.GetBestDiplayFontForUI(language).family(), QStringLiteral("Arial"));

        QIcon normal;
        QIcon hover;
        int width = -7;
        int height = -7;
        EXPECT_FALSE(manager.GetLanguageNamePixmap(language, normal, hover, width, height, QString()));
        // Both icons must remain null, which shows that a failed lookup adds no image file to
        // either.
        EXPECT_TRUE(normal.isNull());
        EXPECT_TRUE(hover.isNull());
    }
}

TEST(HostFonts, KoreanAndThaiHaveTheirOwnFamily)
{
    // The numbers 8 and 11 sit on either side of Korean (9) and Thai (10), so a shift by one in
    // the library's constants would show; 0 and 39 are the ends of the table.
    const struct {
        int language;
        const char* family;
    } cases[] = {{0, "Arial"}, {8, "Arial"}, {9, "Batang"}, {10, "Tahoma"}, {11, "Arial"}, {39, "Arial"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const QFont font = Manager().GetBestDiplayFontForUI(c.language);
        EXPECT_EQ(font.family(), QString::fromLatin1(c.family));
        EXPECT_EQ(font.pointSize(), 9);
        EXPECT_EQ(font.styleHint(), QFont::SansSerif);
        EXPECT_EQ(font.styleStrategy(), QFont::PreferAntialias);
    }
}

// The cases cover spaces around numbers, repeats, and parts that are no number: "1,,2" gives 1, 0,
// 2 because the empty part reads as 0. In "19,0,19,0" the first appearance sets the order, and 45
// is kept although the table has no such row.
TEST_F(HostConfigTest, EnabledLanguagesAreReadFromTheFile)
{
    const struct {
        const char* value;
        std::vector<int> expected;
    } cases[] = {
        {"0, 19 ,19,1", {0, 19, 1}}, {"1,,2", {1, 0, 2}},      {"1, x", {1, 0}}, {"45", {45}},
        {"19,0,19,0", {19, 0}},      {" 0,1,19 ", {0, 1, 19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Every round overwrites the file and loads it again, so no case sees the values of the
        // one before.
        WriteLanguages(c.value);
        ASSERT_TRUE(Manager().Init());
        // Begins with values that occur in no case, which proves that the query replaces the
        // vector's content and does not append to it.
        std::vector<int> languages{99, 98};
        EXPECT_TRUE(Manager().GetSupportLanguageType(languages));
        EXPECT_EQ(languages, c.expected);
    }
}

TEST_F(HostConfigTest, PluginVersionIsTheTrimmedLanguagesValue)
{
    // Spaces and a tab surround the value, so the comparison shows that both ends are trimmed
    // while the commas inside stay.
    WriteLanguages("  0,1,19 \t");
    ASSERT_TRUE(Manager().Init());
    QString text;
    EXPECT_TRUE(Manager().GetPluginVersion(text));
    EXPECT_EQ(text, QStringLiteral("0,1,19"));
}

TEST_F(HostConfigTest, WithoutTheFileTheQueriesFail)
{
    EXPECT_FALSE(Manager().Init());
    // Both outputs hold old data on purpose: a failed query must empty them as well as return
    // false.
    std::vector<int> languages{1, 2};
    QString text = QStringLiteral("stale");
    EXPECT_FALSE(Manager().GetSupportLanguageType(languages));
    EXPECT_TRUE(languages.empty());
    EXPECT_FALSE(Manager().GetPluginVersion(text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(HostConfigTest, InitReloadsAndUninitKeepsTheConfiguration)
{
    WriteLanguages("3");
    ASSERT_TRUE(Manager().Init());
    // The query after Uninit() must still give 3, so callers can rely on the configuration staying
    // loaded.
    EXPECT_TRUE(Manager().Uninit());
    std::vector<int> languages;
    EXPECT_TRUE(Manager().GetSupportLanguageType(languages));
    EXPECT_EQ(languages, std::vector<int>{3});

    // The second load must replace the first: the expected result holds 4 and 5 but no longer 3.
    WriteLanguages("4,5");
    ASSERT_TRUE(Manager().Init());
    EXPECT_TRUE(Manager().GetSupportLanguageType(languages));
    EXPECT_EQ(languages, (std::vector<int>{4, 5}));

    // A reload that fails must also drop what was loaded before, so the query afterwards finds no
    // Languages entry.
    QFile::remove(ConfigPath());
    EXPECT_FALSE(Manager().Init());
    EXPECT_FALSE(Manager().GetSupportLanguageType(languages));
}

TEST(HostPlugin, AnswersAndCastsAsItsInterface)
{
    Quillon::CQuillon plugin;
    EXPECT_EQ(plugin.keys(), QStringList{QStringLiteral("Quillon")});
    EXPECT_STREQ(plugin.metaObject()->className(), "Quillon::CQuillon");

    // The interface is the second base class, so this pointer can hold a different address from
    // that of the plug-in itself. The table below therefore names the exact base pointer expected
    // for each cast.
    Vadoror::ILanguagePlugin* const iface = &plugin;
    const struct {
        const char* name;
        void* expected;
    } casts[] = {
        {"Quillon::CQuillon", &plugin},
        {"Vadoror::ILanguagePlugin", iface},
        {"com.Vadoror.ILanguagePlugin/1.0", iface},
        {"org.qt-project.Qt.QFactoryInterface", static_cast<QFactoryInterface*>(iface)},
        {"QObject", static_cast<QObject*>(&plugin)},
        {"Some::Other", nullptr},
    };
    // qt_metacast() takes class names and interface identifiers alike; a name it does not know
    // must give a null pointer.
    for (const auto& c : casts)
        EXPECT_EQ(plugin.qt_metacast(c.name), c.expected) << c.name;

    QObject* object = &plugin;
    // Starts from a plain QObject pointer, as a host that loaded a plug-in would; the cast finds
    // the interface by the identifier given to Q_DECLARE_INTERFACE.
    Vadoror::ILanguagePlugin* cast = qobject_cast<Vadoror::ILanguagePlugin*>(object);
    ASSERT_EQ(cast, iface);
    for (qint32 value : {0, 1, -1, INT_MAX})
        EXPECT_TRUE(cast->Check(value)) << value;
}
