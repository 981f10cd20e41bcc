#pragma once

#include "support/QtPrinters.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh home folder (Documents, Library/Caches, Library/Preferences, tmp) for one test,
// published through MARLOW_HOME and removed afterwards.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString documents() const { return path() + "/Documents"; }
    // Writes a file (creating its folders) under the home folder; returns its full path.
    QString writeFile(const QString &relative, const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

class TempHomeTest : public ::testing::Test
{
protected:
    TempHome home;
};
