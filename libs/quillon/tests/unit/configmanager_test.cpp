/*
 * Checks how XML text on disk becomes entries that can be looked up by key number. Each fixture
 * test writes a small file into its own temporary folder, loads it into the one process-wide store
 * and reads it back through FindConfig. The store outlives the fixture, so TearDown empties it and
 * no test starts with the entries of an earlier one. The key-name test needs neither a file nor
 * the store.
 */
#include "quillon/multilanguageconfig.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using Quillon::CLanguageSingleton;
using Quillon::CMultiLanguageConfig;
using Quillon::CMultiLanguageConfigManager;

namespace {

CMultiLanguageConfigManager& Store()
{
    return CLanguageSingleton<CMultiLanguageConfigManager>::Instance();
}

class ConfigStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override { Store().ClearConfigs(); }

    // Each call reuses one file name and Truncate drops the old content. The QFile closes on
    // return, which flushes the bytes before the caller loads the path.
    QString WriteConfig(const QByteArray& content)
    {
        const QString path = m_dir.filePath(QStringLiteral("Quillon.xml"));
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ConfigStoreTest, FindsEntriesAsTheFileLaysThemOut)
{
    const struct {
        const char* what;
        const char* content;
        int key;
        // False expects a null FindConfig, and value is then not compared. True with an empty
        // value means that the element exists but gave no text: in <Languages>5</Languages> the 5
        // lies outside any Value element.
        bool found;
        const char* value;
    } cases[] = {
        {"only Languages", "<R><Languages><Value>0,19</Value></Languages></R>", 2, true, "0,19"},
        {"absent key", "<R><Languages><Value>0,19</Value></Languages></R>", 0, false, ""},
        {"first of two", "<R><Languages><Value>1</Value></Languages><Languages><Value>2</Value></Languages></R>", 2,
         true, "1"},
        {"Value one level deeper", "<R><Languages><G><Value>7</Value></G></Languages></R>", 2, true, "7"},
        {"deeper Value first in document order",
         "<R><Languages><G><Value>a</Value></G><Value>b</Value></Languages></R>", 2, true, "a"},
        {"name is case-sensitive", "<R><languages><Value>5</Value></languages></R>", 2, false, ""},
        {"no Value element", "<R><Languages>5</Languages></R>", 2, true, ""},
        {"empty Value", "<R><Languages><Value/></Languages></R>", 2, true, ""},
        {"value kept raw", "<R><Languages><Value>  0,1  </Value></Languages></R>", 2, true, "  0,1  "},
        {"other keys",
         "<X><Version><Value>1.2</Value></Version><MatchingVersion><Value>1.1</Value>"
         "</MatchingVersion></X>",
         1, true, "1.1"},
        {"unknown key number", "<R><Languages><Value>1</Value></Languages></R>", 3, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Store().LoadConfig(WriteConfig(c.content)));
        const CMultiLanguageConfig* config = Store().FindConfig(c.key);
        ASSERT_EQ(config != nullptr, c.found);
        if (config) {
            EXPECT_EQ(config->GetName(), CMultiLanguageConfigManager::ConfigKeyName(c.key));
            EXPECT_EQ(config->m_strValue, QString::fromLatin1(c.value));
        }
    }
}

TEST_F(ConfigStoreTest, MalformedFileLoadsAsAnEmptyStore)
{
    ASSERT_TRUE(Store().LoadConfig(WriteConfig("<R><Languages><Value>1</Value></Languages></R>")));
    ASSERT_NE(Store().FindConfig(2), nullptr);

    // The text breaks off after a complete Languages element. That element must not survive, nor
    // the entry of the first load, yet the load itself still reports success.
    EXPECT_TRUE(
        Store().LoadConfig(WriteConfig("<R><Languages><Value>0,19</Value></Languages><Version><Value>1</Value>")));
    EXPECT_EQ(Store().FindConfig(2), nullptr);
    EXPECT_EQ(Store().FindConfig(0), nullptr);
}

TEST_F(ConfigStoreTest, UnreadableFileFailsAndEmptiesTheStore)
{
    const QString path = WriteConfig("<R><Languages><Value>1</Value></Languages></R>");
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"missing file", m_dir.filePath(QStringLiteral("missing.xml"))},
        {"a folder", m_dir.path()},
        {"empty path", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The good file is loaded again before each bad path, so the null lookup below shows that
        // this failed load emptied the store, not the one of the row before.
        ASSERT_TRUE(Store().LoadConfig(path));
        EXPECT_FALSE(Store().LoadConfig(c.path));
        EXPECT_EQ(Store().FindConfig(2), nullptr);
    }
}

TEST_F(ConfigStoreTest, ReloadReplacesEntriesAndEmptyRootIsFine)
{
    ASSERT_TRUE(Store().LoadConfig(WriteConfig("<R><Languages><Value>1</Value></Languages></R>")));
    ASSERT_TRUE(Store().LoadConfig(WriteConfig("<R><Version><Value>3</Value></Version></R>")));
    // A load replaces the whole store and does not merge: Languages is gone because the second
    // file does not mention it.
    EXPECT_EQ(Store().FindConfig(2), nullptr);
    ASSERT_NE(Store().FindConfig(0), nullptr);
    EXPECT_EQ(Store().FindConfig(0)->m_strValue, QStringLiteral("3"));

    EXPECT_TRUE(Store().LoadConfig(WriteConfig("<R/>")));
    EXPECT_EQ(Store().FindConfig(0), nullptr);
}

// Numbers outside 0 to 2, negative ones included, give an empty name.
TEST(ConfigKeyNames, NamesTheThreeKeys)
{
    const struct {
        int key;
        const char* name;
    } cases[] = {{0, "Version"}, {1, "MatchingVersion"}, {2, "Languages"}, {3, ""}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(CMultiLanguageConfigManager::ConfigKeyName(c.key), QString::fromLatin1(c.name)) << c.key;
}
