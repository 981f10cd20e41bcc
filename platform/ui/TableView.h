#pragma once

#include "platform/ui/IndexPath.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QScrollArea>

namespace platform {

class Label;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;

// A table of rows in sections with header titles, plain (full-width rows) or grouped (rounded
// groups on a striped background). It asks its data source for every row at each reload and
// keeps the cells until the next one. Row inserts and deletes animate the rows into place.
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
    // The data source must already hold the rows; the others move to make room.
    void insertRowsAtIndexPaths(const IndexPathList &paths, int animation);
    void deleteRowsAtIndexPaths(const IndexPathList &paths, int animation);
    void reloadRowsAtIndexPaths(const IndexPathList &paths, int animation);

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    TableViewCell *cellForRowAtIndexPath(const IndexPath &path) const;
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
        QPointer<TableViewCell> cell;
        double height = kDefaultRowHeight;
    };
    struct Section
    {
        QString title;
        QPointer<Label> header;
        QList<Row> rows;
    };

    void requery();
    void layoutRows(double seconds, const QList<TableViewCell *> &appearing, int animation);
    void dropUnused(const QList<QPointer<TableViewCell>> &before);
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
    IndexPath m_selected;
};

} // namespace platform
