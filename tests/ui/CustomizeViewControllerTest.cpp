/*
 * Tests CustomizeViewController through RecordingScreen, placed at the root of a navigation stack
 * in a shown window. Each test uses bar buttons, input boxes, action menus, message boxes, memory
 * freeing or date formatting. It then checks the strings recorded in screen->calls, the overlays
 * left on the window and the screen's slots for identifiers and data.
 */
#include "RecordingScreen.h"
#include "UiTest.h"

#include "platform/Localizer.h"
#include "platform/ui/ActionMenu.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "ui/MemoryManager.h"

// A recording screen at the root of a navigation stack in the phone window.
class CustomizeViewControllerTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        screen = new RecordingScreen;
        screen->identifier = "recorder";
        nav = new platform::NavigationController(screen);
        window->setRootViewController(nav);
        showWindow();
    }

    RecordingScreen *screen = nullptr;
    platform::NavigationController *nav = nullptr;
};

// Each tapped bar button is recorded as "button:<identifier>", whether it is a text button or a
// system button.
TEST_F(CustomizeViewControllerTest, RightTextButtonReportsItsIdentifier)
{
    screen->CVCsetRightSystemTextButton("clear", "Clear");
    tap(nav->navigationBar()->rightWidget());
    screen->CVCsetLeftSystemButton("edit", platform::BarButtonItem::Edit);
    tap(nav->navigationBar()->leftWidget());
    EXPECT_EQ(screen->calls, (QStringList{"button:clear", "button:edit"}));
}

TEST_F(CustomizeViewControllerTest, CustomBarButtonsReportTooAndClearingRemovesThem)
{
    screen->CVCsetLeftCustButton("sound", QRectF(0, 0, 40, 30), "S", "", "");
    tap(nav->navigationBar()->leftWidget());
    screen->CVCClearLeftButton();
    // Clearing the left button leaves no widget at all, and the earlier tap is the only call.
    EXPECT_EQ(nav->navigationBar()->leftWidget(), nullptr);
    EXPECT_EQ(screen->calls, QStringList{"button:sound"});
}

// Ok is at index 1. It reports the identifier, the typed text and the data as one entry, with 42
// carried from CVCGetStr, and it empties CVCAlertIdentifier. flushDeletes() runs deferred
// deletions, so the box is gone afterwards.
TEST_F(CustomizeViewControllerTest, InputBoxOkPassesIdentifierTextAndData)
{
    screen->CVCGetStr("rename", "New name", 42);
    auto *box = topOverlay<platform::InputBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), "New name");
    EXPECT_EQ(box->message(), "this gets covered!");
    EXPECT_EQ(box->buttonTitleAtIndex(1), localizedString("Ok"));
    EXPECT_TRUE(box->textField()->isEditing());
    QTest::keyClicks(box->textField(), "abc");
    tap(box->buttonAtIndex(1));
    flushDeletes();
    EXPECT_EQ(screen->calls, QStringList{"getStr:rename:abc:42"});
    EXPECT_TRUE(screen->CVCAlertIdentifier.isEmpty());
    EXPECT_EQ(topOverlay<platform::InputBox>(), nullptr);
}

// Cancel is at index 0. It records no call and empties both the identifier slot and the data slot.
TEST_F(CustomizeViewControllerTest, InputBoxCancelCallsNothingAndClearsTheSlots)
{
    screen->CVCGetStr("rename", "New name", 42);
    auto *box = topOverlay<platform::InputBox>();
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box->textField(), "abc");
    tap(box->buttonAtIndex(0));
    EXPECT_TRUE(screen->calls.isEmpty());
    EXPECT_TRUE(screen->CVCAlertIdentifier.isEmpty());
    EXPECT_FALSE(screen->CVCAlertData.isValid());
}

