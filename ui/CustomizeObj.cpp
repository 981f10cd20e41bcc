/*
 * Implements one container item: its content read and written as text according to its kind, its
 * colour, its animations, and the conversion of its layout rule into a frame. The `type` string
 * decides which platform control the `obj` pointer is cast to, so it must match the control the
 * item was built with. Each rule setter first stores new numbers in the item's fields and then
 * calls relayout. relayout computes makeRect inside superRect and passes the aligned frame to the
 * animation helper. A check box keeps its state in `status` and shows that state as a picture on
 * its button.
 */
#include "ui/CustomizeObj.h"

#include "platform/Images.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimation.h"
#include "ui/CustomizeContainer.h"
#include "ui/CustomizeView.h"

#include <QFileInfo>

#include <cmath>

using platform::ViewAnimation;

// These kind names are compared against `type` by exact string match in getContent, setContent and
// picture.
const QString CustomizeObj::kLabel = QStringLiteral("label");
const QString CustomizeObj::kTextField = QStringLiteral("textField");
const QString CustomizeObj::kTextView = QStringLiteral("textView");
const QString CustomizeObj::kButton = QStringLiteral("button");
const QString CustomizeObj::kImageButton = QStringLiteral("imageButton");
const QString CustomizeObj::kImageView = QStringLiteral("imageView");
const QString CustomizeObj::kSwitch = QStringLiteral("switch");
const QString CustomizeObj::kSelectBox = QStringLiteral("selectBox");
const QString CustomizeObj::kDatePicker = QStringLiteral("datePicker");
const QString CustomizeObj::kWait = QStringLiteral("wait");
const QString CustomizeObj::kProgress = QStringLiteral("progress");
const QString CustomizeObj::kTableView = QStringLiteral("tableView");
const QString CustomizeObj::kOther = QStringLiteral("other");
const QString CustomizeObj::kCustomize = QStringLiteral("customize");
// setContent acts only on these exact texts: "on" or "off" for a switch and "true" or "false" for
// a check box. Any other text leaves the control unchanged.
const QString CustomizeObj::kOn = QStringLiteral("on");
const QString CustomizeObj::kOff = QStringLiteral("off");
const QString CustomizeObj::kTrue = QStringLiteral("true");
const QString CustomizeObj::kFalse = QStringLiteral("false");
// These bundle names are tried first. setSelectBoxStatus falls back to the "ui-" pictures only
// when loadPicture returns a null image.
const QString CustomizeObj::kSelectedPicture = QStringLiteral("selected.png");
const QString CustomizeObj::kUnselectedPicture = QStringLiteral("unselect.png");

namespace {
// Our own drawings of the check box, used when the bundle has no pictures of those names.
const QString kSelectedFallback = QStringLiteral("ui-selected.png");
const QString kUnselectedFallback = QStringLiteral("ui-unselect.png");

// Never a null text, so that an empty content reads "" rather than "none".
QString text(const QString &s)
{
    // The empty literal is non-null, so callers of getContent can tell empty text ("") apart from
    // no content (null).
    return s.isNull() ? QStringLiteral("") : s;
}
} // namespace

// The rect is copied in points. All four of xType, yType, wType and hType start at 0, so the frame
// stays absolute until a ByPer call switches one of them to a fraction.
CustomizeObj::CustomizeObj(const QString &identifier_, const QString &type_, QWidget *obj_, const QRectF &rect,
                           CustomizeContainer *container)
    : identifier(identifier_), type(type_), obj(obj_), x(rect.x()), y(rect.y()), width(rect.width()),
      height(rect.height()), m_container(container)
{
}

CustomizeObj::~CustomizeObj()
{
    // Later, not now: the item may go from inside its own control's signal.
    if (obj) {
        // Hiding first removes the control from view now, even though its deletion is deferred.
        // Because `obj` is a QPointer, a control already deleted elsewhere reads as null and is
        // skipped.
        obj->hide();
        obj->deleteLater();
    }
}

QString CustomizeObj::getContent() const
{
    if (!obj)
        return QString();
    if (type == kLabel)
        return text(static_cast<platform::Label *>(obj.data())->text());
    if (type == kTextField)
        return text(static_cast<platform::TextField *>(obj.data())->text());
    if (type == kSwitch)
        return static_cast<platform::Switch *>(obj.data())->isOn() ? kOn : kOff;
    // A check box reports its status: only 1 reads "true", and 0 or any other value reads "false".
    if (type == kSelectBox)
        return status == 1 ? kTrue : kFalse;
    // Kinds without a text form (buttons, image views, pickers, tables and the rest) return null,
    // which means "none".
    return QString();
}

