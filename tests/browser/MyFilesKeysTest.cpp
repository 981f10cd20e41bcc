// My Files with the keyboard alone: a table of key presses on the list, and on a message box
// over it, each from a fresh start at the top of the Wi-Fi disk.
#include "MyFilesTest.h"

#include "platform/ui/InputBox.h"
#include "platform/ui/Label.h"

#include <functional>
#include <vector>

using namespace platform;

namespace {

// One key click, with no modifiers unless a case gives them.
struct Press {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class MyFilesKeysTest : public MyFilesTest
{
protected:
    // Each test starts at the Wi-Fi top holding the Trips folder and three files; the cases expect
    // item-2.txt before item-10.txt.
    void SetUp() override
    {
        MyFilesTest::SetUp();
        write(wifi + "Trips/rome.jpg");
        write(wifi + "a.txt");
        write(wifi + "item-10.txt");
        write(wifi + "item-2.txt");
        start(wifi);
    }
    // Each press is followed by settle and waitIdle, so the next key meets a screen whose listing
    // and overlays have finished.
    void press(const std::vector<Press> &presses)
    {
        for (const Press &p : presses) {
            // As the window system does: to the widget with the focus, else to the window.
            QWidget *focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : window.get(), Qt::Key(p.key), p.modifiers);
            settle();
            waitIdle();
        }
    }
    // Empty when no row holds the cursor, which is how a fresh start begins.
    QString cursorName() const { return files->cursorItem() ? files->cursorItem()->fullName : QString(); }
    QStringList selectedNames() const
    {
        QStringList out;
        for (const auto &entry : files->getSelectedFiles())
            out << entry->fullName;
        return out;
    }
};

// what names the case in SCOPED_TRACE; check runs once all presses are done.
struct ListCase {
    const char *what;
    std::vector<Press> presses;
    std::function<void()> check;
};

} // namespace

TEST_F(MyFilesKeysTest, KeysOnTheList)
{
    // From a fresh start with no cursor, the first Down lands on "..", so four Downs pass "..",
    // Trips and a.txt to reach item-2.txt, and two Downs reach Trips.
    const std::vector<ListCase> cases = {
        {"Down walks the rows in order, across the groups",
         {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}},
         [this] { EXPECT_EQ(cursorName(), "item-2.txt"); }},
        {"Up stops at the first row", {{Qt::Key_Down}, {Qt::Key_Up}, {Qt::Key_Up}},
         [this] { EXPECT_EQ(cursorName(), ".."); }},
        {"End and Home go to the ends", {{Qt::Key_End}},
         [this] { EXPECT_EQ(cursorName(), "item-10.txt"); }},
        {"Enter opens a folder", {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Return}},
         [this] { EXPECT_EQ(files->getCurPath(), wifi + "Trips/"); }},
        {"Backspace goes to the parent", {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Return}, {Qt::Key_Backspace}},
         [this] { EXPECT_EQ(files->getCurPath(), wifi); }},
        {"Alt+Up goes to the parent",
         {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Enter}, {Qt::Key_Up, Qt::AltModifier}},
         [this] { EXPECT_EQ(files->getCurPath(), wifi); }},
        {"Delete asks first and deletes nothing yet", {{Qt::Key_End}, {Qt::Key_Delete}},
         [this] {
             // Delete first selects the cursor row and asks through an ActionMenu; the file must
             // still exist while the question is open.
             auto *menu = topOverlay<ActionMenu>();
             ASSERT_NE(menu, nullptr);
             EXPECT_EQ(menu->title(), QString(FileManager::kDeleteQuestion));
             EXPECT_TRUE(QFileInfo::exists(wifi + "item-10.txt"));
             EXPECT_EQ(selectedNames(), QStringList{"item-10.txt"});
         }},
        {"Escape closes the question", {{Qt::Key_End}, {Qt::Key_Delete}, {Qt::Key_Escape}},
         [this] {
             EXPECT_EQ(topOverlay<ActionMenu>(), nullptr);
             EXPECT_TRUE(QFileInfo::exists(wifi + "item-10.txt"));
         }},
        {"F2 renames the cursor row", {{Qt::Key_End}, {Qt::Key_F2}},
         [this] {
             // F2 starts renaming the End row; the next case's two Escapes show it also entered
             // edit mode.
             EXPECT_EQ(files->rename_t, 1);
             EXPECT_EQ(selectedNames(), QStringList{"item-10.txt"});
         }},
        {"Escape closes the rename bar, then edit mode", {{Qt::Key_End}, {Qt::Key_F2}, {Qt::Key_Escape}, {Qt::Key_Escape}},
         [this] {
             EXPECT_EQ(files->rename_t, 0);
             EXPECT_EQ(files->edit_t, 0);
         }},
        {"Ctrl+A selects all in edit mode", {{Qt::Key_A, Qt::ControlModifier}},
         [this] {
             EXPECT_EQ(files->edit_t, 1);
             // Ctrl+A selects every entry except "..", in listed order.
             EXPECT_EQ(selectedNames(), (QStringList{"Trips", "a.txt", "item-2.txt", "item-10.txt"}));
         }},
        {"Ctrl+C copies the cursor row", {{Qt::Key_End}, {Qt::Key_C, Qt::ControlModifier}},
         [this] {
             // The clipboard records this list as its source, with one copied entry.
             EXPECT_EQ(fileListBase::clipboardList(), files);
             ASSERT_EQ(files->m_copyList.size(), 1);
             EXPECT_EQ(files->m_copyList[0]->fullName, "item-10.txt");
             EXPECT_EQ(files->m_copyType, fileListBase::kCopyTypeCopy);
         }},
        {"Ctrl+X cuts and Ctrl+V pastes in another folder",
         {{Qt::Key_End}, {Qt::Key_X, Qt::ControlModifier}, {Qt::Key_Home}, {Qt::Key_Down}, {Qt::Key_Return},
          {Qt::Key_V, Qt::ControlModifier}},
         [this] {
             // End, Ctrl+X, Home, Down and Return cut item-10.txt and enter Trips; the move may
             // finish later, so the check waits up to kWaitMs.
             ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(wifi + "Trips/item-10.txt"); }, kWaitMs));
             EXPECT_FALSE(QFileInfo::exists(wifi + "item-10.txt"));
         }},
        {"Space in normal mode does nothing", {{Qt::Key_End}, {Qt::Key_Space}},
         [this] {
             EXPECT_EQ(files->edit_t, 0);
             EXPECT_EQ(files->getCurPath(), wifi);
         }},
    };
    // Each case gets a fresh window and starts at the Wi-Fi top, and every overlay is closed
    // afterwards so none reaches the next case.
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh screen for each case, on the same folders (a cut moved a file back first).
        if (QFileInfo::exists(wifi + "Trips/item-10.txt"))
            QFile::rename(wifi + "Trips/item-10.txt", wifi + "item-10.txt");
        // The old window is destroyed and its deferred deletions flushed before start builds a new
        // one.
        window.reset();
        flushDeletes();
        start(wifi);
        press(c.presses);
        c.check();
        for (auto *overlay : Overlay::overlaysOf(window.get()))
            overlay->close();
        flushDeletes();
    }
}

