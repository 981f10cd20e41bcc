// The cloud accounts through their screens, against the fake services: the Kanbox authorization
// page in the real web view up to the account's row in the Servers tab.
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "catalog/serverInfoCell.h"
#include "clients/FakeService.h"
#include "remote/OAuthWebController.h"
#include "remote/RegisterClients.h"
#include "remote/fileServerkanbox.h"
#include "remote/fileServerdropbox.h"
#include "browser/FileRowCell.h"
#include "platform/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/TableViewCell.h"
#include "remote/fileServerLogin.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "remote/ServerKinds.h"
#include "remote/fileServerSelect.h"
#include "support/Pictures.h"
#include "support/ServersTab.h"
#include "support/TempHome.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace platform;

namespace {
// A generous limit for the web view, fake services and listings; qWaitFor returns as soon as its
// condition holds.
constexpr int kWaitMs = 20000;
constexpr int kKanboxRow = 6; // in the add list

// Records what the desktop was asked to open.
class SchemeProbe : public QObject
{
    Q_OBJECT
public slots:
    // Must be a slot, because QDesktopServices calls the handler's method by name. That needs moc,
    // hence the .moc include at the end.
    void open(const QUrl &url) { opened << url; }

public:
    QList<QUrl> opened;
};

// ServersTabWindow supplies showTab, closeTab, select, window and message, which the tests use.
class CloudScreens : public TempHomeTest, protected ServersTabWindow
{
protected:
    void SetUp() override
    {
        qputenv("MARLOW_IDIOM", "0");
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        // TearDown clears the factories, so each SetUp registers the client kinds afresh.
        registerClients();
    }
    void TearDown() override
    {
        closeTab();
        ServerKinds::clearFactories();
        fileInfo::setInstance(nullptr);
        for (const char *name : {"MARLOW_IDIOM", "MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST",
                                 "MARLOW_KANBOX_UPLOAD_HOST", "MARLOW_KANBOX_CLIENT_ID",
                                 "MARLOW_KANBOX_CLIENT_SECRET"})
            qunsetenv(name);
    }
    bool startKanbox(FakeService &fake, const QStringList &arguments = {})
    {
        // Credentials are set before the fake starts. The host variables follow only after start
        // succeeds, since the fake's URL is known only then; on failure nothing points at the
        // fake.
        qputenv("MARLOW_KANBOX_CLIENT_ID", "0123456789abcdef0123456789abcdef");
        qputenv("MARLOW_KANBOX_CLIENT_SECRET", "fedcba9876543210fedcba9876543210");
        if (!fake.start(arguments))
            return false;
        for (const char *name : {"MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST", "MARLOW_KANBOX_UPLOAD_HOST"})
            qputenv(name, fake.url().toLatin1());
        return true;
    }
    // A stored account opened from the Servers tab, once its first listing has ended.
    fileServerBase *openAccount(const QString &kind, const QString &username, const QString &password,
                                const QString &refreshToken = QString())
    {
        serverInfoCell record;
        record.server = kind;
        record.username = username;
        record.password = password;
        record.refreshToken = refreshToken;
        // Saving lets relist find the record as the first logged-in account. Tests that open
        // another account remove stored records first, so the new one stays at index 0.
        record.save();
        showTab();
        select->relist();
        fileServerBase *browser = select->browserOf(*select->logined.value(0));
        // browserOf can give null, and then no listing is waited for.
        if (!browser)
            return nullptr;
        // The spy exists before openAccount, so a listing that finishes at once is still counted.
        QSignalSpy listed(browser, &fileListBase::listFinished);
        select->openAccount(0);
        // EXPECT rather than ASSERT, so a timed-out listing is recorded but the browser is still
        // returned for inspection.
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed.count() >= 1 && browser->list_t == 0; }, kWaitMs));
        return browser;
    }
    // A Kanbox account as the authorization page leaves it.
    fileServerkanbox *openKanbox()
    {
        // R1 matches the --refresh-token that the Kanbox tests give the fake. qobject_cast gives
        // null if the account is of another class.
        return qobject_cast<fileServerkanbox *>(
            openAccount(QStringLiteral("kanbox"), QStringLiteral("bob@kanbox.test"), QString(), QStringLiteral("R1")));
    }
    // Runs a script in the page and waits for its answer.
    static QVariant evaluate(QWebEnginePage *page, const QString &script)
    {
        QVariant result;
        bool done = false;
        // runJavaScript answers later on the event loop. The callback fills result and done, and
        // qWaitFor spins the loop until done is set.
        page->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
        return result;
    }
    fileInfo catalog;
};