void CustomizeObj::setContent(const QString &content)
{
    if (!obj)
        return;
    if (type == kLabel) {
        static_cast<platform::Label *>(obj.data())->setText(content);
    } else if (type == kTextField) {
        static_cast<platform::TextField *>(obj.data())->setText(content);
    } else if (type == kSwitch) {
        if (content == kOn)
            static_cast<platform::Switch *>(obj.data())->setOn(true);
        else if (content == kOff)
            static_cast<platform::Switch *>(obj.data())->setOn(false);
    } else if (type == kSelectBox) {
        if (content == kTrue)
            setSelectBoxStatus(1);
        else if (content == kFalse)
            setSelectBoxStatus(0);
    } else if (type == kCustomize) {
        // A nested container takes the content as its background file name. update() schedules a
        // repaint so the new background is drawn.
        if (CustomizeView *nested = customizeView()) {
            nested->m_bkImageFile = content;
            nested->update();
        }
    } else if (type == kImageView) {
        // An unknown name makes loadPicture return a null image, which clears the view.
        static_cast<platform::ImageView *>(obj.data())->setImage(CustomizeContainer::loadPicture(content));
    } else if (type == kButton) {
        static_cast<platform::Button *>(obj.data())->setTitle(content);
    } else if (type == kImageButton) {
        auto *button = static_cast<platform::Button *>(obj.data());
        const QImage picture = CustomizeContainer::loadPicture(content);
        // The new picture goes into whichever slot the button already uses: its background when it
        // has one, otherwise its image.
        if (button->backgroundImage().isNull())
            button->setImage(picture);
        else
            button->setBackgroundImage(picture);
    }
}

void CustomizeObj::setSelectBoxStatus(int value)
{
    // The status is stored even when the item is not a check box or its control is gone; only the
    // picture update is skipped.
    status = value;
    if (type != kSelectBox || !obj)
        return;
    const bool on = status == 1;
    // Only status 1 counts as on. For example, status 2 shows the unselected picture, while
    // getContent reads "false".
    QImage picture = CustomizeContainer::loadPicture(on ? kSelectedPicture : kUnselectedPicture);
    if (picture.isNull())
        picture = CustomizeContainer::loadPicture(on ? kSelectedFallback : kUnselectedFallback);
    static_cast<platform::Button *>(obj.data())->setImage(picture);
}

void CustomizeObj::toggleSelectBox()
{
    setSelectBoxStatus(status == 0 ? 1 : 0);
}

void CustomizeObj::setBackroundColor(const QColor &color)
{
    if (!obj)
        return;
    // qobject_cast chooses by the control's real class rather than by `type`, so colouring works
    // for every kind that has a control.
    if (auto *label = qobject_cast<platform::Label *>(obj))
        label->setBackgroundColor(color);
    else if (auto *button = qobject_cast<platform::Button *>(obj))
        button->setBackgroundColor(color);
    else if (auto *nested = qobject_cast<CustomizeView *>(obj))
        nested->setBackgroundColor(color);
    else {
        // Auto-fill is turned on only for a colour that is not fully transparent, so a transparent
        // colour lets the parent show through. Window and Base are both set so that plain widgets
        // and text-entry widgets take the colour.
        obj->setAutoFillBackground(color.alpha() > 0);
        QPalette pal = obj->palette();
        pal.setColor(QPalette::Window, color);
        pal.setColor(QPalette::Base, color);
        obj->setPalette(pal);
    }
}

void CustomizeObj::alphaToValue(double value, double speed)
{
    // A value of 0 makes the control fully transparent and 1 fully opaque. alphaToHide and
    // alphaToShow are just these two ends.
    ViewAnimation::animateAlpha(obj, value, speed);
}

void CustomizeObj::alphaToHide(double speed)
{
    alphaToValue(0, speed);
}

void CustomizeObj::alphaToShow(double speed)
{
    alphaToValue(1, speed);
}

void CustomizeObj::flipToRight(double speed)
{
    // The names are mirrored: flipToRight uses FlipFromLeft, and flipToLeft uses FlipFromRight.
    ViewAnimation::transition(obj, ViewAnimation::FlipFromLeft, speed);
}

void CustomizeObj::flipToLeft(double speed)
{
    ViewAnimation::transition(obj, ViewAnimation::FlipFromRight, speed);
}

void CustomizeObj::curlDown(double speed)
{
    ViewAnimation::transition(obj, ViewAnimation::CurlDown, speed);
}

void CustomizeObj::curlUp(double speed)
{
    ViewAnimation::transition(obj, ViewAnimation::CurlUp, speed);
}

void CustomizeObj::frameToRect(const QRectF &rect, double speed)
{
    // The rule is reset to absolute points with no anchor, so the rect's top-left corner lands at
    // x,y even after an earlier posByPer. The aspect ratio and scale settings stay in force.
    xType = yType = wType = hType = 0;
    centerX = centerY = 0;
    x = rect.x();
    y = rect.y();
    width = rect.width();
    height = rect.height();
    relayout(speed);
}

void CustomizeObj::setCenterTo(double cx, double cy, double speed)
{
    // The anchor is a fraction of the item's own size: (0.5, 0.5) makes x,y the item's middle.
    // Whether x and y are points or fractions is left unchanged.
    centerX = cx;
    centerY = cy;
    relayout(speed);
}

