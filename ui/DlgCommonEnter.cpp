/*
 * Builds a form screen as a grouped table whose rows are input cells: title-and-value rows for
 * text, password, switch, label and picture, plus free-form rows. `m_titleList` holds each group's
 * header and `m_dataList` holds that group's rows, with entries at the same index. The build calls
 * append rows to the last group. The RT calls and removals change the lists and then tell the
 * table with animated inserts and deletes. The table's data-source and delegate methods read the
 * same lists, and values are read and written through each cell's "value" item, found by row
 * identifier. Done checks the password pair when the password switch is on, then lets the delegate
 * or the user_ hooks decide whether to close. Text editing raises the whole view by an offset
 * computed when editing starts.
 */
#include "ui/DlgCommonEnter.h"

#include "platform/Localizer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimation.h"
#include "ui/CustomizeCell.h"
#include "ui/CustomizeView.h"
#include "ui/DlgCommonEnterDelegate.h"

#include <QShortcut>

using namespace platform;

const QString DlgCommonEnter::kListIdentifier = QStringLiteral("commonEnterList");
const QString DlgCommonEnter::kValueIdentifier = QStringLiteral("value");
const QString DlgCommonEnter::kTitleIdentifier = QStringLiteral("");
const QString DlgCommonEnter::kPasswordSwitch = QStringLiteral("commonPasswordSwitch");
const QString DlgCommonEnter::kPassword = QStringLiteral("commonPassword");
const QString DlgCommonEnter::kConfirmPassword = QStringLiteral("commonConfirmPassword");
const QString DlgCommonEnter::kNibPhone = QStringLiteral("CustomizeViewController");
const QString DlgCommonEnter::kNibTablet = QStringLiteral("CustomizeViewControlleriPad");

namespace {
const QString kUsePasswordText = QStringLiteral("Use Password");
const QString kPasswordText = QStringLiteral("Password");
const QString kConfirmText = QStringLiteral("Confirm");
const QString kCancelText = QStringLiteral("Cancel");
const QString kEmptyPasswordMessage = QStringLiteral("Password can not be empty.");
const QString kDifferentPasswordsMessage = QStringLiteral("The passwords entered are not the same.");
constexpr int kInitialCapacity = 10;
constexpr int kTitleFontSize = 14;
const QColor kTitleColor = QColor::fromRgbF(0.3, 0.3, 0.6);
// The title label's width as a fraction of the cell, which leaves a small gap before the value
// item starts at 0.45.
constexpr double kTitleWidthFraction = 0.4;
constexpr double kValueLeftFraction = 0.45;
constexpr double kMiddle = 0.5;
constexpr QSizeF kTextFieldSize{150, 20};
constexpr QSizeF kSwitchSize{100, 20};
constexpr double kLabelValueHeight = 20;
constexpr double kLabelValueWidthFraction = 0.5;
// Room left around a picture row's picture: with a row height of 60, the picture is 50 by 50.
constexpr double kPictureMargin = 10;
} // namespace

// `m_listStyle` is only kept here; the table is made with it in viewDidLoad. The nib name depends
// on whether the device is a tablet.
DlgCommonEnter::DlgCommonEnter(int style, QWidget *parent) : CustomizeViewController(parent), m_listStyle(style)
{
    setNibName(Idiom::isTablet() ? kNibTablet : kNibPhone);
    m_titleList.reserve(kInitialCapacity);
    m_dataList.reserve(kInitialCapacity);
    identifier = QStringLiteral("");
}

DlgCommonEnter::~DlgCommonEnter()
{
    // The cells and the table outlive this part of the form by a moment; nothing may reach it.
    for (const auto &group : m_dataList)
        for (const Row &row : group)
            if (row->cell && row->cell->delegate == this)
                row->cell->delegate = nullptr;
    // Only cells whose delegate is still this form are cleared; a cell given another delegate
    // keeps it.
    if (m_list) {
        m_list->setDataSource(nullptr);
        m_list->setDelegate(nullptr);
    }
}

