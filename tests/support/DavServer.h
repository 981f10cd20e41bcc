#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real WebDAV server on loopback for one test: Apache httpd with mod_dav and mod_dir, as a
// stock installation has them (basic or digest authentication, optionally TLS with a
// certificate authority made for the occasion; every request logged with its Authorization
// header) or `rclone serve webdav`. Started by the constructor's caller with start(), stopped by the
// destructor whatever happened. Each account's files live in root()/<user>/.
class DavServer
{
public:
    enum Kind { Apache, ApacheTls, Rclone, ApacheDigest };

    explicit DavServer(Kind kind);
    ~DavServer();
    DavServer(const DavServer &) = delete;
    DavServer &operator=(const DavServer &) = delete;

    // Serves the user with that password; false (with why()) when the server did not come up.
    bool start(const QString &user, const QString &password);
    void stop();
    QString why() const { return m_why; }

    Kind kind() const { return m_kind; }
    int port() const { return m_port; }
    // The base URL template of an account: scheme, host, port and the DAV folder, ending in "/".
    QString urlTemplate() const;
    QString root() const;                    // the served folder
    QString userFolder() const;              // root()/<user>
    QString caFile() const;                  // the test authority's PEM (TLS only)
    // A file (its folders too) in the user's folder, owned by the server's user.
    QString put(const QString &relative, const QByteArray &content) const;
    QString mkdir(const QString &relative) const;
    bool exists(const QString &relative) const;
    QByteArray read(const QString &relative) const;
    // Apache's access log so far: one line per request, "METHOD path status auth=<header>".
    QByteArray accessLog() const;

    static QString kindName(Kind kind);

private:
    bool startApache();
    bool startRclone();
    bool makeCertificates();
    bool waitForPort(int milliseconds);
    void giveToServer(const QString &path) const;
    bool run(const QString &program, const QStringList &arguments);

    Kind m_kind;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_user;
    QString m_password;
    int m_port = 0;
    QString m_why;
};