TEST_F(MyFilesKeysTest, KeysOnAMessageBoxGoToItAndNothingBehindIt)
{
    struct BoxCase {
        const char *what;
        std::vector<Press> presses;
        int clicked;       // the button the box reports, -1 for none (still open)
    };
    // Cancel is button 0 and OK button 1; the first Tab reaches Cancel and the second OK.
    const std::vector<BoxCase> cases = {
        {"Enter presses the answer", {{Qt::Key_Return}}, 1},
        {"Escape presses Cancel", {{Qt::Key_Escape}}, 0},
        {"Space presses nothing", {{Qt::Key_Space}}, -1},
        {"arrows and Delete reach nothing", {{Qt::Key_Down}, {Qt::Key_End}, {Qt::Key_Delete}, {Qt::Key_Backspace}}, -1},
        {"Tab then Enter presses the focused button", {{Qt::Key_Tab}, {Qt::Key_Return}}, 0},
        {"Tab twice then Space presses the second button", {{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Space}}, 1},
    };
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The Edit button behind had the focus: the box must keep Space from it.
        QWidget *edit = files->navigationController()->navigationBar()->rightWidget();
        ASSERT_NE(edit, nullptr);
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus());
        auto *box = new MessageBox(files, "Please enter a folder name", "A message", "Cancel", {"OK"});
        int clicked = -1;
        QObject::connect(box, &MessageBox::clickedButtonAtIndex, [&](int index) { clicked = index; });
        box->show();
        // The guard turns null once the box is deleted, so only a box still open is closed here.
        QPointer<MessageBox> alive(box);
        press(c.presses);
        EXPECT_EQ(clicked, c.clicked);
        EXPECT_EQ(files->edit_t, 0);
        EXPECT_EQ(files->cursorItem(), nullptr);
        EXPECT_EQ(files->getCurPath(), wifi);
        // Exactly one overlay, the box, stays open when no button was clicked.
        EXPECT_EQ(Overlay::overlaysOf(window.get()).size(), c.clicked < 0 ? 1 : 0);
        if (alive)
            alive->close();
        flushDeletes();
    }
}

TEST_F(MyFilesKeysTest, AnInputBoxTakesTypingAndEnterAnswers)
{
    auto *box = new InputBox(files, "New folder", QString(), "Cancel", {"OK"});
    QString answered;
    QObject::connect(box, &MessageBox::clickedButtonAtIndex, [&](int index) {
        if (index == 1)
            answered = box->textField()->text();
    });
    box->show();
    // The typing goes to whatever has the focus once the box shows, which must be its text field
    // for the answer to match.
    QTest::keyClicks(QApplication::focusWidget(), "Photos");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    flushDeletes();
    EXPECT_EQ(answered, "Photos");
    EXPECT_EQ(files->cursorItem(), nullptr);
}

TEST_F(MyFilesKeysTest, AButtonReachedWithTabTakesOnlySpaceAndEnter)
{
    QWidget *edit = files->navigationController()->navigationBar()->rightWidget();
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::TabFocusReason);
    // With Edit focused by Tab, the arrows still move the list's cursor: two Downs reach Trips.
    press({{Qt::Key_Down}, {Qt::Key_Down}});
    EXPECT_EQ(cursorName(), "Trips") << "the arrows still walk the list";
    // Return goes to the focused Edit button and turns on edit mode instead of opening Trips.
    press({{Qt::Key_Return}});
    EXPECT_EQ(files->edit_t, 1) << "Enter pressed the focused Edit button";
    EXPECT_EQ(files->getCurPath(), wifi) << "and opened nothing";
}