void DlgCommonEnter::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    // Cancel is only added when pust_t is 0, the same case in which close dismisses modally
    // instead of popping.
    if (pust_t == 0)
        navigationItem()->setLeftBarButtonItem(
            BarButtonItem::withTitle(localizedString(kCancelText), BarButtonItem::Bordered, [this](BarButtonItem *s) { onCancel(s); }));
    navigationItem()->setRightBarButtonItem(
        BarButtonItem::withSystemItem(BarButtonItem::Done, [this](BarButtonItem *s) { onDone(s); }));
    // Escape is the keyboard's Cancel.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limits Escape to when focus is inside this screen, so Escape on another screen does not
    // cancel this form.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { onCancel(nullptr); });
    // The table fills the container's layout rect and is the container's only item made here.
    CustomizeObj *list = m_customizeView->addTableView(kListIdentifier, m_customizeView->layoutRect(), m_listStyle);
    list->sizeByPer(1, 1, 0);
    // The table item's widget is taken as a TableView, which is what addTableView makes.
    m_list = static_cast<TableView *>(list->obj.data());
    // Data source and delegate are set before reloadData, so rows added before the view loaded
    // show on the first load.
    m_list->setDataSource(this);
    m_list->setDelegate(this);
    m_list->reloadData();
}

void DlgCommonEnter::viewWillAppear(bool animated)
{
    CustomizeViewController::viewWillAppear(animated);
    // The check keeps a second appear without a disappear from connecting the keyboard signal
    // twice.
    if (!m_keyboardConnection)
        m_keyboardConnection = connect(Keyboard::instance(), &Keyboard::keyboardWillShow, this, [this] { keyboardWillShow(); });
}

void DlgCommonEnter::viewWillDisappear(bool animated)
{
    CustomizeViewController::viewWillDisappear(animated);
    // Disconnecting while hidden stops another screen's keyboard from moving this form's view.
    disconnect(m_keyboardConnection);
    m_keyboardConnection = {};
}

void DlgCommonEnter::setTopView(QWidget *view)
{
    // Called for its effect: the view is loaded, so `m_list`, made in viewDidLoad, exists before
    // it is used.
    this->view();
    m_list->setTableHeaderView(view);
}

void DlgCommonEnter::setButtonView(QWidget *view)
{
    this->view();
    m_list->setTableFooterView(view);
}

bool DlgCommonEnter::shouldAutorotateToInterfaceOrientation(int orientation)
{
    Q_UNUSED(orientation);
    // Only tablets rotate; the orientation itself is not looked at.
    return Idiom::isTablet();
}

// Building

CustomizeCell *DlgCommonEnter::makeCell(const QString &cellIdentifier)
{
    // The cell is parented to the form and hidden until the table shows it. dropCell relies on
    // this parent to tell that the form still owns the cell.
    auto *cell = new CustomizeCell(this);
    cell->hide();
    cell->identifier = cellIdentifier;
    cell->delegate = this;
    // Input rows do not highlight when tapped; the titled free-form row switches this to blue.
    cell->setSelectionStyle(TableViewCell::SelectionNone);
    return cell;
}

CustomizeCell *DlgCommonEnter::makeTitledCell(const QString &cellIdentifier, const QString &title)
{
    CustomizeCell *cell = makeCell(cellIdentifier);
    QFont font = cell->font();
    font.setBold(true);
    font.setPixelSize(kTitleFontSize);
    // These defaults are set before addLabel so the title label takes them. addTextLabel sets them
    // again afterwards for its value label.
    cell->defaultTextFont = font;
    cell->defaultTextColor = kTitleColor;
    cell->defaultTextAlignment = Qt::AlignRight;
    CustomizeObj *label = cell->addLabel(kTitleIdentifier, QRectF(0, 0, 0, 0), title);
    // Type 1 makes width and height fractions of the cell: 0.4 of the width and the full height.
    label->wType = label->hType = 1;
    label->width = kTitleWidthFraction;
    label->height = 1;
    return cell;
}

// Puts the cell's "value" item at 45 % of the width, vertically centred.
static void placeValue(CustomizeObj *value)
{
    // Only the position is set; each caller gives the size.
    value->xType = value->yType = 1;
    value->x = kValueLeftFraction;
    value->y = kMiddle;
    value->centerY = kMiddle;
}