TEST_F(CloudScreens, TheKanboxAuthorizationPageAddsTheAccountToTheServersTab)
{
    FakeService fake{QStringLiteral("fake_kanbox.py")};
    ASSERT_TRUE(startKanbox(fake));
    showTab();
    // kKanboxRow picks Kanbox in the add list, which opens the authorization page in a modal
    // navigation controller.
    select->addKind(kKanboxRow);
    OAuthWebController *page = nullptr;
    // Polls until the modal's top controller is an OAuthWebController whose web view exists; page
    // keeps that controller for the rest of the test.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *nav = qobject_cast<NavigationController *>(select->modalViewController());
            page = nav ? qobject_cast<OAuthWebController *>(nav->topViewController()) : nullptr;
            return page && page->webView();
        },
        kWaitMs));
    // The QPointer turns null once the page is deleted, which is how the test sees it close.
    QPointer<OAuthWebController> alive(page);
    QSignalSpy finished(page, &OAuthWebController::finished);
    int infosBeforeClosing = -1;
    // Runs when finished fires, before the page closes, and records how many account-info requests
    // the fake had seen by then.
    QObject::connect(page, &OAuthWebController::finished, page,
                     [&] { infosBeforeClosing = fake.count(QStringLiteral("GET /0/info")); });
    QWebEngineView *web = page->webView();
    // The service's own form, as a person fills it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(web->page(), QStringLiteral("!!document.getElementById('approve')")).toBool(); },
        kWaitMs));
    // Exactly one authorization request, so the page loaded the service's form once.
    EXPECT_EQ(fake.count(QStringLiteral("GET /0/auth")), 1);
    // Another scheme than the redirect's is not handed to the desktop.
    SchemeProbe probe;
    // While installed, this makes QDesktopServices hand mailto URLs to probe.open; the 500 ms wait
    // gives the page time to try.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &probe, "open");
    evaluate(web->page(), QStringLiteral("location.href = 'mailto:someone@example.com'; 1"));
    QTest::qWait(500);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    // Nothing reached the desktop, and the next check shows the form still in place.
    EXPECT_TRUE(probe.opened.isEmpty());
    EXPECT_TRUE(evaluate(web->page(), QStringLiteral("!!document.getElementById('approve')")).toBool());
    evaluate(web->page(), QStringLiteral("document.getElementById('email').value = 'bob@kanbox.test';"
                                         "document.getElementById('password').value = 'secret';"
                                         "document.getElementById('approve').click(); 1"));
    // The service redirects to the out-of-band address with the code; the page takes it from there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kWaitMs));
    // finished carries one boolean, which is true for an authorized account.
    EXPECT_TRUE(finished[0][0].toBool());
    // The code from the redirect was exchanged for tokens exactly once.
    EXPECT_EQ(fake.count(QStringLiteral("POST /0/token grant_type=authorization_code")), 1);
    EXPECT_EQ(infosBeforeClosing, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, kWaitMs)); // closed

    // The Servers tab lists it, with the account's e-mail address and quota (asked for again
    // when the tab shows).
    ASSERT_EQ(select->logined.size(), 1);
    const auto record = select->logined[0];
    EXPECT_EQ(record->server, QStringLiteral("kanbox"));
    EXPECT_EQ(record->username, QStringLiteral("bob@kanbox.test"));
    // The quota the fake reports: 2^31 = 2147483648 bytes.
    EXPECT_EQ(record->sizeCount, qint64(1) << 31);
    EXPECT_FALSE(record->authorizationCode.isEmpty());
    EXPECT_EQ(select->m_list->numberOfRowsInSection(0), 1);
    QList<std::shared_ptr<serverInfoCell>> stored;
    // The catalog holds the account too, with the same refresh token as the tab's record.
    catalog.serverList(stored);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->username, QStringLiteral("bob@kanbox.test"));
    EXPECT_EQ(stored[0]->refreshToken, record->refreshToken);

    // Its browser lists with the tokens the page got.
    fake.put(QStringLiteral("hello.txt"), "hi");
    auto *browser = qobject_cast<fileServerkanbox *>(select->browserOf(*record));
    ASSERT_NE(browser, nullptr);
    QSignalSpy listed(browser, &fileListBase::listFinished);
    select->openAccount(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() >= 1 && browser->list_t == 0; }, kWaitMs));
    ASSERT_FALSE(browser->shownGroups().isEmpty());
    EXPECT_EQ(browser->shownGroups()[0][0]->fullName, QStringLiteral("hello.txt"));
    // The fake marks requests it turned down as REFUSED; if any appear, its whole request log is
    // printed.
    EXPECT_EQ(fake.count(QStringLiteral("REFUSED")), 0) << fake.requests().join(QLatin1Char('\n')).toStdString();
}
} // namespace

