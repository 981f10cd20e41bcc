#include "platform/ui/TableView.h"

#include "platform/ui/Idiom.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewAnimation.h"

#include <QScrollBar>

#include <cmath>

namespace platform {

namespace {
constexpr int kPhoneGroupInset = 10;
constexpr int kTabletGroupInset = 45;
constexpr double kGroupedTitledHeader = 36;
constexpr double kGroupedGap = 10;
constexpr double kPlainTitledHeader = 22;
constexpr int kHeaderFontSize = 17;
constexpr int kPlainHeaderFontSize = 15;
const QColor kGroupedBackground(197, 204, 212);
const QColor kGroupedHeaderText(76, 86, 108);
const QColor kPlainHeaderFill(143, 155, 168);
} // namespace

TableView::TableView(int style, QWidget *parent) : QScrollArea(parent), m_style(style)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(new QWidget(this));
    widget()->setAutoFillBackground(false);
    setBackgroundColor(style == Grouped ? kGroupedBackground : QColor(Qt::white));
}

void TableView::setRowHeight(double height)
{
    m_rowHeight = height;
}

void TableView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, color);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
}

void TableView::setTableHeaderView(QWidget *view)
{
    if (m_header && m_header != view) {
        m_header->hide();
        m_header->deleteLater();
    }
    m_header = view;
    if (view) {
        view->setParent(widget());
        view->show();
    }
    layoutRows(0, {}, NoAnimation);
}

void TableView::setTableFooterView(QWidget *view)
{
    if (m_footer && m_footer != view) {
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_footer = view;
    if (view) {
        view->setParent(widget());
        view->show();
    }
    layoutRows(0, {}, NoAnimation);
}

int TableView::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? int(m_sections[section].rows.size()) : 0;
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= m_sections.size())
        return nullptr;
    const auto &rows = m_sections[path.section].rows;
    return path.row >= 0 && path.row < rows.size() ? rows[path.row].cell.data() : nullptr;
}

IndexPath TableView::indexPathForCell(const TableViewCell *cell) const
{
    for (int s = 0; s < m_sections.size(); ++s)
        for (int r = 0; r < m_sections[s].rows.size(); ++r)
            if (m_sections[s].rows[r].cell == cell)
                return {s, r};
    return {};
}

QString TableView::headerTitle(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections[section].title : QString();
}

void TableView::requery()
{
    for (Section &s : m_sections)
        if (s.header) {
            s.header->hide();
            s.header->deleteLater();
        }
    m_sections.clear();
    if (!m_dataSource)
        return;
    const int sections = m_dataSource->numberOfSectionsInTableView(this);
    for (int s = 0; s < sections; ++s) {
        Section section;
        section.title = m_dataSource->titleForHeaderInSection(this, s);
        if (!section.title.isEmpty()) {
            auto *label = new Label(widget());
            QFont f = label->font();
            f.setBold(true);
            f.setPixelSize(m_style == Grouped ? kHeaderFontSize : kPlainHeaderFontSize);
            label->setFont(f);
            label->setText(m_style == Grouped ? section.title : QStringLiteral("  ") + section.title);
            label->setTextColor(m_style == Grouped ? kGroupedHeaderText : QColor(Qt::white));
            if (m_style == Plain)
                label->setBackgroundColor(kPlainHeaderFill);
            label->show();
            section.header = label;
        }
        const int rows = m_dataSource->numberOfRowsInSection(this, s);
        for (int r = 0; r < rows; ++r) {
            Row row;
            TableViewCell *cell = m_dataSource->cellForRowAtIndexPath(this, {s, r});
            if (cell) {
                if (cell->parentWidget() != widget())
                    cell->setParent(widget());
                connect(cell, &TableViewCell::tapped, this, &TableView::userTappedCell, Qt::UniqueConnection);
                connect(cell, &TableViewCell::accessoryTapped, this, &TableView::userTappedAccessory, Qt::UniqueConnection);
                cell->show();
            }
            row.cell = cell;
            const double h = m_delegate ? m_delegate->heightForRowAtIndexPath(this, {s, r}) : -1;
            row.height = h >= 0 ? h : m_rowHeight;
            section.rows << row;
        }
        m_sections << section;
    }
}

