/*
 * Supplies the disk-choice table. cellMake builds one DiskCell per row and holds it through a
 * guarded pointer, so a deleted cell reads as null. The table then asks for sections, rows, cells
 * and heights through the data-source overrides. Each row's height comes from measuring its note
 * in a throwaway Label at the same width DiskCell lays the note out at, so height and layout
 * agree. Selecting a row deselects it and passes that row's disk identifier to the delegate.
 */
#include "browser/diskSelectController.h"

#include "browser/diskSelectControllerDelegate.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"


using namespace platform;

const QString diskSelectController::kWifiDisk = QStringLiteral("disk");
const QString diskSelectController::kUsbDisk = QStringLiteral("icloud");
const QString diskSelectController::kWifiTitle = QStringLiteral("Files uploaded via WiFi");
const QString diskSelectController::kUsbTitle = QStringLiteral("Files uploaded via USB");
const QString diskSelectController::kWifiNote = QStringLiteral(
    "Please manually backup your files stored here, and make sure you have stored the copies of your important "
    "files in other storage devices.");
const QString diskSelectController::kUsbNote = QString::fromUtf8(
    "If you have allowed the backup through iCloud in the system settings, your files stored here will be "
    "backed-up to iCloud as long as backup through iCloud is completed next time. \r\n\r\nNote: Backup doesn\u2019t "
    "necessarily start after you have stored the files. Please refer to Apple\u2019s User Manual for information "
    "about start of backup. If the files stored here are oversized, the backup may take prolonged time. Therefore, "
    "we make settings for the files stored here, and the total size of all files must be less than 30MB.");
const QString diskSelectController::kWifiIcon = QStringLiteral("diskselwifiupload.png");
const QString diskSelectController::kUsbIcon = QStringLiteral("diskselusbupload.png");

namespace {
constexpr int kIconSide = 48;
constexpr int kMargin = 10;
constexpr int kTitleTop = 8;
constexpr int kTitleHeight = 24;
constexpr int kTitleFontSize = 16;
constexpr int kNoteFontSize = 12;
constexpr int kAccessoryRoom = 30;
const QColor kNoteColor(120, 120, 120);

QFont noteFont()
{
    QFont font;
    font.setPixelSize(kNoteFontSize);
    return font;
}

// Row 0 reads the Wi-Fi note; any other row reads the USB note.
QString noteText(int row)
{
    // The texts break their lines with "\r\n"; one "\n" is enough for the label.
    return localizedString(row == 0 ? diskSelectController::kWifiNote : diskSelectController::kUsbNote)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

int noteWidth(int rowWidth)
{
    // This is the width left beside the icon. For a 320-wide row it is 320 - 48 - 30 - 30 = 212,
    // and it never drops below 60, so narrow rows still wrap.
    return std::max(60, rowWidth - kIconSide - 3 * kMargin - kAccessoryRoom);
}

// The note's height as its label draws it, wrapped to the row's width.
int noteHeight(int row, int rowWidth)
{
    // The Label gets the same font, line setting and text as DiskCell's note, so the measured
    // height matches the one layoutSubviews uses.
    Label note;
    note.setFont(noteFont());
    note.setNumberOfLines(0);
    note.setText(noteText(row));
    return note.heightForWidth(noteWidth(rowWidth));
}

// A disk's row: its icon on the left, the bold title at the top and the note wrapped below.
class DiskCell : public TableViewCell
{
public:
    // Row 0 gets the Wi-Fi icon and title, and any other row gets the USB ones.
    DiskCell(int row) : TableViewCell(Default), m_row(row), m_title(new Label(this)), m_note(new Label(this))
    {
        imageView()->setImage(Images::resourceImage(row == 0 ? diskSelectController::kWifiIcon
                                                             : diskSelectController::kUsbIcon));
        QFont bold;
        bold.setBold(true);
        bold.setPixelSize(kTitleFontSize);
        m_title->setFont(bold);
        m_title->setText(localizedString(row == 0 ? diskSelectController::kWifiTitle : diskSelectController::kUsbTitle));
        m_note->setFont(noteFont());
        m_note->setTextColor(kNoteColor);
        m_note->setNumberOfLines(0);
        m_note->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_note->setText(noteText(row));
        setAccessoryType(DisclosureIndicator);
        setKeptOutsideTable(true);
    }
    Label *title() const { return m_title; }

protected:
    void layoutSubviews() override
    {
        TableViewCell::layoutSubviews();
        // The base text label is collapsed to nothing because m_title takes its place.
        textLabel()->setGeometry(0, 0, 0, 0);
        imageView()->setGeometry(kMargin, kTitleTop, kIconSide, kIconSide);
        const int left = kIconSide + 2 * kMargin;
        const int width = noteWidth(this->width());
        m_title->setGeometry(left, kTitleTop, width, kTitleHeight);
        // The note starts at 8 + 24 + 4 = 36 and gets 4 pixels beyond its measured height.
        m_note->setGeometry(left, kTitleTop + kTitleHeight + 4, width, noteHeight(m_row, this->width()) + 4);
    }

private:
    int m_row;
    Label *m_title;
    Label *m_note;
};
} // namespace

diskSelectController::diskSelectController(QObject *parent) : QObject(parent) {}

diskSelectController::~diskSelectController()
{
    cellFree();
}

void diskSelectController::cellMake()
{
    // Earlier rows are freed first, so calling cellMake again replaces them rather than adding
    // more.
    cellFree();
    for (int row = 0; row < kRowCount; ++row)
        m_cells.append(new DiskCell(row));
}

void diskSelectController::cellFree()
{
    // deleteLater defers deletion to the event loop, and QPointer skips cells already gone.
    for (const QPointer<TableViewCell> &cell : std::as_const(m_cells))
        if (cell)
            cell->deleteLater();
    m_cells.clear();
}

QString diskSelectController::diskAt(int row)
{
    // Row 0 is the Wi-Fi disk, and every other row, out-of-range ones included, maps to the USB
    // disk.
    return row == 0 ? kWifiDisk : kUsbDisk;
}

int diskSelectController::numberOfSectionsInTableView(TableView *)
{
    return 1;
}

int diskSelectController::numberOfRowsInSection(TableView *, int section)
{
    // The count comes from the built cells, so before cellMake or after cellFree the table shows
    // no rows.
    return section == 0 ? int(m_cells.size()) : 0;
}

TableViewCell *diskSelectController::cellForRowAtIndexPath(TableView *, const IndexPath &path)
{
    if (path.section != 0)
        return nullptr;
    // value returns a null pointer for an out-of-range row or for a cell already deleted.
    return m_cells.value(path.row);
}

double diskSelectController::heightForRowAtIndexPath(TableView *table, const IndexPath &path)
{
    // Before the table has its size, the screen's width stands in for it.
    int width = table ? table->viewport()->width() : 0;
    // Any width under 144 (three icon sides) counts as not yet laid out.
    if (width < kIconSide * 3)
        width = Idiom::screenSize().width();
    // For example, a note measured at 50 pixels gives a row 110 high.
    return noteHeight(path.row, width) + kRowPadding;
}

void diskSelectController::didSelectRowAtIndexPath(TableView *table, const IndexPath &path)
{
    if (table)
        table->deselectRowAtIndexPath(path, false);
    // The bounds check keeps stray rows away from the delegate. Without a delegate, a tap only
    // deselects.
    if (path.section == 0 && path.row >= 0 && path.row < kRowCount && delegate)
        delegate->diskSelectControllerOpen(diskAt(path.row));
}