namespace {
// The service refuses a copy and a delete in the bodies of answers whose status is 200, and the
// bodies come late: the run still ends with both in the errors list and the banner shown.
TEST_F(CloudScreens, KanboxRefusalsInLateBodiesShowTheBannerAtTheEndOfTheirRun)
{
    FakeService fake{QStringLiteral("fake_kanbox.py")};
    // --copy-status makes the copy answer error_space_full, and --body-delay 0.4 makes each body
    // come late.
    ASSERT_TRUE(startKanbox(fake, {QStringLiteral("--refresh-token"), QStringLiteral("R1"), QStringLiteral("--copy-status"),
                                   QStringLiteral("error_space_full"), QStringLiteral("--body-delay"),
                                   QStringLiteral("0.4")}));
    fake.put(QStringLiteral("a.txt"), "a");
    fileServerkanbox *kanbox = openKanbox();
    ASSERT_NE(kanbox, nullptr);
    auto copied = std::make_shared<fileInfoCell>();
    copied->initWithServer(QStringLiteral("kanbox"), QStringLiteral("/a.txt"));
    auto gone = std::make_shared<fileInfoCell>();
    gone->initWithServer(QStringLiteral("kanbox"), QStringLiteral("/gone.txt"));
    // Queues two actions: a server copy that the fake refuses, and a delete of gone.txt, which was
    // never put and so is not found.
    kanbox->queueEntry(kanbox, fileListBase::kActServerCopy, copied, QStringLiteral("/"));
    kanbox->queueEntry(kanbox, fileListBase::kActDelete, gone, QString());

    // What the listing that ends the run shows.
    int listedErrors = -1;
    bool bannerShown = false;
    QString bannerText;
    // listedErrors starting at -1 doubles as the flag that the capture has happened. Listings
    // while execute_t is set are skipped.
    QObject::connect(kanbox, &fileListBase::listFinished, kanbox, [&] {
        if (kanbox->execute_t || listedErrors >= 0)
            return;
        listedErrors = int(kanbox->errorFiles.size());
        auto *banner = kanbox->findChild<QWidget *>(fileListBase::kErrorBanner);
        bannerShown = banner && banner->isVisible();
        if (auto *title = banner ? banner->findChild<Label *>(fileListBase::kErrorTitle) : nullptr)
            bannerText = title->text();
    });
    // executeStart runs the queue; the wait ends only once the capturing listing has fired.
    kanbox->executeStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listedErrors >= 0; }, kWaitMs));
    EXPECT_EQ(listedErrors, 2);
    EXPECT_TRUE(bannerShown);
    EXPECT_EQ(bannerText, QStringLiteral("2 files upload/delete failed."));
    EXPECT_EQ(kanbox->executeCount, 0);
    ASSERT_EQ(kanbox->errorFiles.size(), 2);
    // Errors keep queue order, copy first, and each keeps the refusal body the fake sent despite
    // its status of 200.
    EXPECT_EQ(kanbox->errorFiles[0]->actResultString, QStringLiteral("{\"status\":\"error_space_full\"}"));
    EXPECT_EQ(kanbox->errorFiles[1]->actResultString, QStringLiteral("{\"status\":\"error_not_found\"}"));
}
} // namespace

