/*
 * Shows the toolkit's controls on one CustomizeView, placed on a grid of kRows rows by fractions
 * of the view rather than fixed pixels. Items are first made with a throwaway rectangle, and then
 * addRow or direct calls set their fractional place and size. The navigation bar buttons, the
 * toolbar, the item buttons and the --open option all lead to open, which shows a message, a text
 * input, a menu or a popover. Input results and menu choices come back through the CVCuser
 * callbacks and are written into the label, and any value change starts or stops the spinner to
 * match the switch.
 */
#include "ui/gallery/GalleryControls.h"

#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "ui/CustomizeView.h"

using namespace platform;

// The names open accepts, and the values --open passes to it.
const QString GalleryControls::kShowMessage = QStringLiteral("msg");
const QString GalleryControls::kShowInput = QStringLiteral("input");
const QString GalleryControls::kShowMenu = QStringLiteral("menu");
const QString GalleryControls::kShowPopover = QStringLiteral("popover");

namespace {
const QString kTitle = QStringLiteral("Controls");
const QString kLabel = QStringLiteral("label");
const QString kField = QStringLiteral("field");
const QString kButton = QStringLiteral("button");
const QString kCheck = QStringLiteral("check");
const QString kSwitch = QStringLiteral("switch");
const QString kSegments = QStringLiteral("segments");
const QString kSlider = QStringLiteral("slider");
const QString kProgress = QStringLiteral("progress");
const QString kWait = QStringLiteral("wait");
const QString kDetail = QStringLiteral("detail");
const QString kInfoLight = QStringLiteral("infoLight");
const QString kInfoDark = QStringLiteral("infoDark");
const QString kContactAdd = QStringLiteral("contactAdd");
const QString kPictureButton = QStringLiteral("pictureButton");
const QString kPicture = QStringLiteral("picture");
const QString kText = QStringLiteral("text");
const QString kPanel = QStringLiteral("panel");
const QString kPanelText = QStringLiteral("panelText");
const QString kDate = QStringLiteral("date");
const QString kPages = QStringLiteral("pages");
// These two strings equal kShowInput and kShowMenu, but CVCuser_onButton maps them explicitly
// rather than passing them on.
const QString kInputButton = QStringLiteral("input");
const QString kMenuButton = QStringLiteral("menu");
const QString kRename = QStringLiteral("rename");

// Each row is 1/12 of the height and an item fills 0.8 of its row, leaving (1/12 - 0.8/12)/2 ≈
// 0.0083 above and below. The halves run 0.03–0.48 and 0.52–0.97, and the full width runs
// 0.03–0.97.
constexpr int kRows = 12;
constexpr double kLeft = 0.03;
constexpr double kRight = 0.52;
constexpr double kColumn = 0.45;
constexpr double kFull = 0.94;
constexpr double kRowFraction = 1.0 / kRows;
constexpr double kItemHeightFraction = 0.8 / kRows;
// A float literal stored as a double; only the progress view reads it.
constexpr double kProgressValue = 0.6f;
constexpr int kPageCount = 3;
// One colour per page, indexed by the page number in makePages.
const QColor kPageColors[kPageCount] = {QColor(222, 94, 76), QColor(76, 160, 98), QColor(70, 112, 196)};
const QColor kPanelColor(40, 60, 110);
} // namespace

GalleryControls::GalleryControls(QWidget *parent) : CustomizeViewController(parent)
{
    // Every orientation is accepted (shouldAutorotateToInterfaceOrientation returns true).
    identifier = QStringLiteral("gallery");
    setTitle(localizedString(kTitle));
    tabBarItem()->setImage(Images::resourceImage(QStringLiteral("folder.png")));
}

bool GalleryControls::shouldAutorotateToInterfaceOrientation(int)
{
    return true;
}