DlgCommonEnter::Row DlgCommonEnter::appendRow(const QString &type, const QString &rowIdentifier, CustomizeCell *cell,
                                              double height)
{
    // `m_curGroup` is the group count, so 0 means no group yet; an untitled group is made so the
    // first row has somewhere to go.
    if (m_curGroup == 0)
        addGroup(QStringLiteral(""));
    auto row = std::make_shared<DlgCommonEnterObj>();
    row->type = type;
    row->cell = cell;
    if (cell) {
        cell->identifier = rowIdentifier;
        // The cell's items are laid out once here, after the row identifier is set.
        cell->layoutItems();
    }
    // A height of 0 or less keeps the row's default height.
    if (height > 0)
        row->height = height;
    // Rows always go to the last group, whatever group was looked up before.
    m_dataList.last() << row;
    return row;
}

void DlgCommonEnter::addGroup(const QString &title)
{
    m_titleList << title;
    m_dataList << QList<Row>();
    // Stored as a count, not an index: after two addGroup calls it is 2 and rows go to group index
    // 1.
    m_curGroup = int(m_dataList.size());
}

void DlgCommonEnter::addCustomize(const QString &rowIdentifier, double height, CustomizeCell *cell)
{
    // A cell without a parent becomes the form's, so dropCell may delete it later. A cell that
    // already has a parent stays with that parent.
    if (cell && !cell->parentWidget()) {
        cell->setParent(this);
        cell->hide();
    }
    appendRow(DlgCommonEnterObj::kCustomize, rowIdentifier, cell, height);
}

void DlgCommonEnter::addCustomize(const QString &rowIdentifier, const QString &title, double height)
{
    CustomizeCell *cell = makeCell(rowIdentifier);
    // This free-form row is tappable, so it highlights blue, unlike input rows.
    cell->setSelectionStyle(TableViewCell::SelectionBlue);
    cell->textLabel()->setText(title);
    addCustomize(rowIdentifier, height, cell);
}

void DlgCommonEnter::addCustomize(const QString &rowIdentifier, const QString &title)
{
    // Height 0 keeps the default row height.
    addCustomize(rowIdentifier, title, 0);
}

void DlgCommonEnter::addTextEdit(const QString &rowIdentifier, const QString &title, const QString &defaultValue,
                                 const QString &note)
{
    appendRow(DlgCommonEnterObj::kTextEdit, rowIdentifier,
              makeTextFieldCell(rowIdentifier, title, defaultValue, note, false), 0);
}

CustomizeCell *DlgCommonEnter::makePasswordCell(const QString &rowIdentifier, const QString &title,
                                                const QString &defaultValue, const QString &note)
{
    return makeTextFieldCell(rowIdentifier, title, defaultValue, note, true);
}

CustomizeCell *DlgCommonEnter::makeTextFieldCell(const QString &rowIdentifier, const QString &title,
                                                 const QString &defaultValue, const QString &note, bool secure)
{
    CustomizeCell *cell = makeTitledCell(rowIdentifier, title);
    // The field is 150 by 20 and is placed at 45 % of the width by placeValue.
    CustomizeObj *value = cell->addTextField(kValueIdentifier, QRectF(QPointF(0, 0), kTextFieldSize));
    placeValue(value);
    auto *field = static_cast<TextField *>(value->obj.data());
    field->setText(defaultValue);
    field->setPlaceholderText(note);
    // Password fields hide the typed text; the same builder serves both kinds.
    if (secure)
        field->setSecureTextEntry(true);
    return cell;
}

void DlgCommonEnter::addPassword(const QString &rowIdentifier, const QString &title, const QString &defaultValue,
                                 const QString &note)
{
    // Password rows use the text-edit type, the same as plain text rows.
    appendRow(DlgCommonEnterObj::kTextEdit, rowIdentifier, makePasswordCell(rowIdentifier, title, defaultValue, note), 0);
}

void DlgCommonEnter::addSwitch(const QString &rowIdentifier, const QString &title, bool value)
{
    CustomizeCell *cell = makeTitledCell(rowIdentifier, title);
    placeValue(cell->addSwitch(kValueIdentifier, QRectF(QPointF(0, 0), kSwitchSize), value));
    appendRow(DlgCommonEnterObj::kSwitch, rowIdentifier, cell, 0);
}

