// A WebDAV browser's screen against Apache mod_dav, through real widgets: the row menu with its
// confirmation, the two toolbars, pull-to-refresh by drag, wheel and F5, and new files that go
// up through "uploadTemp".
#include "../ui/UiTest.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "clients/WebDAV.h"
#include "remote/fileServerwebdav.h"
#include "platform/ui/ActionMenu.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "support/DavServer.h"
#include "viewers/DlgTextEdit.h"
#include "viewers/textReaderController.h"

#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// Every poll in this file gives up after 15 seconds, so a server or listing that never settles
// fails the test rather than hanging it.
constexpr int kWaitMs = 15000;
const QString kUser = QStringLiteral("dave");
// The password holds a space, and the server and the browser are both given it as it is, so
// logging in only works if the space reaches the server intact.
const QString kPassword = QStringLiteral("screen pass");
// One server serves the whole suite: it is created before the first test and deleted after the
// last, and each test keeps to its own folder on it.
DavServer *davServer = nullptr;

class ServerScreen : public UiTest
{
protected:
    static void SetUpTestSuite()
    {
        davServer = new DavServer(DavServer::Apache);
        // When the server cannot be started, the reason from why() is reported.
        if (!davServer->start(kUser, kPassword))
            FAIL() << davServer->why().toStdString();
    }
    static void TearDownTestSuite()
    {
        // The pointer is set back to null after the delete, so a SetUp that runs after the suite's
        // teardown fails its non-null assertion instead of using a deleted server.
        delete davServer;
        davServer = nullptr;
    }
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_NE(davServer, nullptr);
        // Each test opens the catalog file and installs it as the shared fileInfo instance;
        // TearDown removes it again.
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        // The test's own name becomes its folder on the shared server, so no test lists another's
        // files; for example, the Delete test works in
        // "TheRowMenuDeletesAFileAfterItsConfirmation/".
        name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        davServer->mkdir(name);
    }
    void TearDown() override
    {
        // The UI is torn down first, and only then is the shared catalog instance cleared.
        UiTest::TearDown();
        fileInfo::setInstance(nullptr);
    }
    // This builds the browser for the test's folder and shows it. Files put on the server before
    // the call appear in the first listing; files put afterwards appear only after another
    // listing, which the pull and wheel tests rely on.
    void open()
    {
        browser = new fileServerwebdav(window.get());
        browser->setUsername(kUser, kPassword);
        browser->setServerUrl(davServer->urlTemplate());
        browser->setDefaultPath(home.path() + QStringLiteral("/tmp/server_0/"));
        // The folder list holds the one path "/<test name>/", so the browser opens in the test's
        // folder.
        browser->m_folderList = {QLatin1Char('/') + name + QLatin1Char('/')};
        browser->relistAtViewWillAppear = 0;
        auto *nav = new platform::NavigationController(browser, window.get());
        window->setRootViewController(nav);
        showWindow();
        // The first listing must finish before any test looks for rows.
        waitIdle();
    }
    // This polls until execute_t and list_t are both zero, meaning no command and no listing is
    // running. It then processes pending events, so the widgets show the result.
    void waitIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser->execute_t == 0 && browser->list_t == 0; }, kWaitMs));
        QCoreApplication::processEvents();
    }
    // This gives the shown names group by group in display order, so after a delete it yields
    // "..", then folders, then files.
    QStringList listed() const
    {
        QStringList out;
        for (const auto &group : browser->shownGroups())
            for (const auto &item : group)
                out << item->fullName;
        return out;
    }
    // This returns null when no item has that name, or when the item's widget is not a
    // TableViewCell, as happens with thumbnails in the grid styles; callers assert on the result.
    platform::TableViewCell *rowOf(const QString &fullName) const
    {
        for (const auto &group : browser->shownGroups())
            for (const auto &item : group)
                if (item->fullName == fullName)
                    return qobject_cast<platform::TableViewCell *>(browser->widgetForItem(item));
        return nullptr;
    }
    // This gives the titles of the topmost ActionMenu in button order, or an empty list when no
    // menu is shown.
    QStringList menuEntries()
    {
        QStringList out;
        if (auto *menu = topOverlay<platform::ActionMenu>())
            for (int i = 0; i < menu->numberOfEntries(); ++i)
                out << menu->buttonAtIndex(i)->title();
        return out;
    }
    // This fails the test when no menu is shown or no button has that title. After the tap it
    // calls flushDeletes() before returning.
    void tapMenu(const QString &title)
    {
        auto *menu = topOverlay<platform::ActionMenu>();
        ASSERT_NE(menu, nullptr);
        const int index = int(menuEntries().indexOf(title));
        ASSERT_GE(index, 0) << qPrintable(title);
        tap(menu->buttonAtIndex(index));
        flushDeletes();
    }
    // This builds a server path inside the test's folder, for example "<test name>/menu.txt".
    QString path(const QString &file) const { return name + QLatin1Char('/') + file; }

    fileInfo catalog;
    QString name;
    fileServerwebdav *browser = nullptr;
};

