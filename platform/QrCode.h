#pragma once

#include <QImage>
#include <QString>

#include <vector>

// A text as a QR code, through libqrencode: the Wi-Fi page shows the server's address with it
// so a phone's camera opens the page, and the headless run prints it to the terminal.
class QrCode
{
public:
    // Modules of light margin on every side that readers need to find the code.
    static constexpr int kQuietZone = 4;

    // The text's UTF-8 bytes, error correction level M; a null code when it does not fit.
    static QrCode encode(const QString &text);

    bool isNull() const { return m_size == 0; }
    // Modules per side, without the quiet zone.
    int size() const { return m_size; }
    // True for a dark module; x and y from 0 to size() - 1.
    bool isDark(int x, int y) const { return m_modules[size_t(y) * size_t(m_size) + size_t(x)] != 0; }

    // Black on white, each module scale x scale pixels, quiet zone included. Null when the code
    // is null or scale is below 1.
    QImage toImage(int scale) const;
    // For a terminal with light text on a dark background: light modules are drawn, two module
    // rows per line with the half blocks "▀", "▄", "█", quiet zone included; lines end in "\n".
    QString toText() const;

private:
    bool isLight(int x, int y) const; // quiet-zone coordinates: outside the code is light

    int m_size = 0;
    std::vector<unsigned char> m_modules; // row by row, 1 = dark
};
