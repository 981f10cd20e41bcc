#pragma once

#include <QString>

// Fills the server list's kind -> browser table with the clients of this folder; the
// application calls it once at start-up.
void registerClients();

// The base URL template of a WebDAV preset kind: the setting "<kind>Url", else our default;
// "" for a kind that is not a preset.
QString webdavPresetUrl(const QString &kind);
// The navigation title of a WebDAV kind.
QString webdavTitle(const QString &kind);