TEST_F(ServerScreen, TheRowMenuDeletesAFileAfterItsConfirmation)
{
    davServer->put(path(QStringLiteral("menu.txt")), "m");
    davServer->put(path(QStringLiteral("other.txt")), "o");
    davServer->mkdir(path(QStringLiteral("Sub")));
    open();
    // A folder row gets a disclosure indicator; file rows get a detail button instead, as checked
    // further down.
    platform::TableViewCell *folder = rowOf(QStringLiteral("Sub"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->accessoryType(), platform::TableViewCell::DisclosureIndicator);

    platform::TableViewCell *other = rowOf(QStringLiteral("other.txt"));
    ASSERT_NE(other, nullptr);
    // The detail button opens the row menu, which for a file offers exactly Delete and Cancel.
    tap(other->detailButton());
    EXPECT_EQ(menuEntries(), (QStringList{"Delete", "Cancel"}));
    // After Cancel, no file, row or selection is left behind from the menu.
    tapMenu(QStringLiteral("Cancel"));
    EXPECT_EQ(browser->m_curFile, nullptr);
    EXPECT_EQ(browser->m_curRow, -1);
    EXPECT_TRUE(browser->getSelectedFiles().isEmpty());

    platform::TableViewCell *row = rowOf(QStringLiteral("menu.txt"));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->accessoryType(), platform::TableViewCell::DetailDisclosureButton);
    tap(row->detailButton());
    tapMenu(QStringLiteral("Delete"));
    // Delete in the row menu does not delete anything yet: it opens a second menu asking for
    // confirmation, whose destructive button is the first one.
    auto *confirm = topOverlay<platform::ActionMenu>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->title(), QStringLiteral("Do you want to delete the selected items?"));
    EXPECT_EQ(confirm->destructiveButtonIndex(), 0);
    EXPECT_EQ(browser->m_curGroup, -1);
    tapMenu(QStringLiteral("Delete"));
    // The delete runs in the background, so the server is checked only after the browser is idle
    // again.
    waitIdle();
    EXPECT_FALSE(davServer->exists(path(QStringLiteral("menu.txt"))));
    EXPECT_TRUE(davServer->exists(path(QStringLiteral("other.txt"))));
    // The listing is refreshed after the delete: the removed file is gone and the other entries
    // keep their order.
    EXPECT_EQ(listed(), (QStringList{"..", "Sub", "other.txt"}));
}

TEST_F(ServerScreen, EditModeOffersDeleteAndCopyOnly)
{
    davServer->put(path(QStringLiteral("a.txt")), "a");
    open();
    // Paste and add-folder items exist in the normal toolbar.
    EXPECT_NE(browser->m_pasteItem, nullptr);
    EXPECT_NE(browser->m_addFolderItem, nullptr);
    // kEdit toggles edit mode: the first call sets edit_t to 1 and the second sets it back to 0.
    browser->CVCuser_onButton(fileListBase::kEdit);
    EXPECT_EQ(browser->edit_t, 1);
    const auto items = browser->toolbarItems();
    // In edit mode the toolbar holds three items, with Delete first and Copy last. Cut and Rename
    // items are never created.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], browser->m_deleteItem.data());
    EXPECT_EQ(items[2], browser->m_copyItem.data());
    EXPECT_EQ(browser->m_cutItem, nullptr);
    EXPECT_EQ(browser->m_renameItem, nullptr);
    EXPECT_TRUE(browser->selectToolBar()->isVisible());
    // Copy stays disabled until a row is selected. In edit mode a tap selects the row and marks it
    // with a checkmark instead of opening it.
    EXPECT_FALSE(browser->m_copyItem->isEnabled());
    tap(rowOf(QStringLiteral("a.txt")));
    EXPECT_TRUE(browser->m_copyItem->isEnabled());
    EXPECT_EQ(rowOf(QStringLiteral("a.txt"))->accessoryType(), platform::TableViewCell::Checkmark);
    browser->CVCuser_onButton(fileListBase::kEdit);
    EXPECT_EQ(browser->edit_t, 0);
    // Leaving edit mode drops the selection.
    EXPECT_TRUE(browser->getSelectedFiles().isEmpty());
}

