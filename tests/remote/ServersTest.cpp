// The Servers tab against a real Apache mod_dav: adding an account through the login form,
// a wrong password, the list after a restart, opening an account's browser and logging out.
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "catalog/serverInfoCell.h"
#include "remote/RegisterClients.h"
#include "remote/fileServerwebdav.h"
#include "platform/Images.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "remote/ServerKinds.h"
#include "remote/fileServerLogin.h"
#include "remote/fileServerSelect.h"
#include "remote/fileServerTVCell.h"
#include "support/DavServer.h"
#include "support/ServersTab.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {
constexpr int kWaitMs = 15000;
// The server tells case apart: the account is "Alice", kept under the key "alice".
const QString kUser = QStringLiteral("Alice");
const QString kKey = QStringLiteral("alice");
const QString kPassword = QStringLiteral("pass word");
constexpr int kWebdavRow = 4; // "Any WebDAV Server" in the add list

// This fixture combines a temporary home with the Servers tab window helpers (showTab, closeTab,
// select, stack, message).
class ServersTab : public TempHomeTest, protected ServersTabWindow
{
protected:
    // One Apache server serves the whole suite. The client kinds are registered once after it
    // starts and cleared at teardown.
    static void SetUpTestSuite()
    {
        dav = new DavServer(DavServer::Apache);
        if (!dav->start(kUser, kPassword))
            GTEST_FAIL() << dav->why().toStdString();
        registerClients();
    }
    static void TearDownTestSuite()
    {
        delete dav;
        dav = nullptr;
        ServerKinds::clearFactories();
    }

    void SetUp() override
    {
        // The idiom is set to "0" for each test and unset in TearDown; the phone row test runs
        // under this setting.
        qputenv("MARLOW_IDIOM", "0");
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        // Every test starts with this folder and file at the server root; the browser test expects
        // exactly these two names.
        dav->mkdir(QStringLiteral("Shared Folder"));
        dav->put(QStringLiteral("readme.txt"), "hello");
    }
    void TearDown() override
    {
        // The tab is closed before the shared catalog instance is removed.
        closeTab();
        fileInfo::setInstance(nullptr);
        qunsetenv("MARLOW_IDIOM");
    }

    static void tap(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        // A screen that slides in is tapped once it is in place.
        ASSERT_TRUE(QTest::qWaitFor(
            [widget] {
                const QRect inWindow(widget->mapTo(widget->window(), QPoint()), widget->size());
                return widget->isVisible() && widget->window()->rect().contains(inWindow);
            },
            kWaitMs));
        // The click goes to the centre of the widget, through the window's handle.
        const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Section 0 holds the stored accounts and section 1 the kinds that can be added.
    TableViewCell *row(int section, int index)
    {
        return select->m_list->cellForRowAtIndexPath(IndexPath{section, index});
    }
    // This taps the WebDAV row and waits for a visible login form on top of the modal controller.
    // It returns null if none appears in time, after a non-fatal failure.
    fileServerLogin *openLogin()
    {
        tap(row(1, kWebdavRow));
        fileServerLogin *login = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto *nav = qobject_cast<NavigationController *>(select->modalViewController());
                login = nav ? qobject_cast<fileServerLogin *>(nav->topViewController()) : nullptr;
                return login && login->isVisible();
            },
            kWaitMs));
        return login;
    }
    void fillAndLogin(fileServerLogin *login, const QString &url, const QString &user, const QString &password)
    {
        login->setValueByIdentifier(fileServerLogin::kUrl, url);
        login->setValueByIdentifier(fileServerLogin::kUsername, user);
        login->setValueByIdentifier(fileServerLogin::kPassword, password);
        // Only after all three fields are set is the Login button tapped.
        tap(login->findChild<Button *>(fileServerLogin::kLogin));
    }
    // This counts the accounts stored in the catalog, independently of what the tab shows.
    qint64 storedAccounts()
    {
        QList<std::shared_ptr<serverInfoCell>> list;
        catalog.serverList(list);
        return list.size();
    }
    void addAccount()
    {
        showTab();
        fileServerLogin *login = openLogin();
        ASSERT_NE(login, nullptr);
        // No trailing "/": the form adds it. A capital in the name: the key is in lower case,
        // the server gets the name as typed.
        fillAndLogin(login, dav->urlTemplate().chopped(1), kUser, kPassword);
        // Logging in finishes asynchronously, so the test waits for the one account to appear.
        ASSERT_TRUE(QTest::qWaitFor([&] { return select->logined.size() == 1; }, kWaitMs));
    }

    static DavServer *dav;
    fileInfo catalog;
};
DavServer *ServersTab::dav = nullptr;

