/*
 * Keeps a list of CustomizeObj items, each wrapping one child control of the widget that
 * containerWidget returns. The add methods create and style a control, parent it to that widget,
 * place it and connect its signals to the notify hooks that subclasses implement. Items are found
 * by identifier or by widget, and the ByIdentifier methods forward moves, fades, flips and data to
 * the first match at this level only. layoutItems, run on resize, resets the strip-cutting
 * rectangle and re-lays each item that notifyResize does not claim. The last* helpers change the
 * item added most recently, so they must directly follow the add call they are meant for.
 */
#include "ui/CustomizeContainer.h"

#include "platform/Images.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "ui/CustomizeView.h"

#include <QDir>
#include <QPainter>
#include <QWidget>

using namespace platform;

namespace {
// A layout runs animated, over this many seconds, once layoutByAnimatedSpeed exceeds
// kAnimatedLayoutThreshold. Otherwise it is instant.
constexpr double kLayoutAnimationSeconds = 0.3;
constexpr double kAnimatedLayoutThreshold = 0.01;
const QColor kSelectBoxText(Qt::black);

// Maps an index into the table below to a Qt composition mode: 1 gives Multiply, 17 gives Source.
// Any index outside 0 to 27, such as -1 or 28, falls back to SourceOver.
QPainter::CompositionMode blendMode(int mode)
{
    static const QPainter::CompositionMode modes[] = {
        QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Multiply,
        QPainter::CompositionMode_Screen, QPainter::CompositionMode_Overlay,
        QPainter::CompositionMode_Darken, QPainter::CompositionMode_Lighten,
        QPainter::CompositionMode_ColorDodge, QPainter::CompositionMode_ColorBurn,
        QPainter::CompositionMode_SoftLight, QPainter::CompositionMode_HardLight,
        QPainter::CompositionMode_Difference, QPainter::CompositionMode_Exclusion,
        // Hue, saturation, colour and luminosity have no Qt counterpart.
        QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_SourceOver,
        QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_SourceOver,
        QPainter::CompositionMode_Clear, QPainter::CompositionMode_Source,
        QPainter::CompositionMode_SourceIn, QPainter::CompositionMode_SourceOut,
        QPainter::CompositionMode_SourceAtop, QPainter::CompositionMode_DestinationOver,
        QPainter::CompositionMode_DestinationIn, QPainter::CompositionMode_DestinationOut,
        QPainter::CompositionMode_DestinationAtop, QPainter::CompositionMode_Xor,
        QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Plus};
    return mode >= 0 && mode < int(std::size(modes)) ? modes[mode] : QPainter::CompositionMode_SourceOver;
}
} // namespace

CustomizeContainer::~CustomizeContainer()
{
    // The controls go after this container; they must not call back into it on the way
    // (a focused text field reports the end of its editing when hidden).
    for (const auto &item : m_objList)
        if (item->obj)
            item->obj->blockSignals(true);
}

QRectF CustomizeContainer::layoutRect() const
{
    // The rectangle starts at the host's origin, not at its position within its parent, so item
    // frames are relative to the host.
    const QWidget *w = containerWidget();
    const QRectF bounds(0, 0, w->width(), w->height());
    // Each edge is moved inwards by its layoutAddr margin: a width of 320 with left and right
    // margins of 10 gives x from 10 and width 300.
    return bounds.adjusted(layoutAddrLeft, layoutAddrTop, -layoutAddrRight, -layoutAddrBottom);
}

// An empty name gives a null image, an absolute path is read from disk, and anything else is
// looked up as a resource.
QImage CustomizeContainer::loadPicture(const QString &name)
{
    if (name.isEmpty())
        return QImage();
    if (QDir::isAbsolutePath(name))
        return Images::readFile(name);
    return Images::resourceImage(name);
}

