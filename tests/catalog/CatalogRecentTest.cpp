#include "CatalogFixture.h"

#include <QThread>

// Marks files as opened one after another so each has a later use time.
class RecentListTest : public CatalogTest
{
protected:
    QStringList openFiles(int n, const QString &folder = "Documents")
    {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            const QString p = makeFile(QString("%1/f%2.txt").arg(folder).arg(i, 2, 10, QChar('0')));
            catalog.used_password(p, "");
            // Use times are in seconds with fractions; make each strictly later.
            SqliteStatement stmt(raw.get(), "UPDATE datas SET lastuse=? WHERE path=?");
            stmt.bind(1, 1000000.0 + i).bind(2, p);
            stmt.step();
            paths << p;
        }
        return paths;
    }
    QStringList listed(int n = 30)
    {
        QList<std::shared_ptr<fileInfoCell>> list;
        catalog.listLast(n, list);
        QStringList out;
        for (const auto &item : list)
            out << item->fullPath;
        return out;
    }
};

TEST_F(RecentListTest, HoldsTheThirtyLastUsedNewestFirst)
{
    const QStringList paths = openFiles(40);
    const QStringList got = listed();
    ASSERT_EQ(got.size(), 30);
    EXPECT_EQ(got.first(), paths.last());
    EXPECT_EQ(got.last(), paths[10]);
    for (int i = 0; i + 1 < got.size(); ++i)
        EXPECT_GT(got[i], got[i + 1]);
}

TEST_F(RecentListTest, ClearedListStaysEmptyUntilAFileIsOpenedAgain)
{
    const QStringList paths = openFiles(5);
    catalog.clearToDoNotList();
    EXPECT_TRUE(listed().isEmpty());
    catalog.used_password(paths[2], "");
    EXPECT_EQ(listed(), QStringList{paths[2]});
}

TEST_F(RecentListTest, SkipsLockedFoldersFoldersAndMissingFiles)
{
    const QStringList open = openFiles(3);
    addRecord(home.documents() + "/secret", "pw");
    const QStringList hidden = openFiles(2, "Documents/secret");
    // A file opened from a locked folder carries the folder's password and is never listed.
    catalog.used_password(makeFile("Documents/secret/x.txt"), "pw");
    QDir().mkpath(home.documents() + "/dir");
    catalog.used_password(home.documents() + "/dir", "");
    QFile::remove(open[0]);
    const QStringList got = listed();
    EXPECT_EQ(got, (QStringList{open[2], open[1]}));
    Q_UNUSED(hidden);
}
