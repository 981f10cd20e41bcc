#pragma once

#include "platform/ui/IndexPath.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>

namespace platform {

class Label;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;

// A table of rows in sections with header titles, plain (full-width rows) or grouped (rounded
// groups on a striped background). Only the rows in view have cells: the data source is asked
// for a row's cell when the row comes into view, and a cell that leaves view goes back to the
// table, to be handed out again by dequeueReusableCellWithIdentifier when it has a reuse
// identifier, or just hidden when it is kept outside the table. A data source that hands over a
// cell without a reuse identifier (a form, whose cells hold their rows' state) gets a cell asked
// for every row, and cells it no longer hands over at a reload are deleted: only tables of
// reusable cells scale. Counts, titles and heights are asked for every row at each reload. Row
// inserts and deletes animate the rows into place.
class TableView : public QScrollArea
{
    Q_OBJECT
public:
    enum Style { Plain = 0, Grouped = 1 };
    enum RowAnimation { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, NoAnimation = 5, Middle = 6 };
    enum ScrollPosition { ScrollNone = 0, ScrollTop = 1, ScrollMiddle = 2, ScrollBottom = 3 };
    static constexpr double kDefaultRowHeight = 44;
    static constexpr double kRowAnimationSeconds = 0.3;

    explicit TableView(int style = Plain, QWidget *parent = nullptr);

    int style() const { return m_style; }
    void setDataSource(TableViewDataSource *source) { m_dataSource = source; }
    TableViewDataSource *dataSource() const { return m_dataSource; }
    void setDelegate(TableViewDelegate *delegate) { m_delegate = delegate; }
    TableViewDelegate *delegate() const { return m_delegate; }
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    // Views above and below all sections; the table owns them.
    void setTableHeaderView(QWidget *view);
    QWidget *tableHeaderView() const { return m_header; }
    void setTableFooterView(QWidget *view);
    QWidget *tableFooterView() const { return m_footer; }

    void reloadData();
    // A cell that left view with this reuse identifier, hidden and ready to fill, or null.
    TableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);
    // The data source must already hold the rows; the others move to make room.
    void insertRowsAtIndexPaths(const IndexPathList &paths, int animation);
    void deleteRowsAtIndexPaths(const IndexPathList &paths, int animation);
    void reloadRowsAtIndexPaths(const IndexPathList &paths, int animation);

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    // The row's cell while the row is in view; null otherwise.
    TableViewCell *cellForRowAtIndexPath(const IndexPath &path) const;
    // The rows that have cells now, in no particular order.
    IndexPathList indexPathsForVisibleRows() const { return m_realized; }
    IndexPath indexPathForCell(const TableViewCell *cell) const;
    IndexPath indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(const IndexPath &path, bool animated, int scrollPosition);
    void deselectRowAtIndexPath(const IndexPath &path, bool animated);
    QRect rectForRowAtIndexPath(const IndexPath &path) const;
    void scrollToRowAtIndexPath(const IndexPath &path, int scrollPosition, bool animated);
    QString headerTitle(int section) const;
    QWidget *contentView() const { return widget(); }

    // What a tap on a cell and on its detail button do.
    void userTappedCell(TableViewCell *cell);
    void userTappedAccessory(TableViewCell *cell);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row
    {
        QPointer<TableViewCell> cell; // set while the row is in view
        double y = 0;
        double height = kDefaultRowHeight;
    };
    struct Section
    {
        QString title;
        QPointer<Label> header;
        QList<Row> rows;
    };

    void requery();
    // The header's or footer's slot takes view; the table owns it, and drops the one before.
    void replaceEndView(QPointer<QWidget> &slot, QWidget *view);
    // Rebuilds from the data source; the rows at the paths come in with the animation.
    void rebuild(const IndexPathList &appearing, int animation);
    // Places headers and footer, gives every row its y and sizes the content.
    void placeRows();
    // Cells for the rows in view; rows out of view give theirs back. Returns the new cells.
    QList<TableViewCell *> realizeVisibleRows();
    void placeCells(double seconds, const QList<TableViewCell *> &fresh,
                    const QList<TableViewCell *> &appearing, int animation);
    void attach(TableViewCell *cell, const IndexPath &path);
    void giveBack(TableViewCell *cell);
    void trimReusable();
    void relayout();
    void onScrolled();
    static bool inBand(const Row &row, double top, double bottom);
    QRect rowRect(const Row &row) const;
    double headerHeight(int section) const;
    int sideInset() const;

    int m_style;
    TableViewDataSource *m_dataSource = nullptr;
    TableViewDelegate *m_delegate = nullptr;
    double m_rowHeight = kDefaultRowHeight;
    QColor m_background;
    bool m_allowsSelection = true;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    QList<Section> m_sections;
    IndexPathList m_realized; // rows that have a cell
    bool m_everyRow = false;  // the data source hands over cells without a reuse identifier
    QHash<QString, QList<QPointer<TableViewCell>>> m_reusable; // hidden cells by reuse identifier
    IndexPath m_selected;
};

} // namespace platform
