#pragma once

#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
} // namespace platform

// A file's row: icon with its status image on the corner, name, note line and size.
class FileRowCell : public platform::TableViewCell
{
    Q_OBJECT
public:
    static constexpr int kStatusSide = 16;
    static const QString kReuseIdentifier;
    // The property of a cell's picture naming the path whose thumbnail it waits for: a
    // thumbnail that arrives for another path (the cell was reused meanwhile) is dropped.
    static constexpr char kThumbnailFor[] = "thumbnailFor";

    explicit FileRowCell(QWidget *parent = nullptr);

    platform::ImageView *statusView() const { return m_status; }
    platform::Label *sizeLabel() const { return m_size; }

protected:
    void layoutSubviews() override;

private:
    platform::ImageView *m_status;
    platform::Label *m_size;
};
