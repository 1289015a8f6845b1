#ifndef QUILLON_LANGUAGEPLUGIN_H
#define QUILLON_LANGUAGEPLUGIN_H

#include "quillon_global.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/qfactoryinterface.h>

namespace Vadoror {

class ILanguagePlugin : public QFactoryInterface {
public:
    virtual ~ILanguagePlugin() {}
    virtual bool Check(qint32 value) = 0;
};

} // namespace Vadoror

Q_DECLARE_INTERFACE(Vadoror::ILanguagePlugin, "com.Vadoror.ILanguagePlugin/1.0")

namespace Quillon {

// The library's plug-in object. The library creates none; a host that wants
// one constructs it.
class QUILLON_EXPORT CQuillon : public QObject, public Vadoror::ILanguagePlugin {
    Q_OBJECT
    Q_INTERFACES(Vadoror::ILanguagePlugin : QFactoryInterface)

public:
    explicit CQuillon(QObject* parent = nullptr);
    ~CQuillon() override;

    QStringList keys() const override;
    bool Check(qint32 value) override;
};

} // namespace Quillon

#endif // QUILLON_LANGUAGEPLUGIN_H