void DlgCommonEnter::addTextLabel(const QString &rowIdentifier, const QString &title, const QString &text)
{
    CustomizeCell *cell = makeTitledCell(rowIdentifier, title);
    // The value label uses black, left-aligned text, while the title added just before keeps its
    // right-aligned title colour.
    QFont font = cell->font();
    font.setBold(true);
    font.setPixelSize(kTitleFontSize);
    cell->defaultTextFont = font;
    cell->defaultTextColor = Qt::black;
    cell->defaultTextAlignment = Qt::AlignLeft;
    // The label is 20 high and, through wType 1, half the cell's width.
    CustomizeObj *value = cell->addLabel(kValueIdentifier, QRectF(0, 0, 0, kLabelValueHeight), text);
    placeValue(value);
    value->wType = 1;
    value->width = kLabelValueWidthFraction;
    appendRow(DlgCommonEnterObj::kLabel, rowIdentifier, cell, 0);
}

void DlgCommonEnter::addImage(const QString &rowIdentifier, const QString &title, const QString &imageFile, double height)
{
    CustomizeCell *cell = makeTitledCell(rowIdentifier, title);
    // Clamped at 0, so a row height under 10 gives a zero-size picture rather than a negative one.
    const double side = std::max(0.0, height - kPictureMargin);
    CustomizeObj *value = cell->addImageView(kValueIdentifier, QRectF(0, 0, side, side), imageFile);
    placeValue(value);
    value->aspectRatioByImage = 2;
    // The row's height is passed on, so the table sizes this row to fit the picture.
    appendRow(DlgCommonEnterObj::kTextEdit, rowIdentifier, cell, height);
}

void DlgCommonEnter::addPasswordGroup(const QString &password)
{
    // The switch starts on only when a password is given. If it is off, turning it on later
    // inserts the two fields through CustomizeCellOnValueChange.
    addSwitch(kPasswordSwitch, localizedString(kUsePasswordText), !password.isEmpty());
    if (password.isEmpty())
        return;
    // Both fields are prefilled with the same password, so Done's match check passes if they are
    // left unchanged.
    addPassword(kPassword, localizedString(kPasswordText), password, localizedString(kPasswordText));
    addPassword(kConfirmPassword, localizedString(kConfirmText), password, localizedString(kConfirmText));
}

void DlgCommonEnter::lastSetAccessoryType(int type)
{
    // Acts on the last row of the last group and does nothing while there are no rows. kCheckRow
    // makes taps toggle a checkmark.
    if (!m_dataList.isEmpty() && !m_dataList.last().isEmpty())
        m_dataList.last().last()->accessoryType = type;
}

// Changing while shown

int DlgCommonEnter::RTaddGroup(const QString &title)
{
    addGroup(title);
    // The whole table is reloaded, not just the new section.
    relistAll(0);
    // Looked up by title, so if an earlier group has the same title, that group's position is
    // returned.
    return getGroupPos(title);
}

void DlgCommonEnter::RTaddCustomize(const QString &rowIdentifier, double height, CustomizeCell *cell, const QString &group)
{
    int pos = getGroupPos(group);
    if (pos < 0)
        pos = RTaddGroup(group);
    if (pos < 0)
        return;
    // Passing the group's size as the row index appends to the end of the group.
    RTinsertCustomize(rowIdentifier, height, cell, pos, int(m_dataList[pos].size()));
}

void DlgCommonEnter::RTinsertCustomize(const QString &rowIdentifier, double height, CustomizeCell *cell, int section, int row)
{
    // A row equal to the group's size is allowed, to append. Out-of-range positions are ignored,
    // and the cell is then not parented.
    if (section < 0 || section >= m_dataList.size() || row < 0 || row > m_dataList[section].size())
        return;
    if (cell && !cell->parentWidget()) {
        cell->setParent(this);
        cell->hide();
    }
    auto obj = std::make_shared<DlgCommonEnterObj>();
    obj->type = DlgCommonEnterObj::kCustomize;
    obj->cell = cell;
    if (cell)
        cell->identifier = rowIdentifier;
    if (height > 0)
        obj->height = height;
    // The list changes before the table is told, so the table's row-count queries already see the
    // new row.
    m_dataList[section].insert(row, obj);
    // Before viewDidLoad there is no table; only the list changes, and the first load shows the
    // row.
    if (m_list)
        m_list->insertRowsAtIndexPaths({{section, row}}, m_listAnimation);
}

