#include "viewers/textRender.h"

#include "catalog/dataBaseCon.h"
#include "platform/PropertyList.h"
#include "platform/ui/Idiom.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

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
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
constexpr double kMeasureHeightFactor = 2;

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
    fontSize = platform::Idiom::isTablet() ? kFontSizeTablet : kFontSizePhone;
    setTextFont(int(fontSize));
    setBackgroundColor(kInitialBackColor);
}

void textRender::setTextFont(int size)
{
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
    const QVariantMap dict = PropertyList::readDictionary(configPath(), &ok);
    if (!ok)
        return;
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

bool textRender::fits(const QString &text) const
{
    const double pageHeight = height() - kStripHeight;
    const QRectF box(0, 0, width() - 2 * kPageMargin, pageHeight * kMeasureHeightFactor);
    return QFontMetricsF(font).boundingRect(box, kTextFlags, text).height() <= pageHeight;
}

void textRender::paintEvent(QPaintEvent *event)
{
    CustomizeView::paintEvent(event);
    QPainter p(this);
    QColor strip(Qt::black);
    strip.setAlphaF(kStripAlpha);
    const QRectF stripRect(0, height() - kStripHeight, width(), kStripHeight);
    p.fillRect(stripRect, strip);
    p.fillRect(QRectF(stripRect.x(), stripRect.y(), Progress * width(), kStripHeight), strip);
    p.setFont(font);
    p.setPen(textColor);
    p.drawText(QRectF(kPageMargin, 0, width() - 2 * kPageMargin, height() - kStripHeight), kTextFlags, str);
}

void textRender::resizeEvent(QResizeEvent *event)
{
    CustomizeView::resizeEvent(event);
    emit resized();
}
