#pragma once

#include "ui/CustomizeViewController.h"
#include "viewers/TextPager.h"

#include <QPointer>

class textRender;

namespace platform {
class Slider;
class Toolbar;
}

// The text reader: a text file as pages turned by taps on the left and right thirds, with a
// position slider, colour schemes, inversion, zoom and a screen lock. The place is kept in the
// file's catalog record after every turn.
class textReaderController : public CustomizeViewController
{
    Q_OBJECT
public:
    static const QString kNibPhone;     // "textReaderController"
    static const QString kNibTablet;    // "textReaderControlleriPad"
    static const QString kToolBar;      // "toolBar"
    static const QString kToolBarTop;   // "toolBarTop"
    static const QString kSlider;       // "slider"
    static const QString kScreenLock;   // "screenLock"
    static const QString kSliderLabel;  // localized "StandardSlider"
    static const QString kPercentTitle; // "%.0f%%"
    static const QString kTooLarge;     // a text over the read limit is refused
    static constexpr double kZoomStep = 5;
    static constexpr double kZoomMin = 10;
    static constexpr double kZoomMax = 50;
    static constexpr double kSliderMax = 100;
    static constexpr double kHideSpeed = 0.3;
    static constexpr double kShowSpeed = 0.5;
    static constexpr double kLockShownAt = 0.95; // share of the width
    static constexpr int kFixedSpace = 6;
    static constexpr int kBarHeight = 44;
    static constexpr int kLockSize = 44;

    explicit textReaderController(QWidget *parent = nullptr);

    QString m_content = QStringLiteral("");
    long m_contentLen = 0;
    TextRange m_curPageRange;
    QString m_pathAndFile = QStringLiteral("");
    QString m_title = QStringLiteral("");
    int bar_show = 1;
    QPointer<platform::Toolbar> toolbar;
    CustomizeView *toolbarTop = nullptr;
    textRender *m_textRander = nullptr;
    int screenLock = 0;
    int screenLockV = 1;

    void loadText();
    void nextPage();
    void backPage();
    void saveInfo();
    void onColor1();
    void onColor2();
    void onColor3();
    void onColor4();
    void onInverted();
    void onZoomPlus();
    void onZoomLess();
    void progressSliderMoved(float value);
    void progressSliderUp(float value);
    void progressSliderDown(float value) { Q_UNUSED(value); }

    platform::Slider *slider() const { return m_slider; }
    // The bars as a tap with them shown or hidden leaves them.
    void hideBars();
    void showBars();

    void CustomizeViewOnTouchesBegan(CustomizeView *view, int group, double x, double y) override;
    void CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj) override;
    int CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &mainRect) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    TextPager pager() const;
    void showPage();
    // By value: the callers pass the view's own colours, which this changes.
    void setColors(QColor text, QColor back);
    void relayoutFromLocation();
    void zoomTo(double size);
    // The room the bars take at the top and the bottom of the page; the page is fitted again.
    void setPageInsets(double inset);
    QRectF toolbarFrame(bool shown) const;
    QRectF lockFrame(bool shown) const;

    platform::Slider *m_slider = nullptr;
    // At the last page by the slider or for a place beyond the end: a new page size keeps the
    // end in view.
    bool m_atSavedEnd = false;
    bool m_tooLarge = false; // the file was not read: said when the screen shows
};
