/*
 * Exercises the XML node wrapper by navigating a parsed sample, by building and editing a document
 * in memory, and by saving and loading files. Tests get a root node from LoadString,
 * CreateDocument or LoadFile and reach the other nodes through it. A lookup without a result
 * returns a null node instead of raising an error, and IsNull recognises such a node by its empty
 * name. The file tests work in a temporary folder of their own.
 */
#include "quillon/xmlnode.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextCodec>

#include <gtest/gtest.h>

using Quillon::CXmlNode;

namespace {

// Root holds loose text, a comment and the elements A, C, A and D, so an index that counted every
// node would give other answers than the tests expect. The two A elements differ in their text,
// and Value lies three levels below Root, inside the first A.
const char* const kSample = "<Root>\n"
                            "  loose text\n"
                            "  <!-- a comment -->\n"
                            "  <A x=\"1\">hello<B><Value>deep</Value></B></A>\n"
                            "  <C/>\n"
                            "  <A>second</A>\n"
                            "  <D><E/>tail</D>\n"
                            "</Root>\n";

CXmlNode LoadSample()
{
    CXmlNode root;
    // A failed parse is recorded here, but the calling test goes on with whatever node is
    // returned.
    EXPECT_TRUE(root.LoadString(QString::fromLatin1(kSample)));
    return root;
}

// An element in a document cannot have an empty name, so the empty name is free to mark a null
// node.
bool IsNull(const CXmlNode& node)
{
    return node.GetName().isEmpty();
}

} // namespace

TEST(XmlNodeNavigation, CountsAndIndexesOnlyElementChildren)
{
    const CXmlNode root = LoadSample();
    ASSERT_EQ(root.GetName(), QStringLiteral("Root"));
    EXPECT_EQ(root.ChildCount(), 4);

    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "A"}, {1, "C"}, {2, "A"}, {3, "D"}, {4, ""}, {-1, ""}, {100, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(root.ChildAt(c.index).GetName(), QString::fromLatin1(c.name)) << c.index;
}

// The search covers the whole subtree, not just direct children: Value is found through A and B.
// Of the two A elements the earlier one wins, hence "hello" and not "second".
TEST(XmlNodeNavigation, FindsFirstDescendantByTagInDocumentOrder)
{
    const CXmlNode root = LoadSample();
    EXPECT_EQ(root.FirstChildByTag(QStringLiteral("Value")).GetText(), QStringLiteral("deep"));
    EXPECT_EQ(root.FirstChildByTag(QStringLiteral("A")).GetText(), QStringLiteral("hello"));
    EXPECT_TRUE(IsNull(root.FirstChildByTag(QStringLiteral("Missing"))));
    // A node without children finds nothing, not even itself.
    EXPECT_TRUE(IsNull(root.ChildAt(1).FirstChildByTag(QStringLiteral("C"))));
    // The found node belongs to the same document and can be navigated further.
    const CXmlNode b = root.FirstChildByTag(QStringLiteral("B"));
    EXPECT_EQ(b.ChildAt(0).GetText(), QStringLiteral("deep"));
}