double TableView::headerHeight(int section) const
{
    const bool titled = !m_sections[section].title.isEmpty();
    if (m_style == Grouped)
        return titled ? kGroupedTitledHeader + (section == 0 ? kGroupedGap : 0) : kGroupedGap;
    return titled ? kPlainTitledHeader : 0;
}

int TableView::sideInset() const
{
    if (m_style != Grouped)
        return 0;
    return Idiom::isTablet() ? kTabletGroupInset : kPhoneGroupInset;
}

QRect TableView::rectForRowAtIndexPath(const IndexPath &path) const
{
    double y = m_header ? m_header->height() : 0;
    for (int s = 0; s < m_sections.size(); ++s) {
        y += headerHeight(s);
        for (int r = 0; r < m_sections[s].rows.size(); ++r) {
            const double h = m_sections[s].rows[r].height;
            if (s == path.section && r == path.row) {
                const int inset = sideInset();
                return QRect(inset, int(std::lround(y)), viewport()->width() - 2 * inset, int(std::lround(h)));
            }
            y += h;
        }
        if (m_style == Grouped)
            y += kGroupedGap;
    }
    return QRect();
}

void TableView::layoutRows(double seconds, const QList<TableViewCell *> &appearing, int animation)
{
    const int width = viewport()->width();
    const int inset = sideInset();
    double y = 0;
    if (m_header) {
        m_header->setGeometry(0, 0, width, m_header->height());
        y = m_header->height();
    }
    for (int s = 0; s < m_sections.size(); ++s) {
        Section &section = m_sections[s];
        const double header = headerHeight(s);
        if (section.header) {
            const double labelHeight = m_style == Grouped ? kGroupedTitledHeader : kPlainTitledHeader;
            section.header->setGeometry(inset + (m_style == Grouped ? kGroupedGap : 0), int(std::lround(y + header - labelHeight)),
                                        width - 2 * inset, int(labelHeight));
        }
        y += header;
        const int count = int(section.rows.size());
        for (int r = 0; r < count; ++r) {
            Row &row = section.rows[r];
            const QRect target(inset, int(std::lround(y)), width - 2 * inset, int(std::lround(row.height)));
            y += row.height;
            TableViewCell *cell = row.cell;
            if (!cell)
                continue;
            const auto position = count == 1 ? TableViewCell::Alone
                                  : r == 0 ? TableViewCell::First
                                  : r == count - 1 ? TableViewCell::Last
                                                   : TableViewCell::Middle;
            cell->setGroupPosition(position, m_style == Grouped);
            if (seconds > 0 && appearing.contains(cell)) {
                QRect start = target;
                if (animation == Fade) {
                    ViewAnimation::animateAlpha(cell, 0, 0);
                    ViewAnimation::animateAlpha(cell, 1, seconds);
                } else {
                    start.setHeight(0);
                    if (animation == Right)
                        start.moveLeft(width);
                    else if (animation == Left)
                        start.moveLeft(-width);
                }
                cell->setGeometry(start);
            }
            ViewAnimation::animateFrame(cell, target, seconds);
        }
        if (m_style == Grouped)
            y += kGroupedGap;
    }
    if (m_footer) {
        m_footer->setGeometry(0, int(std::lround(y)), width, m_footer->height());
        y += m_footer->height();
    }
    widget()->resize(width, std::max(int(std::ceil(y)), viewport()->height()));
}

void TableView::dropUnused(const QList<QPointer<TableViewCell>> &before)
{
    QList<TableViewCell *> inUse;
    for (const Section &s : m_sections)
        for (const Row &r : s.rows)
            if (r.cell)
                inUse << r.cell.data();
    for (const auto &cell : before) {
        if (!cell || inUse.contains(cell.data()) || cell->parentWidget() != widget())
            continue;
        cell->hide();
        if (!cell->isKeptOutsideTable())
            cell->deleteLater();
    }
}