// The 0 passed to CVCMenuShow marks entry 0 as destructive. Choosing an entry reports its
// identifier and data, then empties the menu and releases m_actionSheet.
TEST_F(CustomizeViewControllerTest, MenuEntryReportsIdentifierAndDataThenEmptiesTheMenu)
{
    screen->CVCMenuAdd("delete", "Delete", "d");
    screen->CVCMenuAdd("cancel", "Cancel", "c");
    screen->CVCMenuShow("Do you want to delete the selected items?", 0);
    auto *menu = topOverlay<platform::ActionMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->destructiveButtonIndex(), 0);
    tap(menu->buttonAtIndex(0));
    EXPECT_EQ(screen->calls, QStringList{"menu:delete:d"});
    EXPECT_TRUE(screen->CVCMenuIdentifier.isEmpty());
    EXPECT_EQ(screen->m_actionSheet, nullptr);
}

// A tap outside the entries dismisses the menu without a call, and the added entries stay in
// CVCMenuIdentifier.
TEST_F(CustomizeViewControllerTest, TapBesideTheMenuCancelsIt)
{
    screen->CVCMenuAdd("unzip", "Unzip", QVariant());
    screen->CVCMenuShow("", -1);
    auto *menu = topOverlay<platform::ActionMenu>();
    ASSERT_NE(menu, nullptr);
    tap(menu, QPoint(10, 10));
    EXPECT_TRUE(screen->calls.isEmpty());
    EXPECT_EQ(screen->CVCMenuIdentifier, QStringList{"unzip"});
}

TEST_F(CustomizeViewControllerTest, MessageBoxHasOneOkButton)
{
    platform::MessageBox *box = screen->CVCShowMsg("Title", "Text");
    ASSERT_EQ(topOverlay<platform::MessageBox>(), box);
    EXPECT_EQ(box->numberOfButtons(), 1);
    EXPECT_EQ(box->buttonTitleAtIndex(0), localizedString("Ok"));
    tap(box->buttonAtIndex(0));
    EXPECT_EQ(topOverlay<platform::MessageBox>(), nullptr);
}

// freeMemory() does nothing while the screen is visible. After a push, viewShow_t being 0 shows
// the screen is hidden, and freeing then records "memoryFree" and sets memoryFreed to 1. Popping
// back records "memoryReload" and sets memoryFreed back to 0.
TEST_F(CustomizeViewControllerTest, MemoryIsFreedOnlyWhileHiddenAndReloadedOnReturn)
{
    MemoryManager manager;
    screen->setMemoryManager(&manager, "recorder");
    manager.freeMemory();
    EXPECT_TRUE(screen->calls.isEmpty());

    nav->pushViewController(new RecordingScreen, false);
    EXPECT_EQ(screen->viewShow_t, 0);
    manager.freeMemory();
    EXPECT_EQ(screen->memoryFreed, 1);
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(screen->calls, (QStringList{"memoryFree", "memoryReload"}));
    EXPECT_EQ(screen->memoryFreed, 0);
}

// Pushing another screen removes the open menu from the window without reporting any entry.
TEST_F(CustomizeViewControllerTest, MenuShownWhenTheScreenLeavesIsDismissed)
{
    screen->CVCMenuAdd("a", "A", QVariant());
    screen->CVCMenuShow("", -1);
    ASSERT_NE(topOverlay<platform::ActionMenu>(), nullptr);
    nav->pushViewController(new RecordingScreen, false);
    EXPECT_EQ(topOverlay<platform::ActionMenu>(), nullptr);
    EXPECT_TRUE(screen->calls.isEmpty());
}

// Style 2 shows the year but not the hour "05". Style 0 gives an empty string.
TEST_F(CustomizeViewControllerTest, DateFormatHasNoTime)
{
    const QDateTime when(QDate(2012, 3, 4), QTime(5, 6, 7));
    EXPECT_FALSE(CustomizeViewController::CVCdateFormat(when, 2).contains("05"));
    EXPECT_TRUE(CustomizeViewController::CVCdateFormat(when, 2).contains("2012"));
    EXPECT_EQ(CustomizeViewController::CVCdateFormat(when, 0), "");
}
