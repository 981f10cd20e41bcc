/*
 * Builds kColumns picture, name and status views once in the constructor and keeps them in three
 * parallel lists indexed by column. setCount hides the columns at or past the count.
 * layoutSubviews gives each column an equal share of the width, draws its picture as a centred
 * square, puts the status icon in the picture's bottom-left corner and the name in a strip below.
 * A tap on a picture emits columnTapped with that picture's column.
 */
#include "browser/FileGridCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace platform;

namespace {
constexpr int kNameHeight = 16;
constexpr int kPadding = 4;
constexpr int kStatusSide = 16;
constexpr int kNameFontSize = 10;
} // namespace

const QString FileGridCell::kReuseIdentifier = QStringLiteral("fileGrid");

FileGridCell::FileGridCell(QWidget *parent) : TableViewCell(Default, kReuseIdentifier, parent)
{
    setSelectionStyle(SelectionNone);
    for (int column = 0; column < kColumns; ++column) {
        auto *picture = new ImageView(QImage(), this);
        picture->setUserInteractionEnabled(true);
        // The column is captured by value, so each picture reports its own index.
        connect(picture, &ImageView::tapped, this, [this, column] { emit columnTapped(column); });
        auto *name = new Label(this);
        name->setTextAlignment(Qt::AlignCenter);
        name->setLineBreakMode(Qt::ElideMiddle);
        QFont font = name->font();
        font.setPixelSize(kNameFontSize);
        name->setFont(font);
        auto *status = new ImageView(QImage(), this);
        m_pictures.append(picture);
        m_names.append(name);
        m_status.append(status);
    }
}

void FileGridCell::setCount(int count)
{
    m_count = count;
    for (int column = 0; column < kColumns; ++column) {
        const bool used = column < count;
        m_pictures[column]->setVisible(used);
        m_names[column]->setVisible(used);
        m_status[column]->setVisible(used);
    }
}

void FileGridCell::layoutSubviews()
{
    const int columnWidth = width() / kColumns;
    // Square side: the column width or the height left above the name strip, whichever is smaller,
    // less padding on both sides, never below 0. A 320×96 cell gives columnWidth 80, min(80, 80) =
    // 80, side 72.
    const int side = std::max(0, std::min(columnWidth, height() - kNameHeight) - 2 * kPadding);
    for (int column = 0; column < kColumns; ++column) {
        // Centres the square in its column: with columnWidth 80 and side 72, column 1 starts at 80
        // + 4 = 84.
        const int left = column * columnWidth + (columnWidth - side) / 2;
        m_pictures[column]->setGeometry(left, kPadding, side, side);
        m_status[column]->setGeometry(left, kPadding + side - kStatusSide, kStatusSide, kStatusSide);
        // Raised so the status icon stays above the picture it overlaps.
        m_status[column]->raise();
        m_names[column]->setGeometry(column * columnWidth + 1, kPadding + side, columnWidth - 2, kNameHeight);
    }
    // The base cell's own labels are shrunk to nothing so they do not draw over the grid.
    textLabel()->setGeometry(0, 0, 0, 0);
    detailTextLabel()->setGeometry(0, 0, 0, 0);
}