namespace {
// A picture row of a Kanbox folder shows the small picture the service made for it.
TEST_F(CloudScreens, AKanboxPictureRowGetsItsThumbnailFromTheService)
{
    FakeService fake{QStringLiteral("fake_kanbox.py")};
    ASSERT_TRUE(startKanbox(fake, {QStringLiteral("--refresh-token"), QStringLiteral("R1")}));
    // The PNG is a single colour, so any pixel of its thumbnail carries that colour; the text file
    // beside it must get no thumbnail request.
    fake.put(QStringLiteral("Photos/sky.png"), encodedPicture(40, 30, QColor(20, 160, 220), "PNG"));
    fake.put(QStringLiteral("Photos/notes.txt"), "not a picture");
    fileServerkanbox *kanbox = openKanbox();
    ASSERT_NE(kanbox, nullptr);
    QSignalSpy listed(kanbox, &fileListBase::listFinished);
    // Photos is the only top-level entry, so the first row of the first group opens it.
    kanbox->user_openFolder(kanbox->shownGroups()[0][0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() >= 1 && kanbox->list_t == 0; }, kWaitMs));

    // bufferImg is keyed by the full server path. The thumbnail arrives after the listing, hence
    // the separate wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return kanbox->bufferImg.contains(QStringLiteral("/Photos/sky.png")); }, kWaitMs));
    EXPECT_EQ(kanbox->bufferImg.value(QStringLiteral("/Photos/sky.png")).pixelColor(5, 5), QColor(20, 160, 220));
    std::shared_ptr<fileInfoCell> sky;
    for (const auto &group : kanbox->shownGroups())
        for (const auto &item : group)
            if (item->fullName == QStringLiteral("sky.png"))
                sky = item;
    ASSERT_TRUE(sky);
    // The row widget is reached through the item's cell pointer.
    auto *row = qobject_cast<TableViewCell *>(sky->cell.data());
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row->imageView()->image().isNull(); }, kWaitMs));
    EXPECT_EQ(row->imageView()->image().pixelColor(5, 5), QColor(20, 160, 220));
    EXPECT_EQ(fake.count(QStringLiteral("GET /0/thumbnail/Photos/sky.png")), 1);
    EXPECT_EQ(fake.count(QStringLiteral("GET /0/thumbnail/Photos/notes.txt")), 0);
    EXPECT_EQ(fake.count(QStringLiteral("REFUSED")), 0);
}

