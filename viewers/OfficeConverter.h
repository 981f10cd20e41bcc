#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

// Office documents shown as PDF: LibreOffice converts the file in headless mode into the tmp
// folder. The PDF is kept under a name made of the file's path, size and modification time,
// so a second opening of an unchanged file needs no conversion.
class OfficeConverter : public QObject
{
    Q_OBJECT
public:
    static const QString kCacheFolder; // "officePdf" under the tmp folder
    static constexpr int kTimeoutMs = 120000;

    explicit OfficeConverter(QObject *parent = nullptr);
    ~OfficeConverter() override;

    // Whether the extension (without dot, any case) is one LibreOffice is asked to convert.
    static bool isOfficeExtension(const QString &extension);
    // The cached PDF for the file as it is now; the file need not exist yet.
    static QString cachedPdfPath(const QString &path);
    // LibreOffice's program, or "" when it is not installed.
    static QString program();

    // Starts converting; finished(pdf) follows, with "" when LibreOffice could not read the
    // file or is missing. A cached PDF is reported at once (still through the event loop).
    void convert(const QString &path);
    bool isRunning() const;

signals:
    void finished(const QString &pdfPath);

private:
    void done(int exitCode, QProcess::ExitStatus status);

    QPointer<QProcess> m_process;
    QString m_source;
    QString m_outDir;
};