// Places the items of one row: left and right halves, or the full width when right is "".
void GalleryControls::addRow(int row, const QString &leftId, const QString &rightId)
{
    CustomizeView *v = m_customizeView;
    // Example: row 3 gives top = 3/12 + 0.1/12 ≈ 0.2583, and the item ends 0.8/12 lower at ≈
    // 0.3250.
    const double top = row * kRowFraction + (kRowFraction - kItemHeightFraction) / 2;
    // Each half is placed only when its identifier finds an item; the left item spans kFull when
    // rightId is empty, so a lone item takes the whole row.
    if (CustomizeObj *left = v->getItemByIdentifier(leftId)) {
        left->xByPer(kLeft, 0);
        left->yByPer(top, 0);
        left->sizeByPer(rightId.isEmpty() ? kFull : kColumn, kItemHeightFraction, 0);
    }
    if (CustomizeObj *right = v->getItemByIdentifier(rightId)) {
        right->xByPer(kRight, 0);
        right->yByPer(top, 0);
        right->sizeByPer(kColumn, kItemHeightFraction, 0);
    }
}

QWidget *GalleryControls::makePages()
{
    // A paging scroll view with no scroll bars, holding one full-size label per page.
    auto *pages = new ScrollView(m_customizeView);
    pages->setPagingEnabled(true);
    pages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QList<Label *> all;
    for (int i = 0; i < kPageCount; ++i) {
        auto *page = new Label(pages->contentView());
        all << page;
        page->setBackgroundColor(kPageColors[i]);
        page->setTextColor(Qt::white);
        page->setTextAlignment(Qt::AlignCenter);
        page->setText(QStringLiteral("Page %1 of %2").arg(i + 1).arg(kPageCount));
    }
    // Pages follow the scroll view's size.
    QObject::connect(pages, &ScrollView::didResize, pages, [pages, all](QSize size) {
        // Example: a 300-wide view gets content 900 wide and pages at x 0, 300 and 600. The labels
        // are captured by value, so the list outlives makePages.
        pages->setContentSize(QSize(size.width() * kPageCount, size.height()));
        for (int i = 0; i < all.size(); ++i)
            all[i]->setGeometry(i * size.width(), 0, size.width(), size.height());
    });
    return pages;
}

