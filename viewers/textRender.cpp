/*
 * Draws one page of text and decides whether a candidate text fits that page, and both go through
 * layOut, so what fits is what shows. The page is the view less a margin on each side, the
 * progress strip at the bottom and the top and bottom insets. The font size and the two colours
 * are read from and written to a property list in the catalog folder. A resize emits resized, so
 * the page can be laid out again.
 */
#include "viewers/textRender.h"

#include "catalog/dataBaseCon.h"
#include "platform/PropertyList.h"
#include "platform/ui/Idiom.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

const QString textRender::kConfigFile = QStringLiteral("readerconfig.plist");
const QString textRender::kTextColorR = QStringLiteral("textColorR");
const QString textRender::kTextColorG = QStringLiteral("textColorG");
const QString textRender::kTextColorB = QStringLiteral("textColorB");
const QString textRender::kTextColorA = QStringLiteral("textColorA");
const QString textRender::kBackColorR = QStringLiteral("backColorR");
const QString textRender::kBackColorG = QStringLiteral("backColorG");
const QString textRender::kBackColorB = QStringLiteral("backColorB");
const QString textRender::kBackColorA = QStringLiteral("backColorA");
const QString textRender::kFontSize = QStringLiteral("fontSize");
const QColor textRender::kInitialBackColor = QColor(251, 243, 215);

namespace {
const char kNumberFormat[] = "%f";

// The page's text as the layout takes it: a line end starts a new line, a carriage return
// before it is not drawn.
QString layoutText(QString text)
{
    // The copy is changed in place: each "\n" becomes the LineSeparator the layout breaks lines
    // at, and a "\r\n" pair becomes a space followed by that break.
    for (QChar &c : text) {
        if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\r')
            c = u' ';
    }
    return text;
}

// Lines break between words, and inside a word only when it is longer than a line (an
// address, base64): such a word would otherwise run off the right edge for good.
QTextOption pageOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QString number(double value)
{
    return QString::asprintf(kNumberFormat, value);
}

double component(const QVariantMap &dict, const QString &key)
{
    return dict.value(key).toString().toDouble(); // a missing key reads as 0
}
} // namespace

textRender::textRender(QWidget *parent) : CustomizeView(parent)
{
    // This size and the initial background stay in force until loadInfo reads a settings file.
    fontSize = platform::Idiom::isTablet() ? kFontSizeTablet : kFontSizePhone;
    setTextFont(int(fontSize));
    setBackgroundColor(kInitialBackColor);
}

void textRender::setTextFont(int size)
{
    // Each call starts again from the application font, so the pixel size is the only setting that
    // differs from it.
    font = QApplication::font();
    // Points of the phone are pixels of our window.
    font.setPixelSize(size);
}

QString textRender::configPath()
{
    return dataBaseCon::databaseFolder() + '/' + kConfigFile;
}

void textRender::loadInfo()
{
    bool ok = false;
    // When the file can't be read, the defaults set by the constructor are left untouched.
    const QVariantMap dict = PropertyList::readDictionary(configPath(), &ok);
    if (!ok)
        return;
    // Each component is read as a 0 to 1 fraction, as saveInfo wrote it; fontSize is kept as a
    // double and cut to whole pixels for the font.
    textColor = QColor::fromRgbF(component(dict, kTextColorR), component(dict, kTextColorG),
                                 component(dict, kTextColorB), component(dict, kTextColorA));
    setBackgroundColor(QColor::fromRgbF(component(dict, kBackColorR), component(dict, kBackColorG),
                                        component(dict, kBackColorB), component(dict, kBackColorA)));
    fontSize = component(dict, kFontSize);
    setTextFont(int(fontSize));
}

void textRender::saveInfo() const
{
    QVariantMap dict;
    const QColor back = backgroundColor();
    dict.insert(kTextColorR, number(textColor.redF()));
    dict.insert(kTextColorG, number(textColor.greenF()));
    dict.insert(kTextColorB, number(textColor.blueF()));
    dict.insert(kTextColorA, number(textColor.alphaF()));
    dict.insert(kBackColorR, number(back.redF()));
    dict.insert(kBackColorG, number(back.greenF()));
    dict.insert(kBackColorB, number(back.blueF()));
    dict.insert(kBackColorA, number(back.alphaF()));
    dict.insert(kFontSize, number(fontSize));
    PropertyList::writeDictionary(configPath(), dict);
}

double textRender::pageWidth() const
{
    return width() - 2 * kPageMargin;
}

double textRender::pageHeight() const
{
    // Example: a view 480 px high with both insets at 44 leaves 480 - 4 - 44 - 44 = 388 px for
    // text.
    return height() - kStripHeight - topInset - bottomInset;
}

// Lines are stacked from y = 0 at their own heights. The loop stops after the first line whose
// bottom passes stopBelow, so at most a page and one line are laid out, and a result above
// stopBelow means the text does not fit.
double textRender::layOut(QTextLayout &layout, double lineWidth, double stopBelow)
{
    layout.setTextOption(pageOption());
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (y > stopBelow)
            break; // the answer is known: the rest need not be laid out
    }
    layout.endLayout();
    return y;
}

bool textRender::fits(const QString &text) const
{
    const double height = pageHeight();
    QTextLayout layout(layoutText(text), font);
    return layOut(layout, pageWidth(), height) <= height;
}

void textRender::paintEvent(QPaintEvent *event)
{
    CustomizeView::paintEvent(event);
    QPainter p(this);
    QColor strip(Qt::black);
    strip.setAlphaF(kStripAlpha);
    // The strip is filled twice: once across the whole width, then again over the Progress share,
    // where the doubled alpha marks the part already read. At Progress 0.25 on a 400 px view the
    // darker part is 100 px wide.
    const QRectF stripRect(0, height() - kStripHeight, width(), kStripHeight);
    p.fillRect(stripRect, strip);
    p.fillRect(QRectF(stripRect.x(), stripRect.y(), Progress * width(), kStripHeight), strip);
    // Drawn as it was measured: the same layout, so what fitted is what shows.
    QTextLayout layout(layoutText(str), font);
    const double height = pageHeight();
    layOut(layout, pageWidth(), height);
    p.setPen(textColor);
    p.save();
    // The last line laid out may reach past the page bottom, and the clip keeps it out of the
    // bottom inset and the strip.
    p.setClipRect(QRectF(0, topInset, width(), height));
    layout.draw(&p, QPointF(kPageMargin, topInset));
    p.restore();
}

void textRender::resizeEvent(QResizeEvent *event)
{
    CustomizeView::resizeEvent(event);
    // This is emitted after the base handling, so receivers already see the new size through
    // pageWidth and pageHeight.
    emit resized();
}
