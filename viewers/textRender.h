#pragma once

#include "ui/CustomizeView.h"

#include <QColor>
#include <QFont>
#include <QString>

class QTextLayout;

// The reader's page view: the page text word-wrapped in the text colour over the background,
// with a thin progress strip along the bottom. It also owns the reader's settings file.
class textRender : public CustomizeView
{
    Q_OBJECT
public:
    static const QString kConfigFile; // "readerconfig.plist" in the catalog folder
    static const QString kTextColorR, kTextColorG, kTextColorB, kTextColorA;
    static const QString kBackColorR, kBackColorG, kBackColorB, kBackColorA;
    static const QString kFontSize;
    static constexpr double kFontSizeTablet = 40;
    static constexpr double kFontSizePhone = 30;
    static constexpr double kStripHeight = 4;
    static constexpr double kStripAlpha = 0.3;
    // Text glued to the screen's edges is hard to read on a desktop window.
    static constexpr double kPageMargin = 8;
    static const QColor kInitialBackColor;

    explicit textRender(QWidget *parent = nullptr);

    QString str = QStringLiteral("");
    QFont font;
    double fontSize;
    QColor textColor = Qt::black;
    double Progress = 0;
    int bar_show = 0;

    // The system font at that size.
    void setTextFont(int size);
    void loadInfo();
    void saveInfo() const;
    static QString configPath();

    // Room kept free above and below the page, where the reader's bars lie while they are shown.
    double topInset = 0;
    double bottomInset = 0;

    // Whether the text, wrapped in the page's width with the page font (between words, and
    // inside a word longer than a line), is at most the page height: the bounds less the strip
    // and the insets. Costs one layout of at most a page and a line.
    bool fits(const QString &text) const;
    double pageWidth() const;
    double pageHeight() const;

signals:
    void resized(); // the page area changed: the page must be laid out again

protected:
    // Lays the text out in lines of lineWidth, stopping once they pass stopBelow; the height
    // of the lines laid out.
    static double layOut(QTextLayout &layout, double lineWidth, double stopBelow);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