void GalleryControls::viewDidLoad()
{
    // The base setup runs before any item is added to m_customizeView.
    CustomizeViewController::viewDidLoad();
    CustomizeView *v = m_customizeView;
    v->setBackgroundColor(QColor(230, 233, 240));
    // A throwaway rectangle: every item made with it is then given its fractional place and size.
    const QRectF r(0, 0, 10, 10);

    v->addLabel(kLabel, r, QStringLiteral("A label that is far too long for its place is cut in the middle"));
    v->addTextField(kField, r);
    // The item's widget is cast to TextField, which holds only for an item made by addTextField.
    static_cast<TextField *>(v->getItemByIdentifier(kField)->obj.data())->setPlaceholderText(QStringLiteral("Text field"));
    static_cast<TextField *>(v->getItemByIdentifier(kField)->obj.data())->setBorderStyle(TextField::BorderLine);
    addRow(0, kLabel, kField);

    v->addButton(kButton, r, QStringLiteral("Button"), QString(), QString());
    v->addSelectBox(kCheck, r, QStringLiteral("Check box"));
    addRow(1, kButton, kCheck);

    v->addSwitch(kSwitch, r, true);
    // The control gets three segments, with the first one selected just below.
    v->addOtherView(kSegments, r, new SegmentedControl({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}, v));
    static_cast<SegmentedControl *>(v->getItemByIdentifier(kSegments)->obj.data())->setSelectedSegmentIndex(0);
    addRow(2, kSwitch, kSegments);

    auto *slider = new Slider(v);
    slider->setValue(0.35f);
    v->addOtherView(kSlider, r, slider);
    addRow(3, kSlider, QString());

    v->addProgressView(kProgress, r);
    static_cast<ProgressView *>(v->getItemByIdentifier(kProgress)->obj.data())->setProgress(kProgressValue);
    v->addWaitView(kWait, r);
    addRow(4, kProgress, kWait);
    // The spinner keeps its own size, centred in its half.
    CustomizeObj *wait = v->getItemByIdentifier(kWait);
    // Width and height types set to 0 give a fixed 20 by 20 size. The x of 0.52 + 0.45/2 = 0.745
    // is the middle of the right half.
    wait->wType = wait->hType = 0;
    wait->width = wait->height = 20;
    wait->xByPer(kRight + kColumn / 2, 0);
    wait->setCenterTo(0.5, 0, 0);

    v->addButtonByType(kDetail, r, Button::DetailDisclosure);
    v->addButtonByType(kInfoLight, r, Button::InfoLight);
    v->addButtonByType(kInfoDark, r, Button::InfoDark);
    v->addButtonByType(kContactAdd, r, Button::ContactAdd);
    v->addImageButton(kPictureButton, r, QStringLiteral("folderLock.png"));
    v->addImageView(kPicture, r, QStringLiteral("pdf.png"));
    const QString small[] = {kDetail, kInfoLight, kInfoDark, kContactAdd, kPictureButton, kPicture};
    // Six small items share row 5, each starting kFull/6 ≈ 0.157 after the last: x = 0.03, 0.187,
    // 0.343, 0.5, 0.657, 0.813. Each item's height follows the row, its width is a fixed 30 with
    // image aspect turned off, and relayout applies the change.
    for (int i = 0; i < 6; ++i) {
        CustomizeObj *item = v->getItemByIdentifier(small[i]);
        item->xByPer(kLeft + i * (kFull / 6), 0);
        item->yByPer(5 * kRowFraction + (kRowFraction - kItemHeightFraction) / 2, 0);
        item->hByPer(kItemHeightFraction, 0);
        item->aspectRatioByImage = 0;
        item->wType = 0;
        item->width = 30;
        item->relayout(0);
    }
    // Pictures keep their shape: width follows the height.
    v->getItemByIdentifier(kPicture)->aspectRatioByImageWidth();

    v->addTextView(kText, r, QStringLiteral("A text view\nwith several lines\nof editable text."));
    CustomizeObj *panel = v->addCustomizeView(kPanel, r);
    // The nested view gets a background image, type 1, a dark colour, and white text anchored to
    // the bottom centre; its label fills the whole panel.
    panel->customizeView()->m_bkImageFile = QStringLiteral("folder.png");
    panel->customizeView()->m_bkType = 1;
    panel->customizeView()->setBackgroundColor(kPanelColor);
    panel->customizeView()->defaultTextColor = Qt::white;
    panel->customizeView()->defaultTextAlignment = Qt::AlignHCenter | Qt::AlignBottom;
    panel->customizeView()->addLabel(kPanelText, r, QStringLiteral("Nested view"))->sizeByPer(1, 1, 0);
    addRow(6, kText, kPanel);
    for (const QString &id : {kText, kPanel})
        v->hByPerByIdentifier(id, kRowFraction + kItemHeightFraction, 0);

    v->addDatePicker(kDate, r);
    // Row 7 is left out because the text view and panel fill it.
    addRow(8, kDate, QString());

    v->addOtherView(kPages, r, makePages());
    addRow(9, kPages, QString());
    // A height of 2.8/12 ≈ 0.2333 from top ≈ 0.7583 ends at ≈ 0.9917, so the pages fill rows 9 to
    // 11 down to the last margin.
    v->hByPerByIdentifier(kPages, 2 * kRowFraction + kItemHeightFraction, 0);

    // Presses on these two bar buttons arrive in CVCuser_onButton with these identifiers.
    CVCsetLeftSystemTextButton(kInputButton, QStringLiteral("Input"));
    CVCsetRightSystemButton(kMenuButton, BarButtonItem::Action);

    // Compose opens the input, Camera a message, Trash the menu and Edit the popover. The flexible
    // spaces share the spare width, and the fixed 20-wide space keeps Camera and Trash apart.
    setToolbarItems({BarButtonItem::withSystemItem(BarButtonItem::Compose, [this](BarButtonItem *) { open(kShowInput); }),
                     BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, nullptr),
                     BarButtonItem::withSystemItem(BarButtonItem::Camera, [this](BarButtonItem *) { open(kShowMessage); }),
                     [] {
                         auto *fixed = BarButtonItem::withSystemItem(BarButtonItem::FixedSpace, nullptr);
                         fixed->setWidth(20);
                         return fixed;
                     }(),
                     BarButtonItem::withSystemItem(BarButtonItem::Trash, [this](BarButtonItem *) { open(kShowMenu); }),
                     BarButtonItem::withSystemItem(BarButtonItem::FlexibleSpace, nullptr),
                     BarButtonItem::withTitle(localizedString(QStringLiteral("Edit")), BarButtonItem::Bordered,
                                              [this](BarButtonItem *) { open(kShowPopover); })});
}

