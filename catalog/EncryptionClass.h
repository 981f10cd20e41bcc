#pragma once

#include <QString>

// The substitution cipher for stored user names and passwords: each character of the plain
// alphabet (0-9, A-Z, a-z) maps to the character at the same place in the cipher alphabet;
// every other character stays. The cipher alphabet is the setting `cipherAlphabet`, whose
// default is the permutation every installation has used.
class EncryptionClass
{
public:
    static const char kPlainAlphabet[];
    static const char kDefaultCipherAlphabet[];

    EncryptionClass(); // alphabets from the setting
    explicit EncryptionClass(const QString &cipherAlphabet);

    QString encrypt(const QString &text) const;
    QString decrypt(const QString &text) const;

    // True when the text is a permutation of the plain alphabet.
    static bool isPermutation(const QString &alphabet);

    QString src;  // plain alphabet
    QString dest; // cipher alphabet

private:
    static QString map(const QString &text, const QString &from, const QString &to);
};