CustomizeObj *CustomizeContainer::add(const QString &identifier, const QString &type, QWidget *control,
                                      const QRectF &rect)
{
    QWidget *host = containerWidget();
    // Controls built by the add methods are already children of the host. Reparenting here is for
    // addOtherView, whose widget may come from elsewhere.
    if (control->parentWidget() != host)
        control->setParent(host);
    // toAlignedRect rounds outwards to whole pixels, so a fractional rect never leaves the control
    // smaller than asked.
    control->setGeometry(rect.toAlignedRect());
    control->show();
    // The list owns the CustomizeObj. The pointer returned stays valid until the item is removed
    // or the container is destroyed.
    m_objList.push_back(std::make_unique<CustomizeObj>(identifier, type, control, rect, this));
    CustomizeObj *item = m_objList.back().get();
    // The item's reference area is the layout rect as it stands at the time it is added, until
    // layoutItems next updates it.
    item->superRect = layoutRect();
    return item;
}

CustomizeObj *CustomizeContainer::last() const
{
    return m_objList.empty() ? nullptr : m_objList.back().get();
}

CustomizeObj *CustomizeContainer::addLabel(const QString &identifier, const QRectF &rect, const QString &text)
{
    auto *label = new Label(containerWidget());
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(defaultTextColor);
    label->setFont(defaultTextFont);
    label->setTextAlignment(defaultTextAlignment);
    label->setNumberOfLines(0);
    label->setLineBreakMode(Qt::ElideMiddle);
    label->setText(text);
    return add(identifier, CustomizeObj::kLabel, label, rect);
}

CustomizeObj *CustomizeContainer::addTextField(const QString &identifier, const QRectF &rect)
{
    auto *field = new TextField(containerWidget());
    field->setBorderStyle(TextField::BorderNone);
    CustomizeObj *item = add(identifier, CustomizeObj::kTextField, field, rect);
    // Each connection uses the field as its context, so it is dropped when the field is destroyed.
    QObject::connect(field, &TextField::editingDidBegin, field, [this, field] { notifyTextFieldStart(field); });
    QObject::connect(field, &TextField::editingDidEnd, field, [this, field] { notifyTextFieldEnd(field); });
    QObject::connect(field, &QLineEdit::textEdited, field, [this, field](const QString &t) { notifyTextFieldEdit(field, t); });
    QObject::connect(field, &QLineEdit::returnPressed, field, [this, field] { notifyTextFieldDone(field); });
    return item;
}

CustomizeObj *CustomizeContainer::addTextView(const QString &identifier, const QRectF &rect, const QString &text)
{
    auto *view = new TextView(containerWidget());
    view->setText(text);
    return add(identifier, CustomizeObj::kTextView, view, rect);
}

CustomizeObj *CustomizeContainer::addButton(const QString &identifier, const QRectF &rect, const QString &text,
                                            const QString &imageFile, const QString &imageBackroundFile)
{
    const QImage background = loadPicture(imageBackroundFile);
    // With no background picture the button is a rounded rect. With one it becomes a custom button
    // that shows that picture.
    auto *button = new Button(background.isNull() ? Button::RoundedRect : Button::Custom, containerWidget());
    button->setTitle(text);
    button->setImage(loadPicture(imageFile));
    button->setImageNaturalSize(true);
    button->setBackgroundImage(background);
    CustomizeObj *item = add(identifier, CustomizeObj::kButton, button, rect);
    QObject::connect(button, &QAbstractButton::clicked, button, [this, item] { notifyButton(item); });
    return item;
}

CustomizeObj *CustomizeContainer::addButtonByType(const QString &identifier, const QRectF &rect, int type)
{
    auto *button = new Button(type, containerWidget());
    CustomizeObj *item = add(identifier, CustomizeObj::kButton, button, rect);
    QObject::connect(button, &QAbstractButton::clicked, button, [this, item] { notifyButton(item); });
    return item;
}

CustomizeObj *CustomizeContainer::addImageButton(const QString &identifier, const QRectF &rect, const QString &imageFile)
{
    auto *button = new Button(Button::Custom, containerWidget());
    button->setBackgroundImage(loadPicture(imageFile));
    CustomizeObj *item = add(identifier, CustomizeObj::kImageButton, button, rect);
    QObject::connect(button, &QAbstractButton::clicked, button, [this, item] { notifyButton(item); });
    return item;
}