// A server that cannot delete folders does not let them be selected; ".." never is.
TEST_F(ServerScreen, FoldersAreSelectableOnlyWhereTheServerDeletesThem)
{
    davServer->mkdir(path(QStringLiteral("Kept")));
    davServer->put(path(QStringLiteral("f.txt")), "f");
    open();
    // The flag is changed after the listing, and it takes effect on the next tap without any new
    // listing.
    browser->canDeleteFolder = 0;
    browser->toEditMode();
    tap(rowOf(QStringLiteral("Kept")));
    tap(rowOf(QStringLiteral("..")));
    tap(rowOf(QStringLiteral("f.txt")));
    // Only the file was taken: the folder was refused while the flag was 0, and ".." is refused in
    // any case.
    ASSERT_EQ(browser->getSelectedFiles().size(), 1);
    EXPECT_EQ(browser->getSelectedFiles()[0]->fullName, QStringLiteral("f.txt"));
    // Once folders can be deleted, the same folder row can be selected, which makes two items
    // selected.
    browser->canDeleteFolder = 1;
    tap(rowOf(QStringLiteral("Kept")));
    EXPECT_EQ(browser->getSelectedFiles().size(), 2);
}

// A drag past 80 points lists again when released; a shorter one does not.
TEST_F(ServerScreen, PullingPastTheTopListsAgain)
{
    davServer->put(path(QStringLiteral("first.txt")), "1");
    open();
    // This file is added after the first listing, so it can only appear through the refresh.
    davServer->put(path(QStringLiteral("second.txt")), "2");
    // The spy counts finished listings, so a short drag that started one would show up here.
    QSignalSpy lists(browser, &fileListBase::listFinished);
    QWidget *row = rowOf(QStringLiteral("first.txt"));
    ASSERT_NE(row, nullptr);
    QWindow *handle = window->windowHandle();
    const QPoint start = row->mapTo(window.get(), row->rect().center());
    // The drag presses at the row's centre and moves down in four equal steps; for by = 120 these
    // are 30, 60, 90 and 120 points. The pull note is checked before the release.
    auto drag = [&](int by, const QString &shownBeforeRelease) {
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(handle, start + QPoint(0, by * step / 4));
        EXPECT_TRUE(browser->topView()->isVisible());
        EXPECT_EQ(browser->topView()->text(), shownBeforeRelease);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, by));
    };
    // At 50 points, short of the threshold, the note asks the user to keep pulling, and releasing
    // starts no listing.
    drag(50, QStringLiteral("Pull down to refresh..."));
    EXPECT_EQ(browser->list_t, 0);
    // The press and release landed on a row, yet no file became current, so the drag was not
    // treated as a tap.
    EXPECT_TRUE(browser->m_curFile == nullptr) << "a pull is not a tap";
    drag(120, QStringLiteral("Release to refresh..."));
    // At 120 points, releasing starts the listing at once, so list_t is already 1 before any
    // waiting.
    EXPECT_EQ(browser->list_t, 1);
    waitIdle();
    EXPECT_EQ(lists.size(), 1);
    EXPECT_TRUE(listed().contains(QStringLiteral("second.txt")));
}