TEST_F(ServersTab, TheAddListOffersTheKindsInOrder)
{
    showTab();
    // The add list has seven kinds, in a fixed order, and no account rows before any login.
    ASSERT_EQ(select->m_list->numberOfRowsInSection(1), 7);
    QStringList shown;
    for (int i = 0; i < 7; ++i)
        shown << row(1, i)->textLabel()->text();
    EXPECT_EQ(shown, (QStringList{"Dropbox", "Google Docs", "MobileMe iDisk", "mydisk.se", "Any WebDAV Server",
                                  "filesanywhere", "Kanbox"}));
    // The phone's picture lies behind the whole list.
    auto *background = select->findChild<ImageView *>(fileServerBase::kBackground);
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->image() == Images::resourceImage(QStringLiteral("backroundiPhone.png")));
    // The background image covers exactly the list's area.
    EXPECT_EQ(background->geometry(), select->m_list->geometry());
    EXPECT_EQ(select->m_list->numberOfRowsInSection(0), 0);
}

TEST_F(ServersTab, LoggingInStoresTheAccountInLowerCaseWithItsNormalisedUrl)
{
    addAccount();
    const auto record = select->logined[0];
    // The stored key is lower case while nameToSend() keeps the name as typed, and the trailing
    // "/" dropped in addAccount is back in the path.
    EXPECT_EQ(record->username, kKey);
    EXPECT_EQ(record->nameToSend(), kUser);
    EXPECT_EQ(record->path, dav->urlTemplate());
    QList<std::shared_ptr<serverInfoCell>> stored;
    catalog.serverList(stored);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->username, kKey);
    EXPECT_EQ(stored[0]->nameToSend(), kUser);
    EXPECT_EQ(stored[0]->server, QStringLiteral("webdav"));
    EXPECT_EQ(stored[0]->path, dav->urlTemplate());
    auto *cell = qobject_cast<fileServerTVCell *>(row(0, 0));
    ASSERT_NE(cell, nullptr);
    // The row shows the typed name as its title and the URL as its note. The form closes once the
    // login succeeds.
    EXPECT_EQ(cell->getContentByIdentifer(fileServerTVCell::kTitle), kUser);
    EXPECT_EQ(cell->note(), dav->urlTemplate());
    EXPECT_EQ(select->modalViewController(), nullptr) << "the form closes";
}

TEST_F(ServersTab, AWrongPasswordShowsTheServersAnswerAndAddsNothing)
{
    showTab();
    fileServerLogin *login = openLogin();
    ASSERT_NE(login, nullptr);
    fillAndLogin(login, dav->urlTemplate(), kUser, QStringLiteral("wrong"));
    MessageBox *box = message();
    ASSERT_NE(box, nullptr);
    // The title carries the server's 401 status.
    EXPECT_TRUE(box->title().contains(QStringLiteral("401"))) << box->title().toStdString();
    // The whole text is shown, wrapped on as many lines as it needs.
    auto *title = box->findChild<Label *>();
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->text(), box->title());
    // Integer division by the line spacing counts whole lines; for example, a height of 40 with a
    // spacing of 17 gives 2.
    const int lines = title->height() / title->fontMetrics().lineSpacing();
    EXPECT_GE(lines, 2) << title->height();
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    // After the failure the form is unlocked, and no account is kept in the tab or the catalog.
    EXPECT_FALSE(login->isLocked());
    EXPECT_TRUE(select->logined.isEmpty());
    EXPECT_EQ(storedAccounts(), 0);
}

