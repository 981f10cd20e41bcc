/*
 * Both functions ignore the address they are given and return an empty image or an empty text.
 */
#include "app/AddressCode.h"

namespace AddressCode {

QImage image(const QString &address)
{
    Q_UNUSED(address);
    return QImage();
}

QString terminalText(const QString &address)
{
    Q_UNUSED(address);
    return QString();
}

} // namespace AddressCode