// A Dropbox token the service no longer takes brings the login screen over the browser; a
// working one there lists the folder.
TEST_F(CloudScreens, ARefusedDropboxTokenOpensTheLoginScreen)
{
    FakeService fake{QStringLiteral("fake_dropbox.py")};
    ASSERT_TRUE(fake.start({QStringLiteral("--token"), QStringLiteral("T1")}));
    qputenv("MARLOW_DROPBOX_API_HOST", fake.url().toLatin1());
    qputenv("MARLOW_DROPBOX_CONTENT_HOST", fake.url().toLatin1());
    fake.put(QStringLiteral("kept.txt"), "kept");
    // The stored password is not the T1 token the fake accepts, so the first listing is refused.
    auto *dropbox = qobject_cast<fileServerdropbox *>(
        openAccount(QStringLiteral("dropbox"), QStringLiteral("bob@dropbox.test"), QStringLiteral("revoked")));
    // The hosts stay cleared until just before the login below.
    qunsetenv("MARLOW_DROPBOX_API_HOST");
    qunsetenv("MARLOW_DROPBOX_CONTENT_HOST");
    ASSERT_NE(dropbox, nullptr);
    fileServerLogin *login = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *nav = qobject_cast<NavigationController *>(dropbox->modalViewController());
            login = nav ? qobject_cast<fileServerLogin *>(nav->topViewController()) : nullptr;
            return login && login->isVisible();
        },
        kWaitMs));
    // The login screen comes up filled with the stored account's name.
    EXPECT_EQ(login->getValueByIdentifier(fileServerLogin::kUsername), QStringLiteral("bob@dropbox.test"));
    // The login screen says why; no "Unable to connect." over it.
    QTest::qWait(300);
    // None of the window's overlays may be a MessageBox.
    for (QWidget *overlay : Overlay::overlaysOf(window.get()))
        EXPECT_EQ(qobject_cast<MessageBox *>(overlay), nullptr);

    qputenv("MARLOW_DROPBOX_API_HOST", fake.url().toLatin1());
    qputenv("MARLOW_DROPBOX_CONTENT_HOST", fake.url().toLatin1());
    QSignalSpy listed(dropbox, &fileListBase::listFinished);
    // Logging in with T1 must list the folder and keep T1 as the account's password.
    login->setValueByIdentifier(fileServerLogin::kPassword, QStringLiteral("T1"));
    login->onLogin();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listed.count() >= 1 && dropbox->list_t == 0 && !dropbox->shownGroups().isEmpty(); }, kWaitMs));
    qunsetenv("MARLOW_DROPBOX_API_HOST");
    qunsetenv("MARLOW_DROPBOX_CONTENT_HOST");
    EXPECT_EQ(dropbox->shownGroups()[0][0]->fullName, QStringLiteral("kept.txt"));
    EXPECT_EQ(dropbox->m_password, QStringLiteral("T1"));
}

// A service whose host does not answer: the Google Docs and Dropbox folders say "Unable to
// connect."; a Kanbox listing that fails is an empty folder.
TEST_F(CloudScreens, AnUnreachableServiceSaysUnableToConnect)
{
    int closedPort = 0;
    {
        QTcpServer probe;
        // Listening takes a free port, and the probe closes at the brace, so connections to that
        // port find no listener.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QByteArray host = QByteArrayLiteral("http://127.0.0.1:") + QByteArray::number(closedPort);
    // TearDown clears the Kanbox hosts set here, and the loop at the end clears the rest.
    for (const char *name : {"MARLOW_GDOCS_LOGIN_HOST", "MARLOW_GDOCS_DOCUMENTS_HOST", "MARLOW_GDOCS_SPREADSHEETS_HOST",
                             "MARLOW_DROPBOX_API_HOST", "MARLOW_DROPBOX_CONTENT_HOST", "MARLOW_KANBOX_AUTH_HOST",
                             "MARLOW_KANBOX_API_HOST"})
        qputenv(name, host);
    struct Case {
        const char *kind;
        const char *user;
    };
    // Kanbox shows an empty folder instead, without a message.
    ASSERT_NE(openAccount(QStringLiteral("kanbox"), QStringLiteral("bob@kanbox.test"), QString(), QStringLiteral("R1")),
              nullptr);
    // This gives a late message box 200 ms to appear.
    QTest::qWait(200);
    for (QWidget *overlay : Overlay::overlaysOf(window.get()))
        EXPECT_EQ(qobject_cast<MessageBox *>(overlay), nullptr);
    for (const Case &each : {Case{"gdoc", "bob@gmail.test"}, Case{"dropbox", "bob@dropbox.test"}}) {
        SCOPED_TRACE(each.kind);
        // Drops the window and deletes objects queued with deleteLater before the next tab is
        // built, so no screen from the previous case remains.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<std::shared_ptr<serverInfoCell>> stored;
        catalog.serverList(stored);
        // Removing the stored records leaves the new account alone, at index 0 where openAccount
        // looks.
        for (const auto &record : stored)
            catalog.serverRemove(*record);
        fileServerBase *browser = openAccount(QString::fromLatin1(each.kind), QString::fromLatin1(each.user),
                                              QStringLiteral("secret"));
        ASSERT_NE(browser, nullptr);
        // The box must read "Unable to connect." and the browser behind it must be empty.
        MessageBox *box = message();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->message(), QStringLiteral("Unable to connect."));
        EXPECT_TRUE(browser->shownGroups().isEmpty());
    }
    for (const char *name : {"MARLOW_GDOCS_LOGIN_HOST", "MARLOW_GDOCS_DOCUMENTS_HOST", "MARLOW_GDOCS_SPREADSHEETS_HOST",
                             "MARLOW_DROPBOX_API_HOST", "MARLOW_DROPBOX_CONTENT_HOST"})
        qunsetenv(name);
}
} // namespace