// Each case gives the three form fields and the exact title of the refusal expected.
struct EmptyCase {
    const char *url;
    const char *user;
    const char *password;
    const char *message;
};

class ServersTabEmpty : public ServersTab, public ::testing::WithParamInterface<EmptyCase>
{
};

TEST_P(ServersTabEmpty, AnEmptyFieldIsRefusedBeforeAnythingIsSent)
{
    showTab();
    fileServerLogin *login = openLogin();
    ASSERT_NE(login, nullptr);
    fillAndLogin(login, QString::fromUtf8(GetParam().url), QString::fromUtf8(GetParam().user),
                 QString::fromUtf8(GetParam().password));
    MessageBox *box = message();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QString::fromUtf8(GetParam().message));
    EXPECT_FALSE(login->isLocked());
}

// Each case leaves exactly one field empty, and the refusal names that field.
INSTANTIATE_TEST_SUITE_P(Fields, ServersTabEmpty,
                         ::testing::Values(EmptyCase{"http://x/", "", "p", "Username can not be empty."},
                                           EmptyCase{"http://x/", "u", "", "Password can not be empty."},
                                           EmptyCase{"", "u", "p", "URL can not be empty."}));

// Cancel, and Escape alike, give up the form and bring back the list; nothing is stored.
TEST_F(ServersTab, CancelAndEscapeGoBackToTheList)
{
    showTab();
    // The same tab is used twice, first with Cancel and then with Escape, and each round opens a
    // new form.
    for (bool escape : {false, true}) {
        fileServerLogin *login = openLogin();
        ASSERT_NE(login, nullptr);
        login->setValueByIdentifier(fileServerLogin::kUsername, kUser);
        if (escape) {
            // Escape is sent to the focused user name field, not to the form.
            QWidget *field = login->getCellByIdentifier(fileServerLogin::kUsername)->findChild<TextField *>();
            ASSERT_NE(field, nullptr);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Escape);
        } else {
            auto *nav = qobject_cast<NavigationController *>(select->modalViewController());
            ASSERT_NE(nav, nullptr);
            auto *cancel = qobject_cast<Button *>(nav->navigationBar()->leftWidget());
            ASSERT_NE(cancel, nullptr);
            tap(cancel);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return select->modalViewController() == nullptr; }, kWaitMs)) << escape;
        EXPECT_TRUE(select->isVisible());
        EXPECT_TRUE(select->logined.isEmpty());
        EXPECT_EQ(storedAccounts(), 0);
    }
}

// The user name is the first folder of every address: the form shows the folder it will read.
TEST_F(ServersTab, TheFormShowsTheFolderTheLoginWillRead)
{
    showTab();
    fileServerLogin *login = openLogin();
    ASSERT_NE(login, nullptr);
    auto *note = login->findChild<Label *>(fileServerLogin::kFolderNote);
    ASSERT_NE(note, nullptr);
    // The note stays empty until a URL and a user name are given.
    EXPECT_TRUE(note->text().isEmpty());
    login->setValueByIdentifier(fileServerLogin::kUrl, QStringLiteral("files.example.org/webdav"));
    login->setValueByIdentifier(fileServerLogin::kUsername, kUser);
    EXPECT_EQ(note->text(), QStringLiteral("Folder on the server:\nhttps://files.example.org/webdav/Alice/"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
}

TEST_F(ServersTab, TheAccountSurvivesARestartAndOpensItsFolder)
{
    addAccount();
    // The new tab has only the catalog to go on, so the account must have been stored.
    showTab(); // a new tab reads the catalog again
    ASSERT_EQ(select->logined.size(), 1);
    tap(row(0, 0));
    fileServerwebdav *browser = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            browser = qobject_cast<fileServerwebdav *>(stack->topViewController());
            return browser && browser->list_t == 0 && !browser->shownGroups().isEmpty();
        },
        kWaitMs));
    QStringList names;
    for (const auto &group : browser->shownGroups())
        for (const auto &item : group)
            names << item->fullName;
    // The names are sorted because only the contents are checked, not the order of the groups.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Shared Folder", "readme.txt"}));
    EXPECT_EQ(browser->shownTitles(), (QStringList{"Folder", "Documents"}));
}

