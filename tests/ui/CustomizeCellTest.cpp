/*
 * Tests CustomizeCell inside a one-row table. The fixture acts as the table's data source and as
 * the cell's delegate, and each delegate callback appends a tagged string to calls. Each test then
 * compares that sequence of events with the expected one, or checks an item's content or position.
 */
#include "UiTest.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TextField.h"
#include "ui/CustomizeCell.h"
#include "ui/CustomizeCellDelegate.h"

// One table of one cell, whose delegate writes down what it hears.
class CustomizeCellTest : public UiTest, public platform::TableViewDataSource, public CustomizeCellDelegate
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        table = new platform::TableView(platform::TableView::Plain, window.get());
        table->setGeometry(0, 0, 320, 480);
        // Created once and returned for every row request, so the table shows this exact cell and
        // the tests can reach its items.
        cell = new CustomizeCell;
        cell->identifier = "row";
        cell->delegate = this;
        table->setDataSource(this);
        table->reloadData();
        showWindow();
    }

    int numberOfRowsInSection(platform::TableView *, int) override { return 1; }
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *, const platform::IndexPath &) override
    {
        return cell;
    }

    void CustomizeCellOnButton(CustomizeCell *c, CustomizeObj *obj) override
    {
        calls << QString("button:%1:%2").arg(c->identifier, obj->identifier);
    }
    void CustomizeCellOnValueChange(CustomizeCell *c, CustomizeObj *obj) override
    {
        // obj may be null here and is recorded as "nil", which is what the switch test expects.
        calls << QString("value:%1:%2").arg(c->identifier, obj ? obj->identifier : "nil");
    }
    void CustomizeCellTextFieldStartEdit(CustomizeCell *, platform::TextField *) override { calls << "start"; }
    void CustomizeCellTextFieldEndEdit(CustomizeCell *, platform::TextField *) override { calls << "end"; }
    void CustomizeCellTextFieldOnEdit(CustomizeCell *, platform::TextField *, const QString &str) override
    {
        calls << "edit:" + str;
    }
    void CustomizeCellTextFieldKeyboardDone(CustomizeCell *) override { calls << "done"; }

    platform::TableView *table = nullptr;
    CustomizeCell *cell = nullptr;
    QStringList calls;
};

// Typing "ab" gives one edit entry per keystroke with the text so far. Return gives "done" and
// keyboardDown() gives "end". No "value" entry appears for a text field.
TEST_F(CustomizeCellTest, TextFieldReportsEditingNotValueChanges)
{
    cell->addTextField("value", QRectF(100, 10, 150, 24));
    auto *field = static_cast<platform::TextField *>(cell->getItemByIdentifier("value")->obj.data());
    tap(field);
    QTest::keyClicks(field, "ab");
    QTest::keyClick(field, Qt::Key_Return);
    cell->keyboardDown();
    EXPECT_EQ(calls, (QStringList{"start", "edit:a", "edit:ab", "done", "end"}));
    EXPECT_EQ(cell->getContentByIdentifer("value"), "ab");
}

TEST_F(CustomizeCellTest, SwitchAndButtonReportToTheCellDelegate)
{
    cell->addSwitch("value", QRectF(200, 8, 79, 27), true);
    cell->addButton("logout", QRectF(10, 8, 80, 27), "Log out", "", "");
    tap(cell->getItemByIdentifier("value")->obj);
    tap(cell->getItemByIdentifier("logout")->obj);
    EXPECT_EQ(calls, (QStringList{"value:row:nil", "button:row:logout"}));
    // The switch was added in the on state, so one tap leaves it "off".
    EXPECT_EQ(cell->getContentByIdentifer("value"), "off");
}

// xByPer(0.45, 0) places the label at a fraction of the cell width. After resizing to 480, 0.45 ×
// 480 = 216.
TEST_F(CustomizeCellTest, ItemsFollowTheCellWidth)
{
    CustomizeObj *value = cell->addLabel("value", QRectF(0, 0, 10, 20), "x");
    value->xByPer(0.45, 0);
    table->resize(480, 300);
    EXPECT_EQ(cell->width(), 480);
    EXPECT_EQ(value->obj->x(), 216);
}
