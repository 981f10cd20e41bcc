// The README's pictures of the Servers tab: the tab with an Apache account, the login form, the
// account's folder, its pull note, a row's menu and edit mode, in the idiom of MARLOW_IDIOM,
// written to the folder given. Run under Xvfb by tools/screenshots-servers.sh.
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "remote/RegisterClients.h"
#include "remote/fileServerwebdav.h"
#include "platform/Paths.h"
#include "platform/ui/ActionMenu.h"
#include "platform/ui/Button.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "remote/fileServerLogin.h"
#include "remote/fileServerSelect.h"
#include "support/DavServer.h"
#include "support/Pictures.h"
#include "support/ShotSession.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

int main(int argc, char **argv)
{
    // argv[1] is the output folder; without it the program exits with 2.
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ShotSession shots(QString::fromLocal8Bit(argv[1]));
    registerClients();

    DavServer dav(DavServer::Apache);
    // Exit code 1 means the server did not start, no login form was found or no browser was on
    // top.
    if (!dav.start(QStringLiteral("robin"), QStringLiteral("demo"))) {
        qWarning("%s", qPrintable(dav.why()));
        return 1;
    }
    // One folder name is not ASCII, so the shots show how such a name is drawn.
    for (const char *folder : {"Holiday 2024", "Projects", "Zhōngwén 中文"})
        dav.mkdir(QString::fromUtf8(folder));
    const QByteArray jpeg = encodedPicture(64, 48, QColor(70, 130, 180), "JPG");
    dav.put(QStringLiteral("harbour.jpg"), jpeg);
    dav.put(QStringLiteral("sunset.jpg"), jpeg);
    // The files are given different sizes, so the listing shows a range of sizes.
    dav.put(QStringLiteral("Reading list.txt"), QByteArray(3200, 'r'));
    dav.put(QStringLiteral("budget.xlsx"), QByteArray(18000, 'b'));
    dav.put(QStringLiteral("song.mp3"), QByteArray(4200000, 's'));

    Window window;
    auto *select = new fileServerSelect(&window);
    auto *stack = new NavigationController(select, &window);
    window.setRootViewController(stack);
    window.makeKeyAndVisible();
    QTest::qWaitForWindowExposed(&window);
    QTest::qWait(500);

    // The login form, filled in as a user would.
    select->addKind(4);
    QTest::qWait(800);
    // The form is looked for as the top screen of the modal navigation controller that addKind
    // presented.
    auto *nav = qobject_cast<NavigationController *>(select->modalViewController());
    auto *login = nav ? qobject_cast<fileServerLogin *>(nav->topViewController()) : nullptr;
    if (!login)
        return 1;
    login->setValueByIdentifier(fileServerLogin::kUrl, dav.urlTemplate());
    login->setValueByIdentifier(fileServerLogin::kUsername, QStringLiteral("Robin"));
    login->setValueByIdentifier(fileServerLogin::kPassword, QStringLiteral("demo"));
    QTest::qWait(300);
    shots.save(window, QStringLiteral("servers-login"));
    login->onLogin();
    // This waits up to 15 seconds for the account to reach the list of logged-in accounts before
    // the "servers" shot is taken.
    QTest::qWaitFor([&] { return select->logined.size() == 1; }, 15000);
    QTest::qWait(800);
    shots.save(window, QStringLiteral("servers"));

    // This opens the first account and waits until its browser is on top, done listing and showing
    // at least one group.
    select->openAccount(0);
    QTest::qWaitFor(
        [&] {
            auto *browser = qobject_cast<fileServerwebdav *>(stack->topViewController());
            return browser && browser->list_t == 0 && !browser->shownGroups().isEmpty();
        },
        15000);
    QTest::qWait(800);
    shots.save(window, QStringLiteral("servers-folder"));

    // The pull-to-refresh note, the row menu, and edit mode with a selection.
    auto *browser = qobject_cast<fileServerwebdav *>(stack->topViewController());
    if (!browser)
        return 1;
    // The browser is moved to an offset of -100 for the pull shot, then set back to 0 before the
    // row menu.
    browser->pullMoved(-100);
    QTest::qWait(300);
    shots.save(window, QStringLiteral("servers-pull"));
    browser->pullMoved(0);
    const auto &groups = browser->shownGroups();
    // The row of "Reading list.txt" is found by name, and its detail button is acted on through
    // the accessory handler with that section and row.
    for (int section = 0; section < groups.size(); ++section)
        for (int row = 0; row < groups[section].size(); ++row)
            if (groups[section][row]->fullName == QStringLiteral("Reading list.txt"))
                browser->accessoryButtonTappedForRowWithIndexPath(browser->tableView(), IndexPath{section, row});
    QTest::qWait(600);
    shots.save(window, QStringLiteral("servers-rowmenu"));
    // The row menu is closed through its last button before edit mode is entered.
    for (Overlay *overlay : Overlay::overlaysOf(&window))
        if (auto *menu = qobject_cast<ActionMenu *>(overlay))
            menu->buttonAtIndex(menu->numberOfEntries() - 1)->click(); // Cancel
    QTest::qWait(600);
    browser->toEditMode();
    // The .jpg items are marked selected directly. Then the current style is applied again and
    // updateButton() is called, so the shown rows and toolbar can reflect that selection.
    for (const auto &group : browser->shownGroups())
        for (const auto &item : group)
            if (item->fullName.endsWith(QStringLiteral(".jpg")))
                item->sel_t = 1;
    browser->setListStyle(browser->listStyle);
    browser->updateButton();
    QTest::qWait(500);
    shots.save(window, QStringLiteral("servers-edit"));
    // The shared catalog instance is cleared before the window and application are destroyed.
    fileInfo::setInstance(nullptr);
    return 0;
}