void CustomizeObj::xByPer(double per, double speed)
{
    xType = 1;
    // x becomes a fraction of the layout width. For example, 0.25 in a 400-wide layout rectangle
    // gives 100.
    x = per;
    relayout(speed);
}

void CustomizeObj::yByPer(double per, double speed)
{
    yType = 1;
    y = per;
    relayout(speed);
}

void CustomizeObj::posByPer(double px, double py, double speed)
{
    xType = yType = 1;
    x = px;
    y = py;
    // posByPer also sets the anchor to the centre. For example, (0.5, 0.5) places the item's
    // middle at the middle of the layout rectangle.
    centerX = centerY = 0.5;
    relayout(speed);
}

void CustomizeObj::wByPer(double per, double speed)
{
    wType = 1;
    width = per;
    relayout(speed);
}

void CustomizeObj::hByPer(double per, double speed)
{
    hType = 1;
    height = per;
    relayout(speed);
}

void CustomizeObj::sizeByPer(double w, double h, double speed)
{
    wType = hType = 1;
    width = w;
    height = h;
    relayout(speed);
}

void CustomizeObj::sizeByBackgroundImage()
{
    // The size source is picture() for image views and nested containers. For buttons it is the
    // background picture, or the image when there is no background. If nothing is found, the rule
    // is left untouched.
    QImage p = picture();
    if (p.isNull() && obj) {
        if (auto *button = qobject_cast<platform::Button *>(obj))
            p = button->backgroundImage().isNull() ? button->image() : button->backgroundImage();
    }
    if (p.isNull())
        return;
    // Both dimensions revert to points. For example, a 120×40 picture gives a 120×40 frame,
    // applied at once.
    wType = hType = 0;
    width = p.width();
    height = p.height();
    relayout(0);
}

void CustomizeObj::aspectRatioByImageHeight()
{
    // Mode 1 keeps the width and derives the height from the picture; mode 2 keeps the height and
    // derives the width. makeRect applies the mode on every layout pass.
    aspectRatioByImage = 1;
    relayout(0);
}

void CustomizeObj::aspectRatioByImageWidth()
{
    aspectRatioByImage = 2;
    relayout(0);
}

QImage CustomizeObj::picture() const
{
    // The static_cast assumes that an item of kind imageView always holds a platform::ImageView.
    if (type == kImageView && obj)
        return static_cast<platform::ImageView *>(obj.data())->image();
    if (type == kCustomize)
        if (CustomizeView *nested = customizeView())
            return nested->backgroundPicture();
    return QImage();
}

CustomizeView *CustomizeObj::customizeView() const
{
    return type == kCustomize ? qobject_cast<CustomizeView *>(obj) : nullptr;
}

// The steps run in this order: size (points or fractions), then scale, then aspect ratio, then
// position, then anchor offset, then truncation.
QRectF CustomizeObj::makeRect(const QRectF &layoutRect) const
{
    // For example, wType 1 with width 0.5 in a 300-wide layout rectangle gives 150.
    double w = wType == 0 ? width : width * layoutRect.width();
    double h = hType == 0 ? height : height * layoutRect.height();
    // Scaling comes before the aspect step, so with an aspect mode set, the derived dimension
    // replaces its scaled value.
    if (scaleOn) {
        w *= scaleX;
        h *= scaleY;
    }
    if (aspectRatioByImage == 1 || aspectRatioByImage == 2) {
        const QImage p = picture();
        // A null or zero-sized picture leaves the size unchanged, which avoids a division by zero.
        if (!p.isNull() && p.width() > 0 && p.height() > 0) {
            if (aspectRatioByImage == 1)
                h = w * p.height() / p.width();
            else
                w = h * p.width() / p.height();
        }
    }
    // Only the layout rectangle's size scales these fractions; its origin is not added.
    double px = xType == 0 ? x : x * layoutRect.width();
    double py = yType == 0 ? y : y * layoutRect.height();
    // For example, px 200, w 100 and centerX 0.5 give px 150. The default anchor of (0, 0) skips
    // this step.
    if (centerX != 0 || centerY != 0) {
        px -= w * centerX;
        py -= h * centerY;
    }
    // frameNoFloat defaults to 1, so frames land on whole points. trunc rounds toward zero, so
    // -2.7 becomes -2 and 2.7 becomes 2.
    if (frameNoFloat == 1) {
        px = std::trunc(px);
        py = std::trunc(py);
        w = std::trunc(w);
        h = std::trunc(h);
    }
    return QRectF(px, py, w, h);
}

void CustomizeObj::relayout(double speed)
{
    // Without a control, the rule fields the caller just set still change, but nothing moves.
    if (!obj)
        return;
    // toAlignedRect widens the frame to the smallest integer rectangle that covers it.
    ViewAnimation::animateFrame(obj, makeRect(superRect).toAlignedRect(), speed);
}