TEST_F(ServersTab, LogoutRemovesTheRowAtOnceAndTheAccountForGood)
{
    addAccount();
    auto *cell = qobject_cast<fileServerTVCell *>(row(0, 0));
    ASSERT_NE(cell, nullptr);
    tap(cell->getItemByIdentifier(fileServerTVCell::kLogout)->obj);
    // The logout is checked right after the tap without any waiting: the tab's list, the section's
    // rows and the catalog are all empty.
    EXPECT_TRUE(select->logined.isEmpty());
    EXPECT_EQ(select->m_list->numberOfRowsInSection(0), 0);
    EXPECT_EQ(storedAccounts(), 0);
    // A fresh tab reads the catalog again and finds no account.
    showTab();
    EXPECT_TRUE(select->logined.isEmpty());
}

// On a phone the account's URL does not run under the Logout button: it ends before it and is
// shortened in the middle, keeping its scheme and its last folder.
TEST_F(ServersTab, ThePhonesAccountRowShowsItsUrlBesideTheButton)
{
    addAccount();
    auto *cell = qobject_cast<fileServerTVCell *>(row(0, 0));
    ASSERT_NE(cell, nullptr);
    auto *note = qobject_cast<Label *>(cell->getItemByIdentifier(fileServerTVCell::kNote)->obj.data());
    auto *title = qobject_cast<Label *>(cell->getItemByIdentifier(fileServerTVCell::kTitle)->obj.data());
    QWidget *logout = cell->getItemByIdentifier(fileServerTVCell::kLogout)->obj;
    ASSERT_TRUE(note && title && logout);
    // The geometry is only read once the cell is shown and has a width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell->isVisible() && cell->width() > 0; }, kWaitMs));
    EXPECT_LT(note->geometry().right(), logout->geometry().left());
    EXPECT_LT(title->geometry().right(), logout->geometry().left());
    EXPECT_EQ(note->text(), dav->urlTemplate());
    EXPECT_EQ(note->lineBreakMode(), Qt::ElideMiddle);
    // The elided text is computed with the label's own font and width, so it shows what the user
    // would see: the scheme at the start and the final "/" at the end.
    const QString shown = note->fontMetrics().elidedText(note->text(), Qt::ElideMiddle, note->width());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("http://"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/"))) << shown.toStdString();
}

// An account's browser shows its picture behind the list and its own bar, even when a screen
// above it hid the bar; a screen opened from it offers "Back".
TEST_F(ServersTab, TheBrowserShowsItsBackgroundItsBarAndBack)
{
    addAccount();
    tap(row(0, 0));
    fileServerwebdav *browser = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            browser = qobject_cast<fileServerwebdav *>(stack->topViewController());
            return browser && browser->list_t == 0 && browser->isVisible();
        },
        kWaitMs));
    auto *background = browser->findChild<ImageView *>(fileServerBase::kBackground);
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(background->image().isNull());
    EXPECT_EQ(background->size(), browser->view()->size());
    EXPECT_FALSE(stack->isNavigationBarHidden());
    // The bar is shown with style 2 and the title "WebDAV".
    EXPECT_EQ(stack->navigationBar()->barStyle(), 2);
    EXPECT_EQ(stack->navigationBar()->titleText(), QStringLiteral("WebDAV"));

    auto *viewer = new ViewController();
    stack->pushViewController(viewer, false);
    // The bar is hidden while the pushed screen is on top, yet a "Back" button is still set for
    // it.
    stack->setNavigationBarHidden(true);
    auto *back = qobject_cast<Button *>(stack->navigationBar()->leftWidget());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title(), QStringLiteral("Back"));
    stack->popViewControllerAnimated(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->topViewController(), browser);
    // Popping back to the browser shows its bar again.
    EXPECT_FALSE(stack->isNavigationBarHidden());
}
} // namespace
