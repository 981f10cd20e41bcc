#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QWidget>

class CustomizeContainer;
class CustomizeView;

// One item of a toolkit container: a platform control with a text identifier and a layout rule
// (points or fractions of the container, an anchor point, an optional scale and aspect ratio).
// The item owns its control; the container owns the item.
class CustomizeObj
{
public:
    // Item kinds, the `type` of an item.
    static const QString kLabel;
    static const QString kTextField;
    static const QString kTextView;
    static const QString kButton;
    static const QString kImageButton;
    static const QString kImageView;
    static const QString kSwitch;
    static const QString kSelectBox;
    static const QString kDatePicker;
    static const QString kWait;
    static const QString kProgress;
    static const QString kTableView;
    static const QString kOther;
    static const QString kCustomize;
    // Contents of switches and check boxes.
    static const QString kOn;
    static const QString kOff;
    static const QString kTrue;
    static const QString kFalse;
    // Pictures of a check box.
    static const QString kSelectedPicture;
    static const QString kUnselectedPicture;

    // rect: the control's initial frame, which becomes x, y, width and height.
    CustomizeObj(const QString &identifier, const QString &type, QWidget *obj, const QRectF &rect,
                 CustomizeContainer *container);
    ~CustomizeObj();
    CustomizeObj(const CustomizeObj &) = delete;
    CustomizeObj &operator=(const CustomizeObj &) = delete;

    QString identifier;
    QString type;
    QPointer<QWidget> obj;
    int useSelfFrame = 0;
    QRectF superRect;
    QVariant data;
    int frameNoFloat = 1;
    int status = 0;
    int xType = 0;
    int yType = 0;
    double x = 0;
    double y = 0;
    int wType = 0;
    int hType = 0;
    double width = 0;
    double height = 0;
    int aspectRatioByImage = 0;
    double centerX = 0;
    double centerY = 0;
    int scaleOn = 0;
    double scaleX = 1;
    double scaleY = 1;

    // Content as text; a null QString is "none".
    QString getContent() const;
    void setContent(const QString &content);
    void attachData(const QVariant &value) { data = value; }
    void detachData() { data = QVariant(); }
    QVariant getData() const { return data; }
    void setBackroundColor(const QColor &color);

    // Speeds are seconds; 0 or less applies the change at once.
    void alphaToValue(double value, double speed);
    void alphaToHide(double speed);
    void alphaToShow(double speed);
    void flipToRight(double speed);
    void flipToLeft(double speed);
    void curlDown(double speed);
    void curlUp(double speed);
    void frameToRect(const QRectF &rect, double speed);
    void setCenterTo(double x, double y, double speed);
    void xByPer(double per, double speed);
    void yByPer(double per, double speed);
    void posByPer(double x, double y, double speed);
    void wByPer(double per, double speed);
    void hByPer(double per, double speed);
    void sizeByPer(double w, double h, double speed);
    void sizeByBackgroundImage();
    void aspectRatioByImageHeight();
    void aspectRatioByImageWidth();

    // The frame the layout rule gives in a layout rectangle.
    QRectF makeRect(const QRectF &layoutRect) const;
    // Takes the frame from the rule in superRect, over speed seconds.
    void relayout(double speed);
    // The picture the aspect ratio follows: an image view's picture, a nested container's
    // background; a null image otherwise.
    QImage picture() const;
    // A tap on a check box: the status toggles (0 <-> 1, anything else becomes 0).
    void toggleSelectBox();
    void setSelectBoxStatus(int value);
    // The nested container of a "customize" item, else nullptr.
    CustomizeView *customizeView() const;
    CustomizeContainer *container() const { return m_container; }

private:
    CustomizeContainer *m_container;
};
