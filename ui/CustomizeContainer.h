#pragma once

#include "ui/CustomizeObj.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QPainter;
class QWidget;

namespace platform {
class TextField;
}

// The item model shared by CustomizeView and CustomizeCell: the items in the order added, the
// background picture, the defaults of new labels, the insets of the layout rectangle and the
// cut rectangle. Items are found by identifier (the first match); identifiers no item has are
// ignored.
class CustomizeContainer
{
public:
    virtual ~CustomizeContainer();

    QString identifier;
    std::vector<std::unique_ptr<CustomizeObj>> m_objList;
    QImage m_bkImage;
    QString m_bkImageFile;
    QString m_bkContextFile;
    int m_bkType = 0;
    int m_bkMode = 0;
    QColor defaultTextColor = Qt::black;
    QFont defaultTextFont;
    Qt::Alignment defaultTextAlignment = Qt::AlignLeft;
    double layoutAddrTop = 0;
    double layoutAddrBottom = 0;
    double layoutAddrLeft = 0;
    double layoutAddrRight = 0;
    double layoutByAnimatedSpeed = 0;

    // The bounds minus the four insets.
    QRectF layoutRect() const;

    CustomizeObj *addLabel(const QString &identifier, const QRectF &rect, const QString &text);
    CustomizeObj *addTextField(const QString &identifier, const QRectF &rect);
    CustomizeObj *addTextView(const QString &identifier, const QRectF &rect, const QString &text);
    CustomizeObj *addButton(const QString &identifier, const QRectF &rect, const QString &text, const QString &imageFile,
                            const QString &imageBackroundFile);
    CustomizeObj *addButtonByType(const QString &identifier, const QRectF &rect, int type);
    // The picture stretched over the button.
    CustomizeObj *addImageButton(const QString &identifier, const QRectF &rect, const QString &imageFile);
    // The picture at its own size, centred on the button.
    CustomizeObj *addImageButton2(const QString &identifier, const QRectF &rect, const QString &imageFile);
    CustomizeObj *addImageButton3(const QString &identifier, const QRectF &rect, const QImage &image);
    CustomizeObj *addImageView(const QString &identifier, const QRectF &rect, const QString &imageFile);
    CustomizeObj *addSwitch(const QString &identifier, const QRectF &rect, bool value);
    CustomizeObj *addSelectBox(const QString &identifier, const QRectF &rect, const QString &text);
    CustomizeObj *addDatePicker(const QString &identifier, const QRectF &rect);
    CustomizeObj *addWaitView(const QString &identifier, const QRectF &rect);
    CustomizeObj *addProgressView(const QString &identifier, const QRectF &rect);
    CustomizeObj *addTableView(const QString &identifier, const QRectF &rect, int style);
    // Takes the view.
    CustomizeObj *addOtherView(const QString &identifier, const QRectF &rect, QWidget *obj);
    CustomizeObj *addCustomizeView(const QString &identifier, const QRectF &rect);

    void lastSizeByPer(double w, double h);
    void lastPosByPer(double x, double y);
    void lastSetCenterTo(double x, double y);
    void lastFrameToRect(const QRectF &rect);
    void lastSizeByBackgroundImage();
    void lastAttachData(const QVariant &data);

    QString getContentByIdentifer(const QString &identifier) const;
    void setContentByIdentifier(const QString &identifier, const QString &content);
    void attachDataByIdentifier(const QString &identifier, const QVariant &data);
    void detachDataByIdentifier(const QString &identifier);
    QVariant getDataByIdentifier(const QString &identifier) const;
    void backroundColorByIdentifier(const QString &identifier, const QColor &color);
    void alphaToValueByIdentifier(const QString &identifier, double value, double speed);
    void alphaToHideByIdentifier(const QString &identifier, double speed);
    void alphaToShowByIdentifier(const QString &identifier, double speed);
    void flipToRightByIdentifier(const QString &identifier, double speed);
    void flipToLeftByIdentifier(const QString &identifier, double speed);
    void curlDownByIdentifier(const QString &identifier, double speed);
    void curlUpByIdentifier(const QString &identifier, double speed);
    void frameToRectByIdentifier(const QString &identifier, const QRectF &rect, double speed);
    void setCenterToByIdentifier(const QString &identifier, double x, double y, double speed);
    void xByPerByIdentifier(const QString &identifier, double per, double speed);
    void yByPerByIdentifier(const QString &identifier, double per, double speed);
    void posByPerByIdentifier(const QString &identifier, double x, double y, double speed);
    void wByPerByIdentifier(const QString &identifier, double per, double speed);
    void hByPerByIdentifier(const QString &identifier, double per, double speed);
    void sizeByPerByIdentifier(const QString &identifier, double w, double h, double speed);
    void sizeByBackgroundImageByIdentifier(const QString &identifier);
    void aspectRatioByImageHeightByIdentifier(const QString &identifier);
    void aspectRatioByImageWidthByIdentifier(const QString &identifier);
    // Removes the first item with the identifier, looking into nested containers when this one
    // has none; returns whether one went.
    bool removeItemWithIdentifier(const QString &identifier);
    CustomizeObj *getItemByIdentifier(const QString &identifier) const;
    CustomizeObj *getItemByObj(const QWidget *obj) const;
    void toFrontByIdentifier(const QString &identifier);

    // Every text control, here and in nested containers, gives up the keyboard.
    void keyboardDown();
    // The buttons share the rectangle side by side, interstice points apart.
    void buttonAutoToHorizontal(const QRectF &rect, double interstice);
    // Strips off the top or bottom of the cut rectangle; the zero rectangle when it does not fit.
    QRectF cutTop(double height);
    QRectF cutBottom(double height);
    void cutSetTo(const QRectF &rect) { m_cutRect = rect; }
    QRectF cutLast() const { return m_cutRect; }

    // The layout pass: layout and cut rectangles from the bounds, then each item.
    void layoutItems();
    // The background picture as it is drawn now (file, bundle picture or image).
    QImage backgroundPicture() const;
    // A picture by bundle name, or by path when the name is an absolute path.
    static QImage loadPicture(const QString &name);

    // What the items report; the container passes it to its delegate.
    virtual void notifyButton(CustomizeObj *obj) = 0;
    virtual void notifyValueChange(CustomizeObj *obj) = 0;
    virtual int notifyResize(CustomizeObj *obj, const QRectF &mainRect) = 0;
    virtual void notifyTextFieldStart(platform::TextField *field) { (void)field; }
    virtual void notifyTextFieldEnd(platform::TextField *field) { (void)field; }
    virtual void notifyTextFieldEdit(platform::TextField *field, const QString &text) { (void)field; (void)text; }
    virtual void notifyTextFieldDone(platform::TextField *field) { (void)field; }

protected:
    // The widget the items sit on.
    virtual QWidget *containerWidget() const = 0;
    void drawBackground(QPainter &painter, const QRect &bounds) const;

private:
    CustomizeObj *add(const QString &identifier, const QString &type, QWidget *control, const QRectF &rect);
    CustomizeObj *last() const;

    QRectF m_cutRect;
};