void GalleryControls::open(const QString &what)
{
    // A name matching none of the four branches does nothing.
    if (what == kShowMessage) {
        CVCShowMsg(QStringLiteral("Message"), QStringLiteral("A message box with one button."));
    } else if (what == kShowInput) {
        // The typed text comes back through CVCuser_onGetStr under kRename.
        CVCGetStr(kRename, QStringLiteral("New name"), QVariant());
    } else if (what == kShowMenu) {
        // The reset clears items left from an earlier menu before the three new ones are added.
        CVCMenuReset();
        CVCMenuAdd(QStringLiteral("delete"), localizedString(QStringLiteral("Delete")), QVariant());
        CVCMenuAdd(QStringLiteral("unzip"), QStringLiteral("Unzip"), QVariant());
        CVCMenuAdd(QStringLiteral("cancel"), localizedString(QStringLiteral("Cancel")), QVariant());
        // The menu is shown from the Button item's rectangle in m_customizeView.
        CVCMenuShowFromRect(m_customizeView->getItemByIdentifier(kButton)->obj->geometry(), m_customizeView,
                            QStringLiteral("Do you want to delete the selected items?"), 0);
    } else if (what == kShowPopover) {
        // The popover's content is a plain screen owned by this one, 320 by 200, whose single
        // label fills it.
        auto *content = new CustomizeViewController(this);
        content->setContentSizeForViewInPopover(QSize(320, 200));
        content->view();
        content->m_customizeView->setBackgroundColor(Qt::white);
        content->m_customizeView->addLabel(kLabel, QRectF(0, 0, 1, 1), QStringLiteral("A popover"))->sizeByPer(1, 1, 0);
        auto *popover = new Popover(content, this);
        // The popover is held under the kShowPopover name.
        CVCPopoverControllerHold(popover, kShowPopover);
        // The popover points at the picture button's rectangle.
        popover->presentPopoverFromRect(m_customizeView->getItemByIdentifier(kPictureButton)->obj->geometry(), m_customizeView);
    }
}

void GalleryControls::CVCuser_onButton(const QString &id)
{
    // Any identifier other than kInputButton opens the menu.
    open(id == kInputButton ? kShowInput : kShowMenu);
}

void GalleryControls::CVCuser_onGetStr(const QString &, const QString &str, const QVariant &)
{
    // The text replaces the label's content whatever the input's identifier.
    m_customizeView->setContentByIdentifier(kLabel, str);
}

void GalleryControls::CVCuser_onMenu(const QString &id, const QVariant &)
{
    // The chosen identifier (delete, unzip or cancel) is shown in the label.
    m_customizeView->setContentByIdentifier(kLabel, id);
}

void GalleryControls::CustomizeViewOnButton(CustomizeView *, CustomizeObj *obj)
{
    // The picture button opens the popover on a tablet and a message on a phone; every other item
    // button opens a message.
    if (obj->identifier == kPictureButton)
        open(Idiom::isTablet() ? kShowPopover : kShowMessage);
    else
        open(kShowMessage);
}

void GalleryControls::CustomizeViewOnValueChange(CustomizeView *, CustomizeObj *)
{
    // Every value change rereads the switch, whichever item changed, so the spinner always follows
    // the switch.
    const bool on = m_customizeView->getContentByIdentifer(kSwitch) == CustomizeObj::kOn;
    // The widget is checked for null before the cast, so a spinner that no longer exists is
    // skipped.
    if (QWidget *wait = m_customizeView->getItemByIdentifier(kWait)->obj) {
        auto *spinner = static_cast<ActivityIndicator *>(wait);
        on ? spinner->startAnimating() : spinner->stopAnimating();
    }
}
