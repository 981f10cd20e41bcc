/*
 * Starts a WebDAV server on loopback as a child process, using a temporary folder of its own, and
 * gives tests helpers to place and read the files it serves. start() records the account, makes
 * the user's folder, picks a free port and then branches. For Apache it writes a password or
 * digest file, optional openssl certificates and a generated httpd.conf. For rclone it builds a
 * command line. Both branches end in waitForPort(), which polls until the port accepts connections
 * or the child dies, leaving the reason in m_why. stop(), which the destructor also calls, ends
 * the child.
 */
#include "support/DavServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {
// Folder that every generated LoadModule line takes mod_<name>.so from.
const char *const kModules = "/usr/lib/apache2/modules";
// Apache refuses to serve as root; its children run as this user, which owns the files.
const char *const kServerUser = "www-data";
// Time limit that both start branches pass to waitForPort().
constexpr int kStartMilliseconds = 10000;

// Listening on port 0 makes the system choose an unused loopback port. The probe closes when it
// leaves scope, so the number it returns is no longer held by this process.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

// m_dir is created by its member initializer before this body runs. These flags give the owner all
// rights and give group and others read and traverse, which lets the server user enter the folder.
DavServer::DavServer(Kind kind) : m_kind(kind)
{
    // Apache's children must reach the files through the temporary folder.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

// Ends any child that is still running, so the server never outlives this object.
DavServer::~DavServer()
{
    stop();
}

// Each enumerator has a case. The empty string after the switch is reached only for a value
// outside the enum.
QString DavServer::kindName(Kind kind)
{
    switch (kind) {
    case Apache: return QStringLiteral("Apache");
    case ApacheTls: return QStringLiteral("ApacheTls");
    case Rclone: return QStringLiteral("Rclone");
    case ApacheDigest: return QStringLiteral("ApacheDigest");
    }
    return QString();
}

// Apache aliases /dav to this folder, and rclone serves it as "/".
QString DavServer::root() const
{
    return m_dir.path() + QStringLiteral("/served");
}

// m_user is empty until start() sets it, so before then this is root() followed by a slash.
QString DavServer::userFolder() const
{
    return root() + QLatin1Char('/') + m_user;
}

// makeCertificates() writes this file only for ApacheTls.
QString DavServer::caFile() const
{
    return m_dir.path() + QStringLiteral("/ca.pem");
}

QString DavServer::urlTemplate() const
{
    const QString scheme = m_kind == ApacheTls ? QStringLiteral("https") : QStringLiteral("http");
    const QString folder = m_kind == Rclone ? QStringLiteral("/") : QStringLiteral("/dav/");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(folder);
}

// Chowns the path to www-data's uid and gid. It does nothing for rclone, which runs as this
// process's user, or when not running as root, because only root may change an owner. A missing
// user or a failed chown leaves the path unchanged.
void DavServer::giveToServer(const QString &path) const
{
    if (m_kind == Rclone || geteuid() != 0)
        return;
    const passwd *user = getpwnam(kServerUser);
    if (!user)
        return;
    if (chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) != 0)
        return;
}

QString DavServer::put(const QString &relative, const QByteArray &content) const
{
    // Returns the full path even when the file could not be opened and nothing was written.
    const QString full = userFolder() + QLatin1Char('/') + relative;
    QString folder = QFileInfo(full).absolutePath();
    QDir().mkpath(folder);
    // Walks upward from the file's folder while the path still starts with userFolder(). For
    // "a/b/c.txt" this chowns a/b, then a, then the user folder, and stops at root(), whose
    // shorter path fails the prefix test.
    for (; folder.startsWith(userFolder()); folder = QFileInfo(folder).absolutePath())
        giveToServer(folder);
    QFile file(full);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    file.close();
    giveToServer(full);
    return full;
}

QString DavServer::mkdir(const QString &relative) const
{
    const QString full = userFolder() + QLatin1Char('/') + relative;
    QDir().mkpath(full);
    // Same upward walk as put(), except that it starts with the new folder itself.
    for (QString folder = full; folder.startsWith(userFolder()); folder = QFileInfo(folder).absolutePath())
        giveToServer(folder);
    return full;
}

bool DavServer::exists(const QString &relative) const
{
    // Also true for a folder.
    return QFileInfo::exists(userFolder() + QLatin1Char('/') + relative);
}

