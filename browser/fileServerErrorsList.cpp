/*
 * Shows a list's failed transfers in a one-section table, each row reading the filename and result
 * text at its index in con's errorFiles. con is a guarded pointer, so with no list, or a deleted
 * one, the table is empty. The table is built in viewDidLoad and follows the view's size; Cancel
 * clears errorFiles and dismisses the screen.
 */
#include "browser/fileServerErrorsList.h"

#include "browser/fileListBase.h"
#include "catalog/fileInfoCell.h"
#include "platform/Localizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

const QString fileServerErrorsList::kTitle = QStringLiteral("Errors");
const QString fileServerErrorsList::kCancel = QStringLiteral("cancel");
const QString fileServerErrorsList::kNibPhone = QStringLiteral("CustomizeViewController");
const QString fileServerErrorsList::kNibTablet = QStringLiteral("CustomizeViewControlleriPad");

namespace {
const QString kCancelTitle = QStringLiteral("Cancel");
const QString kReuse = QStringLiteral("errorRow");
constexpr double kRowHeight = 52;
} // namespace

fileServerErrorsList::fileServerErrorsList(QWidget *parent) : CustomizeViewController(parent)
{
    setTitle(localizedString(kTitle));
}

void fileServerErrorsList::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    navigationItem()->setTitle(localizedString(kTitle));
    CVCsetLeftSystemTextButton(kCancel, localizedString(kCancelTitle));
    // The table exists only after the base viewDidLoad, which is why resizeEvent checks m_table
    // before using it.
    m_table = new TableView(TableView::Plain, view());
    m_table->setRowHeight(kRowHeight);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setGeometry(rect());
    m_table->reloadData();
}

void fileServerErrorsList::resizeEvent(QResizeEvent *event)
{
    CustomizeViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

int fileServerErrorsList::numberOfSectionsInTableView(TableView *)
{
    return 1;
}

int fileServerErrorsList::numberOfRowsInSection(TableView *, int)
{
    // The row count is read from errorFiles on each reload, so it follows changes to that list.
    return con ? int(con->errorFiles.size()) : 0;
}

TableViewCell *fileServerErrorsList::cellForRowAtIndexPath(TableView *table, const IndexPath &path)
{
    auto *cell = table->dequeueReusableCellWithIdentifier(kReuse);
    if (!cell)
        cell = new TableViewCell(TableViewCell::Subtitle, kReuse);
    // Rows show no selection, and didSelectRowAtIndexPath deselects at once, so tapping does
    // nothing.
    cell->setSelectionStyle(TableViewCell::SelectionNone);
    // value() yields a null item for a row past the end, and that row then shows empty text.
    const fileListBase::Item item = con ? con->errorFiles.value(path.row) : nullptr;
    cell->textLabel()->setText(item ? item->filename : QString());
    cell->detailTextLabel()->setText(item ? item->actResultString : QString());
    return cell;
}

void fileServerErrorsList::didSelectRowAtIndexPath(TableView *table, const IndexPath &path)
{
    table->deselectRowAtIndexPath(path, false);
}

void fileServerErrorsList::CVCuser_onButton(const QString &identifier)
{
    if (identifier != kCancel)
        return;
    // Clears the list's errors, so reopening this screen shows none of them.
    if (con)
        con->errorFiles.clear();
    dismissModalViewControllerAnimated(true);
}