CustomizeObj *CustomizeContainer::addImageButton2(const QString &identifier, const QRectF &rect, const QString &imageFile)
{
    CustomizeObj *item = addImageButton3(identifier, rect, loadPicture(imageFile));
    // The cast holds because addImageButton3 always stores a Button.
    static_cast<Button *>(item->obj.data())->setImageNaturalSize(true);
    return item;
}

// Unlike addImageButton, which sets a background image, this sets the button's image.
CustomizeObj *CustomizeContainer::addImageButton3(const QString &identifier, const QRectF &rect, const QImage &image)
{
    auto *button = new Button(Button::Custom, containerWidget());
    button->setImage(image);
    CustomizeObj *item = add(identifier, CustomizeObj::kImageButton, button, rect);
    QObject::connect(button, &QAbstractButton::clicked, button, [this, item] { notifyButton(item); });
    return item;
}

CustomizeObj *CustomizeContainer::addImageView(const QString &identifier, const QRectF &rect, const QString &imageFile)
{
    auto *view = new ImageView(loadPicture(imageFile), containerWidget());
    return add(identifier, CustomizeObj::kImageView, view, rect);
}

CustomizeObj *CustomizeContainer::addSwitch(const QString &identifier, const QRectF &rect, bool value)
{
    auto *control = new Switch(containerWidget());
    control->setOn(value);
    CustomizeObj *item = add(identifier, CustomizeObj::kSwitch, control, rect);
    // The delegate receives a null obj here, so it cannot tell which switch changed from this call
    // alone.
    QObject::connect(control, &Switch::valueChanged, control, [this] { notifyValueChange(nullptr); });
    return item;
}

CustomizeObj *CustomizeContainer::addSelectBox(const QString &identifier, const QRectF &rect, const QString &text)
{
    auto *button = new Button(Button::Custom, containerWidget());
    button->setTitle(text);
    button->setTitleColor(kSelectBoxText);
    button->setImageNaturalSize(true);
    CustomizeObj *item = add(identifier, CustomizeObj::kSelectBox, button, rect);
    // Status starts at 0, and each click flips it through toggleSelectBox.
    item->setSelectBoxStatus(0);
    // A check box looks after itself; the delegate hears nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [item] { item->toggleSelectBox(); });
    return item;
}

CustomizeObj *CustomizeContainer::addDatePicker(const QString &identifier, const QRectF &rect)
{
    auto *picker = new DatePicker(containerWidget());
    CustomizeObj *item = add(identifier, CustomizeObj::kDatePicker, picker, rect);
    QObject::connect(picker, &DatePicker::valueChanged, picker, [this] { notifyValueChange(nullptr); });
    return item;
}

CustomizeObj *CustomizeContainer::addWaitView(const QString &identifier, const QRectF &rect)
{
    auto *wait = new ActivityIndicator(ActivityIndicator::Gray, containerWidget());
    CustomizeObj *item = add(identifier, CustomizeObj::kWait, wait, rect);
    // The indicator spins as soon as it is added.
    wait->startAnimating();
    return item;
}

CustomizeObj *CustomizeContainer::addProgressView(const QString &identifier, const QRectF &rect)
{
    auto *progress = new ProgressView(ProgressView::Default, containerWidget());
    return add(identifier, CustomizeObj::kProgress, progress, rect);
}

CustomizeObj *CustomizeContainer::addTableView(const QString &identifier, const QRectF &rect, int style)
{
    auto *table = new TableView(style, containerWidget());
    return add(identifier, CustomizeObj::kTableView, table, rect);
}

CustomizeObj *CustomizeContainer::addOtherView(const QString &identifier, const QRectF &rect, QWidget *obj)
{
    return add(identifier, CustomizeObj::kOther, obj, rect);
}

