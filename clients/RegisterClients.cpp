/*
 * Registers one browser factory per WebDAV server kind; each builds a fileServerwebdav with a
 * title and address chosen by kind. The generic WebDAV kind takes its address from the stored
 * server record. Each hosted kind takes its preset address, which a setting named after that kind
 * can override.
 */
#include "clients/RegisterClients.h"

#include "catalog/serverInfoCell.h"
#include "clients/fileServerwebdav.h"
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
    static const QHash<QString, Preset> table = {
        {ServerKinds::kBoxnet, {"box.net", "https://dav.box.com/dav/"}},
        {ServerKinds::kMydiskse, {"mydisk.se", "https://mydisk.se/"}},
        {ServerKinds::kIdisk, {"iDisk", "https://idisk.me.com/"}},
        {ServerKinds::kFilesanywhere, {"filesanywhere", "https://webfolders.filesanywhere.com/"}},
    };
    return table;
}

// Filled with the kind to form the setting key that overrides that kind's preset address.
const QString kUrlSetting = QStringLiteral("%1Url");
const QString kNibPhone = QStringLiteral("CustomizeViewController");
const QString kNibTablet = QStringLiteral("CustomizeViewControlleriPad");
} // namespace

QString webdavPresetUrl(const QString &kind)
{
    const auto found = presets().constFind(kind);
    if (found == presets().cend())
        return QStringLiteral("");
    // A kind missing from the table gets an empty address. A listed kind gets the stored setting,
    // falling back to the table's address.
    return Settings::value(kUrlSetting.arg(kind), QString::fromLatin1(found->url));
}

QString webdavTitle(const QString &kind)
{
    const auto found = presets().constFind(kind);
    return found == presets().cend() ? QStringLiteral("WebDAV") : QString::fromLatin1(found->title);
}

void registerClients()
{
    for (const QString &kind : {ServerKinds::kWebdav, ServerKinds::kBoxnet, ServerKinds::kMydiskse,
                                ServerKinds::kIdisk, ServerKinds::kFilesanywhere}) {
        // The kind is captured by value, so each factory keeps its own kind after the loop ends.
        ServerKinds::registerFactory(kind, [kind](const serverInfoCell &record, QWidget *parent) -> fileServerBase * {
            auto *browser = new fileServerwebdav(parent);
            browser->setNibName(platform::Idiom::isTablet() ? kNibTablet : kNibPhone);
            browser->title = webdavTitle(kind);
            browser->setServerUrl(kind == ServerKinds::kWebdav ? record.path : webdavPresetUrl(kind));
            return browser;
        });
    }
}
