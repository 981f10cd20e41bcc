/*
 * Fills the ServerKinds registry with a browser factory for each kind. The plain WebDAV kind and
 * the four hosted presets share one factory that differs only in title and address. Kanbox gets an
 * authorization page in place of the login form, and Dropbox a placeholder for its password field.
 */
#include "remote/RegisterClients.h"

#include "catalog/serverInfoCell.h"
#include "remote/OAuthWebController.h"
#include "remote/fileServerdropbox.h"
#include "remote/fileServergdoc.h"
#include "remote/fileServerkanbox.h"
#include "remote/fileServerwebdav.h"
#include "platform/Settings.h"
#include "platform/ui/Idiom.h"
#include "remote/ServerKinds.h"

#include <QHash>

namespace {
struct Preset {
    const char *title;
    const char *url;
};

// The hosted services' WebDAV addresses; each can be changed by its setting.
const QHash<QString, Preset> &presets()
{
    // Built once, on the first call; both lookups below read it.
    static const QHash<QString, Preset> table = {
        {ServerKinds::kBoxnet, {"box.net", "https://dav.box.com/dav/"}},
        {ServerKinds::kMydiskse, {"mydisk.se", "https://mydisk.se/"}},
        {ServerKinds::kIdisk, {"iDisk", "https://idisk.me.com/"}},
        {ServerKinds::kFilesanywhere, {"filesanywhere", "https://webfolders.filesanywhere.com/"}},
    };
    return table;
}

// The setting key of a preset's address, e.g. kind "boxnet" gives "boxnetUrl".
const QString kUrlSetting = QStringLiteral("%1Url");
const QString kNibPhone = QStringLiteral("CustomizeViewController");
const QString kNibTablet = QStringLiteral("CustomizeViewControlleriPad");
} // namespace

QString webdavPresetUrl(const QString &kind)
{
    const auto found = presets().constFind(kind);
    if (found == presets().cend())
        return QStringLiteral("");
    return Settings::value(kUrlSetting.arg(kind), QString::fromLatin1(found->url));
}

QString webdavTitle(const QString &kind)
{
    const auto found = presets().constFind(kind);
    // Any kind not in the table, the plain kWebdav included, is titled "WebDAV".
    return found == presets().cend() ? QStringLiteral("WebDAV") : QString::fromLatin1(found->title);
}

namespace {
QString nibName()
{
    // Read each time a browser is made, not once at registration.
    return platform::Idiom::isTablet() ? kNibTablet : kNibPhone;
}

void registerCloudClients()
{
    ServerKinds::registerFactory(ServerKinds::kKanbox, [](const serverInfoCell &record, QWidget *parent) -> fileServerBase * {
        auto *browser = new fileServerkanbox(parent);
        browser->setNibName(nibName());
        // The saved code and tokens come from the record, so a stored Kanbox account starts with
        // its credentials.
        browser->authorizationCode = record.authorizationCode;
        browser->accessToken = record.accessToken;
        browser->refreshToken = record.refreshToken;
        return browser;
    });
    ServerKinds::registerAddPage(ServerKinds::kKanbox, [](std::shared_ptr<serverInfoCell> record) {
        // The cast gives the lambda the return type AddPage expects.
        return static_cast<CustomizeViewController *>(new OAuthWebController(std::move(record)));
    });
    ServerKinds::registerFactory(ServerKinds::kGdoc, [](const serverInfoCell &, QWidget *parent) -> fileServerBase * {
        auto *browser = new fileServergdoc(parent);
        browser->setNibName(nibName());
        return browser;
    });
    ServerKinds::registerFactory(ServerKinds::kDropbox, [](const serverInfoCell &, QWidget *parent) -> fileServerBase * {
        auto *browser = new fileServerdropbox(parent);
        browser->setNibName(nibName());
        return browser;
    });
    ServerKinds::registerPasswordNote(ServerKinds::kDropbox,
                                      QStringLiteral("Dropbox access token"));
}
} // namespace

void registerClients()
{
    // kind is captured by value so each of the five lambdas knows its own kind.
    for (const QString &kind : {ServerKinds::kWebdav, ServerKinds::kBoxnet, ServerKinds::kMydiskse,
                                ServerKinds::kIdisk, ServerKinds::kFilesanywhere}) {
        ServerKinds::registerFactory(kind, [kind](const serverInfoCell &record, QWidget *parent) -> fileServerBase * {
            auto *browser = new fileServerwebdav(parent);
            browser->setNibName(platform::Idiom::isTablet() ? kNibTablet : kNibPhone);
            browser->title = webdavTitle(kind);
            // Only the plain kind takes the address the user typed; a preset ignores record.path
            // and uses its table or setting address.
            browser->setServerUrl(kind == ServerKinds::kWebdav ? record.path : webdavPresetUrl(kind));
            return browser;
        });
    }
    // No kind is registered both here and in registerCloudClients, so the order of the two does
    // not matter.
    registerCloudClients();
}
