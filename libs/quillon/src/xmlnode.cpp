/*
 * Wraps Qt's DOM so that a node carries both its element and the document that creates new
 * elements for it. Loading or creating a document points the node at the root element; the child
 * lookups then return further nodes on the same tree. QDom classes are handles to shared data, so
 * copying a node does not copy the tree, and an edit through one node shows in the others. Queries
 * on a null node give empty results.
 */
#include "quillon/xmlnode.h"

#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtXml/QDomNodeList>
#include <QtXml/QDomText>

namespace Quillon {

namespace {

// Counts elements only, so text and comments between them do not shift the index. An index past
// the end runs out of siblings and gives a null element.
QDomElement ElementChildAt(const QDomElement& parent, int index)
{
    if (parent.isNull() || index < 0)
        return QDomElement();
    int current = 0;
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (current == index)
            return child;
        ++current;
    }
    return QDomElement();
}

// elementsByTagName() searches the whole subtree in document order, so a match nested in the first
// child comes before a direct child further down. With no match, item(0) is a null node and so is
// the result.
QDomElement FirstDescendantByTag(const QDomElement& parent, const QString& tag)
{
    if (parent.isNull() || !parent.hasChildNodes())
        return QDomElement();
    return parent.elementsByTagName(tag).item(0).toElement();
}

// Looks at direct children only; text inside nested elements is not found.
QDomNode FirstTextChild(const QDomElement& element)
{
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText())
            return child;
    }
    return QDomNode();
}

} // namespace

CXmlNode::CXmlNode() = default;

CXmlNode::CXmlNode(const QDomElement& element, const QDomDocument& document) : m_element(element), m_document(document)
{}

bool CXmlNode::CreateDocument(const QString& rootName)
{
    m_document.appendChild(m_document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"GB2312\"")));
    QDomElement root = m_document.createElement(rootName);
    m_document.appendChild(root);
    m_element = root;
    return true;
}

bool CXmlNode::LoadFile(const QString& path)
{
    if (path.isNull())
        return false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;

    // A document that does not parse loads as an empty one; the parser may
    // have built part of the tree before it met the error, so drop it.
    if (!m_document.setContent(&file))
        m_document = QDomDocument();
    file.close();

    // After a failed parse the fresh document has no root, so m_element becomes null and the
    // earlier content is gone, although the call returns true.
    m_element = m_document.documentElement();
    return true;
}

// Empty text is refused before anything changes, so the node keeps its content. Text that does not
// parse also gives false, but leaves a null node.
bool CXmlNode::LoadString(const QString& text)
{
    if (text.isEmpty())
        return false;

    const bool parsed = m_document.setContent(text);
    if (!parsed)
        m_document = QDomDocument();
    m_element = m_document.documentElement();
    return parsed;
}

bool CXmlNode::SaveFile(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;

    QTextStream stream(&file);
    stream.setCodec("GB2312");
    m_document.save(stream, 0);
    // The stream buffers its output, so it must be flushed before its status and the file's flush
    // can tell whether the data went out.
    stream.flush();

    // Report a failed write (full disk, I/O error) instead of success.
    bool written = stream.status() == QTextStream::Ok && file.flush();
    file.close();
    // Closing can fail as well, so the file's error is read only after close().
    written = written && file.error() == QFileDevice::NoError;
    return written;
}

QString CXmlNode::ToString() const
{
    // Writes the whole document, not just this node's element.
    return m_document.toString(1);
}

int CXmlNode::ChildCount() const
{
    if (m_element.isNull())
        return 0;
    int count = 0;
    for (QDomElement child = m_element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        ++count;
    return count;
}

CXmlNode CXmlNode::ChildAt(int index) const
{
    const QDomElement child = ElementChildAt(m_element, index);
    if (child.isNull())
        return CXmlNode();
    return CXmlNode(child, m_document);
}

QString CXmlNode::GetName() const
{
    return m_element.nodeName();
}

CXmlNode CXmlNode::FirstChildByTag(const QString& tag) const
{
    const QDomElement found = FirstDescendantByTag(m_element, tag);
    if (found.isNull())
        return CXmlNode();
    return CXmlNode(found, m_document);
}

// Gives a null string when there is no text; ReadText() tells that case apart by its return value.
QString CXmlNode::GetText() const
{
    QString text;
    if (!ReadText(text))
        return QString();
    return text;
}

// Reads the first text child alone, so text that follows a nested element is left out. On false
// the caller's string is untouched.
bool CXmlNode::ReadText(QString& text) const
{
    if (m_element.isNull() || !m_element.hasChildNodes())
        return false;
    const QDomNode textNode = FirstTextChild(m_element);
    if (textNode.isNull())
        return false;
    text = textNode.toCharacterData().data();
    return true;
}

QString CXmlNode::GetAttribute(const QString& name, const QString& defaultValue) const
{
    return m_element.attribute(name, defaultValue);
}

// The returned node refers to the element now in the tree, so attributes and text set through it
// end up in the document.
CXmlNode CXmlNode::AppendChild(const QString& name)
{
    if (m_element.isNull())
        return CXmlNode();
    QDomElement child = m_document.createElement(name);
    m_element.appendChild(child);
    return CXmlNode(child, m_document);
}

bool CXmlNode::SetAttribute(const QString& name, const QString& value)
{
    if (m_element.isNull())
        return false;
    m_element.setAttribute(name, value);
    return true;
}

// Replaces the first text child and leaves other children alone; an element without text gets a
// new text node after its existing children.
bool CXmlNode::SetText(const QString& text)
{
    if (m_element.isNull())
        return false;
    QDomNode textNode = FirstTextChild(m_element);
    if (textNode.isNull())
        m_element.appendChild(m_document.createTextNode(text));
    else
        textNode.setNodeValue(text);
    return true;
}

// The match may lie deeper than a direct child, so it is removed through its own parent. Finding
// nothing also counts as success.
bool CXmlNode::RemoveChildByTag(const QString& tag)
{
    QDomElement found = FirstDescendantByTag(m_element, tag);
    if (!found.isNull())
        found.parentNode().removeChild(found);
    return true;
}

// Uses the same element-only index as ChildAt(); removing one shifts the later elements down by
// one.
bool CXmlNode::RemoveChildAt(int index)
{
    QDomElement child = ElementChildAt(m_element, index);
    if (child.isNull())
        return false;
    m_element.removeChild(child);
    return true;
}

} // namespace Quillon
