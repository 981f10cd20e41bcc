/*
 * Drives DlgCommonEnter, a grouped table form, inside a navigation stack on a RecordingScreen,
 * with FormOwner recording each delegate callback. A test either pushes the form onto the main
 * stack or presents it modally in a stack of its own. The choice decides whether Cancel appears
 * and how Done closes the form. Cases cover the password group and its checks on Done, values by
 * identifier, row layout, rows added at run time, check rows and moving the form up for the
 * keyboard. Closing deletes the form later, so tests hold it in a QPointer and flush deletes
 * before checking.
 */
#include "RecordingScreen.h"
#include "UiTest.h"

#include "platform/Localizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimation.h"
#include "ui/CustomizeCell.h"
#include "ui/DlgCommonEnter.h"
#include "ui/DlgCommonEnterDelegate.h"

#include <QPointer>

// A delegate that accepts Done and Cancel and keeps row selections.
class FormOwner : public DlgCommonEnterDelegate
{
public:
    // Returned from both Done and Cancel. 1 lets the form close, and 0 keeps it open after Done.
    int answer = 1;
    QStringList calls;
    int onEnterDone(DlgCommonEnter *) override { calls << "done"; return answer; }
    int onEnterCancel(DlgCommonEnter *) override { calls << "cancel"; return answer; }
    // Records the row and returns it unchanged, so the selection goes ahead as tapped.
    platform::IndexPath onSelectRow(DlgCommonEnter *, const platform::IndexPath &row) override
    {
        calls << QString("select:%1:%2").arg(row.section).arg(row.row);
        return row;
    }
};

class DlgCommonEnterTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        home_ = new RecordingScreen;
        nav = new platform::NavigationController(home_);
        window->setRootViewController(nav);
        showWindow();
        // Built before each test but shown only by push or present, so a test can add its rows
        // first.
        form = new DlgCommonEnter(platform::TableView::Grouped);
        form->delegate = &owner;
    }

    void push()
    {
        // pust_t is set before showing: 1 for a pushed form, 0 for a presented one, matching
        // whether Cancel appears.
        form->pust_t = 1;
        nav->pushViewController(form, false);
    }

    // Presented the way screens present forms: in a navigation stack of its own.
    platform::NavigationController *present()
    {
        form->pust_t = 0;
        // The new stack, not the form, becomes the home screen's modal controller.
        auto *stack = new platform::NavigationController(form);
        home_->presentModalViewController(stack, false);
        return stack;
    }

    platform::NavigationBar *barOf(DlgCommonEnter *f) const { return f->navigationController()->navigationBar(); }
    void tapDone() { tap(barOf(form)->rightWidget()); }

    template <typename T>
    T *valueControl(const QString &id)
    {
        // Null when no cell has the identifier; qobject_cast also gives null when the value
        // control is not a T.
        CustomizeCell *cell = form->getCellByIdentifier(id);
        return cell ? qobject_cast<T *>(cell->getItemByIdentifier("value")->obj.data()) : nullptr;
    }

    RecordingScreen *home_ = nullptr;
    platform::NavigationController *nav = nullptr;
    // Turns null once the form is deleted, which is how tests see it closed.
    QPointer<DlgCommonEnter> form;
    FormOwner owner;
};

// message is the source text of the alert title before localisation, or empty when Done closes the
// form.
struct PasswordCase
{
    const char *name;
    QString password;
    QString confirm;
    QString message; // "" when Done is accepted
};

void PrintTo(const PasswordCase &c, std::ostream *os)
{
    *os << c.name;
}

class PasswordRulesTest : public DlgCommonEnterTest, public ::testing::WithParamInterface<PasswordCase>
{
};

TEST_P(PasswordRulesTest, DoneChecksThePasswordGroup)
{
    const PasswordCase &c = GetParam();
    form->addPasswordGroup("");
    push();
    // Turning the switch on adds the password and confirm rows, three rows in all.
    tap(valueControl<QWidget>(DlgCommonEnter::kPasswordSwitch));
    ASSERT_EQ(form->m_list->numberOfRowsInSection(0), 3);
    tap(valueControl<platform::TextField>(DlgCommonEnter::kPassword));
    QTest::keyClicks(valueControl<platform::TextField>(DlgCommonEnter::kPassword), c.password);
    tap(valueControl<platform::TextField>(DlgCommonEnter::kConfirmPassword));
    QTest::keyClicks(valueControl<platform::TextField>(DlgCommonEnter::kConfirmPassword), c.confirm);
    tapDone();
    // Closing deletes the form later, so pending deletes run before the checks.
    flushDeletes();
    auto *box = topOverlay<platform::MessageBox>();
    // Accepted: no alert, the delegate hears done and the form is gone. Refused: the alert shows
    // the localised message, the delegate is not called and the form stays on top.
    if (c.message.isEmpty()) {
        EXPECT_EQ(box, nullptr);
        EXPECT_EQ(owner.calls, QStringList{"done"});
        EXPECT_TRUE(form.isNull());
    } else {
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), localizedString(c.message));
        EXPECT_TRUE(owner.calls.isEmpty());
        EXPECT_EQ(nav->topViewController(), form.data());
    }
}

