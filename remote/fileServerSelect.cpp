/*
 * Servers tab: a two-section table. The first section lists the accounts stored in the catalog
 * (logined), the second one row per kind that can be added (servers). Each account row is a
 * fileServerTVCell made once per record and kept out of the table's reuse. The record's browser
 * (con) is made on first need and pushed when the row is tapped. A kind row opens the kind's own
 * add page or a fileServerLogin. A record joins logined only on Logined or a successful login, and
 * a browser whose record never joined is deleted with its page.
 */
#include "remote/fileServerSelect.h"

#include "catalog/fileInfo.h"
#include "catalog/serverInfoCell.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/SystemLog.h"
#include "platform/ui/Idiom.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "remote/ServerKinds.h"
#include "remote/fileServerBase.h"
#include "remote/fileServerLogin.h"
#include "remote/fileServerTVCell.h"
#include "ui/CustomizeObj.h"

using namespace platform;

const QString fileServerSelect::kIdentifier = QStringLiteral("fileServerSelect");
const QString fileServerSelect::kListIdentifier = QStringLiteral("serverList");
const QString fileServerSelect::kKindReuse = QStringLiteral("serverKind");
const QString fileServerSelect::kLaterText = QStringLiteral("This comes in a later version.");

namespace {
const QString kServers = QStringLiteral("Servers");
const QString kTabPicture = QStringLiteral("serverICO.png");
const QString kBackgroundTablet = QStringLiteral("backround01ipad.png");
const QString kBackgroundPhone = QStringLiteral("backroundiPhone.png");
const QString kTagPattern = QStringLiteral("%1");
constexpr double kRowHeightTablet = 60;
constexpr double kRowHeightPhone = 45;
constexpr int kAccounts = 0;
constexpr int kKinds = 1;
constexpr int kGroupedStyle = 1;
} // namespace

fileServerSelect::fileServerSelect(QWidget *parent) : CustomizeViewController(parent)
{
    setObjectName(kIdentifier);
    setTitle(localizedString(kServers));
    navigationItem()->setTitle(localizedString(kServers));
    tabBarItem()->setImage(Images::resourceImage(kTabPicture));
    // Each kind gets a bare record with only server set. It serves as that row's label and icon
    // key.
    for (const QString &kind : ServerKinds::addList()) {
        auto record = std::make_shared<serverInfoCell>();
        record->server = kind;
        servers.append(record);
    }
}

fileServerSelect::~fileServerSelect() = default;

void fileServerSelect::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    m_background = new ImageView(Images::resourceImage(Idiom::isTablet() ? kBackgroundTablet : kBackgroundPhone), view());
    m_background->setObjectName(fileServerBase::kBackground);
    m_background->setContentMode(ImageView::ScaleAspectFill);
    m_background->setGeometry(view()->rect());
    m_list = new TableView(kGroupedStyle, view());
    m_list->setObjectName(kListIdentifier);
    m_list->setBackgroundColor(Qt::transparent);
    m_list->setDataSource(this);
    m_list->setDelegate(this);
    m_list->setGeometry(view()->rect());
    relist();
}

void fileServerSelect::resizeEvent(QResizeEvent *event)
{
    CustomizeViewController::resizeEvent(event);
    if (m_list)
        m_list->setGeometry(view()->rect());
    if (m_background)
        m_background->setGeometry(view()->rect());
}

void fileServerSelect::relist()
{
    // The previous records' cells and browsers are deleted later. The list is then reread from the
    // catalog, and tags are the indices "0", "1" and so on.
    for (const auto &record : std::as_const(logined)) {
        if (record->cell)
            record->cell->deleteLater();
        if (record->con)
            record->con->deleteLater();
    }
    logined.clear();
    if (fileInfo *catalog = fileInfo::instance())
        catalog->serverList(logined);
    for (int i = 0; i < logined.size(); ++i) {
        logined[i]->tag = kTagPattern.arg(i);
        makeCell(*logined[i]);
    }
    if (m_list)
        m_list->reloadData();
}

int fileServerSelect::testServer(const serverInfoCell &record) const
{
    // Duplicates are matched on kind, user name and path together.
    for (const auto &listed : logined)
        if (listed->server == record.server && listed->username == record.username && listed->path == record.path)
            return 1;
    return 0;
}

void fileServerSelect::makeCell(serverInfoCell &record)
{
    auto *cell = new fileServerTVCell(record, this);
    cell->hide();
    // Kept outside the table so reuse never takes it. The cell becomes the browser's delegate so
    // it hears that account's messages.
    cell->setKeptOutsideTable(true);
    cell->delegate = this;
    record.cell = cell;
    if (auto *browser = qobject_cast<fileServerBase *>(record.con.data()))
        browser->addDelegate(cell);
}

void fileServerSelect::serverRelist()
{
    if (m_list)
        m_list->reloadData();
}

fileServerBase *fileServerSelect::browserOf(serverInfoCell &record)
{
    if (auto *browser = qobject_cast<fileServerBase *>(record.con.data()))
        return browser;
    // Makes the browser on first need; a null result means the kind has none.
    return ServerKinds::makeServerCon(record, this);
}

void fileServerSelect::viewDidAppear(bool animated)
{
    CustomizeViewController::viewDidAppear(animated);
    // Each appearance starts a size query on every account, making browsers where needed.
    for (const auto &record : std::as_const(logined))
        if (fileServerBase *browser = browserOf(*record))
            browser->getSizeStart();
}

