#pragma once

#include "ui/CustomizeViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class ImageScrollView;
class PictureLoader;
class QTimer;
namespace platform {
class Label;
class ScrollView;
}

// The image viewer: a list of image files as horizontal pages, 10 points apart, each zoomable
// on its own. Only the pages in view exist; pages that leave are recycled. A tap shows or hides
// the bars, a double tap (a double-click) zooms between fit and full resolution, Ctrl + wheel and
// a pinch zoom, a drag pans a zoomed picture or turns the page. The title shows the file name and
// "n/m"; the action button offers "Open As..."; the lock button freezes the orientation. Keys:
// Left/Right and Page Up/Down turn pages, Home/End go to the ends, Escape leaves.
class PhotoViewController : public CustomizeViewController
{
    Q_OBJECT
public:
    static const QString kNibPhone;   // "CustomizeViewController"
    static const QString kNibTablet;  // "CustomizeViewControlleriPad"
    static const QString kScr;        // the paging view's item
    static const QString kTitle;      // labels of the title view
    static const QString kNote;
    static const QString kOpen;       // the action button
    static const QString kOpenAs;     // menu entries
    static const QString kCancel;
    static const QString kScreenLock;
    static const QString kNoteFormat; // "%d/%d"
    static constexpr int kPadding = 5;           // half the gap between pages
    static constexpr int kContentExtra = 28;     // added to the paging view's content width
    static constexpr double kTapDelay = 0.3;     // seconds before a tap or double tap acts
    static constexpr double kLockShownAt = 0.95; // share of the width
    static constexpr int kLockSize = 44;

    explicit PhotoViewController(QWidget *parent = nullptr);
    ~PhotoViewController() override;

    QPointer<platform::ScrollView> pagingScrollView;
    QList<ImageScrollView *> recycledPages;
    QList<ImageScrollView *> visiblePages;
    int firstVisiblePageIndexBeforeRotation = 0;
    float percentScrolledIntoFirstVisiblePage = 0;
    QStringList m_list;
    QString m_path = QStringLiteral("");
    int bar_show = 1;
    platform::Label *m_title = nullptr;
    platform::Label *m_note = nullptr;
    int screenLock = 0;
    int screenLockV = 1;

    void tilePages();
    ImageScrollView *dequeueRecycledPage();
    void configurePage(ImageScrollView *page, int index);
    bool isDisplayingPageForIndex(int index) const;
    QRect frameForPagingScrollView() const;
    QRect frameForPageAtIndex(int index) const;
    QSize contentSizeForPagingScrollView() const;
    // The page whose middle is nearest; -1 when the list is empty.
    int getCurIndex() const;
    void singleTap();
    void doubleTap();
    void handleSimpleTap();
    void handleDoubleTap();
    // Turns to the page (clamped to the list).
    void showPage(int index, bool animated);
    // Pages on from where the paging is heading (the keys).
    void turnPage(int step);
    ImageScrollView *visiblePage(int index) const;
    PictureLoader *loader() const { return m_loader; }

    void CVCuser_onButton(const QString &identifier) override;
    void CVCuser_onMenu(const QString &identifier, const QVariant &data) override;
    void CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj) override;
    int CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &mainRect) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTitleView();
    void showBars(bool show);
    QRectF lockFrame(bool shown) const;
    // Rotation: the page and the share of it scrolled past before the new size, then every
    // visible page laid out again keeping its zoom and centre.
    void willRotate();
    void didRotate();
    void decodeAhead(int current);
    ImageScrollView *pageAt(const QPoint &viewportPoint) const;
    void zoomPage(ImageScrollView *page, double factor, const QPoint &viewportPoint);
    void leave();

    PictureLoader *m_loader;
    QTimer *m_singleTapTimer;
    QTimer *m_doubleTapTimer;
    QPoint m_pressAt;
    QPoint m_lastMove;
    bool m_moved = false;
    bool m_doubleClicked = false;
    bool m_laidOut = false;
    QPointer<ImageScrollView> m_pressPage;
    int m_wheelAccumulated = 0;
    int m_lastCurrent = -1;
    int m_previousCurrent = 0; // the current page before the last turn: the direction of paging
};
