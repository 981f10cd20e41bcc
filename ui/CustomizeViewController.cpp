/*
 * A screen controller built around a CustomizeView. It creates the view, makes itself the view's
 * delegate, and turns navigation-bar buttons, input boxes, action menus and popovers into calls of
 * the CVCuser_ hooks. Each hook call carries the identifier stored when that control was set up.
 * Identifiers and data stay in members between showing a prompt or menu and receiving its answer,
 * and are cleared once answered. viewShow_t tracks visibility, so memoryFree works only while the
 * screen is hidden and memoryReload only while it is shown.
 */
#include "ui/CustomizeViewController.h"

#include "platform/Localizer.h"
#include "platform/SystemLog.h"
#include "platform/ui/ActionMenu.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "ui/CustomizeView.h"
#include "ui/MemoryManager.h"

#include <QLocale>

using namespace platform;

const QString CustomizeViewController::kViewDidLoadLog = QStringLiteral("%1: viewDidLoad");
const QString CustomizeViewController::kViewDidUnloadLog = QStringLiteral("%1: viewDidUnload");
const QString CustomizeViewController::kMemoryFreeLog = QStringLiteral("%1 卸载了部分内存");
const QString CustomizeViewController::kMemoryReloadLog = QStringLiteral("%1 重新装载了内存");
// This text is passed as the message of the input box that CVCGetStr shows.
const QString CustomizeViewController::kInputBoxSpacer = QStringLiteral("this gets covered!");

namespace {
const QString kOk = QStringLiteral("Ok");
const QString kCancel = QStringLiteral("Cancel");
// These patterns are used for date styles 2 and 3. QLocale::toString fills in month names in the
// locale's language.
const char kMediumDateFormat[] = "MMM d, yyyy";
const char kLongDateFormat[] = "MMMM d, yyyy";
} // namespace

CustomizeViewController::CustomizeViewController(QWidget *parent) : ViewController(parent) {}

CustomizeViewController::~CustomizeViewController()
{
    // Unregistering ensures the manager keeps no pointer to a destroyed controller.
    if (m_memoryManager)
        m_memoryManager->remove(this);
    if (CVCPopoverController)
        CVCPopoverController->deleteLater();
    // The delegate is cleared only while it still points here, so a delegate installed by someone
    // else is left alone.
    if (m_customizeView && m_customizeView->delegate == this)
        m_customizeView->delegate = nullptr;
}

void CustomizeViewController::loadView()
{
    // The view is parented to the controller and gets an opaque white fill.
    auto *view = new CustomizeView(this);
    view->setBackgroundColor(Qt::white);
    setView(view);
}

void CustomizeViewController::viewDidLoad()
{
    systemLog(kViewDidLoadLog.arg(identifier));
    // qobject_cast returns null when loadView installed some other widget; the controller then
    // delegates nothing.
    m_customizeView = qobject_cast<CustomizeView *>(view());
    if (m_customizeView)
        m_customizeView->delegate = this;
    // All pending button, prompt, popover and menu state is reset, so a reloaded view starts with
    // nothing stale.
    CVCleftIdentifier.clear();
    CVCrightIdentifier.clear();
    CVCleftData = QVariant();
    CVCrightData = QVariant();
    CVCAlertIdentifier.clear();
    CVCAlertTextField = nullptr;
    CVCAlertData = QVariant();
    CVCPopoverController = nullptr;
    // Empty rather than null, matching what CVCPopoverControllerRelease leaves.
    CVCPopoverIdentifier = QStringLiteral("");
    CVCMenuReset();
}

void CustomizeViewController::viewDidUnload()
{
    systemLog(kViewDidUnloadLog.arg(identifier));
}

void CustomizeViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The flag is set before the reload check because memoryReload does nothing while viewShow_t
    // is 0.
    viewShow_t = 1;
    if (memoryFreed == 1)
        memoryReload();
}

void CustomizeViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // An open menu is closed so its answer cannot arrive for a hidden screen. The pointer is
    // nulled so makeMenu does not close it a second time.
    if (m_actionSheet) {
        m_actionSheet->close();
        m_actionSheet = nullptr;
    }
}

void CustomizeViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    // The flag is cleared only once the screen is fully gone, so memoryFree refuses during the
    // transition.
    viewShow_t = 0;
}

void CustomizeViewController::memoryFree()
{
    // A visible screen keeps its memory. memoryFreed records that viewWillAppear must reload.
    if (viewShow_t != 0)
        return;
    systemLog(kMemoryFreeLog.arg(identifier));
    user_memoryFree();
    memoryFreed = 1;
}

