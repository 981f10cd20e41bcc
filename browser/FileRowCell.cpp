/*
 * Lays out a subtitle cell with two extra views: a small status image pinned to the icon's
 * lower-left corner, and a right-aligned size label. The size label sits in the lower half of the
 * cell and shares a smaller gray font with the note line.
 */
#include "browser/FileRowCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace platform;

const QString FileRowCell::kReuseIdentifier = QStringLiteral("fileRow");

namespace {
constexpr int kSizeWidth = 64;
constexpr int kMargin = 4;
constexpr int kNoteFontSize = 12;
const QColor kNoteColor(110, 110, 110);
} // namespace

FileRowCell::FileRowCell(QWidget *parent)
    : TableViewCell(Subtitle, kReuseIdentifier, parent), m_status(new ImageView(QImage(), this)), m_size(new Label(this))
{
    m_size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_size->setTextColor(kNoteColor);
    QFont font = m_size->font();
    font.setPixelSize(kNoteFontSize);
    m_size->setFont(font);
    detailTextLabel()->setFont(font);
    detailTextLabel()->setTextColor(kNoteColor);
}

void FileRowCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const QRect icon = imageView()->geometry();
    // The status square shares the icon's left and bottom edges; raise keeps it above the icon.
    m_status->setGeometry(icon.left(), icon.bottom() - kStatusSide + 1, kStatusSide, kStatusSide);
    m_status->raise();
    const int right = contentRect().right() - kMargin;
    // With no size text the label takes no room, and the note keeps its full width.
    if (m_size->text().isEmpty()) {
        m_size->setGeometry(0, 0, 0, 0);
        return;
    }
    m_size->setGeometry(right - kSizeWidth, height() / 2, kSizeWidth, height() / 2 - 2);
    // The note line leaves room for the size.
    QRect note = detailTextLabel()->geometry();
    // Example: a note reaching past right minus 64 is cut to end 4 pixels before the size label.
    if (note.right() > right - kSizeWidth)
        note.setRight(right - kSizeWidth - kMargin);
    detailTextLabel()->setGeometry(note);
}