TEST(XmlNodeNavigation, ReadsFirstTextChildAndAttributes)
{
    const CXmlNode root = LoadSample();
    // A preset value, so that the check after the failed read can tell an output left alone from
    // one that was cleared.
    QString text = QStringLiteral("untouched");
    EXPECT_FALSE(root.ChildAt(1).ReadText(text)); // <C/>: no children
    EXPECT_EQ(text, QStringLiteral("untouched"));
    EXPECT_EQ(root.ChildAt(1).GetText(), QString());

    // The first text child, even when an element comes first.
    EXPECT_TRUE(root.ChildAt(3).ReadText(text));
    EXPECT_EQ(text, QStringLiteral("tail"));
    // Children, but no text child.
    EXPECT_FALSE(root.FirstChildByTag(QStringLiteral("B")).ReadText(text));

    EXPECT_EQ(root.ChildAt(0).GetAttribute(QStringLiteral("x")), QStringLiteral("1"));
    // The second argument comes back only because C++ finds no attribute y on this element; x
    // above is read without a default.
    EXPECT_EQ(root.ChildAt(0).GetAttribute(QStringLiteral("y"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

// A default-constructed node has no document behind it. Reads give zero, false or a null node, and
// edits are refused without creating anything.
TEST(XmlNodeNavigation, NullNodeRefusesEdits)
{
    CXmlNode node;
    QString text;
    EXPECT_EQ(node.ChildCount(), 0);
    EXPECT_TRUE(IsNull(node.ChildAt(0)));
    EXPECT_FALSE(node.ReadText(text));
    EXPECT_FALSE(node.SetText(QStringLiteral("x")));
    EXPECT_FALSE(node.SetAttribute(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_TRUE(IsNull(node.AppendChild(QStringLiteral("child"))));
    EXPECT_FALSE(node.RemoveChildAt(0));
    // True does not mean that something was removed: a tag that is not there counts as success.
    EXPECT_TRUE(node.RemoveChildByTag(QStringLiteral("x")));
}

TEST(XmlNodeEditing, BuildsEditsAndPrintsADocument)
{
    CXmlNode root;
    ASSERT_TRUE(root.CreateDocument(QStringLiteral("Config")));
    EXPECT_EQ(root.GetName(), QStringLiteral("Config"));

    // AppendChild returns the new node, so the calls chain downwards: Languages under the root,
    // then Value under Languages. The edits made through this handle are seen by later lookups
    // from the root, as both refer to the same document.
    CXmlNode value = root.AppendChild(QStringLiteral("Languages")).AppendChild(QStringLiteral("Value"));
    ASSERT_EQ(value.GetName(), QStringLiteral("Value"));
    EXPECT_TRUE(value.SetText(QStringLiteral("0,1")));
    EXPECT_TRUE(value.SetText(QStringLiteral("0,1,19"))); // replaces, does not append
    EXPECT_TRUE(value.SetAttribute(QStringLiteral("kind"), QStringLiteral("list")));
    root.AppendChild(QStringLiteral("Version"));

    EXPECT_EQ(root.FirstChildByTag(QStringLiteral("Value")).GetText(), QStringLiteral("0,1,19"));
    const QString printed = root.ToString();
    EXPECT_TRUE(printed.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>")))
        << printed.toStdString();
    // ToString indents by one space per level, so Languages has one space before it and Value two.
    EXPECT_TRUE(printed.contains(QStringLiteral("\n <Languages>\n  <Value kind=\"list\">0,1,19</Value>")))
        << printed.toStdString();

    // Removal by tag reaches any depth; a missing tag is not an error.
    EXPECT_TRUE(root.RemoveChildByTag(QStringLiteral("Value")));
    EXPECT_TRUE(IsNull(root.FirstChildByTag(QStringLiteral("Value"))));
    EXPECT_TRUE(root.RemoveChildByTag(QStringLiteral("Missing")));

    // Removing Value left its parent in place, so the root still has Languages at 0 and Version at
    // 1, and 2 is the first index out of range. After index 0 is removed, Version moves up to 0.
    EXPECT_FALSE(root.RemoveChildAt(2));
    EXPECT_FALSE(root.RemoveChildAt(-1));
    EXPECT_TRUE(root.RemoveChildAt(0));
    EXPECT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(root.ChildAt(0).GetName(), QStringLiteral("Version"));
}

TEST(XmlNodeEditing, LoadStringReportsTheParseResult)
{
    CXmlNode node;
    EXPECT_FALSE(node.LoadString(QString()));
    // Malformed text makes LoadString return false and leaves no children. The same node can still
    // load good text afterwards.
    EXPECT_FALSE(node.LoadString(QStringLiteral("<a><b>open")));
    EXPECT_EQ(node.ChildCount(), 0);
    EXPECT_TRUE(node.LoadString(QStringLiteral("<a><b/></a>")));
    EXPECT_EQ(node.ChildCount(), 1);
}

class XmlNodeFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString PathOf(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // A failed ASSERT leaves only this function; the calling test continues.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
};

TEST_F(XmlNodeFiles, SavesInGb2312AndLoadsItBack)
{
    if (!QTextCodec::codecForName("GB2312"))
        GTEST_SKIP() << "no GB2312 codec in this Qt";

    const QString chinese = QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87"); // two CJK characters
    CXmlNode root;
    root.CreateDocument(QStringLiteral("Config"));
    root.AppendChild(QStringLiteral("Name")).SetText(chinese);
    const QString path = PathOf("saved.xml");
    ASSERT_TRUE(root.SaveFile(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // These four bytes are the GB2312 form of the two characters given above as six UTF-8 bytes,
    // so finding them shows which encoding was really written.
    EXPECT_TRUE(bytes.contains(QByteArray("\xd6\xd0\xce\xc4"))) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains(QByteArray("\n "))) << "written without indent";

    CXmlNode loaded;
    ASSERT_TRUE(loaded.LoadFile(path));
    EXPECT_EQ(loaded.FirstChildByTag(QStringLiteral("Name")).GetText(), chinese);
}

TEST_F(XmlNodeFiles, SaveReportsFailures)
{
    CXmlNode root;
    root.CreateDocument(QStringLiteral("Config"));
    EXPECT_FALSE(root.SaveFile(PathOf("no/such/folder/file.xml")));

    // The file opens but the data cannot be written.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        // On Linux this device accepts the open and refuses every write for lack of space, so
        // SaveFile has to notice a failed write or flush as well as a failed open.
        EXPECT_FALSE(root.SaveFile(QStringLiteral("/dev/full")));
    }
}

TEST_F(XmlNodeFiles, LoadFileRefusesOnlyWhatItCannotOpen)
{
    CXmlNode node;
    EXPECT_FALSE(node.LoadFile(QString()));
    EXPECT_FALSE(node.LoadFile(PathOf("missing.xml")));

    // Malformed content loads as an empty document, with nothing of the part
    // before the error left behind.
    const QString broken = PathOf("broken.xml");
    Write(broken, "<Root><Languages><Value>0,19</Value></Languages><Version><Value>1</Value>");
    // Unlike LoadString, which returns false for malformed text, the result here only tells
    // whether the file could be opened.
    EXPECT_TRUE(node.LoadFile(broken));
    EXPECT_EQ(node.ChildCount(), 0);
    EXPECT_TRUE(IsNull(node.FirstChildByTag(QStringLiteral("Value"))));
}