void CustomizeViewController::memoryReload()
{
    // Reloading happens only for a shown screen, so memoryFreed stays 1 until then.
    if (viewShow_t == 0)
        return;
    systemLog(kMemoryReloadLog.arg(identifier));
    user_memoryReload();
    memoryFreed = 0;
}

void CustomizeViewController::setSide(bool left, BarButtonItem *item, const QString &identifier)
{
    if (left) {
        // The stored identifier, not the item, is what a tap on this side reports.
        CVCleftIdentifier = identifier;
        navigationItem()->setLeftBarButtonItem(item);
    } else {
        CVCrightIdentifier = identifier;
        navigationItem()->setRightBarButtonItem(item);
    }
}

BarButtonItem *CustomizeViewController::makeButton(const QString &identifier, bool left)
{
    // The identifier is not used here: the tap handler reads the stored side identifier when
    // tapped, so a later set for the same side changes what an older item reports.
    Q_UNUSED(identifier);
    auto *item = new BarButtonItem(navigationItem());
    item->setStyle(BarButtonItem::Plain);
    item->setAction([this, left](BarButtonItem *sender) {
        if (left)
            CVConButtonLeft(sender);
        else
            CVConButtonRight(sender);
    });
    return item;
}

void CustomizeViewController::CVCsetLeftSystemTextButton(const QString &identifier, const QString &title)
{
    BarButtonItem *item = makeButton(identifier, true);
    item->setTitle(title);
    setSide(true, item, identifier);
}

void CustomizeViewController::CVCsetRightSystemTextButton(const QString &identifier, const QString &title)
{
    BarButtonItem *item = makeButton(identifier, false);
    item->setTitle(title);
    setSide(false, item, identifier);
}

void CustomizeViewController::CVCsetLeftSystemImageButton(const QString &identifier, const QString &imageFile)
{
    BarButtonItem *item = makeButton(identifier, true);
    item->setImage(CustomizeContainer::loadPicture(imageFile));
    setSide(true, item, identifier);
}

void CustomizeViewController::CVCsetRightSystemImageButton(const QString &identifier, const QString &imageFile)
{
    BarButtonItem *item = makeButton(identifier, false);
    item->setImage(CustomizeContainer::loadPicture(imageFile));
    setSide(false, item, identifier);
}

void CustomizeViewController::CVCsetLeftSystemButton(const QString &identifier, int systemItem)
{
    // A system bar item gets the same left-side handler, with the tap routed through
    // CVConButtonLeft.
    auto *item = BarButtonItem::withSystemItem(systemItem, [this](BarButtonItem *s) { CVConButtonLeft(s); });
    setSide(true, item, identifier);
}

void CustomizeViewController::CVCsetRightSystemButton(const QString &identifier, int systemItem)
{
    auto *item = BarButtonItem::withSystemItem(systemItem, [this](BarButtonItem *s) { CVConButtonRight(s); });
    setSide(false, item, identifier);
}

void CustomizeViewController::CVCsetLeftCustView(const QString &identifier, QWidget *view)
{
    // A custom view gets no tap handler from this call; any taps come from handlers the caller or
    // the helpers below connected.
    setSide(true, BarButtonItem::withCustomView(view), identifier);
}

void CustomizeViewController::CVCsetRightCustView(const QString &identifier, QWidget *view)
{
    setSide(false, BarButtonItem::withCustomView(view), identifier);
}

void CustomizeViewController::CVCsetLeftCustImage(const QString &identifier, const QString &imageFile)
{
    CVCsetLeftCustView(identifier, makeSideImageButton(imageFile, true));
}

void CustomizeViewController::CVCsetRightCustImage(const QString &identifier, const QString &imageFile)
{
    CVCsetRightCustView(identifier, makeSideImageButton(imageFile, false));
}

Button *CustomizeViewController::makeSideImageButton(const QString &imageFile, bool left)
{
    const QImage picture = CustomizeContainer::loadPicture(imageFile);
    auto *button = new Button(Button::Custom, this);
    button->setImage(picture);
    // Without a picture, the button becomes a square of the bar's height so it can still be
    // tapped.
    button->resize(picture.isNull() ? QSize(NavigationBar::kHeight, NavigationBar::kHeight) : picture.size());
    connect(button, &QAbstractButton::clicked, this, [this, left] {
        if (left)
            CVConButtonLeft();
        else
            CVConButtonRight();
    });
    return button;
}

