/*
 * Converts office documents to PDF by running LibreOffice headless, and caches each result in the
 * tmp folder. convert first looks for a cached PDF named by a hash of the file's absolute path,
 * size and modification time, and reports a hit through the event loop. Otherwise it starts
 * LibreOffice in a fresh work folder with its own profile and arms a kill timer. done runs on
 * process exit or a failed start; it moves the produced PDF to the cached name, removes the work
 * folder and emits finished, with an empty path on any failure.
 */
#include "viewers/OfficeConverter.h"

#include "platform/Paths.h"
#include "platform/SystemLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

const QString OfficeConverter::kCacheFolder = QStringLiteral("officePdf");

namespace {
const char *const kOfficeExtensions[] = {"doc", "docx", "xls", "xlsx", "ppt", "pptx", "rtf", "odt", "ods",
                                         "odp", "pages", "numbers", "key", "chm"};
const char *const kPrograms[] = {"soffice", "libreoffice"};
const QString kPdfSuffix = QStringLiteral(".pdf");
const QString kWorkSuffix = QStringLiteral(".work");
const QString kProfileFolder = QStringLiteral("profile");
const QString kLogFailed = QStringLiteral("office conversion failed: %1");
} // namespace

OfficeConverter::OfficeConverter(QObject *parent) : QObject(parent) {}

// A conversion still running at destruction is killed and waited for, so the LibreOffice process
// does not outlive the converter.
OfficeConverter::~OfficeConverter()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

bool OfficeConverter::isOfficeExtension(const QString &extension)
{
    const QString lower = extension.toLower();
    for (const char *ext : kOfficeExtensions)
        if (lower == QLatin1String(ext))
            return true;
    return false;
}

QString OfficeConverter::cachedPdfPath(const QString &path)
{
    const QFileInfo info(path);
    // A change in path, size or modification time gives another key, so an edited file misses the
    // old PDF instead of showing it.
    const QByteArray key = info.absoluteFilePath().toUtf8() + '\n' + QByteArray::number(info.size()) + '\n' +
                           QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
    return Paths::tmp() + '/' + kCacheFolder + '/' + name + kPdfSuffix;
}

QString OfficeConverter::program()
{
    // The first name found on the search path wins, in the order of kPrograms.
    for (const char *name : kPrograms) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool OfficeConverter::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void OfficeConverter::convert(const QString &path)
{
    m_source = path;
    const QString pdf = cachedPdfPath(path);
    if (QFileInfo(pdf).size() > 0) {
        // Emitting here would reach the caller before convert returns; the zero-length timer
        // delivers finished only afterwards.
        QTimer::singleShot(0, this, [this, pdf] { emit finished(pdf); });
        return;
    }
    const QString soffice = program();
    if (soffice.isEmpty()) {
        systemLog(kLogFailed.arg(path));
        QTimer::singleShot(0, this, [this] { emit finished(QString()); });
        return;
    }
    // Each conversion gets its own output folder and LibreOffice profile, so it neither meets
    // a running LibreOffice of the user nor another conversion.
    m_outDir = pdf + kWorkSuffix;
    QDir(m_outDir).removeRecursively();
    QDir().mkpath(m_outDir);
    const QString profile = QUrl::fromLocalFile(m_outDir + '/' + kProfileFolder).toString();
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::finished, this, &OfficeConverter::done);
    // A program that cannot start never emits finished, so this path calls done itself with a
    // failure status.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(-1, QProcess::CrashExit);
    });
    m_process->start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                               QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                               m_outDir, path});
    // The timer's context is the process, so the timeout is dropped once deleteLater has destroyed
    // it. A killed process finishes with a crash exit, which done treats as failure.
    QTimer::singleShot(kTimeoutMs, m_process, [process = m_process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

void OfficeConverter::done(int exitCode, QProcess::ExitStatus status)
{
    const QString pdf = cachedPdfPath(m_source);
    // The output is looked for under the source's name without its last extension, e.g.
    // report.v2.docx gives report.v2.pdf in the work folder.
    const QString produced = m_outDir + '/' + QFileInfo(m_source).completeBaseName() + kPdfSuffix;
    QString result;
    if (status == QProcess::NormalExit && exitCode == 0 && QFileInfo(produced).size() > 0) {
        // QFile::rename does not replace an existing file, so an earlier PDF at the cached name is
        // removed first; a failed rename leaves result empty.
        QFile::remove(pdf);
        if (QFile::rename(produced, pdf))
            result = pdf;
    }
    if (result.isEmpty())
        systemLog(kLogFailed.arg(m_source));
    QDir(m_outDir).removeRecursively();
    if (m_process)
        m_process->deleteLater();
    emit finished(result);
}