// Only Apache writes access.log, through CustomLog. Under rclone, or before any request, the
// result is empty bytes.
QByteArray DavServer::accessLog() const
{
    QFile file(m_dir.path() + QStringLiteral("/access.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray DavServer::read(const QString &relative) const
{
    QFile file(userFolder() + QLatin1Char('/') + relative);
    // Empty bytes for a missing or unreadable file as well, which cannot be told apart from an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a helper to completion with its stdout and stderr merged. It fails if the helper takes
// longer than 30 s or exits nonzero, and then stores the program name and its output in m_why.
bool DavServer::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        m_why = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

// Call this before using urlTemplate() or port(). The port is chosen before branching because both
// the Apache config and the rclone command line embed it.
bool DavServer::start(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
    QDir().mkpath(userFolder());
    giveToServer(root());
    giveToServer(userFolder());
    m_port = freePort();
    return m_kind == Rclone ? startRclone() : startApache();
}

bool DavServer::makeCertificates()
{
    const QString d = m_dir.path() + QLatin1Char('/');
    const QString ext = d + QStringLiteral("san.cnf");
    QFile san(ext);
    if (!san.open(QIODevice::WriteOnly))
        return false;
    san.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    san.close();
    const QString openssl = QStringLiteral("openssl");
    return run(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                         "-keyout", d + "ca.key", "-out", d + "ca.pem", "-days", "2", "-subj",
                         "/CN=Marlow Test Authority"})
        && run(openssl, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                         d + "server.key", "-out", d + "server.csr", "-subj", "/CN=127.0.0.1"})
        && run(openssl, {"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
                         "-CAcreateserial", "-out", d + "server.pem", "-days", "2", "-extfile", ext});
}

// Writes the credentials, the optional certificates, the lock folder and httpd.conf into m_dir,
// then runs apache2 with that configuration and waits for the port.
bool DavServer::startApache()
{
    const QString d = m_dir.path();
    const bool digest = m_kind == ApacheDigest;
    const QString realm = QStringLiteral("Marlow test");
    if (digest) {
        // htdigest only asks on a terminal: the line is user:realm:MD5(user:realm:password).
        QFile users(d + "/htdigest");
        if (!users.open(QIODevice::WriteOnly))
            return false;
        // For user "u" and password "p", the hash is taken over "u:" + realm + ":p". The realm has
        // to equal the AuthName written below, or digest logins fail.
        const QByteArray hash = QCryptographicHash::hash((m_user + ':' + realm + ':' + m_password).toUtf8(),
                                                         QCryptographicHash::Md5).toHex();
        users.write((m_user + ':' + realm + ':').toUtf8() + hash + '\n');
    } else if (!run(QStringLiteral("htpasswd"), {"-b", "-c", "-B", "-C", "4", d + "/htpasswd", m_user, m_password})) {
        return false;
    }
    if (m_kind == ApacheTls && !makeCertificates())
        return false;
    // DavLockDB keeps its database here, so the folder is given to the server user so that the
    // children can create it.
    QDir().mkpath(d + "/lock");
    giveToServer(d + "/lock");
    QString conf;
    const QString mods = QString::fromLatin1(kModules);
    // Each name becomes a line such as "LoadModule dav_module <kModules>/mod_dav.so".
    for (const char *module : {"mpm_event", "authz_core", "authn_core", "authn_file", "auth_basic", "auth_digest",
                               "authz_user", "dav", "dav_fs", "alias", "dir"})
        conf += QStringLiteral("LoadModule %1_module %2/mod_%1.so\n").arg(QString::fromLatin1(module), mods);
    conf += QStringLiteral("ServerName 127.0.0.1\nListen 127.0.0.1:%1\n").arg(m_port);
    conf += QStringLiteral("PidFile %1/httpd.pid\nErrorLog %1/error.log\nLogLevel warn\n").arg(d);
    // Logs the request line, the final status (%>s) and the raw Authorization header. This is the
    // line format accessLog() returns.
    conf += QStringLiteral("LogFormat \"%r %>s auth=%{Authorization}i\" marlow\nCustomLog %1/access.log marlow\n").arg(d);
    // As a stock installation: a folder asked for without its slash is redirected.
    conf += QStringLiteral("DirectorySlash On\n");
    conf += QStringLiteral("User %1\nGroup %1\n").arg(QString::fromLatin1(kServerUser));
    // One process starts with 16 threads. ServerLimit 2 times 16 threads gives the 32 workers
    // allowed at most.
    conf += QStringLiteral("StartServers 1\nThreadsPerChild 16\nMaxRequestWorkers 32\nServerLimit 2\n");
    // In Apache, a LimitRequestBody of 0 means the upload size is unlimited.
    conf += QStringLiteral("Timeout 60\nKeepAlive On\nLimitRequestBody 0\n");
    conf += QStringLiteral("DavLockDB %1/lock/DavLock\n").arg(d);
    if (m_kind == ApacheTls) {
        conf += QStringLiteral("LoadModule ssl_module %1/mod_ssl.so\nLoadModule socache_shmcb_module "
                               "%1/mod_socache_shmcb.so\n")
                    .arg(mods);
        conf += QStringLiteral("SSLEngine on\nSSLCertificateFile %1/server.pem\nSSLCertificateKeyFile "
                               "%1/server.key\nSSLSessionCache none\n")
                    .arg(d);
    }
    // /dav maps onto root(), so the user's files are reached as /dav/<user>/. Require valid-user
    // means every request inside needs one of the listed credentials.
    if (digest)
        conf += QStringLiteral("Alias /dav %1\n<Directory %1>\n  Dav On\n  AuthType Digest\n  AuthName \"%3\"\n"
                               "  AuthDigestProvider file\n  AuthUserFile %2/htdigest\n  Require valid-user\n</Directory>\n")
                    .arg(root(), d, realm);
    else
        conf += QStringLiteral("Alias /dav %1\n<Directory %1>\n  Dav On\n  AuthType Basic\n  AuthName \"%3\"\n"
                               "  AuthUserFile %2/htpasswd\n  Require valid-user\n</Directory>\n")
                    .arg(root(), d, realm);
    QFile file(d + "/httpd.conf");
    if (!file.open(QIODevice::WriteOnly)) {
        m_why = QStringLiteral("cannot write httpd.conf");
        return false;
    }
    file.write(conf.toUtf8());
    file.close();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // -DFOREGROUND keeps apache2 from detaching, so QProcess tracks the real server, and stop()
    // can signal it and waitForPort() can see it exit.
    m_process->start(QStringLiteral("/usr/sbin/apache2"), {"-f", d + "/httpd.conf", "-DFOREGROUND"});
    return waitForPort(kStartMilliseconds);
}

bool DavServer::startRclone()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points rclone at a config path inside the temporary folder instead of the user's own.
    env.insert(QStringLiteral("RCLONE_CONFIG"), m_dir.path() + QStringLiteral("/rclone.conf"));
    m_process->setProcessEnvironment(env);
    // The tests put files straight into the folder: no directory cache may hide them.
    m_process->start(QStringLiteral("rclone"),
                     {"serve", "webdav", root(), "--addr", QStringLiteral("127.0.0.1:%1").arg(m_port), "--user",
                      m_user, "--pass", m_password, "--log-level", "ERROR", "--dir-cache-time", "0s", "--poll-interval", "0"});
    return waitForPort(kStartMilliseconds);
}

// Each round first waits 20 ms to see whether the child has ended. If it has, the child's output
// and Apache's error.log go into m_why and the call fails. Otherwise it tries a TCP connection for
// up to 200 ms. A refused connection returns at once, so rounds are often close to 20 ms, and the
// first accepted connection returns true.
bool DavServer::waitForPort(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (m_process->waitForFinished(20) || m_process->state() == QProcess::NotRunning) {
            m_why = QString::fromLocal8Bit(m_process->readAll());
            QFile log(m_dir.path() + "/error.log");
            if (log.open(QIODevice::ReadOnly))
                m_why += QString::fromLocal8Bit(log.readAll());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(200))
            return true;
    }
    // The deadline passed while the child was still running without accepting connections.
    m_why = QStringLiteral("the server did not listen in time");
    return false;
}

// A second call returns at once, because the first call resets m_process.
void DavServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Apache stops its children on SIGTERM to the parent; rclone just ends.
        ::kill(pid_t(m_process->processId()), SIGTERM);
        // If SIGTERM gets no exit within 5 s, QProcess::kill() sends SIGKILL, and the code waits
        // up to 2 s more before dropping the process.
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
}
