/*
 * Implements the plug-in object, which offers the one key "Quillon" and answers every Check() with
 * true.
 */
#include "quillon/languageplugin.h"

namespace Quillon {

CQuillon::CQuillon(QObject* parent) : QObject(parent)
{}

CQuillon::~CQuillon() = default;

QStringList CQuillon::keys() const
{
    return QStringList() << QStringLiteral("Quillon");
}

bool CQuillon::Check(qint32 /*value*/)
{
    return true;
}

} // namespace Quillon
