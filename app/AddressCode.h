#pragma once

#include <QImage>
#include <QString>

// The server's address as a QR code, for a phone's camera and for a terminal.
namespace AddressCode {
QImage image(const QString &address);
QString terminalText(const QString &address);
} // namespace AddressCode