CustomizeObj *CustomizeContainer::addCustomizeView(const QString &identifier, const QRectF &rect)
{
    auto *nested = new CustomizeView(containerWidget());
    nested->identifier = identifier;
    // Links the nested view back to this container, and removeItemWithIdentifier and keyboardDown
    // reach into it through its item.
    nested->setOuterContainer(this);
    return add(identifier, CustomizeObj::kCustomize, nested, rect);
}

void CustomizeContainer::lastSizeByPer(double w, double h)
{
    // With no items yet, this and the other last* helpers do nothing. A speed of 0 applies the
    // change at once.
    if (CustomizeObj *item = last())
        item->sizeByPer(w, h, 0);
}

void CustomizeContainer::lastPosByPer(double x, double y)
{
    if (CustomizeObj *item = last())
        item->posByPer(x, y, 0);
}

void CustomizeContainer::lastSetCenterTo(double x, double y)
{
    if (CustomizeObj *item = last())
        item->setCenterTo(x, y, 0);
}

void CustomizeContainer::lastFrameToRect(const QRectF &rect)
{
    if (CustomizeObj *item = last())
        item->frameToRect(rect, 0);
}

void CustomizeContainer::lastSizeByBackgroundImage()
{
    if (CustomizeObj *item = last())
        item->sizeByBackgroundImage();
}

void CustomizeContainer::lastAttachData(const QVariant &data)
{
    if (CustomizeObj *item = last())
        item->attachData(data);
}

CustomizeObj *CustomizeContainer::getItemByIdentifier(const QString &identifier) const
{
    // With duplicate identifiers only the first added item can be reached, and nested
    // CustomizeViews are not searched.
    for (const auto &item : m_objList)
        if (item->identifier == identifier)
            return item.get();
    return nullptr;
}

CustomizeObj *CustomizeContainer::getItemByObj(const QWidget *obj) const
{
    for (const auto &item : m_objList)
        if (item->obj == obj)
            return item.get();
    return nullptr;
}

QString CustomizeContainer::getContentByIdentifer(const QString &identifier) const
{
    CustomizeObj *item = getItemByIdentifier(identifier);
    return item ? item->getContent() : QString();
}

// Runs the call on the first item with the given identifier at this level. With no match, nothing
// happens and no error is reported.
#define MARLOW_BY_IDENTIFIER(call)                          \
    if (CustomizeObj *item = getItemByIdentifier(identifier)) \
        item->call;

void CustomizeContainer::setContentByIdentifier(const QString &identifier, const QString &content)
{
    MARLOW_BY_IDENTIFIER(setContent(content))
}

void CustomizeContainer::attachDataByIdentifier(const QString &identifier, const QVariant &data)
{
    MARLOW_BY_IDENTIFIER(attachData(data))
}

void CustomizeContainer::detachDataByIdentifier(const QString &identifier)
{
    MARLOW_BY_IDENTIFIER(detachData())
}

QVariant CustomizeContainer::getDataByIdentifier(const QString &identifier) const
{
    CustomizeObj *item = getItemByIdentifier(identifier);
    return item ? item->getData() : QVariant();
}

void CustomizeContainer::backroundColorByIdentifier(const QString &identifier, const QColor &color)
{
    MARLOW_BY_IDENTIFIER(setBackroundColor(color))
}

void CustomizeContainer::alphaToValueByIdentifier(const QString &identifier, double value, double speed)
{
    MARLOW_BY_IDENTIFIER(alphaToValue(value, speed))
}

void CustomizeContainer::alphaToHideByIdentifier(const QString &identifier, double speed)
{
    MARLOW_BY_IDENTIFIER(alphaToHide(speed))
}

void CustomizeContainer::alphaToShowByIdentifier(const QString &identifier, double speed)
{
    MARLOW_BY_IDENTIFIER(alphaToShow(speed))
}

void CustomizeContainer::flipToRightByIdentifier(const QString &identifier, double speed)
{
    MARLOW_BY_IDENTIFIER(flipToRight(speed))
}