void DlgCommonEnter::dropCell(CustomizeCell *cell)
{
    // A cell the table never took is still ours; the table drops the ones it shows.
    if (cell && cell->parentWidget() == this)
        cell->deleteLater();
}

void DlgCommonEnter::removeWithCell(CustomizeCell *cell)
{
    IndexPathList removed;
    for (int g = 0; g < m_dataList.size(); ++g)
        for (int r = int(m_dataList[g].size()) - 1; r >= 0; --r)
            if (m_dataList[g][r]->cell == cell) {
                removed << IndexPath{g, r};
                m_dataList[g].removeAt(r);
            }
    if (removed.isEmpty())
        return;
    // The cell is dropped once, after every row holding it is gone.
    dropCell(cell);
    if (m_list)
        m_list->deleteRowsAtIndexPaths(removed, m_listAnimation);
}

void DlgCommonEnter::removeWithIdentifier(const QString &rowIdentifier)
{
    IndexPathList removed;
    for (int g = 0; g < m_dataList.size(); ++g)
        for (int r = int(m_dataList[g].size()) - 1; r >= 0; --r) {
            // `row` refers into the list, so dropCell must run before removeAt; after removeAt the
            // reference is no longer valid.
            const Row &row = m_dataList[g][r];
            // Every row whose cell has this identifier is removed, in all groups.
            if (row->cell && row->cell->identifier == rowIdentifier) {
                removed << IndexPath{g, r};
                dropCell(row->cell);
                m_dataList[g].removeAt(r);
            }
        }
    if (!removed.isEmpty() && m_list)
        m_list->deleteRowsAtIndexPaths(removed, m_listAnimation);
}

void DlgCommonEnter::relistAll(int flag)
{
    // Only flag 0 reloads; any other flag does nothing.
    if (flag == 0 && m_list)
        m_list->reloadData();
}

void DlgCommonEnter::clearAll(int flag)
{
    // Any non-zero flag leaves everything as it is.
    if (flag != 0)
        return;
    for (const auto &group : m_dataList)
        for (const Row &row : group)
            dropCell(row->cell);
    m_titleList.clear();
    m_dataList.clear();
    // Resetting the count makes the next appendRow start a new untitled group.
    m_curGroup = 0;
    relistAll(0);
}

// Reading and finding

DlgCommonEnter::Row DlgCommonEnter::rowAt(int group, int row) const
{
    // Out-of-range positions give nullptr, which every caller treats as no row.
    if (group < 0 || group >= m_dataList.size() || row < 0 || row >= m_dataList[group].size())
        return nullptr;
    return m_dataList[group][row];
}

QString DlgCommonEnter::getValueByIdentifier(const QString &rowIdentifier) const
{
    CustomizeCell *cell = getCellByIdentifier(rowIdentifier);
    // An empty string when no row has this identifier.
    return cell ? cell->getContentByIdentifer(kValueIdentifier) : QString();
}

void DlgCommonEnter::setValueByIdentifier(const QString &rowIdentifier, const QString &value)
{
    // Sets every cell with this identifier, while the getters only read the first match.
    for (const auto &group : m_dataList)
        for (const Row &row : group)
            if (row->cell && row->cell->identifier == rowIdentifier)
                row->cell->setContentByIdentifier(kValueIdentifier, value);
}

CustomizeCell *DlgCommonEnter::getCellByIdentifier(const QString &rowIdentifier) const
{
    // Searches groups in order and rows within each group, returning the first match.
    for (const auto &group : m_dataList)
        for (const Row &row : group)
            if (row->cell && row->cell->identifier == rowIdentifier)
                return row->cell;
    return nullptr;
}

CustomizeCell *DlgCommonEnter::getCellByGroup(int group, int row) const
{
    const Row r = rowAt(group, row);
    return r ? r->cell.data() : nullptr;
}

QString DlgCommonEnter::getIdentifierBySection(int section, int row) const
{
    CustomizeCell *cell = getCellByGroup(section, row);
    // Out-of-range positions and rows without a cell give an empty string.
    return cell ? cell->identifier : QStringLiteral("");
}