// An empty password is refused first. An empty confirm against a filled password counts as a
// mismatch, and the comparison is case sensitive.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordRulesTest,
    ::testing::Values(PasswordCase{"BothEmpty", "", "", "Password can not be empty."},
                      PasswordCase{"ConfirmEmpty", "secret", "", "The passwords entered are not the same."},
                      PasswordCase{"Different", "secret", "secreT", "The passwords entered are not the same."},
                      PasswordCase{"Same", "secret", "secret", ""}),
    [](const ::testing::TestParamInfo<PasswordCase> &info) { return std::string(info.param.name); });

TEST_F(DlgCommonEnterTest, PasswordGroupWithoutPasswordIsOnlyTheSwitchOff)
{
    form->addPasswordGroup("");
    push();
    EXPECT_EQ(form->m_list->numberOfRowsInSection(0), 1);
    EXPECT_EQ(form->getValueByIdentifier(DlgCommonEnter::kPasswordSwitch), "off");
    EXPECT_EQ(form->getCellByGroup(0, 0)->getContentByIdentifer(""), localizedString("Use Password"));
}

TEST_F(DlgCommonEnterTest, PasswordGroupWithPasswordHoldsItTwice)
{
    form->addPasswordGroup("pw");
    push();
    // A given password turns the switch on and fills both fields, so Done passes without typing.
    EXPECT_EQ(form->getValueByIdentifier(DlgCommonEnter::kPasswordSwitch), "on");
    EXPECT_EQ(form->getValueByIdentifier(DlgCommonEnter::kPassword), "pw");
    EXPECT_EQ(form->getValueByIdentifier(DlgCommonEnter::kConfirmPassword), "pw");
    EXPECT_TRUE(valueControl<platform::TextField>(DlgCommonEnter::kPassword)->isSecureTextEntry());
    tapDone();
    EXPECT_EQ(owner.calls, QStringList{"done"});
}

TEST_F(DlgCommonEnterTest, SwitchInsertsEmptyPasswordRowsAfterItAndRemovesThem)
{
    form->addTextEdit("name", "Name", "docs", "Folder name");
    form->addPasswordGroup("");
    form->addTextLabel("size", "Size", "12 KB");
    push();
    tap(valueControl<QWidget>(DlgCommonEnter::kPasswordSwitch));
    // The two rows go right after the switch, before rows added later. Switching off removes them
    // and the later rows move back up.
    EXPECT_EQ(form->getIdentifierBySection(0, 2), DlgCommonEnter::kPassword);
    EXPECT_EQ(form->getIdentifierBySection(0, 3), DlgCommonEnter::kConfirmPassword);
    EXPECT_EQ(form->getIdentifierBySection(0, 4), "size");
    EXPECT_EQ(form->getValueByIdentifier(DlgCommonEnter::kPassword), "");
    EXPECT_EQ(valueControl<platform::TextField>(DlgCommonEnter::kConfirmPassword)->placeholderText(),
              localizedString("Confirm"));
    EXPECT_EQ(form->m_list->numberOfRowsInSection(0), 5);

    tap(valueControl<QWidget>(DlgCommonEnter::kPasswordSwitch));
    flushDeletes();
    EXPECT_EQ(form->m_list->numberOfRowsInSection(0), 3);
    EXPECT_EQ(form->getCellByIdentifier(DlgCommonEnter::kPassword), nullptr);
    EXPECT_EQ(form->getIdentifierBySection(0, 2), "size");
}