void CustomizeContainer::flipToLeftByIdentifier(const QString &identifier, double speed)
{
    MARLOW_BY_IDENTIFIER(flipToLeft(speed))
}

void CustomizeContainer::curlDownByIdentifier(const QString &identifier, double speed)
{
    MARLOW_BY_IDENTIFIER(curlDown(speed))
}

void CustomizeContainer::curlUpByIdentifier(const QString &identifier, double speed)
{
    MARLOW_BY_IDENTIFIER(curlUp(speed))
}

void CustomizeContainer::frameToRectByIdentifier(const QString &identifier, const QRectF &rect, double speed)
{
    MARLOW_BY_IDENTIFIER(frameToRect(rect, speed))
}

void CustomizeContainer::setCenterToByIdentifier(const QString &identifier, double x, double y, double speed)
{
    MARLOW_BY_IDENTIFIER(setCenterTo(x, y, speed))
}

void CustomizeContainer::xByPerByIdentifier(const QString &identifier, double per, double speed)
{
    MARLOW_BY_IDENTIFIER(xByPer(per, speed))
}

void CustomizeContainer::yByPerByIdentifier(const QString &identifier, double per, double speed)
{
    MARLOW_BY_IDENTIFIER(yByPer(per, speed))
}

void CustomizeContainer::posByPerByIdentifier(const QString &identifier, double x, double y, double speed)
{
    MARLOW_BY_IDENTIFIER(posByPer(x, y, speed))
}

void CustomizeContainer::wByPerByIdentifier(const QString &identifier, double per, double speed)
{
    MARLOW_BY_IDENTIFIER(wByPer(per, speed))
}

void CustomizeContainer::hByPerByIdentifier(const QString &identifier, double per, double speed)
{
    MARLOW_BY_IDENTIFIER(hByPer(per, speed))
}

void CustomizeContainer::sizeByPerByIdentifier(const QString &identifier, double w, double h, double speed)
{
    MARLOW_BY_IDENTIFIER(sizeByPer(w, h, speed))
}

void CustomizeContainer::sizeByBackgroundImageByIdentifier(const QString &identifier)
{
    MARLOW_BY_IDENTIFIER(sizeByBackgroundImage())
}

void CustomizeContainer::aspectRatioByImageHeightByIdentifier(const QString &identifier)
{
    MARLOW_BY_IDENTIFIER(aspectRatioByImageHeight())
}

void CustomizeContainer::aspectRatioByImageWidthByIdentifier(const QString &identifier)
{
    MARLOW_BY_IDENTIFIER(aspectRatioByImageWidth())
}

#undef MARLOW_BY_IDENTIFIER

bool CustomizeContainer::removeItemWithIdentifier(const QString &identifier)
{
    // Erasing destroys the CustomizeObj. Only the first match at this level goes, and the return
    // comes straight after, before the iterator is invalidated.
    for (auto it = m_objList.begin(); it != m_objList.end(); ++it) {
        if ((*it)->identifier == identifier) {
            m_objList.erase(it);
            return true;
        }
    }
    // Failing a match here, each nested CustomizeView is searched in turn, depth first, and the
    // search stops at the first removal.
    for (const auto &item : m_objList)
        if (CustomizeView *nested = item->customizeView())
            if (nested->removeItemWithIdentifier(identifier))
                return true;
    return false;
}

void CustomizeContainer::toFrontByIdentifier(const QString &identifier)
{
    if (CustomizeObj *item = getItemByIdentifier(identifier); item && item->obj)
        item->obj->raise();
}

void CustomizeContainer::keyboardDown()
{
    for (const auto &item : m_objList) {
        // Items whose control no longer exists are skipped.
        if (!item->obj)
            continue;
        if (auto *field = qobject_cast<TextField *>(item->obj))
            field->resignFirstResponder();
        else if (auto *view = qobject_cast<TextView *>(item->obj))
            view->resignFirstResponder();
        else if (CustomizeView *nested = item->customizeView())
            nested->keyboardDown();
    }
}

