#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CustomizeViewController;
class QWidget;
class fileServerBase;
class serverInfoCell;

// The kinds of server account: their keys, names and icons, the add list, and the table of
// kind -> browser factory that the protocol clients fill at start-up (this folder never knows
// them).
namespace ServerKinds {

inline const QString kDropbox = QStringLiteral("dropbox");
inline const QString kGdoc = QStringLiteral("gdoc");
inline const QString kIdisk = QStringLiteral("idisk");
inline const QString kBoxnet = QStringLiteral("boxnet");
inline const QString kMydiskse = QStringLiteral("mydiskse");
inline const QString kWebdav = QStringLiteral("webdav");
inline const QString kFilesanywhere = QStringLiteral("filesanywhere");
inline const QString kKanbox = QStringLiteral("kanbox");

// The kinds offered for adding, in order.
QList<QString> addList();
// The name shown for a kind (a localized key); "" for an unknown kind.
QString shownName(const QString &kind);
QString icon(const QString &kind); // "<kind>.png"

// Makes the browser of a record's kind, with the record's credentials and settings, owned by
// the parent widget; null when no client registered the kind.
using Factory = std::function<fileServerBase *(const serverInfoCell &record, QWidget *parent)>;
void registerFactory(const QString &kind, Factory factory);
bool hasFactory(const QString &kind);
void clearFactories(); // for tests

// A kind added through a page of its own (Kanbox's authorization page) instead of the login
// form; the page reports "logined" to its custDelegate.
using AddPage = std::function<CustomizeViewController *(std::shared_ptr<serverInfoCell> record)>;
void registerAddPage(const QString &kind, AddPage page);
AddPage addPage(const QString &kind); // empty when the kind uses the login form
// A kind whose password field takes something else (Dropbox's access token): its placeholder.
void registerPasswordNote(const QString &kind, const QString &note);
QString passwordNote(const QString &kind); // "" when none

// The record's browser: made by its kind's factory, given the credentials and the temporary
// folder "<home>/tmp/server_<tag>/", kept in the record; null when the kind has no client.
fileServerBase *makeServerCon(serverInfoCell &record, QWidget *parent);

// "%d GB", "%d MB", "%d KB" or "%d bytes" (localized word), divisions truncated.
QString formatSize(qint64 bytes);

} // namespace ServerKinds