void fileServerSelect::openAccount(int row)
{
    if (row < 0 || row >= logined.size())
        return;
    fileServerBase *browser = browserOf(*logined[row]);
    if (!browser) {
        CVCShowMsg(QString(), localizedString(kLaterText));
        return;
    }
    // The outer stack if one was given, else this screen's own. The browser keeps it as pustNav,
    // and viewWillAppear uses it to hide that stack's bar.
    NavigationController *stack = pustNav ? pustNav.data() : navigationController();
    browser->pustNav = stack;
    browser->menuAtView = menuAtView ? menuAtView.data() : view();
    if (stack)
        stack->pushViewController(browser, true);
}

void fileServerSelect::addKind(int row)
{
    if (row < 0 || row >= servers.size())
        return;
    auto record = std::make_shared<serverInfoCell>();
    record->server = servers[row]->server;
    // The tag is the index the record would take if added.
    record->tag = kTagPattern.arg(logined.size());
    // The browser is made first. A kind without one stops here with the later-version message.
    if (!ServerKinds::makeServerCon(*record, this)) {
        CVCShowMsg(QString(), localizedString(kLaterText));
        return;
    }
    if (const ServerKinds::AddPage page = ServerKinds::addPage(record->server)) {
        CustomizeViewController *controller = page(record);
        controller->custDelegate = this;
        m_addPages.insert(controller, record);
        QPointer<QObject> browser = record->con;
        // When the page goes, its entry is dropped. The browser is deleted too unless the record
        // has joined logined.
        connect(controller, &QObject::destroyed, this, [this, controller, browser, record] {
            m_addPages.remove(controller);
            if (browser && !logined.contains(record))
                browser->deleteLater();
        });
        presentModalViewController(new NavigationController(controller), true);
        return;
    }
    auto *login = new fileServerLogin(record);
    login->owner = this;
    // The browser of an account that never logged in goes with its form.
    QPointer<QObject> browser = record->con;
    connect(login, &QObject::destroyed, this, [this, browser, record] {
        if (browser && !logined.contains(record))
            browser->deleteLater();
    });
    presentModalViewController(new NavigationController(login), true);
}

int fileServerSelect::onEnterDone(DlgCommonEnter *form)
{
    auto *login = qobject_cast<fileServerLogin *>(form);
    if (!login)
        return 1;
    const std::shared_ptr<serverInfoCell> record = login->m_record;
    // A login that ended well gets its cell, then its row at the end of the accounts section.
    makeCell(*record);
    logined.append(record);
    if (m_list)
        m_list->reloadData();
    return 1;
}

void fileServerSelect::CustomizeViewControllerOnCommand(CustomizeViewController *controller, ScreenCommand command)
{
    if (command != ScreenCommand::Logined)
        return;
    // An unknown page yields no record. A record that matches an existing account is ignored.
    const std::shared_ptr<serverInfoCell> record = m_addPages.value(controller);
    if (!record || testServer(*record))
        return;
    makeCell(*record);
    logined.append(record);
    if (m_list)
        m_list->reloadData();
}

int fileServerSelect::onEnterCancel(DlgCommonEnter *)
{
    return 1;
}

void fileServerSelect::logout(int row)
{
    if (row < 0 || row >= logined.size())
        return;
    // The record leaves logined before the table deletes the row, so the row count the table asks
    // for already excludes it.
    const std::shared_ptr<serverInfoCell> record = logined.takeAt(row);
    record->deleteThis();
    if (m_list)
        m_list->deleteRowsAtIndexPaths({IndexPath{kAccounts, row}}, TableView::Fade);
    if (record->cell)
        record->cell->deleteLater();
    if (record->con)
        record->con->deleteLater();
}

void fileServerSelect::CustomizeCellOnButton(CustomizeCell *cell, CustomizeObj *obj)
{
    if (obj->identifier != fileServerTVCell::kLogout)
        return;
    // The pressed cell is found by comparing it with each record's cell.
    for (int row = 0; row < logined.size(); ++row)
        if (logined[row]->cell == cell)
            return logout(row);
}

// ---------------------------------------------------------------- table

int fileServerSelect::numberOfSectionsInTableView(TableView *)
{
    return 2;
}

int fileServerSelect::numberOfRowsInSection(TableView *, int section)
{
    return section == kAccounts ? int(logined.size()) : int(servers.size());
}

TableViewCell *fileServerSelect::cellForRowAtIndexPath(TableView *table, const IndexPath &path)
{
    if (path.section == kAccounts) {
        if (path.row < 0 || path.row >= logined.size())
            return nullptr;
        serverInfoCell &record = *logined[path.row];
        if (!record.cell)
            makeCell(record);
        // Null when the record's cell is not a fileServerTVCell.
        return static_cast<TableViewCell *>(qobject_cast<fileServerTVCell *>(record.cell.data()));
    }
    // Kind rows are reused under kKindReuse. Text and icon are rewritten for the row, and the
    // accessory is reset.
    TableViewCell *cell = table->dequeueReusableCellWithIdentifier(kKindReuse);
    if (!cell)
        cell = new TableViewCell(TableViewCell::Default, kKindReuse);
    if (path.row >= 0 && path.row < servers.size()) {
        const QString kind = servers[path.row]->server;
        cell->textLabel()->setText(localizedString(ServerKinds::shownName(kind)));
        cell->imageView()->setImage(Images::resourceImage(ServerKinds::icon(kind)));
    }
    cell->setAccessoryType(TableViewCell::AccessoryNone);
    return cell;
}

double fileServerSelect::heightForRowAtIndexPath(TableView *, const IndexPath &)
{
    return Idiom::isTablet() ? kRowHeightTablet : kRowHeightPhone;
}

void fileServerSelect::didSelectRowAtIndexPath(TableView *table, const IndexPath &path)
{
    // The highlight is dropped at once. Account rows open the account, and kind rows start adding
    // one.
    table->deselectRowAtIndexPath(path, false);
    if (path.section == kAccounts)
        openAccount(path.row);
    else
        addKind(path.row);
}
