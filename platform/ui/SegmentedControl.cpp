/*
 * Keeps the titles as the model and rebuilds one checkable button per title on each change, so the
 * layout's items match the title list index for index. The selection is stored as an index and
 * pushed to the buttons' checked states. A click selects its button, or clears the selection when
 * the control is momentary, and then reports valueChanged with the tapped index.
 */
#include "platform/ui/SegmentedControl.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace platform {

namespace {
const char kSegmentStyle[] =
    "QPushButton { border: 1px solid #7a8ba8; background: #f4f6fa; color: #324f85; padding: 2px 8px; }"
    "QPushButton:checked { background: #4a78c9; color: white; }";
}

SegmentedControl::SegmentedControl(const QStringList &titles, QWidget *parent)
    : QWidget(parent), m_titles(titles), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setStyleSheet(kSegmentStyle);
    rebuild();
}

int SegmentedControl::numberOfSegments() const
{
    return int(m_titles.size());
}

void SegmentedControl::insertSegmentWithTitle(const QString &title, int index)
{
    // An index out of range appends or prepends: with 3 segments, index 7 inserts at 3 and index
    // -2 inserts at 0.
    m_titles.insert(std::clamp(index, 0, numberOfSegments()), title);
    rebuild();
}

void SegmentedControl::removeAllSegments()
{
    m_titles.clear();
    m_selected = kNoSegment;
    rebuild();
}

QString SegmentedControl::titleForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() ? m_titles[index] : QString();
}

void SegmentedControl::setTitle(const QString &title, int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_titles[index] = title;
    rebuild();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    m_selected = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
    for (int i = 0; i < numberOfSegments(); ++i)
        static_cast<QPushButton *>(segmentAt(i))->setChecked(i == m_selected);
}

QWidget *SegmentedControl::segmentAt(int index) const
{
    QLayoutItem *item = index >= 0 ? m_layout->itemAt(index) : nullptr;
    return item ? item->widget() : nullptr;
}

void SegmentedControl::rebuild()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            { w->hide(); w->deleteLater(); }
        std::unique_ptr<QLayoutItem> owned(item);
    }
    for (int i = 0; i < numberOfSegments(); ++i) {
        auto *segment = new QPushButton(m_titles[i], this);
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_layout->addWidget(segment);
        connect(segment, &QPushButton::clicked, this, [this, i] {
            setSelectedSegmentIndex(m_momentary ? kNoSegment : i);
            emit valueChanged(i);
        });
    }
    // Reapplies the stored selection to the new buttons; an index that no longer names a segment
    // becomes kNoSegment.
    setSelectedSegmentIndex(m_selected);
}

} // namespace platform
