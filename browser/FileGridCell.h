#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

#include <QList>

namespace platform {
class Label;
} // namespace platform

// One row of the thumbnail grid: up to four pictures with their names; a tap on a picture
// reports its column.
class FileGridCell : public platform::TableViewCell
{
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static const QString kReuseIdentifier;

    explicit FileGridCell(QWidget *parent = nullptr);

    // Shows `count` of the columns; the rest stay empty.
    void setCount(int count);
    int count() const { return m_count; }
    platform::ImageView *picture(int column) const { return m_pictures.value(column); }
    platform::Label *name(int column) const { return m_names.value(column); }
    platform::ImageView *status(int column) const { return m_status.value(column); }
    QWidget *columnWidget(int column) const { return m_pictures.value(column); }

signals:
    void columnTapped(int column);

protected:
    void layoutSubviews() override;

private:
    QList<platform::ImageView *> m_pictures;
    QList<platform::Label *> m_names;
    QList<platform::ImageView *> m_status;
    int m_count = 0;
};
