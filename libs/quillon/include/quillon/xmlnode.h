#ifndef QUILLON_XMLNODE_H
#define QUILLON_XMLNODE_H

#include "quillon_global.h"

#include <QtCore/QString>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

namespace Quillon {

// A DOM element together with the document that owns it. A default-constructed
// node, or one returned when nothing matched, is a null node.
class QUILLON_EXPORT CXmlNode {
public:
    CXmlNode();
    CXmlNode(const QDomElement& element, const QDomDocument& document);

    bool CreateDocument(const QString& rootName);
    bool LoadFile(const QString& path);
    bool LoadString(const QString& text);
    bool SaveFile(const QString& path) const;
    QString ToString() const;

    int ChildCount() const;
    CXmlNode ChildAt(int index) const;
    QString GetName() const;
    CXmlNode FirstChildByTag(const QString& tag) const;
    QString GetText() const;
    bool ReadText(QString& text) const;
    QString GetAttribute(const QString& name, const QString& defaultValue = QString()) const;

    CXmlNode AppendChild(const QString& name);
    bool SetAttribute(const QString& name, const QString& value);
    bool SetText(const QString& text);
    bool RemoveChildByTag(const QString& tag);
    bool RemoveChildAt(int index);

private:
    QDomElement m_element;
    QDomDocument m_document;
};

} // namespace Quillon

#endif // QUILLON_XMLNODE_H