TEST_F(DlgCommonEnterTest, ValuesByIdentifier)
{
    form->addTextEdit("name", "Name", "docs", "");
    form->addSwitch("sync", "Sync", true);
    form->addTextLabel("size", "Size", "12 KB");
    form->addTextEdit("name", "Again", "other", "");
    push();
    // With two rows under one identifier the value comes from the first, but setting writes to
    // every match, as the cell at row 3 shows.
    EXPECT_EQ(form->getValueByIdentifier("name"), "docs");
    EXPECT_EQ(form->getValueByIdentifier("sync"), "on");
    EXPECT_EQ(form->getValueByIdentifier("size"), "12 KB");
    // A missing identifier gives a null value and the position -1,-1. A group or row out of range
    // gives a null cell and an empty identifier.
    EXPECT_TRUE(form->getValueByIdentifier("missing").isNull());
    form->setValueByIdentifier("name", "new");
    EXPECT_EQ(form->getCellByGroup(0, 0)->getContentByIdentifer("value"), "new");
    EXPECT_EQ(form->getCellByGroup(0, 3)->getContentByIdentifer("value"), "new");
    form->setValueByIdentifier("sync", "off");
    EXPECT_EQ(form->getValueByIdentifier("sync"), "off");
    int group = 0, row = 0;
    form->getItemPosByIdentifier("size", group, row);
    EXPECT_EQ(QPoint(group, row), QPoint(0, 2));
    form->getItemPosByIdentifier("missing", group, row);
    EXPECT_EQ(QPoint(group, row), QPoint(-1, -1));
    EXPECT_EQ(form->getCellByGroup(1, 0), nullptr);
    EXPECT_EQ(form->getIdentifierBySection(0, 9), "");
}

TEST_F(DlgCommonEnterTest, BuiltInRowLayout)
{
    form->addTextEdit("name", "Name", "", "");
    push();
    CustomizeCell *cell = form->getCellByIdentifier("name");
    const int w = cell->width();
    const QRect title = cell->getItemByIdentifier("")->obj->geometry();
    const QRect value = cell->getItemByIdentifier("value")->obj->geometry();
    EXPECT_EQ(title.left(), 0);
    // The title takes the left 40 percent; the value starts at 45 percent, is 150 by 20 and is
    // centred vertically. In a 300 by 44 cell this gives title width 120, value x 135 and value y
    // 22-10 = 12.
    EXPECT_EQ(title.width(), int(w * 0.4));
    EXPECT_EQ(value.left(), int(w * 0.45));
    EXPECT_EQ(value.size(), QSize(150, 20));
    EXPECT_EQ(value.top(), int(cell->height() * 0.5 - 20 * 0.5));
}

