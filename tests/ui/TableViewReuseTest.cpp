#include "UiTest.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <QScrollBar>

#include <cmath>

namespace {

constexpr int kRows = 10000;
const QString kRowCell = QStringLiteral("row");

// A folder-sized table whose data source fills reused cells, as a file list does.
class TableViewReuseTest : public UiTest, public platform::TableViewDataSource, public platform::TableViewDelegate
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        table = new platform::TableView(platform::TableView::Plain, window.get());
        table->setGeometry(window->rect());
        table->setDataSource(this);
        table->setDelegate(this);
        showWindow();
        table->reloadData();
    }

    int numberOfRowsInSection(platform::TableView *, int) override { return kRows; }
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *t, const platform::IndexPath &path) override
    {
        ++asked;
        platform::TableViewCell *cell = t->dequeueReusableCellWithIdentifier(kRowCell);
        if (!cell) {
            cell = new platform::TableViewCell(platform::TableViewCell::Default, kRowCell);
            ++made;
        }
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(path.row));
        return cell;
    }
    void didSelectRowAtIndexPath(platform::TableView *, const platform::IndexPath &path) override { selected = path; }

    // Rows that fit the viewport (at least a phone's screen), plus the one cut at each edge.
    int screenful() const
    {
        const int band = std::max(table->viewport()->height(), 480);
        return int(std::ceil(band / platform::TableView::kDefaultRowHeight)) + 1;
    }

    // Every row in view has a cell at its own place showing its own text.
    void expectVisibleRowsShowTheirText()
    {
        const int top = table->verticalScrollBar()->value();
        const QRect view(0, top, table->viewport()->width(), table->viewport()->height());
        int inView = 0;
        for (int row = 0; row < kRows; ++row) {
            const QRect rect = table->rectForRowAtIndexPath({0, row});
            if (!rect.intersects(view))
                continue;
            ++inView;
            platform::TableViewCell *cell = table->cellForRowAtIndexPath({0, row});
            ASSERT_NE(cell, nullptr) << row;
            EXPECT_TRUE(cell->isVisible()) << row;
            EXPECT_EQ(cell->geometry(), rect) << row;
            EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("Row %1").arg(row));
        }
        EXPECT_GT(inView, 0);
    }

    platform::TableView *table = nullptr;
    int asked = 0;
    int made = 0;
    platform::IndexPath selected;
};

TEST_F(TableViewReuseTest, TenThousandRowsRealizeOnlyAScreenful)
{
    EXPECT_EQ(table->numberOfRowsInSection(0), kRows);
    EXPECT_EQ(table->contentView()->height(), int(kRows * platform::TableView::kDefaultRowHeight));
    EXPECT_LE(table->indexPathsForVisibleRows().size(), screenful());
    EXPECT_LE(asked, screenful());
    EXPECT_LE(made, screenful());
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 5000}), nullptr);
    expectVisibleRowsShowTheirText();
}

TEST_F(TableViewReuseTest, ScrollingShowsTheRightRowsWithReusedCells)
{
    const int madeAtStart = made;
    const int stops[] = {1, 37, 5000, 5001, 9000, kRows - 1, 2, 0};
    for (int row : stops) {
        SCOPED_TRACE(row);
        table->scrollToRowAtIndexPath({0, row}, platform::TableView::ScrollTop, false);
        expectVisibleRowsShowTheirText();
        EXPECT_LE(table->indexPathsForVisibleRows().size(), screenful());
    }
    // A few spare cells at most; never a cell per row.
    EXPECT_LE(made, madeAtStart + screenful());

    // Row by row with the wheel's small steps, the rows keep their texts.
    table->verticalScrollBar()->setValue(0);
    for (int step = 0; step < 40; ++step) {
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + 17);
        expectVisibleRowsShowTheirText();
    }
    EXPECT_LE(made, madeAtStart + screenful());
}

TEST_F(TableViewReuseTest, ATapSelectsTheRowThatIsShownAndSelectionFollowsTheRow)
{
    table->scrollToRowAtIndexPath({0, 7000}, platform::TableView::ScrollTop, false);
    platform::TableViewCell *cell = table->cellForRowAtIndexPath({0, 7001});
    ASSERT_NE(cell, nullptr);
    tap(cell);
    EXPECT_EQ(selected, (platform::IndexPath{0, 7001}));
    EXPECT_TRUE(cell->isSelected());

    // Scrolled away, the cell serves other rows unselected; back again, the row is selected.
    table->scrollToRowAtIndexPath({0, 100}, platform::TableView::ScrollTop, false);
    for (const platform::IndexPath &path : table->indexPathsForVisibleRows())
        EXPECT_FALSE(table->cellForRowAtIndexPath(path)->isSelected()) << path.row;
    table->scrollToRowAtIndexPath({0, 7000}, platform::TableView::ScrollTop, false);
    ASSERT_NE(table->cellForRowAtIndexPath({0, 7001}), nullptr);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 7001})->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), (platform::IndexPath{0, 7001}));
}

// A form's cells carry no reuse identifier and hold their rows' state: every row keeps its cell
// through scrolling, and a reload deletes only the cells no longer handed over.
class FormRows : public platform::TableViewDataSource
{
public:
    explicit FormRows(QWidget *owner)
    {
        for (int i = 0; i < kFormRows; ++i) {
            cells << new platform::TableViewCell(platform::TableViewCell::Default, QString(), owner);
            cells.last()->textLabel()->setText(QStringLiteral("Field %1").arg(i));
        }
    }
    int numberOfRowsInSection(platform::TableView *, int) override { return int(cells.size()); }
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *, const platform::IndexPath &path) override
    {
        return cells.value(path.row);
    }

    static constexpr int kFormRows = 40; // taller than a tablet's screen
    QList<QPointer<platform::TableViewCell>> cells;
};

TEST_F(UiTest, FormCellsWithoutReuseIdentifierStayThroughScrollingAndGoWhenDropped)
{
    showWindow();
    auto *table = new platform::TableView(platform::TableView::Grouped, window.get());
    table->setGeometry(window->rect());
    FormRows form(window.get());
    table->setDataSource(&form);
    table->reloadData();
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), FormRows::kFormRows);

    table->scrollToRowAtIndexPath({0, FormRows::kFormRows - 1}, platform::TableView::ScrollBottom, false);
    table->scrollToRowAtIndexPath({0, 0}, platform::TableView::ScrollTop, false);
    flushDeletes();
    for (int i = 0; i < FormRows::kFormRows; ++i) {
        ASSERT_FALSE(form.cells[i].isNull()) << i;
        EXPECT_EQ(table->cellForRowAtIndexPath({0, i}), form.cells[i].data());
    }

    QPointer<platform::TableViewCell> dropped = form.cells.takeLast();
    table->deleteRowsAtIndexPaths({{0, FormRows::kFormRows - 1}}, platform::TableView::NoAnimation);
    flushDeletes();
    EXPECT_TRUE(dropped.isNull());
    EXPECT_FALSE(form.cells.first().isNull());
}

// My Files shows the two disks as a form's cells and then a folder in the same table: the
// folder's reusable rows get cells only for the screen, not one per row.
TEST_F(TableViewReuseTest, AFolderAfterAFormInTheSameTableRealizesOnlyAScreenful)
{
    FormRows form(window.get());
    table->setDataSource(&form);
    table->reloadData();
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), FormRows::kFormRows);

    table->setDataSource(this);
    asked = 0;
    table->reloadData();
    EXPECT_LE(asked, screenful());
    EXPECT_LE(table->indexPathsForVisibleRows().size(), screenful());
    expectVisibleRowsShowTheirText();
}

} // namespace
