// marlow-catalog-writer fill|rekey|check: the catalog in $MARLOW_HOME under fault.
//   fill   puts 10,000 records below /fault/a (and 5,000 elsewhere);
//   rekey  moves them between /fault/a and /fault/b for ever, printing "rekey N" after each;
//   check  opens the catalog as the application does and prints the integrity check and where
//          the 10,000 records are: "integrity ok a=10000 b=0". Exit 1 when anything is off.
#include "catalog/SqliteStatement.h"
#include "catalog/fileInfo.h"
#include "platform/Paths.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kBelowFolder = 10000;
constexpr int kElsewhere = 5000;
constexpr char kFolderA[] = "/fault/a";
constexpr char kFolderB[] = "/fault/b";
constexpr char kCatalogFile[] = "fileInfo.fdd";

long long countBelow(sqlite3 *db, const char *folder)
{
    SqliteStatement count(db, "SELECT count(*) FROM datas WHERE path >= ?1 AND path < ?2");
    count.bind(1, QString(folder) + "/").bind(2, QString(folder) + "0");
    return count.next() ? count.integer(0) : -1;
}

int fill(fileInfo &catalog)
{
    SqliteConnection raw;
    raw.open(catalog.databasePath());
    SqliteTransaction transaction(raw.get());
    SqliteStatement insert(raw.get(),
        "INSERT INTO datas (path,contentlen,contentpos,lastuse,server,username,password,owner,rank,"
        "cleared) VALUES (?,'','',0,'','','','',0,0)");
    for (int i = 0; i < kBelowFolder + kElsewhere; ++i) {
        const QString path = i < kBelowFolder ? QString("%1/sub%2/file%3.txt").arg(kFolderA).arg(i % 50).arg(i)
                                              : QString("/fault/other%1/file%2.mp4").arg(i % 97).arg(i);
        insert.bind(1, path);
        insert.step();
        insert.reset();
    }
    transaction.commit();
    return 0;
}

int rekey(fileInfo &catalog)
{
    for (long n = 1;; ++n) {
        const bool forward = n % 2 == 1;
        catalog.updateSubfolder(forward ? kFolderA : kFolderB, forward ? kFolderB : kFolderA);
        printf("rekey %ld\n", n);
        fflush(stdout);
    }
}

int check(fileInfo &catalog)
{
    SqliteConnection raw;
    raw.open(catalog.databasePath());
    SqliteStatement integrity(raw.get(), "PRAGMA integrity_check");
    const QString verdict = integrity.next() ? integrity.text(0) : QString("no answer");
    const long long a = countBelow(raw.get(), kFolderA);
    const long long b = countBelow(raw.get(), kFolderB);
    printf("integrity %s a=%lld b=%lld\n", qPrintable(verdict), a, b);
    const bool whole = (a == kBelowFolder && b == 0) || (a == 0 && b == kBelowFolder);
    return verdict == "ok" && whole ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    Paths::ensureLayout();
    fileInfo catalog;
    if (!catalog.open(kCatalogFile)) {
        printf("the catalog does not open\n");
        return 1;
    }
    if (strcmp(argv[1], "fill") == 0)
        return fill(catalog);
    if (strcmp(argv[1], "rekey") == 0)
        return rekey(catalog);
    if (strcmp(argv[1], "check") == 0)
        return check(catalog);
    return 2;
}