// Only button and image-button items take part, not select boxes. For example, 3 buttons in a
// width of 300 with an interstice of 10 are each (300 - 20) / 3 = 93.33 wide, at x 0, 103.33 and
// 206.67.
void CustomizeContainer::buttonAutoToHorizontal(const QRectF &rect, double interstice)
{
    std::vector<CustomizeObj *> buttons;
    for (const auto &item : m_objList)
        if (item->type == CustomizeObj::kButton || item->type == CustomizeObj::kImageButton)
            buttons.push_back(item.get());
    if (buttons.empty())
        return;
    const double n = double(buttons.size());
    const double w = (rect.width() - interstice * (n - 1)) / n;
    double x = rect.x();
    for (CustomizeObj *b : buttons) {
        b->frameToRect(QRectF(x, rect.y(), w, rect.height()), 0);
        x += w + interstice;
    }
}

// Takes a strip off the top of the space left since the last layoutItems: from 0,0 320x480,
// cutTop(44) returns 0,0 320x44 and leaves y 44 with height 436. A height larger than what remains
// returns a null rect and leaves the space unchanged.
QRectF CustomizeContainer::cutTop(double height)
{
    if (height > m_cutRect.height())
        return QRectF();
    const QRectF strip(m_cutRect.x(), m_cutRect.y(), m_cutRect.width(), height);
    m_cutRect.setTop(m_cutRect.top() + height);
    return strip;
}

// The mirror of cutTop: on 0,44 320x436, cutBottom(50) returns a strip at y 430 and leaves a
// height of 386.
QRectF CustomizeContainer::cutBottom(double height)
{
    if (height > m_cutRect.height())
        return QRectF();
    const QRectF strip(m_cutRect.x(), m_cutRect.bottom() - height, m_cutRect.width(), height);
    m_cutRect.setBottom(m_cutRect.bottom() - height);
    return strip;
}

void CustomizeContainer::layoutItems()
{
    const QRectF rect = layoutRect();
    // Every layout gives cutTop and cutBottom the full layout rect again.
    m_cutRect = rect;
    containerWidget()->update();
    const double speed = layoutByAnimatedSpeed > kAnimatedLayoutThreshold ? kLayoutAnimationSeconds : 0;
    for (const auto &item : m_objList) {
        // A result of 1 means the delegate or subclass placed the item. Its superRect is then left
        // as before too.
        if (notifyResize(item.get(), rect) == 1)
            continue;
        item->superRect = rect;
        // An item with useSelfFrame set to 1 keeps its own frame, but still gets the new superRect
        // for later relative moves.
        if (item->useSelfFrame != 1)
            item->relayout(speed);
    }
}

// A file path takes precedence, then a resource name, then the stored image.
QImage CustomizeContainer::backgroundPicture() const
{
    if (!m_bkContextFile.isEmpty())
        return Images::readFile(m_bkContextFile);
    if (!m_bkImageFile.isEmpty())
        return Images::resourceImage(m_bkImageFile);
    return m_bkImage;
}

void CustomizeContainer::drawBackground(QPainter &painter, const QRect &bounds) const
{
    // Loaded afresh for every drawing, so a changed file shows at the next redraw.
    const QImage picture = backgroundPicture();
    if (picture.isNull())
        return;
    // save and restore keep the composition mode from leaking into later painting with the same
    // painter.
    painter.save();
    painter.setCompositionMode(blendMode(m_bkMode));
    // Type 2 draws the picture at natural size from the top-left. Type 1 centres it when it fits:
    // 100x50 in 320x480 goes at 110,215. Otherwise, or for any other type, it is stretched to the
    // bounds.
    if (m_bkType == 2) {
        painter.drawImage(QPoint(0, 0), picture);
    } else if (m_bkType == 1 && bounds.width() >= picture.width() && bounds.height() >= picture.height()) {
        painter.drawImage(QPoint((bounds.width() - picture.width()) / 2, (bounds.height() - picture.height()) / 2), picture);
    } else {
        painter.drawImage(bounds, picture);
    }
    painter.restore();
}
