#pragma once

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarItem.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace platform {

class NavigationController;
class TabBarController;

// A screen: a widget that shows its view (made on first use by loadView, then viewDidLoad) and
// is told when it appears and disappears by the container that shows it.
//
// Ownership: a screen pushed, presented or put in a container while it has no parent belongs to
// that container and is deleted once popped or dismissed; a screen that had a parent goes back
// to it, hidden, so its owner can show it again.
class ViewController : public QWidget
{
    Q_OBJECT
public:
    enum Orientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };
    enum PresentationStyle { FullScreen = 0, PageSheet = 1, FormSheet = 2 };

    explicit ViewController(QWidget *parent = nullptr);
    ~ViewController() override;

    QWidget *view();
    bool isViewLoaded() const { return m_view != nullptr; }
    QString nibName() const { return m_nibName; }
    void setNibName(const QString &name) { m_nibName = name; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);

    NavigationItem *navigationItem() const { return m_navigationItem; }
    TabBarItem *tabBarItem() const { return m_tabBarItem; }
    QList<BarButtonItem *> toolbarItems() const;
    // Takes the items; the previous ones are deleted.
    void setToolbarItems(const QList<BarButtonItem *> &items, bool animated = false);

    ViewController *parentViewController() const { return m_parentController; }
    NavigationController *navigationController() const;
    TabBarController *tabBarController() const;
    ViewController *modalViewController() const { return m_modal; }
    ViewController *presentingViewController() const { return m_presenting; }
    bool isShown() const { return m_appeared; }

    int modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(int style) { m_presentationStyle = style; }
    QSize contentSizeForViewInPopover() const { return m_popoverSize; }
    void setContentSizeForViewInPopover(const QSize &size) { m_popoverSize = size; }

    // Shows the screen over this one's window until dismissed.
    void presentModalViewController(ViewController *controller, bool animated);
    // Dismisses what this screen presented, or the presented screen this one belongs to.
    void dismissModalViewControllerAnimated(bool animated);

    virtual bool shouldAutorotateToInterfaceOrientation(int orientation);
    virtual void didReceiveMemoryWarning() {}

    // For containers: the appearance calls, forwarded to the shown children.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance(bool appearing, bool animated);
    void setParentViewController(ViewController *parent) { m_parentController = parent; }
    // Takes a child in: remembers whether it had an owner, parents it here.
    void adoptChild(ViewController *child);
    // Gives a child back to its owner, or deletes it when it had none.
    static void releaseChild(ViewController *child);

signals:
    void toolbarItemsChanged();
    void titleChanged();

protected:
    // Makes the view; the default is a plain white view.
    virtual void loadView();
    void setView(QWidget *view);
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }
    // The children that appear and disappear with this screen.
    virtual QList<ViewController *> shownChildren() const { return {}; }

    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect presentedFrame(const QSize &host) const;

    QWidget *m_view = nullptr;
    QString m_nibName;
    QString m_title;
    NavigationItem *m_navigationItem;
    TabBarItem *m_tabBarItem;
    QList<QPointer<BarButtonItem>> m_toolbarItems;
    QPointer<ViewController> m_parentController;
    QPointer<ViewController> m_modal;
    QPointer<ViewController> m_presenting;
    QPointer<QWidget> m_owner;
    bool m_hadOwner = false;
    bool m_appeared = false;
    bool m_loading = false;
    int m_presentationStyle = FullScreen;
    QSize m_popoverSize{320, 480};
};

} // namespace platform