TEST_F(ServerScreen, AWheelPastTheTopAndF5ListAgain)
{
    open();
    davServer->put(path(QStringLiteral("wheel.txt")), "w");
    QWidget *viewport = browser->tableView()->viewport();
    const QPoint at = viewport->rect().center();
    // An angle delta of +360 scrolls up past the top of the list.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    // The wheel shows the release note straight away, but the listing starts later, so list_t is
    // polled instead of being read at once.
    EXPECT_EQ(browser->topView()->text(), QStringLiteral("Release to refresh..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->list_t == 1; }, kWaitMs));
    waitIdle();
    EXPECT_TRUE(listed().contains(QStringLiteral("wheel.txt")));

    davServer->put(path(QStringLiteral("key.txt")), "k");
    // F5 starts the listing synchronously, so list_t is 1 right after the key press.
    QTest::keyClick(browser->tableView(), Qt::Key_F5);
    EXPECT_EQ(browser->list_t, 1);
    waitIdle();
    EXPECT_TRUE(listed().contains(QStringLiteral("key.txt")));
}

// A new text and a picked picture go up from the home's "tmp" folder, which keeps no copy.
TEST_F(ServerScreen, NewTextAndPicturesAreUploadedAndTheirTemporaryFilesRemoved)
{
    davServer->put(path(QStringLiteral("IMG.jpg")), "taken");
    open();
    // The text goes into the home's "tmp" folder with a leading UTF-8 byte-order mark; the bytes
    // on the server must match exactly, mark included.
    const QString text = home.writeFile(QStringLiteral("tmp/note.txt"), "\xEF\xBB\xBFwritten");
    DlgTextEdit editor;
    editor.resultName = text;
    // The editor's result file is what gets uploaded; the dialog is never shown.
    browser->dlgTextEditDone(&editor);
    const QString picture = home.path() + QStringLiteral("/picked.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // The picture is saved as PNG. It must arrive as a JPEG named "IMG 1.jpg", since "IMG.jpg"
    // already exists, and the existing file must be left unchanged.
    browser->imagePickerController({picture});
    waitIdle();
    EXPECT_TRUE(browser->errorFiles.isEmpty());
    EXPECT_EQ(davServer->read(path(QStringLiteral("note.txt"))), QByteArray("\xEF\xBB\xBFwritten"));
    EXPECT_TRUE(davServer->read(path(QStringLiteral("IMG 1.jpg"))).startsWith("\xFF\xD8")) << "a JPEG";
    EXPECT_EQ(davServer->read(path(QStringLiteral("IMG.jpg"))), QByteArray("taken"));
    EXPECT_FALSE(QFile::exists(text));
    // No file may be left in "tmp" once both uploads are done.
    QStringList left = QDir(home.path() + QStringLiteral("/tmp")).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
    EXPECT_TRUE(QFile::exists(picture)) << "the picked original stays";
}
} // namespace

namespace {
// A tapped text file is fetched into local storage and opens in the reader; a video does nothing.
TEST_F(ServerScreen, ATappedTextOpensInTheReaderAndAVideoDoesNothing)
{
    davServer->put(path(QStringLiteral("read me.txt")), "\xEF\xBB\xBFpages");
    davServer->put(path(QStringLiteral("clip.mp4")), "not fetched");
    open();
    auto *nav = browser->navigationController();
    // A video tap pushes no screen and fetches nothing into the open folder.
    tap(rowOf(QStringLiteral("clip.mp4")));
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->topViewController(), browser);
    EXPECT_FALSE(QFile::exists(fileServerBase::openFolder() + QStringLiteral("clip.mp4")));

    tap(rowOf(QStringLiteral("read me.txt")));
    // The text is fetched first and the reader is pushed after that, so the reader is polled for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<textReaderController *>(nav->topViewController()); },
                                kWaitMs));
    QFile fetched(fileServerBase::openFolder() + QStringLiteral("read me.txt"));
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), QByteArray("\xEF\xBB\xBFpages"));
    EXPECT_TRUE(browser->errorFiles.isEmpty());
    // The wait view shown while fetching is hidden again once the reader is up.
    EXPECT_FALSE(browser->findChild<QWidget *>(fileListBase::kWaitView)->isVisible()) << "unlocked";
}