void TableView::reloadData()
{
    QList<QPointer<TableViewCell>> before;
    for (const Section &s : m_sections)
        for (const Row &r : s.rows)
            before << r.cell;
    m_selected = {};
    requery();
    for (const Section &s : m_sections)
        for (const Row &r : s.rows)
            if (r.cell)
                r.cell->setSelected(false);
    layoutRows(0, {}, NoAnimation);
    dropUnused(before);
}

void TableView::insertRowsAtIndexPaths(const IndexPathList &paths, int animation)
{
    QList<QPointer<TableViewCell>> before;
    for (const Section &s : m_sections)
        for (const Row &r : s.rows)
            before << r.cell;
    requery();
    QList<TableViewCell *> appearing;
    for (const IndexPath &p : paths)
        if (TableViewCell *c = cellForRowAtIndexPath(p))
            appearing << c;
    const double seconds = animation == NoAnimation ? 0 : kRowAnimationSeconds;
    layoutRows(seconds, appearing, animation);
    dropUnused(before);
}

void TableView::deleteRowsAtIndexPaths(const IndexPathList &paths, int animation)
{
    Q_UNUSED(paths);
    QList<QPointer<TableViewCell>> before;
    for (const Section &s : m_sections)
        for (const Row &r : s.rows)
            before << r.cell;
    if (m_selected.isValid())
        m_selected = {};
    requery();
    const double seconds = animation == NoAnimation ? 0 : kRowAnimationSeconds;
    layoutRows(seconds, {}, animation);
    dropUnused(before);
}

void TableView::reloadRowsAtIndexPaths(const IndexPathList &paths, int animation)
{
    insertRowsAtIndexPaths(paths, animation);
}

void TableView::selectRowAtIndexPath(const IndexPath &path, bool animated, int scrollPosition)
{
    if (TableViewCell *old = cellForRowAtIndexPath(m_selected))
        old->setSelected(false, animated);
    m_selected = {};
    if (TableViewCell *cell = cellForRowAtIndexPath(path)) {
        m_selected = path;
        cell->setSelected(true, animated);
        if (scrollPosition != ScrollNone)
            scrollToRowAtIndexPath(path, scrollPosition, animated);
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath &path, bool animated)
{
    if (TableViewCell *cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated);
    if (path == m_selected)
        m_selected = {};
}

void TableView::scrollToRowAtIndexPath(const IndexPath &path, int scrollPosition, bool animated)
{
    Q_UNUSED(animated);
    const QRect r = rectForRowAtIndexPath(path);
    if (r.isNull())
        return;
    int value = r.top();
    if (scrollPosition == ScrollMiddle)
        value = r.center().y() - viewport()->height() / 2;
    else if (scrollPosition == ScrollBottom)
        value = r.bottom() - viewport()->height();
    else if (scrollPosition == ScrollNone) {
        ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2);
        return;
    }
    verticalScrollBar()->setValue(value);
}

void TableView::userTappedCell(TableViewCell *cell)
{
    const IndexPath path = indexPathForCell(cell);
    if (!path.isValid() || !m_allowsSelection)
        return;
    const IndexPath chosen = m_delegate ? m_delegate->willSelectRowAtIndexPath(this, path) : path;
    if (!chosen.isValid())
        return;
    selectRowAtIndexPath(chosen, false, ScrollNone);
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(this, chosen);
}

void TableView::userTappedAccessory(TableViewCell *cell)
{
    const IndexPath path = indexPathForCell(cell);
    if (path.isValid() && m_delegate)
        m_delegate->accessoryButtonTappedForRowWithIndexPath(this, path);
}

void TableView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    for (const Section &s : m_sections)
        for (const Row &r : s.rows)
            if (r.cell)
                ViewAnimation::finish(r.cell);
    layoutRows(0, {}, NoAnimation);
}

} // namespace platform