void DlgCommonEnter::getItemPosByIdentifier(const QString &rowIdentifier, int &group, int &row) const
{
    // Both stay -1 when nothing matches, so callers check group < 0.
    group = row = -1;
    for (int g = 0; g < m_dataList.size(); ++g)
        for (int r = 0; r < m_dataList[g].size(); ++r)
            if (m_dataList[g][r]->cell && m_dataList[g][r]->cell->identifier == rowIdentifier) {
                group = g;
                row = r;
                return;
            }
}

void DlgCommonEnter::getItemPosByCell(const CustomizeCell *cell, int &group, int &row) const
{
    group = row = -1;
    for (int g = 0; g < m_dataList.size(); ++g)
        for (int r = 0; r < m_dataList[g].size(); ++r)
            if (m_dataList[g][r]->cell == cell) {
                group = g;
                row = r;
                return;
            }
}

int DlgCommonEnter::getGroupPos(const QString &title) const
{
    // -1 when no group has this title; the first match when titles repeat.
    return int(m_titleList.indexOf(title));
}

void DlgCommonEnter::keyboardUpAt(const QString &rowIdentifier)
{
    CustomizeCell *cell = getCellByIdentifier(rowIdentifier);
    CustomizeObj *value = cell ? cell->getItemByIdentifier(kValueIdentifier) : nullptr;
    // Only a row whose value item is a text field with a live widget gets focus; switches and
    // labels are ignored.
    if (value && value->type == CustomizeObj::kTextField && value->obj)
        static_cast<TextField *>(value->obj.data())->becomeFirstResponder();
}

void DlgCommonEnter::keyboardDown()
{
    for (const auto &group : m_dataList)
        for (const Row &row : group)
            if (row->cell)
                row->cell->keyboardDown();
}

// Done and Cancel

void DlgCommonEnter::onDone(QObject *sender)
{
    Q_UNUSED(sender);
    // The keyboard is put away on every cell before values are read or the form closes.
    keyboardDown();
    // The check only runs when the password switch row exists and is on.
    if (getCellByIdentifier(kPasswordSwitch) && getValueByIdentifier(kPasswordSwitch) == CustomizeObj::kOn) {
        const QString password = getValueByIdentifier(kPassword);
        const QString confirm = getValueByIdentifier(kConfirmPassword);
        // Both empty is reported as empty. One empty and one not, for example "abc" and "", falls
        // through and is reported as different.
        if (password.isEmpty() && confirm.isEmpty()) {
            CVCShowMsg(localizedString(kEmptyPasswordMessage), QString());
            return;
        }
        if (password != confirm) {
            CVCShowMsg(localizedString(kDifferentPasswordsMessage), QString());
            return;
        }
    }
    // With a delegate, only a return of 1 closes the form. Without one, any non-zero user_onDone
    // closes it.
    if (delegate ? delegate->onEnterDone(this) == 1 : user_onDone() != 0)
        close();
}

void DlgCommonEnter::onCancel(QObject *sender)
{
    Q_UNUSED(sender);
    keyboardDown();
    // Cancel follows the same rule as Done: a delegate result of 1, or a non-zero user_onCancel,
    // closes the form.
    if (delegate ? delegate->onEnterCancel(this) == 1 : user_onCancel() != 0)
        close();
}

void DlgCommonEnter::close()
{
    // When not modal and no navigation controller is found, nothing happens.
    if (pust_t == 0)
        dismissModalViewControllerAnimated(true);
    else if (NavigationController *nav = navigationController())
        nav->popViewControllerAnimated(true);
}

// Table data

int DlgCommonEnter::numberOfSectionsInTableView(TableView *)
{
    // Each group is one table section.
    return int(m_dataList.size());
}

int DlgCommonEnter::numberOfRowsInSection(TableView *, int section)
{
    // Sections out of range have no rows.
    return section >= 0 && section < m_dataList.size() ? int(m_dataList[section].size()) : 0;
}

