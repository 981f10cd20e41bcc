/*
 * Feeds a plain table from fixed lists. It has two named sections, and each row takes its text
 * from kRows and its picture from kPictures at the same section and row, with the same note line
 * under every row. viewDidLoad builds the table with this object as both its data source and its
 * delegate, and each resize fits the table to the page again. Selecting a row stores its path in
 * m_checked and reloads the whole table, so the check mark moves to that row.
 */
#include "ui/gallery/GalleryTable.h"

#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QResizeEvent>

using namespace platform;

namespace {
const QString kTitle = QStringLiteral("Table");
const QStringList kSections{QStringLiteral("Documents"), QStringLiteral("Media")};
// kRows and kPictures must have the same shape: cellForRowAtIndexPath indexes both with one
// section and row, while the row counts come from kRows alone.
const QList<QStringList> kRows{
    {QStringLiteral("Notes.txt"), QStringLiteral("Report.pdf"), QStringLiteral("Budget.xls")},
    {QStringLiteral("Holiday.mp4"), QStringLiteral("Song.mp3")}};
const QList<QStringList> kPictures{{QStringLiteral("txt.png"), QStringLiteral("pdf.png"), QStringLiteral("xls.png")},
                                   {QStringLiteral("mp4.png"), QStringLiteral("mp3.png")}};
const QString kNote = QStringLiteral("12 KB  2026-12-12");
} // namespace

GalleryTable::GalleryTable(QWidget *parent) : ViewController(parent)
{
    setTitle(localizedString(kTitle));
    tabBarItem()->setImage(Images::resourceImage(QStringLiteral("otherFile.png")));
}

void GalleryTable::viewDidLoad()
{
    m_table = new TableView(TableView::Plain, view());
    m_table->setGeometry(view()->rect());
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->reloadData();
}

void GalleryTable::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    // Skips resizes that arrive before viewDidLoad has made the table.
    if (m_table)
        m_table->setGeometry(rect());
}

int GalleryTable::numberOfSectionsInTableView(TableView *)
{
    return int(kSections.size());
}

int GalleryTable::numberOfRowsInSection(TableView *, int section)
{
    // value() gives an empty list for a section outside kSections, so such a section reports zero
    // rows instead of failing.
    return int(kRows.value(section).size());
}

TableViewCell *GalleryTable::cellForRowAtIndexPath(TableView *, const IndexPath &path)
{
    auto *cell = new TableViewCell(TableViewCell::Subtitle);
    cell->textLabel()->setText(kRows[path.section][path.row]);
    cell->detailTextLabel()->setText(kNote);
    cell->imageView()->setImage(Images::resourceImage(kPictures[path.section][path.row]));
    // One row of each accessory, and the check mark on the chosen row.
    static const int accessories[] = {TableViewCell::DisclosureIndicator, TableViewCell::DetailDisclosureButton,
                                      TableViewCell::AccessoryNone};
    // Rows that are not checked cycle through the three accessories by section plus row. For
    // example, section 1, row 1 gives (1 + 1) % 3 = 2, which is no accessory.
    cell->setAccessoryType(path == m_checked ? int(TableViewCell::Checkmark) : accessories[(path.section + path.row) % 3]);
    return cell;
}

QString GalleryTable::titleForHeaderInSection(TableView *, int section)
{
    return kSections.value(section);
}

void GalleryTable::didSelectRowAtIndexPath(TableView *table, const IndexPath &path)
{
    m_checked = path;
    table->reloadData();
}

bool GalleryTable::shouldAutorotateToInterfaceOrientation(int)
{
    return true;
}
