// The pictures of the cloud accounts: the add list with the three kinds, the Dropbox login form
// after a refused token, the Kanbox authorization page, a Kanbox account's folder and a Google
// Docs folder served by the fake services; in the idiom of MARLOW_IDIOM, written to the folder
// given. Run under Xvfb by tools/screenshots-cloud.sh.
#include "catalog/fileInfo.h"
#include "catalog/serverInfoCell.h"
#include "clients/FakeService.h"
#include "remote/RegisterClients.h"
#include "remote/OAuthWebController.h"
#include "remote/fileServergdoc.h"
#include "remote/fileServerkanbox.h"
#include "platform/Paths.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "remote/fileServerLogin.h"
#include "remote/fileServerSelect.h"
#include "support/Pictures.h"
#include "support/ShotSession.h"

#include <QApplication>
#include <QTest>
#include <QWebEngineView>

using namespace platform;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // argv[1] is the folder the ShotSession writes the pictures into; without it the run exits
    // with 2. Later, a missing login form, authorization page or docs browser ends it with 1.
    if (argc < 2)
        return 2;
    ShotSession shots(QString::fromLocal8Bit(argv[1]));
    registerClients();

    FakeService kanbox(QStringLiteral("fake_kanbox.py"));
    FakeService dropbox(QStringLiteral("fake_dropbox.py"));
    FakeService gdocs(QStringLiteral("fake_gdocs.py"));
    // The seed is written into the gdocs service's temporary folder before start, so --seed can
    // name the file. f1 is the only entry without a parent and every other entry sits in f1, with
    // f2 as its one subfolder.
    QFile seed(gdocs.dir() + QStringLiteral("/seed.json"));
    seed.open(QIODevice::WriteOnly);
    seed.write(R"([{"id":"f1","type":"folder","title":"Projects 项目"},
                   {"id":"f2","type":"folder","title":"Archive","parent":"f1"},
                   {"id":"0Abc","type":"spreadsheet","title":"Budget 2012","parent":"f1"},
                   {"id":"d1","type":"document","title":"Meeting notes","parent":"f1"},
                   {"id":"p1","type":"presentation","title":"Launch plan","parent":"f1"},
                   {"id":"g1","type":"drawing","title":"Floor plan","parent":"f1"},
                   {"id":"x1","type":"file","title":"site.jpg","media":"image/jpeg","parent":"f1"},
                   {"id":"x2","type":"file","title":"interview.mp3","media":"audio/mpeg","parent":"f1"}])");
    seed.close();
    // All three services must be running before the host variables are set, because url() carries
    // the port that start() reads and is port 0 before that.
    if (!kanbox.start({QStringLiteral("--refresh-token"), QStringLiteral("R1"), QStringLiteral("--client-id"),
                       QStringLiteral(""), QStringLiteral("--client-secret"), QStringLiteral("")}) ||
        !dropbox.start({QStringLiteral("--token"), QStringLiteral("T1")}) ||
        !gdocs.start({QStringLiteral("--seed"), seed.fileName()}))
        return 1;
    // Points the clients at the fakes: the three gdocs hosts share one service's URL and the three
    // Kanbox hosts share another.
    for (const char *name : {"MARLOW_GDOCS_LOGIN_HOST", "MARLOW_GDOCS_DOCUMENTS_HOST", "MARLOW_GDOCS_SPREADSHEETS_HOST"})
        qputenv(name, gdocs.url().toLatin1());
    for (const char *name : {"MARLOW_KANBOX_AUTH_HOST", "MARLOW_KANBOX_API_HOST", "MARLOW_KANBOX_UPLOAD_HOST"})
        qputenv(name, kanbox.url().toLatin1());
    qputenv("MARLOW_DROPBOX_API_HOST", dropbox.url().toLatin1());
    qputenv("MARLOW_DROPBOX_CONTENT_HOST", dropbox.url().toLatin1());
    // The Kanbox root gets two folders and three files of different sizes: a small JPEG, 5300
    // bytes of text and 2400000 bytes of video data.
    const QByteArray jpeg = encodedPicture(64, 48, QColor(210, 120, 60), "JPG");
    QDir().mkpath(kanbox.root() + QStringLiteral("/照片 Photos"));
    QDir().mkpath(kanbox.root() + QStringLiteral("/Work"));
    kanbox.put(QStringLiteral("lantern.jpg"), jpeg);
    kanbox.put(QStringLiteral("合同 contract.txt"), QByteArray(5300, 'c'));
    kanbox.put(QStringLiteral("talk.mp4"), QByteArray(2400000, 'v'));

    // fileServerSelect is the root of the navigation stack inside the window. The first picture is
    // taken once the window is exposed and a short pause has passed.
    Window window;
    auto *select = new fileServerSelect(&window);
    auto *stack = new NavigationController(select, &window);
    window.setRootViewController(stack);
    window.makeKeyAndVisible();
    QTest::qWaitForWindowExposed(&window);
    QTest::qWait(500);
    shots.save(window, QStringLiteral("cloud-add"));

    // Dropbox: a token the service refuses, as the form shows it.
    select->addKind(0);
    QTest::qWait(800);
    // The login form is reached through the modal navigation controller that addKind presented; if
    // either cast fails, the run ends with 1.
    auto *nav = qobject_cast<NavigationController *>(select->modalViewController());
    auto *login = nav ? qobject_cast<fileServerLogin *>(nav->topViewController()) : nullptr;
    if (!login)
        return 1;
    login->setValueByIdentifier(fileServerLogin::kUsername, QStringLiteral("robin@example.com"));
    QTest::qWait(300);
    shots.save(window, QStringLiteral("cloud-dropbox-login"));
    // The token goes in the password field. The wait ends when the form unlocks after the fake's
    // answer, or after 10 seconds, and the refused picture is taken after that.
    login->setValueByIdentifier(fileServerLogin::kPassword, QStringLiteral("expired-token"));
    login->onLogin();
    QTest::qWaitFor([&] { return !login->isLocked(); }, 10000);
    QTest::qWait(800);
    shots.save(window, QStringLiteral("cloud-dropbox-refused"));
    // Message boxes may be top-level widgets or children of the window, so both places are
    // searched and closed before the form is dismissed.
    for (QWidget *box : QApplication::topLevelWidgets())
        if (box->inherits("platform::MessageBox"))
            box->close();
    for (auto *box : window.findChildren<platform::MessageBox *>())
        box->close();
    login->dismissModalViewControllerAnimated(false);
    QTest::qWait(500);

    // Kanbox: the service's authorization page in the add page's web view.
    select->addKind(6);
    OAuthWebController *authorization = nullptr;
    bool loaded = false;
    // Polls until the modal stack's top is an OAuthWebController that has a web view.
    // authorization keeps the last value the poll saw, so a null after 10 seconds ends the run
    // with 1.
    QTest::qWaitFor(
        [&] {
            auto *pages = qobject_cast<NavigationController *>(select->modalViewController());
            authorization = pages ? qobject_cast<OAuthWebController *>(pages->topViewController()) : nullptr;
            return authorization && authorization->webView();
        },
        10000);
    if (!authorization)
        return 1;
    // loaded turns true only on a successful loadFinished that fires after this connect.
    QObject::connect(authorization->webView(), &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    QTest::qWaitFor([&] { return loaded; }, 15000);
    QTest::qWait(1500);
    shots.save(window, QStringLiteral("cloud-kanbox-auth"));
    authorization->CVCuser_onButton(OAuthWebController::kCancel);
    QTest::qWait(800);

    // A Kanbox account as the authorization page leaves it, then its folder.
    serverInfoCell record;
    record.server = QStringLiteral("kanbox");
    record.username = QStringLiteral("bob@kanbox.test");
    record.refreshToken = QStringLiteral("R1");
    record.sizeCount = qint64(5) << 30;
    record.sizeUsed = qint64(1) << 30;
    record.save();
    select->relist();
    select->browserOf(*select->logined[0])->getSizeStart();
    QTest::qWait(1500);
    shots.save(window, QStringLiteral("cloud-accounts"));
    // Waits until a fileServerkanbox is on top of the stack with no listing running (list_t 0) and
    // at least one group shown.
    select->openAccount(0);
    QTest::qWaitFor(
        [&] {
            auto *browser = qobject_cast<fileServerkanbox *>(stack->topViewController());
            return browser && browser->list_t == 0 && !browser->shownGroups().isEmpty();
        },
        15000);
    QTest::qWait(1500);
    shots.save(window, QStringLiteral("cloud-kanbox-folder"));
    // Pops back to the select page without animation before the Google account is added.
    stack->popViewControllerAnimated(false);
    QTest::qWait(500);

    // A Google Docs folder: its subfolder and documents of each type with their icons.
    serverInfoCell google;
    google.server = QStringLiteral("gdoc");
    google.username = QStringLiteral("bob@gmail.test");
    google.password = QStringLiteral("secret");
    google.save();
    select->relist();
    int row = 0;
    while (row < select->logined.size() && select->logined[row]->server != google.server)
        ++row;
    select->openAccount(row);
    fileServergdoc *docs = nullptr;
    QTest::qWaitFor(
        [&] {
            docs = qobject_cast<fileServergdoc *>(stack->topViewController());
            return docs && docs->list_t == 0 && !docs->shownGroups().isEmpty();
        },
        15000);
    if (!docs)
        return 1;
    // The root listing holds only the folder f1, so the first item of the first group opens it.
    // The wait needs more than one group, which the root's single folder cannot give.
    docs->user_openFolder(docs->shownGroups()[0][0]);
    QTest::qWaitFor([&] { return docs->list_t == 0 && docs->shownGroups().size() > 1; }, 15000);
    QTest::qWait(1500);
    shots.save(window, QStringLiteral("cloud-gdocs-folder"));
    fileInfo::setInstance(nullptr);
    return 0;
}
