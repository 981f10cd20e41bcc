#pragma once
// What a screenshot program starts with: an empty Marlow home with its catalog, and the folder
// and idiom its pictures are named by ("<out>/<name>-phone.png").
#include "catalog/fileInfo.h"
#include "platform/ui/Idiom.h"
#include "platform/Paths.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

class ShotSession
{
public:
    explicit ShotSession(const QString &out) : m_out(out)
    {
        qputenv("MARLOW_HOME", QFile::encodeName(m_home.path()));
        Paths::ensureLayout();
        m_catalog.open(QStringLiteral("fileInfo.fdd"));
        fileInfo::setInstance(&m_catalog);
    }
    ~ShotSession() { fileInfo::setInstance(nullptr); }
    ShotSession(const ShotSession &) = delete;
    ShotSession &operator=(const ShotSession &) = delete;

    void save(QWidget &window, const QString &name) const
    {
        const QString idiom = platform::Idiom::isTablet() ? QStringLiteral("tablet") : QStringLiteral("phone");
        window.grab().save(m_out + QLatin1Char('/') + name + QLatin1Char('-') + idiom + QStringLiteral(".png"));
    }

private:
    QString m_out;
    QTemporaryDir m_home;
    fileInfo m_catalog;
};
