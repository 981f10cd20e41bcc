/*
 * Builds a character substitution from two equal-sized alphabets and applies it in either
 * direction. The default constructor reads the cipher alphabet from settings, with the built-in
 * one as fallback. Either constructor replaces an alphabet that is not a permutation of the plain
 * one. encrypt maps plain to cipher positions, and decrypt maps back.
 */
#include "catalog/EncryptionClass.h"

#include "platform/Settings.h"
#include "platform/SystemLog.h"

#include <algorithm>

const char EncryptionClass::kPlainAlphabet[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Fixed once: every catalog written by Marlow reads back only with this order.
const char EncryptionClass::kDefaultCipherAlphabet[] =
    "uPXq42k1lYtUd3xeTbSQ0rACyBFwWInoEshO9gNZ8MpRi5KJLzHcVf7va6DmGj";

namespace {
const char kCipherSetting[] = "cipherAlphabet";
}

EncryptionClass::EncryptionClass()
    : EncryptionClass(Settings::value(kCipherSetting, QString::fromLatin1(kDefaultCipherAlphabet)))
{
}

EncryptionClass::EncryptionClass(const QString &cipherAlphabet)
    : src(QString::fromLatin1(kPlainAlphabet)), dest(cipherAlphabet)
{
    // Without a permutation, a duplicated character would make decrypt no longer undo encrypt.
    if (!isPermutation(dest)) {
        systemLog(QStringLiteral("cipherAlphabet is not a permutation of 0-9, A-Z, a-z; using the default"));
        dest = QString::fromLatin1(kDefaultCipherAlphabet);
    }
}

bool EncryptionClass::isPermutation(const QString &alphabet)
{
    QString sorted = alphabet;
    // Sorting removes order, so the result equals the plain alphabet only if each character
    // appears exactly once; the plain alphabet is already in character order.
    std::sort(sorted.begin(), sorted.end());
    return sorted == QString::fromLatin1(kPlainAlphabet);
}

QString EncryptionClass::map(const QString &text, const QString &from, const QString &to)
{
    QString out = text;
    for (QChar &c : out) {
        // Characters missing from the alphabet stay as they are, e.g. "-" or "@" pass through both
        // directions unchanged.
        const qsizetype i = from.indexOf(c);
        if (i >= 0)
            c = to[i];
    }
    return out;
}

QString EncryptionClass::encrypt(const QString &text) const { return map(text, src, dest); }
QString EncryptionClass::decrypt(const QString &text) const { return map(text, dest, src); }