namespace {
// A Google Docs folder as a person sees it: ".." as the way back without a date, a drawing with
// its type's icon (no preview takes its place), and no "0 bytes" for documents without sizes.
TEST_F(CloudScreens, AGoogleDocsFolderShowsTypeIconsAndTheWayBack)
{
    FakeService fake{QStringLiteral("fake_gdocs.py")};
    QFile seed(fake.dir() + QStringLiteral("/seed.json"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    // A folder named Work holds a drawing with PNG content and a document with no content; only
    // Work is at the top level.
    seed.write(R"([{"id":"f1","type":"folder","title":"Work"},
                   {"id":"g1","type":"drawing","title":"Floor plan","parent":"f1","content":"png"},
                   {"id":"d1","type":"document","title":"Notes","parent":"f1"}])");
    seed.close();
    ASSERT_TRUE(fake.start({QStringLiteral("--seed"), seed.fileName()}));
    for (const char *name : {"MARLOW_GDOCS_LOGIN_HOST", "MARLOW_GDOCS_DOCUMENTS_HOST", "MARLOW_GDOCS_SPREADSHEETS_HOST"})
        qputenv(name, fake.url().toLatin1());
    fileServerBase *gdoc = openAccount(QStringLiteral("gdoc"), QStringLiteral("bob@gmail.test"), QStringLiteral("secret"));
    ASSERT_NE(gdoc, nullptr);
    ASSERT_FALSE(gdoc->shownGroups().isEmpty());
    QSignalSpy listed(gdoc, &fileListBase::listFinished);
    // Opens Work, the only top-level entry.
    gdoc->user_openFolder(gdoc->shownGroups()[0][0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() >= 1 && gdoc->list_t == 0; }, kWaitMs));
    QTest::qWait(300); // previews of the list's own would have arrived by now
    for (const char *name : {"MARLOW_GDOCS_LOGIN_HOST", "MARLOW_GDOCS_DOCUMENTS_HOST", "MARLOW_GDOCS_SPREADSHEETS_HOST"})
        qunsetenv(name);

    // Rows are keyed by displayed name; three keys means the way back plus the two documents, and
    // each row must be a FileRowCell.
    QHash<QString, FileRowCell *> rows;
    for (const auto &group : gdoc->shownGroups())
        for (const auto &item : group)
            rows.insert(item->fullName, qobject_cast<FileRowCell *>(item->cell.data()));
    ASSERT_EQ(rows.keys().size(), 3);
    for (FileRowCell *row : rows)
        ASSERT_NE(row, nullptr);
    EXPECT_EQ(rows[QStringLiteral("..")]->imageView()->image(), Images::resourceImage(QStringLiteral("folderBack.png")));
    EXPECT_TRUE(rows[QStringLiteral("..")]->detailTextLabel()->text().isEmpty());
    // Comparing with the resource image itself means any preview shown in place of the icon fails.
    EXPECT_EQ(rows[QStringLiteral("Floor plan")]->imageView()->image(), Images::resourceImage(QStringLiteral("png.png")));
    EXPECT_EQ(rows[QStringLiteral("Notes")]->imageView()->image(), Images::resourceImage(QStringLiteral("doc.png")));
    EXPECT_TRUE(rows[QStringLiteral("Notes")]->sizeLabel()->text().isEmpty());
    EXPECT_FALSE(rows[QStringLiteral("Notes")]->detailTextLabel()->text().isEmpty()); // its date
}
} // namespace

#include "CloudScreensTest.moc"