TEST_F(DlgCommonEnterTest, PushedFormHasNoCancelAndClosesByPopping)
{
    push();
    // A pushed form gets no Cancel; the left widget is the stack's back button.
    EXPECT_EQ(form->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_NE(barOf(form)->leftWidget(), nullptr); // the stack's own back button
    tapDone();
    flushDeletes();
    EXPECT_TRUE(form.isNull());
    // Done pops the form and deletes it, which leaves home on top.
    EXPECT_EQ(nav->topViewController(), home_);
}

TEST_F(DlgCommonEnterTest, PresentedFormCancelsAndClosesByDismissing)
{
    platform::NavigationController *stack = present();
    EXPECT_EQ(home_->modalViewController(), stack);
    ASSERT_NE(form->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_EQ(form->navigationItem()->leftBarButtonItem()->title(), localizedString("Cancel"));
    // Cancel asks the delegate, dismisses the whole stack and deletes the form.
    tap(barOf(form)->leftWidget());
    flushDeletes();
    EXPECT_EQ(owner.calls, QStringList{"cancel"});
    EXPECT_EQ(home_->modalViewController(), nullptr);
    EXPECT_TRUE(form.isNull());
}

TEST_F(DlgCommonEnterTest, DelegateRefusingDoneKeepsTheFormOpen)
{
    owner.answer = 0;
    present();
    tapDone();
    flushDeletes();
    EXPECT_FALSE(form.isNull());
    EXPECT_NE(home_->modalViewController(), nullptr);
}

TEST_F(DlgCommonEnterTest, ClearAllWithOneLeavesTheFormAndWithZeroEmptiesIt)
{
    form->addGroup("A");
    form->addCustomize("one", "One");
    push();
    // clearAll(1) leaves a single section with m_curGroup at 1, while clearAll(0) removes every
    // section and resets it to 0.
    form->clearAll(1);
    EXPECT_EQ(form->m_curGroup, 1);
    EXPECT_EQ(form->m_list->numberOfSections(), 1);
    form->clearAll(0);
    EXPECT_EQ(form->m_curGroup, 0);
    EXPECT_EQ(form->m_list->numberOfSections(), 0);
}

TEST_F(DlgCommonEnterTest, CheckRowTogglesAndPassesTheSelection)
{
    form->addGroup("Options");
    form->addCustomize("opt", "Option");
    // Applies to the row added last. With this type each tap toggles sel_t and the check mark, and
    // the delegate still hears each selection.
    form->lastSetAccessoryType(3);
    push();
    EXPECT_EQ(form->m_list->headerTitle(0), "Options");
    tap(form->getCellByIdentifier("opt"));
    EXPECT_EQ(form->m_dataList[0][0]->sel_t, 1);
    EXPECT_EQ(form->getCellByIdentifier("opt")->accessoryType(), platform::TableViewCell::Checkmark);
    tap(form->getCellByIdentifier("opt"));
    EXPECT_EQ(form->m_dataList[0][0]->sel_t, 0);
    EXPECT_EQ(form->getCellByIdentifier("opt")->accessoryType(), platform::TableViewCell::AccessoryNone);
    EXPECT_EQ(owner.calls, (QStringList{"select:0:0", "select:0:0"}));
}

TEST_F(DlgCommonEnterTest, RunTimeRowsGoWhereAsked)
{
    form->addGroup("A");
    form->addCustomize("a1", "A1");
    push();
    // Returns the index of the new section.
    EXPECT_EQ(form->RTaddGroup("B"), 1);
    // The row for group title B goes into that section with a row height of 60. The title C
    // matches no group and starts a third section.
    form->RTaddCustomize("b1", 60, new CustomizeCell, "B");
    form->RTaddCustomize("c1", 0, new CustomizeCell, "C");
    form->RTinsertCustomize("a0", 0, new CustomizeCell, 0, 0);
    auto *stray = new CustomizeCell;
    // Row 5 is past the end of section 0, so the cell is not added and getItemPosByCell gives -1.
    // The test then takes ownership so the cell is deleted.
    form->RTinsertCustomize("far", 0, stray, 0, 5);
    EXPECT_EQ(form->m_list->numberOfSections(), 3);
    EXPECT_EQ(form->getIdentifierBySection(0, 0), "a0");
    EXPECT_EQ(form->getIdentifierBySection(1, 0), "b1");
    EXPECT_EQ(form->getIdentifierBySection(2, 0), "c1");
    EXPECT_EQ(form->m_list->rectForRowAtIndexPath({1, 0}).height(), 60);
    int group = 0, row = 0;
    form->getItemPosByCell(stray, group, row);
    EXPECT_EQ(group, -1);
    std::unique_ptr<CustomizeCell> owned(stray);
    // Section 0 held a0 and a1; removing a1 leaves one row.
    form->removeWithIdentifier("a1");
    EXPECT_EQ(form->m_list->numberOfRowsInSection(0), 1);
}

TEST_F(DlgCommonEnterTest, KeyboardMovesTheFormUpForALowFieldAndBack)
{
    for (int i = 0; i < 6; ++i)
        form->addTextEdit(QString("f%1").arg(i), "Field", "", "");
    push();
    auto *low = valueControl<platform::TextField>("f5");
    // Bottom of the lowest field in the form view's coordinates; the test needs it below 150.
    const int bottom = low->mapTo(form->m_customizeView, QPoint(0, 0)).y() + low->height();
    ASSERT_GT(bottom, 150);
    tap(low);
    // A field ending below 150 moves the form up by the overflow: a bottom at 250 gives addr 100
    // and y -100.
    EXPECT_EQ(form->addr, bottom - 150);
    platform::ViewAnimation::finish(form->m_customizeView);
    EXPECT_EQ(form->m_customizeView->y(), -(bottom - 150));
    form->keyboardDown();
    platform::ViewAnimation::finish(form->m_customizeView);
    EXPECT_EQ(form->m_customizeView->y(), 0);

    tap(valueControl<platform::TextField>("f0"));
    // A field that ends above 150 needs no move, so addr stays 0.
    EXPECT_EQ(form->addr, 0);
    EXPECT_EQ(form->m_customizeView->y(), 0);
}

TEST_F(DlgCommonEnterTest, MovingBetweenLowFieldsKeepsTheFormUp)
{
    for (int i = 0; i < 6; ++i)
        form->addTextEdit(QString("f%1").arg(i), "Field", "", "");
    push();
    tap(valueControl<platform::TextField>("f5"));
    platform::ViewAnimation::finish(form->m_customizeView);
    // The second field is tapped while the form still stands moved up.
    tap(valueControl<platform::TextField>("f4"));
    // addr for the second field is taken while the form stands moved up; after the animation the
    // form's y is exactly -addr.
    const double up = form->addr;
    ASSERT_GT(up, 0);
    platform::ViewAnimation::finish(form->m_customizeView);
    EXPECT_EQ(form->m_customizeView->y(), -int(up));
}

TEST_F(DlgCommonEnterTest, FormClosedWhileEditingGoesQuietly)
{
    form->addTextEdit("name", "Name", "", "");
    form->addPasswordGroup("pw");
    push();
    tap(valueControl<platform::TextField>(DlgCommonEnter::kPassword));
    ASSERT_TRUE(platform::Keyboard::instance()->isShown());
    tapDone();
    flushDeletes();
    EXPECT_TRUE(form.isNull());
    // Closing the form while editing hides the shared keyboard, and the delegate hears only done.
    EXPECT_FALSE(platform::Keyboard::instance()->isShown());
    EXPECT_EQ(owner.calls, QStringList{"done"});
}