Button *CustomizeViewController::makeCustButton(const QRectF &rect, const QString &text, const QString &imageFile,
                                                const QString &imageBackroundFile)
{
    auto *button = new Button(Button::Custom, this);
    button->setTitle(text);
    button->setImage(CustomizeContainer::loadPicture(imageFile));
    button->setImageNaturalSize(true);
    button->setBackgroundImage(CustomizeContainer::loadPicture(imageBackroundFile));
    button->setGeometry(rect.toAlignedRect());
    return button;
}

void CustomizeViewController::CVCsetLeftCustButton(const QString &identifier, const QRectF &rect, const QString &text,
                                                   const QString &imageFile, const QString &imageBackroundFile)
{
    Button *button = makeCustButton(rect, text, imageFile, imageBackroundFile);
    // The tap is wired before the button becomes the bar item, and it reports the left identifier
    // stored by CVCsetLeftCustView.
    connect(button, &QAbstractButton::clicked, this, [this] { CVConButtonLeft(); });
    CVCsetLeftCustView(identifier, button);
}

void CustomizeViewController::CVCsetRightCustButton(const QString &identifier, const QRectF &rect, const QString &text,
                                                    const QString &imageFile, const QString &imageBackroundFile)
{
    Button *button = makeCustButton(rect, text, imageFile, imageBackroundFile);
    connect(button, &QAbstractButton::clicked, this, [this] { CVConButtonRight(); });
    CVCsetRightCustView(identifier, button);
}

void CustomizeViewController::CVCClearLeftButton()
{
    // Only the item goes away; CVCleftIdentifier keeps its value until the next set.
    navigationItem()->setLeftBarButtonItem(nullptr);
}

void CustomizeViewController::CVCClearRightButton()
{
    navigationItem()->setRightBarButtonItem(nullptr);
}

void CustomizeViewController::CVConButtonLeft(QObject *sender)
{
    Q_UNUSED(sender);
    // A side that was never set reports an empty, non-null identifier.
    CVCuser_onButton(CVCleftIdentifier.isNull() ? QStringLiteral("") : CVCleftIdentifier);
}

void CustomizeViewController::CVConButtonRight(QObject *sender)
{
    Q_UNUSED(sender);
    CVCuser_onButton(CVCrightIdentifier.isNull() ? QStringLiteral("") : CVCrightIdentifier);
}

MessageBox *CustomizeViewController::CVCShowMsg(const QString &title, const QString &note)
{
    // The box has only an OK button and no handler connected; it is returned for the caller to
    // use.
    auto *box = new MessageBox(this, title, note, localizedString(kOk), {});
    box->show();
    return box;
}

void CustomizeViewController::CVCGetStr(const QString &identifier_, const QString &title, const QVariant &data)
{
    // Only one prompt is tracked: a second CVCGetStr overwrites the identifier, data and field,
    // and the first box's OK then reports the second prompt's values.
    CVCAlertIdentifier = identifier_;
    CVCAlertData = data;
    auto *box = new InputBox(this, title, kInputBoxSpacer, localizedString(kCancel), {localizedString(kOk)});
    CVCAlertTextField = box->textField();
    connect(box, &MessageBox::clickedButtonAtIndex, this, [this, box](int index) { alertView(box, index); });
    box->show();
}

void CustomizeViewController::alertView(MessageBox *alert, int index)
{
    Q_UNUSED(alert);
    // Only the OK index reports to the hook. Every other index, including cancel, just clears the
    // pending prompt.
    if (index == kInputOkIndex) {
        // Copies are taken and the members cleared before the hook runs, so the hook can start a
        // new prompt without its values being wiped afterwards.
        const QString id = CVCAlertIdentifier;
        const QString text = CVCAlertTextField ? CVCAlertTextField->text() : QString();
        const QVariant data = CVCAlertData;
        CVCAlertIdentifier.clear();
        CVCAlertTextField = nullptr;
        CVCAlertData = QVariant();
        // An empty answer is passed as "" rather than null.
        CVCuser_onGetStr(id, text.isNull() ? QStringLiteral("") : text, data);
        return;
    }
    CVCAlertIdentifier.clear();
    CVCAlertTextField = nullptr;
    CVCAlertData = QVariant();
}

void CustomizeViewController::CVCMenuReset()
{
    CVCMenuIdentifier.clear();
    CVCMenuTitle.clear();
    CVCMenuData.clear();
    CVCMenuIdentifier.reserve(10);
    CVCMenuTitle.reserve(10);
    CVCMenuData.reserve(10);
}

void CustomizeViewController::CVCMenuAdd(const QString &identifier_, const QString &title, const QVariant &data)
{
    // The three lists run in parallel: index i of each belongs to entry i. Entries must therefore
    // be added only through this method.
    CVCMenuIdentifier << identifier_;
    CVCMenuTitle << title;
    CVCMenuData << data;
}