TableViewCell *DlgCommonEnter::cellForRowAtIndexPath(TableView *, const IndexPath &path)
{
    const Row row = rowAt(path.section, path.row);
    // A row without a cell gives nullptr to the table.
    if (!row || !row->cell)
        return nullptr;
    // Check rows show a checkmark when sel_t is 1 and nothing otherwise. Other rows pass their
    // accessory type straight to the cell.
    if (row->accessoryType == DlgCommonEnterObj::kCheckRow)
        row->cell->setAccessoryType(row->sel_t == 1 ? TableViewCell::Checkmark : TableViewCell::AccessoryNone);
    else
        row->cell->setAccessoryType(row->accessoryType);
    return row->cell;
}

QString DlgCommonEnter::titleForHeaderInSection(TableView *, int section)
{
    // value() gives an empty title for a section with no entry.
    return m_titleList.value(section);
}

double DlgCommonEnter::heightForRowAtIndexPath(TableView *, const IndexPath &path)
{
    const Row row = rowAt(path.section, path.row);
    // Rows not found get the default height.
    return row ? row->height : DlgCommonEnterObj::kDefaultHeight;
}

IndexPath DlgCommonEnter::willSelectRowAtIndexPath(TableView *, const IndexPath &path)
{
    const Row row = rowAt(path.section, path.row);
    if (row && row->accessoryType == DlgCommonEnterObj::kCheckRow) {
        // Flips sel_t between 0 and 1, then reloads everything so cellForRowAtIndexPath redraws
        // the checkmark.
        row->sel_t = row->sel_t == 0 ? 1 : 0;
        relistAll(0);
    }
    // Without a delegate an empty IndexPath is returned.
    return delegate ? delegate->onSelectRow(this, path) : IndexPath{};
}

// Cells

void DlgCommonEnter::CustomizeCellOnValueChange(CustomizeCell *cell, CustomizeObj *)
{
    // Only changes of the password switch are handled here.
    if (!cell || cell->identifier != kPasswordSwitch)
        return;
    if (getValueByIdentifier(kPasswordSwitch) == CustomizeObj::kOn) {
        int group = -1;
        int row = -1;
        getItemPosByCell(cell, group, row);
        if (group < 0)
            return;
        // The empty fields go straight below the switch, at row + 1 and row + 2 of its group.
        RTinsertCustomize(kPassword, 0,
                          makePasswordCell(kPassword, localizedString(kPasswordText), QStringLiteral(""),
                                           localizedString(kPasswordText)),
                          group, row + 1);
        RTinsertCustomize(kConfirmPassword, 0,
                          makePasswordCell(kConfirmPassword, localizedString(kConfirmText), QStringLiteral(""),
                                           localizedString(kConfirmText)),
                          group, row + 2);
    } else {
        // Turning the switch off removes the fields by identifier, including ones added by
        // addPasswordGroup.
        removeWithIdentifier(kPassword);
        removeWithIdentifier(kConfirmPassword);
    }
}

void DlgCommonEnter::CustomizeCellTextFieldStartEdit(CustomizeCell *, TextField *textField)
{
    // The field's bottom edge in container coordinates. A bottom 80 pixels below
    // kKeyboardFreeHeight gives addr 80; one above it gives 0.
    const double bottom = textField->mapTo(m_customizeView, QPoint(0, 0)).y() + textField->height();
    addr = bottom > kKeyboardFreeHeight ? bottom - kKeyboardFreeHeight : 0;
    user_onEditStart();
}

void DlgCommonEnter::CustomizeCellTextFieldEndEdit(CustomizeCell *, TextField *)
{
    // The view only moves back if it was raised.
    if (m_customizeView && m_viewTop < 0)
        moveView(0);
    user_onEditEnd();
}

void DlgCommonEnter::CustomizeCellTextFieldKeyboardDone(CustomizeCell *)
{
    user_onKeyboardDone();
}

void DlgCommonEnter::keyboardWillShow()
{
    if (!m_customizeView)
        return;
    // When the view is not raised, it moves up by addr. When it is already raised, a further
    // keyboard show brings it back to 0.
    if (m_viewTop >= 0)
        moveView(-addr);
    else
        moveView(0);
}

void DlgCommonEnter::moveView(double top)
{
    // The target top is stored before animating, so later keyboard and end-edit calls see it. Only
    // the vertical position changes.
    m_viewTop = top;
    ViewAnimation::animateFrame(m_customizeView, QRect(0, int(top), width(), height()), kKeyboardSeconds);
}