// In the thumbnail styles the pictures take the taps: a text's picture opens it like its row.
TEST_F(ServerScreen, ATappedPictureInTheThumbnailStylesOpensLikeARow)
{
    davServer->put(path(QStringLiteral("grid note.txt")), "\xEF\xBB\xBFgrid");
    davServer->put(path(QStringLiteral("movie.mp4")), "not fetched");
    open();
    auto *nav = browser->navigationController();
    // Both thumbnail styles are checked in turn, and the grid widgets are looked up anew after
    // each style change.
    for (int style : {fileListBase::kGridStyle, fileListBase::kGridStyleAlt}) {
        browser->setListStyle(style);
        QCoreApplication::processEvents();
        auto widgetOf = [&](const QString &fullName) -> QWidget * {
            for (const auto &group : browser->shownGroups())
                for (const auto &item : group)
                    if (item->fullName == fullName)
                        return browser->widgetForItem(item);
            return nullptr;
        };
        QWidget *movie = widgetOf(QStringLiteral("movie.mp4"));
        ASSERT_NE(movie, nullptr) << style;
        EXPECT_EQ(qobject_cast<platform::TableViewCell *>(movie), nullptr) << "a picture, not a row";
        tap(movie);
        QCoreApplication::processEvents();
        EXPECT_EQ(nav->topViewController(), browser);

        // The local copy is removed before each tap, so the second style has to fetch the file
        // again instead of reusing the first copy.
        QFile::remove(fileServerBase::openFolder() + QStringLiteral("grid note.txt"));
        tap(widgetOf(QStringLiteral("grid note.txt")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<textReaderController *>(nav->topViewController()); },
                                    kWaitMs)) << style;
        QFile fetched(fileServerBase::openFolder() + QStringLiteral("grid note.txt"));
        ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
        EXPECT_EQ(fetched.readAll(), QByteArray("\xEF\xBB\xBFgrid"));
        // The reader is popped, and the loop waits for the browser to be on top and idle before
        // switching to the next style.
        nav->popViewControllerAnimated(false);
        flushDeletes();
        ASSERT_TRUE(QTest::qWaitFor([&] { return nav->topViewController() == browser; }, kWaitMs));
        waitIdle();
    }
    // The video was never fetched in either style.
    EXPECT_FALSE(QFile::exists(fileServerBase::openFolder() + QStringLiteral("movie.mp4")));
    EXPECT_TRUE(browser->errorFiles.isEmpty());
}
// A folder whose listing times out on a server that took the request says so, keeps its way
// back up, and is listed again when it is next shown.
TEST_F(ServerScreen, AListingThatTimesOutSaysSoKeepsDotDotAndListsAgainWhenShown)
{
    davServer->put(path(QStringLiteral("kept.txt")), "x");
    open();
    ASSERT_EQ(listed(), (QStringList{"..", "kept.txt"}));
    // This server accepts connections and never answers, so the listing can only end through the
    // timeout.
    QTcpServer silent; // takes connections, never answers
    // Port 0 lets the system pick a free port, which is then put into the browser's URL.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    // Each accepted socket is kept in held.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    browser->setServerUrl(QStringLiteral("http://127.0.0.1:%1/dav/").arg(silent.serverPort()));
    // A one-second timeout gives the message "within 1 seconds" below.
    browser->m_webdev->globalTimeout = 1;
    browser->listStart();
    waitIdle();
    auto *box = topOverlay<platform::MessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(), QStringLiteral("The server did not answer within 1 seconds."));
    // After the failure only ".." is left, so the user can still go back up.
    EXPECT_EQ(listed(), QStringList{".."});
    tap(box->buttonAtIndex(0));
    flushDeletes();

    // With the real server restored, pushing and popping a plain screen shows the browser again.
    // Showing it lists again and brings back both entries.
    browser->setServerUrl(davServer->urlTemplate());
    auto *nav = browser->navigationController();
    ASSERT_NE(nav, nullptr);
    nav->pushViewController(new platform::ViewController(), false);
    nav->popViewControllerAnimated(false);
    flushDeletes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->list_t == 0 && listed().size() == 2; }, kWaitMs));
    EXPECT_EQ(listed(), (QStringList{"..", "kept.txt"}));
}
} // namespace