ActionMenu *CustomizeViewController::makeMenu(const QString &title, int destructive)
{
    // Only one menu is tracked: an open menu is closed, and the new one replaces it as
    // m_actionSheet.
    if (m_actionSheet)
        m_actionSheet->close();
    // The entries carry their own "Cancel" when the screen wants one; a tap beside the menu
    // cancels it.
    auto *menu = new ActionMenu(this, title, CVCMenuTitle, destructive, QString());
    connect(menu, &ActionMenu::clickedButtonAtIndex, this, [this, menu](int index) { actionSheet(menu, index); });
    m_actionSheet = menu;
    return menu;
}

void CustomizeViewController::CVCMenuShow(const QString &title, int destructive)
{
    makeMenu(title, destructive)->showInView();
}

void CustomizeViewController::CVCMenuShowFromRect(const QRect &rect, QWidget *view, const QString &title, int destructive)
{
    makeMenu(title, destructive)->showFromRect(rect, view);
}

void CustomizeViewController::CVCMenuShowFromToolbar(Toolbar *toolbar, const QString &title, int destructive)
{
    if (!toolbar) {
        CVCMenuShow(title, destructive);
        return;
    }
    // The menu is anchored to the whole toolbar rectangle.
    makeMenu(title, destructive)->showFromRect(toolbar->rect(), toolbar);
}

void CustomizeViewController::CVCMenuShowFromBarButtonItem(BarButtonItem *item, const QString &title, int destructive)
{
    // Left and right navigation items map to the bar's side widgets, and any other item is looked
    // up in the toolbar. Without a navigation controller or a widget found, the menu is shown in
    // the view instead.
    QWidget *anchor = nullptr;
    if (NavigationController *nav = navigationController()) {
        if (item && item == navigationItem()->leftBarButtonItem())
            anchor = nav->navigationBar()->leftWidget();
        else if (item && item == navigationItem()->rightBarButtonItem())
            anchor = nav->navigationBar()->rightWidget();
        else
            anchor = nav->toolbar()->widgetForItem(item);
    }
    if (!anchor) {
        CVCMenuShow(title, destructive);
        return;
    }
    makeMenu(title, destructive)->showFromRect(anchor->rect(), anchor);
}

void CustomizeViewController::actionSheet(ActionMenu *sheet, int index)
{
    Q_UNUSED(sheet);
    m_actionSheet = nullptr;
    // Indices outside the entry list report nothing and leave the entries in place for the next
    // show.
    if (index < 0 || index >= CVCMenuIdentifier.size())
        return;
    // The entry is read and the lists reset before the hook runs, so the hook can add entries and
    // show another menu.
    const QString id = CVCMenuIdentifier[index];
    const QVariant data = CVCMenuData.value(index);
    CVCMenuReset();
    CVCuser_onMenu(id, data);
}

void CustomizeViewController::CVCPopoverControllerHold(Popover *popover, const QString &identifier_)
{
    // Holding a new popover dismisses and deletes the old one. Holding the same popover again only
    // updates the identifier.
    if (CVCPopoverController && CVCPopoverController != popover) {
        CVCPopoverController->dismissPopoverAnimated(false);
        CVCPopoverController->deleteLater();
    }
    CVCPopoverController = popover;
    CVCPopoverIdentifier = identifier_;
}

void CustomizeViewController::CVCPopoverControllerRelease()
{
    if (CVCPopoverController) {
        CVCPopoverController->dismissPopoverAnimated(false);
        CVCPopoverController->deleteLater();
    }
    CVCPopoverController = nullptr;
    CVCPopoverIdentifier = QStringLiteral("");
}

QString CustomizeViewController::CVCdateFormat(const QDateTime &date, int style)
{
    const QLocale locale;
    switch (style) {
    // Styles 1 and 4 use the locale's short and long date formats, and 2 and 3 use the fixed
    // patterns. Any other style returns an empty string.
    case 1: return locale.toString(date.date(), QLocale::ShortFormat);
    case 2: return locale.toString(date.date(), QString::fromLatin1(kMediumDateFormat));
    case 3: return locale.toString(date.date(), QString::fromLatin1(kLongDateFormat));
    case 4: return locale.toString(date.date(), QLocale::LongFormat);
    default: return QStringLiteral("");
    }
}

void CustomizeViewController::setMemoryManager(MemoryManager *manager, const QString &identifier_)
{
    // Moving to another manager, or passing nullptr, first unregisters from the old one.
    if (m_memoryManager && m_memoryManager != manager)
        m_memoryManager->remove(this);
    m_memoryManager = manager;
    if (manager)
        manager->add(this, identifier_);
}
