#pragma once

#include "platform/ui/ViewController.h"
#include "ui/CustomizeCellDelegate.h"
#include "ui/CustomizeViewDelegate.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class CustomizeView;
class CustomizeViewControllerDelegate;
class MemoryManager;

namespace platform {
class Button;
class ActionMenu;
class BarButtonItem;
class MessageBox;
class Popover;
class TextField;
class Toolbar;
} // namespace platform

// The base of the application's screens: the view is a toolkit container with the screen as
// its delegate, and the screen offers identified navigation-bar buttons, a message box, an
// input box, a menu of identified entries, a popover on tablets and the release and reload of
// memory while hidden. The user's actions arrive at the CVCuser_ hooks.
class CustomizeViewController : public platform::ViewController,
                                public CustomizeViewDelegate,
                                public CustomizeCellDelegate
{
    Q_OBJECT
public:
    static const QString kViewDidLoadLog;
    static const QString kViewDidUnloadLog;
    static const QString kMemoryFreeLog;
    static const QString kMemoryReloadLog;
    static const QString kInputBoxSpacer;
    static constexpr int kInputOkIndex = 1;

    explicit CustomizeViewController(QWidget *parent = nullptr);
    ~CustomizeViewController() override;

    CustomizeView *m_customizeView = nullptr;
    CustomizeViewControllerDelegate *custDelegate = nullptr;
    QString identifier;
    MemoryManager *m_memoryManager = nullptr;
    int viewShow_t = 0;
    int memoryFreed = 0;
    QString CVCleftIdentifier;
    QString CVCrightIdentifier;
    QVariant CVCleftData;
    QVariant CVCrightData;
    QString CVCAlertIdentifier;
    QPointer<platform::TextField> CVCAlertTextField;
    QVariant CVCAlertData;
    QPointer<platform::ActionMenu> m_actionSheet;
    QStringList CVCMenuIdentifier;
    QStringList CVCMenuTitle;
    QList<QVariant> CVCMenuData;
    QPointer<platform::Popover> CVCPopoverController;
    QString CVCPopoverIdentifier;

    void memoryFree();
    void memoryReload();

    void CVCsetLeftSystemTextButton(const QString &identifier, const QString &title);
    void CVCsetRightSystemTextButton(const QString &identifier, const QString &title);
    void CVCsetLeftSystemImageButton(const QString &identifier, const QString &imageFile);
    void CVCsetRightSystemImageButton(const QString &identifier, const QString &imageFile);
    void CVCsetLeftSystemButton(const QString &identifier, int item);
    void CVCsetRightSystemButton(const QString &identifier, int item);
    // Takes the view.
    void CVCsetLeftCustView(const QString &identifier, QWidget *view);
    void CVCsetRightCustView(const QString &identifier, QWidget *view);
    void CVCsetLeftCustImage(const QString &identifier, const QString &imageFile);
    void CVCsetRightCustImage(const QString &identifier, const QString &imageFile);
    void CVCsetLeftCustButton(const QString &identifier, const QRectF &rect, const QString &text,
                              const QString &imageFile, const QString &imageBackroundFile);
    void CVCsetRightCustButton(const QString &identifier, const QRectF &rect, const QString &text,
                               const QString &imageFile, const QString &imageBackroundFile);
    void CVCClearLeftButton();
    void CVCClearRightButton();
    void CVConButtonLeft(QObject *sender = nullptr);
    void CVConButtonRight(QObject *sender = nullptr);

    platform::MessageBox *CVCShowMsg(const QString &title, const QString &note);
    void CVCGetStr(const QString &identifier, const QString &title, const QVariant &data);
    void alertView(platform::MessageBox *alert, int index);

    void CVCMenuReset();
    void CVCMenuAdd(const QString &identifier, const QString &title, const QVariant &data);
    // destructive: the index of the entry shown as destructive, or -1.
    void CVCMenuShow(const QString &title, int destructive);
    void CVCMenuShowFromRect(const QRect &rect, QWidget *view, const QString &title, int destructive);
    void CVCMenuShowFromToolbar(platform::Toolbar *toolbar, const QString &title, int destructive);
    void CVCMenuShowFromBarButtonItem(platform::BarButtonItem *item, const QString &title, int destructive);
    void actionSheet(platform::ActionMenu *sheet, int index);

    // Takes the popover; a different one held before is dismissed and dropped.
    void CVCPopoverControllerHold(platform::Popover *popover, const QString &identifier);
    void CVCPopoverControllerRelease();

    // style: 0 none, 1 short, 2 medium, 3 long, 4 full.
    static QString CVCdateFormat(const QDateTime &date, int style);
    void setMemoryManager(MemoryManager *manager, const QString &identifier);

    virtual void CVCuser_onButton(const QString &identifier) { Q_UNUSED(identifier); }
    virtual void CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data)
    {
        Q_UNUSED(identifier);
        Q_UNUSED(str);
        Q_UNUSED(data);
    }
    virtual void CVCuser_onMenu(const QString &identifier, const QVariant &data)
    {
        Q_UNUSED(identifier);
        Q_UNUSED(data);
    }
    virtual void user_memoryFree() {}
    virtual void user_memoryReload() {}

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    // A picture button for a bar's side; a tap goes to that side's handler.
    platform::Button *makeSideImageButton(const QString &imageFile, bool left);
    // A bar button of text, picture and background, as both bar sides make them.
    platform::Button *makeCustButton(const QRectF &rect, const QString &text, const QString &imageFile,
                                     const QString &imageBackroundFile);

    platform::BarButtonItem *makeButton(const QString &identifier, bool left);
    void setSide(bool left, platform::BarButtonItem *item, const QString &identifier);
    platform::ActionMenu *makeMenu(const QString &title, int destructive);
};
