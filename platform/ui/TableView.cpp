/*
 * Lays out a data source's sections as rows at computed y offsets and creates cells only for rows
 * near the visible band, recycling cells that have a reuse identifier through per-identifier
 * pools. Each change runs four steps in order. requery re-reads titles, row counts and heights.
 * placeRows assigns y positions and sizes the content. realizeVisibleRows asks for cells in view
 * and gives back those leaving. placeCells sets or animates frames. m_realized lists the index
 * paths currently asked for. The selection is an index path that attach applies to whichever cell
 * shows it.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Idiom.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewAnimation.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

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
// Rows are realized over at least this height: a phone's screen.
constexpr int kMinimumRealizedHeight = 480;
// Spare cells kept for reuse even when few rows are in view.
constexpr qsizetype kMinSpareCells = 8;
} // namespace

TableView::TableView(int style, QWidget *parent) : QScrollArea(parent), m_style(style)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(new QWidget(this));
    widget()->setAutoFillBackground(false);
    setBackgroundColor(style == Grouped ? kGroupedBackground : QColor(Qt::white));
    // Each scroll step realizes the rows entering view and gives back the cells leaving it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TableView::onScrolled);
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
    // The viewport paints the colour because the content widget does not fill its background; gaps
    // between rows show it.
    viewport()->setAutoFillBackground(true);
}

void TableView::setTableHeaderView(QWidget *view)
{
    replaceEndView(m_header, view);
}

void TableView::setTableFooterView(QWidget *view)
{
    replaceEndView(m_footer, view);
}

void TableView::replaceEndView(QPointer<QWidget> &slot, QWidget *view)
{
    // The outgoing view is deleted unless the same view is set again; passing null just removes
    // it.
    if (slot && slot != view) {
        slot->hide();
        slot->deleteLater();
    }
    slot = view;
    if (view) {
        // Reparenting into the content widget puts the view inside the scrolled area; relayout
        // then places it at the top or bottom.
        view->setParent(widget());
        view->show();
    }
    relayout();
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
    // Only rows in view are searched, so a cell sitting in a pool yields an empty path.
    for (const IndexPath &path : m_realized)
        if (m_sections[path.section].rows[path.row].cell == cell)
            return path;
    return {};
}

QString TableView::headerTitle(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections[section].title : QString();
}

void TableView::requery()
{
    // Cells are left alive here; rebuild collects them before this call and gives them back
    // afterwards.
    for (Section &s : m_sections)
        if (s.header) {
            s.header->hide();
            s.header->deleteLater();
        }
    m_sections.clear();
    m_realized.clear();
    // Each reload finds out again whether its cells hold state: My Files shows the disks as a
    // form's cells and then a folder of 10,000 reusable rows in the same table, which must not
    // get a cell for every row.
    m_everyRow = false;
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
            // Plain headers sit on a filled strip, so two leading spaces keep the text off its
            // edge.
            label->setText(m_style == Grouped ? section.title : QStringLiteral("  ") + section.title);
            label->setTextColor(m_style == Grouped ? kGroupedHeaderText : QColor(Qt::white));
            if (m_style == Plain)
                label->setBackgroundColor(kPlainHeaderFill);
            label->show();
            section.header = label;
        }
        const int rows = m_dataSource->numberOfRowsInSection(this, s);
        section.rows.resize(std::max(0, rows));
        for (int r = 0; r < rows; ++r) {
            const double h = m_delegate ? m_delegate->heightForRowAtIndexPath(this, {s, r}) : -1;
            // With no delegate, or a negative height from it, the row uses the table's row height.
            section.rows[r].height = h >= 0 ? h : m_rowHeight;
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

QRect TableView::rowRect(const Row &row) const
{
    const int inset = sideInset();
    // Rows are inset on both sides only in grouped style (10 on a phone, 45 on a tablet), and y
    // and height round to whole pixels.
    return QRect(inset, int(std::lround(row.y)), viewport()->width() - 2 * inset, int(std::lround(row.height)));
}

QRect TableView::rectForRowAtIndexPath(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= m_sections.size())
        return QRect();
    const auto &rows = m_sections[path.section].rows;
    return path.row >= 0 && path.row < rows.size() ? rowRect(rows[path.row]) : QRect();
}

void TableView::placeRows()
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
            // The label sits at the bottom of the section's header space, so section 0's extra gap
            // lands above it. Grouped labels are also indented by the gap.
            section.header->setGeometry(inset + (m_style == Grouped ? kGroupedGap : 0), int(std::lround(y + header - labelHeight)),
                                        width - 2 * inset, int(labelHeight));
        }
        y += header;
        for (Row &row : section.rows) {
            row.y = y;
            y += row.height;
        }
        if (m_style == Grouped)
            y += kGroupedGap;
    }
    if (m_footer) {
        m_footer->setGeometry(0, int(std::lround(y)), width, m_footer->height());
        y += m_footer->height();
    }
    // The content is at least as tall as the viewport, so a short table still fills it.
    widget()->resize(width, std::max(int(std::ceil(y)), viewport()->height()));
}

void TableView::attach(TableViewCell *cell, const IndexPath &path)
{
    if (cell->parentWidget() != widget())
        cell->setParent(widget());
    // UniqueConnection lets a reused cell be attached many times while keeping one connection of
    // each kind.
    connect(cell, &TableViewCell::tapped, this, &TableView::userTappedCell, Qt::UniqueConnection);
    connect(cell, &TableViewCell::accessoryTapped, this, &TableView::userTappedAccessory, Qt::UniqueConnection);
    // A cell reused for another row has its selection reset to match that row.
    cell->setSelected(path == m_selected);
    cell->show();
}

void TableView::giveBack(TableViewCell *cell)
{
    // The data source may have handed this cell to another row in view already.
    for (const IndexPath &path : m_realized)
        if (m_sections[path.section].rows[path.row].cell == cell)
            return;
    // A cell that is no longer a child of the content widget is left alone.
    if (cell->parentWidget() != widget())
        return;
    cell->hide();
    if (cell->isKeptOutsideTable())
        return;
    // A cell with no identifier cannot be dequeued, so it is deleted.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->deleteLater();
        return;
    }
    auto &pool = m_reusable[cell->reuseIdentifier()];
    if (!pool.contains(cell))
        pool << cell;
}

void TableView::trimReusable()
{
    // A data source that never dequeues would fill the pool without end: keep no more spare
    // cells of a kind than there are rows in view.
    const qsizetype keep = std::max<qsizetype>(m_realized.size(), kMinSpareCells);
    for (auto &pool : m_reusable) {
        while (pool.size() > keep) {
            // The oldest spares go first; entries already deleted elsewhere read as null and are
            // just dropped.
            if (QPointer<TableViewCell> spare = pool.takeFirst())
                spare->deleteLater();
        }
    }
}

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &identifier)
{
    auto it = m_reusable.find(identifier);
    if (it == m_reusable.end())
        return nullptr;
    while (!it->isEmpty()) {
        // The most recently pooled cell comes out first, and null entries are skipped.
        if (QPointer<TableViewCell> cell = it->takeLast())
            return cell.data();
    }
    return nullptr;
}

bool TableView::inBand(const Row &row, double top, double bottom)
{
    // A row of no height is in view where it sits.
    return row.y < bottom && (row.y + row.height > top || (row.height <= 0 && row.y >= top));
}

QList<TableViewCell *> TableView::realizeVisibleRows()
{
    // Before the table is shown its viewport is tiny; a phone's screen of rows is ready then.
    double top = verticalScrollBar()->value();
    // Scroll value 200 with a 300-high viewport gives a band from 200 to 680.
    double bottom = top + std::max(viewport()->height(), kMinimumRealizedHeight);
    // Once form cells have been seen, the band is unbounded, so every row is realized.
    if (m_everyRow) {
        top = -std::numeric_limits<double>::infinity();
        bottom = std::numeric_limits<double>::infinity();
    }

    QList<TableViewCell *> leaving;
    // Paths leave m_realized when their row has no cell or has scrolled out. Cells are collected
    // first and given back only once the list is final, because giveBack checks m_realized to see
    // whether a cell is still in use.
    for (qsizetype i = 0; i < m_realized.size();) {
        Row &row = m_sections[m_realized[i].section].rows[m_realized[i].row];
        if (row.cell && inBand(row, top, bottom)) {
            ++i;
            continue;
        }
        if (row.cell)
            leaving << row.cell.data();
        row.cell = nullptr;
        m_realized.removeAt(i);
    }
    for (TableViewCell *cell : leaving)
        giveBack(cell);

    QList<TableViewCell *> fresh;
    if (!m_dataSource)
        return fresh;
    bool foundFormCell = false;
    for (int s = 0; s < m_sections.size(); ++s) {
        auto &rows = m_sections[s].rows;
        // The first row ending below the top, by the rows' y order.
        auto first = std::lower_bound(rows.begin(), rows.end(), top,
                                      [](const Row &row, double y) { return row.y + row.height < y; });
        // lower_bound relies on placeRows giving each section's rows increasing y. The loop stops
        // at the first row starting at or below the band's bottom, and rows already holding a cell
        // keep it.
        for (auto it = first; it != rows.end() && it->y < bottom; ++it) {
            if (it->cell || !inBand(*it, top, bottom))
                continue;
            const IndexPath path{s, int(it - rows.begin())};
            TableViewCell *cell = m_dataSource->cellForRowAtIndexPath(this, path);
            // The path is recorded even when no cell comes back; the next pass removes it because
            // its row holds no cell.
            m_realized << path;
            if (!cell)
                continue;
            m_sections[s].rows[path.row].cell = cell;
            attach(cell, path);
            fresh << cell;
            if (cell->reuseIdentifier().isEmpty())
                foundFormCell = true;
        }
    }
    // Spares are trimmed after every pass, once the number of rows in view is known.
    trimReusable();
    if (foundFormCell && !m_everyRow) {
        // A cell without a reuse identifier holds its row's state (a form's fields): such a
        // table keeps a cell for every row, as it always had.
        m_everyRow = true;
        // The second pass runs with m_everyRow set, so it fills every remaining row and does not
        // recurse again.
        fresh += realizeVisibleRows();
    }
    return fresh;
}

void TableView::placeCells(double seconds, const QList<TableViewCell *> &fresh,
                           const QList<TableViewCell *> &appearing, int animation)
{
    const int width = viewport()->width();
    for (const IndexPath &path : m_realized) {
        const auto &rows = m_sections[path.section].rows;
        TableViewCell *cell = rows[path.row].cell;
        if (!cell)
            continue;
        const int count = int(rows.size());
        // In a 3-row section, rows 0, 1 and 2 get First, Middle and Last; a section with one row
        // gets Alone.
        const auto position = count == 1 ? TableViewCell::Alone
                              : path.row == 0 ? TableViewCell::First
                              : path.row == count - 1 ? TableViewCell::Last
                                                       : TableViewCell::Middle;
        cell->setGroupPosition(position, m_style == Grouped);
        const QRect target = rowRect(rows[path.row]);
        if (seconds > 0 && appearing.contains(cell)) {
            QRect start = target;
            if (animation == Fade) {
                // Fade snaps the cell's alpha to 0, then animates it to 1 while the frame stays at
                // the target.
                ViewAnimation::animateAlpha(cell, 0, 0);
                ViewAnimation::animateAlpha(cell, 1, seconds);
            } else {
                // Other animations start as a zero-height strip at the target's top, shifted a
                // viewport width to the right or left for Right and Left, and grow into place.
                start.setHeight(0);
                if (animation == Right)
                    start.moveLeft(width);
                else if (animation == Left)
                    start.moveLeft(-width);
            }
            cell->setGeometry(start);
        } else if (fresh.contains(cell)) {
            // A row that scrolls into view is simply there.
            ViewAnimation::finish(cell);
            cell->setGeometry(target);
            continue;
        }
        ViewAnimation::animateFrame(cell, target, seconds);
    }
}

void TableView::rebuild(const IndexPathList &appearingPaths, int animation)
{
    // QPointers let cells deleted during the re-query read as null.
    QList<QPointer<TableViewCell>> before;
    for (const IndexPath &path : m_realized)
        if (TableViewCell *cell = m_sections[path.section].rows[path.row].cell)
            before << cell;
    requery();
    // Cells with an identifier can be dequeued for the rows now in view.
    for (const auto &cell : before)
        if (cell && !cell->isKeptOutsideTable() && !cell->reuseIdentifier().isEmpty())
            giveBack(cell);
    placeRows();
    const QList<TableViewCell *> fresh = realizeVisibleRows();
    QList<TableViewCell *> appearing;
    for (const IndexPath &p : appearingPaths)
        if (TableViewCell *c = cellForRowAtIndexPath(p))
            appearing << c;
    // Cells that were on screen before slide to their new rows; the rest appear in place.
    QList<TableViewCell *> placedFresh;
    for (TableViewCell *cell : fresh)
        if (!before.contains(cell))
            placedFresh << cell;
    const double seconds = animation == NoAnimation ? 0 : kRowAnimationSeconds;
    placeCells(seconds, placedFresh, appearing, animation);
    // Cells the data source did not hand over again go back: pooled, deleted or just hidden.
    for (const auto &cell : before)
        if (cell)
            giveBack(cell);
    trimReusable();
}

void TableView::relayout()
{
    placeRows();
    const QList<TableViewCell *> fresh = realizeVisibleRows();
    placeCells(0, fresh, {}, NoAnimation);
}

void TableView::onScrolled()
{
    const QList<TableViewCell *> fresh = realizeVisibleRows();
    placeCells(0, fresh, {}, NoAnimation);
}

void TableView::reloadData()
{
    m_selected = {};
    rebuild({}, NoAnimation);
}

void TableView::insertRowsAtIndexPaths(const IndexPathList &paths, int animation)
{
    // The paths are read after requery, so they name rows in the new data, and their cells animate
    // in.
    rebuild(paths, animation);
}

void TableView::deleteRowsAtIndexPaths(const IndexPathList &paths, int animation)
{
    Q_UNUSED(paths);
    // The deleted paths are not used: the whole table is re-queried, no rows animate in, and cells
    // already shown move to their new rows.
    m_selected = {};
    rebuild({}, animation);
}

void TableView::reloadRowsAtIndexPaths(const IndexPathList &paths, int animation)
{
    // Reloaded rows run the same rebuild as inserted ones, so they animate in as if new.
    insertRowsAtIndexPaths(paths, animation);
}

void TableView::selectRowAtIndexPath(const IndexPath &path, bool animated, int scrollPosition)
{
    if (TableViewCell *old = cellForRowAtIndexPath(m_selected))
        old->setSelected(false, animated);
    m_selected = {};
    // A path outside the current rows leaves the selection cleared.
    if (rectForRowAtIndexPath(path).isNull())
        return;
    m_selected = path; // a row out of view shows it when its cell comes
    if (TableViewCell *cell = cellForRowAtIndexPath(path))
        cell->setSelected(true, animated);
    if (scrollPosition != ScrollNone)
        scrollToRowAtIndexPath(path, scrollPosition, animated);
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
    // ScrollMiddle centres the row: a row from 400 to 443 in a 300-high viewport gives 421 - 150 =
    // 271. The scroll bar clamps values past its range.
    if (scrollPosition == ScrollMiddle)
        value = r.center().y() - viewport()->height() / 2;
    else if (scrollPosition == ScrollBottom)
        value = r.bottom() - viewport()->height();
    else if (scrollPosition == ScrollNone) {
        // ScrollNone scrolls only as far as needed to show the row's centre, with half the row's
        // height as a margin.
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
    // The delegate can redirect the tap to another path, or cancel it by returning an invalid
    // path.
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
    // Running animations are finished first, so relayout sets frames from a settled state at the
    // new width.
    for (const IndexPath &path : m_realized)
        if (TableViewCell *cell = m_sections[path.section].rows[path.row].cell)
            ViewAnimation::finish(cell);
    relayout();
}

} // namespace platform
