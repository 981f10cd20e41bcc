// ZIP archives: what Marlow writes is read by Info-ZIP's own tools, what `zip` writes unpacks
// (Chinese names too), and no archive reaches outside the folder it unpacks into.
#include "platform/ZipArchive.h"

#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <minizip/zip.h>

#include <sys/stat.h>

namespace {

// One entry for writeRaw: a name kept as raw bytes and, for a link, content that holds the link's
// target.
struct RawEntry {
    QByteArray name;
    QByteArray content;
    bool link = false;
};

// An archive with entries exactly as given: names byte for byte, links as Unix link entries.
bool writeRaw(const QString &path, const QList<RawEntry> &entries)
{
    // APPEND_STATUS_CREATE starts a new archive at path.
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    for (const RawEntry &entry : entries) {
        // Only the year and the day are set; every other date field stays zero.
        zip_fileinfo info{};
        info.tmz_date.tm_year = 2020;
        info.tmz_date.tm_mday = 1;
        // The upper 16 bits of the external attributes hold the Unix mode, so a link entry carries
        // S_IFLNK and a file carries S_IFREG.
        info.external_fa = uLong(entry.link ? (S_IFLNK | 0777) : (S_IFREG | 0644)) << 16;
        // The version-made-by value (3 << 8) | 20 marks the host as Unix, which is what lets the
        // mode above count. The flag word 0 leaves the name unmarked as UTF-8, and -MAX_WBITS
        // writes raw deflate data as ZIP expects.
        if (zipOpenNewFileInZip4_64(zf, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0)
            != ZIP_OK)
            return false;
        zipWriteInFileInZip(zf, entry.content.constData(), unsigned(entry.content.size()));
        zipCloseFileInZip(zf);
    }
    return zipClose(zf, nullptr) == ZIP_OK;
}

void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Lists every entry below folder as a sorted relative path, hidden and system entries included.
// Links are listed but not descended into.
QStringList tree(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Runs a program with its output and error streams merged and waits up to 30 seconds; code gets -1
// when the program did not exit normally.
QString run(const QString &program, const QStringList &arguments, int *code = nullptr, const QString &cwd = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!cwd.isEmpty())
        process.setWorkingDirectory(cwd);
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (code)
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

} // namespace

class ZipArchiveTest : public TempHomeTest
{
protected:
    // The assumed free space is shared state that would carry into later tests, so it is reset
    // after each one.
    void TearDown() override { ZipArchive::setAssumedFreeSpace(-1); }

    // Unpacks into target (below base()) and gives what is below base() outside the target.
    QStringList unzipOutside(const QString &archive, const QString &target, ZipArchive::UnzipReport *report)
    {
        // ASSERT_EQ needs a function returning void, so it runs inside a lambda; a failed unzip is
        // still recorded and the listing goes ahead.
        [&] { ASSERT_EQ(ZipArchive::unzip(archive, target, report), ZipArchive::UnzipResult::Ok); }();
        // Everything below base() is listed, then the target's own entries and the target itself
        // are removed, leaving only what lies outside it.
        const QString inside = QDir(base()).relativeFilePath(target);
        QStringList after = tree(base());
        for (const QString &entry : tree(target))
            after.removeAll(inside + "/" + entry);
        after.removeAll(inside);
        return after;
    }
    QString base() const { return home.path(); }
};

// safeEntryPath gives the relative path with backslashes read as separators and "." and empty
// parts dropped. A trailing slash, which marks a folder, is kept. A name that climbs, is rooted or
// is empty gives an empty string.
TEST_F(ZipArchiveTest, EntryNamesThatWouldLeaveTheTargetAreRefused)
{
    const struct {
        const char *name;
        const char *path;
    } rows[] = {
        {"a.txt", "a.txt"},
        {"dir/a.txt", "dir/a.txt"},
        {"dir\\a.txt", "dir/a.txt"},
        {"dir/", "dir/"},
        {"./dir//a.txt", "dir/a.txt"},
        {"../a.txt", ""},
        {"dir/../../a.txt", ""},
        {"dir\\..\\..\\a.txt", ""},
        {"..", ""},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
        {"", ""},
        {"./", ""},
        {"a..b/..c", "a..b/..c"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ZipArchive::safeEntryPath(QString::fromUtf8(row.name)), QString::fromUtf8(row.path)) << row.name;
}

TEST_F(ZipArchiveTest, WhatMarlowWritesPassesUnzipTestAndListsInZipinfo)
{
    // 70000 copies of one letter make deflating worthwhile, so zipinfo must show defN, and the
    // second file's name checks that Chinese names survive.
    const QString a = home.writeFile("src/photo.jpg", QByteArray(70000, 'p'));
    const QString b = home.writeFile("src/照片 说明.txt", "说明文字");
    const QDateTime when(QDate(2019, 5, 17), QTime(8, 30, 42));
    setModified(a, when);
    const QString archive = base() + "/Photos.zip";
    ASSERT_TRUE(ZipArchive::zip(archive, {{a, "photo.jpg"}, {b, "照片 说明.txt"}}));
    // No file with ".part-" in its name is left once zip returns.
    EXPECT_EQ(tree(base()).filter(".part-").size(), 0);

    int code = -1;
    const QString test = run("unzip", {"-t", archive}, &code);
    EXPECT_EQ(code, 0) << test.toStdString();
    EXPECT_TRUE(test.contains("No errors detected")) << test.toStdString();
    const QString info = run("zipinfo", {archive}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(info.contains("photo.jpg")) << info.toStdString();
    EXPECT_TRUE(info.contains("defN")) << "deflated: " << info.toStdString();
    // zipinfo shows the time only to the minute, so the seconds are not checked here.
    EXPECT_TRUE(info.contains("19-May-17 08:30")) << info.toStdString();
    EXPECT_TRUE(info.contains("2 files")) << info.toStdString();

    // Info-ZIP's unzip gets back the same bytes and names.
    const QString out = base() + "/byUnzip";
    run("unzip", {"-q", archive, "-d", out}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tree(out), QStringList({"photo.jpg", "照片 说明.txt"}));
}

TEST_F(ZipArchiveTest, ZipThenUnzipKeepsContentAndTimes)
{
    const QString a = home.writeFile("src/a.bin", QByteArray(300000, 'a') + QByteArray(1000, 'z'));
    const QDateTime when(QDate(2018, 3, 4), QTime(5, 6, 8));
    // ZIP times keep only even seconds, so 08 seconds can come back exactly in the comparison
    // below.
    setModified(a, when);
    const QString archive = base() + "/a.zip";
    ASSERT_TRUE(ZipArchive::zip(archive, {{a, "a.bin"}}));
    EXPECT_FALSE(ZipArchive::zip(archive, {{a, "a.bin"}})) << "an existing archive is never replaced";
    const QString target = base() + "/out";
    ASSERT_EQ(ZipArchive::unzip(archive, target), ZipArchive::UnzipResult::Ok);
    QFile copy(target + "/a.bin");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile original(a);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    EXPECT_EQ(QFileInfo(copy).lastModified(), when);
}

TEST_F(ZipArchiveTest, ArchivesMadeByZipUnpackWithChineseNamesAndFolders)
{
    home.writeFile("made/照片/海边.jpg", "jpeg bytes");
    home.writeFile("made/照片/说明.txt", "文字");
    home.writeFile("made/readme.txt", "plain");
    int code = -1;
    const QString archive = base() + "/made.zip";
    // zip runs with made/ as its working directory, so the stored names are relative to it.
    const QString log = run("zip", {"-q", "-r", archive, "照片", "readme.txt"}, &code, base() + "/made");
    ASSERT_EQ(code, 0) << log.toStdString();
    const QString target = base() + "/unpacked";
    ASSERT_EQ(ZipArchive::unzip(archive, target), ZipArchive::UnzipResult::Ok);
    // The folder itself is listed as an entry alongside its files.
    EXPECT_EQ(tree(target), QStringList({"readme.txt", "照片", "照片/海边.jpg", "照片/说明.txt"}));
    QFile text(target + "/照片/说明.txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(text.readAll()), QString("文字"));
}

TEST_F(ZipArchiveTest, GbkNamesFromWindowsReadAsChinese)
{
    const QByteArray gbkName("\xd5\xd5\xc6\xac.txt"); // 照片.txt in GB 18030
    const QString archive = base() + "/gbk.zip";
    // writeRaw stores the name bytes with no UTF-8 flag, so unzip must recognise them as GB 18030
    // for the Chinese name to come out.
    ASSERT_TRUE(writeRaw(archive, {{gbkName, "x"}}));
    const QString target = base() + "/gbk";
    ASSERT_EQ(ZipArchive::unzip(archive, target), ZipArchive::UnzipResult::Ok);
    EXPECT_EQ(tree(target), QStringList({"照片.txt"}));
}

TEST_F(ZipArchiveTest, AHostileArchiveWritesNothingOutsideItsFolder)
{
    QDir().mkpath(base() + "/work");
    const QString archive = base() + "/hostile.zip";
    // Each way of escaping is tried: climbing names with either separator, an absolute name, a
    // link to base(), a link two levels up, and a link inside the target with a file written
    // through it.
    ASSERT_TRUE(writeRaw(archive, {
                                      {"../climbed.txt", "x"},
                                      {"sub/../../climbed2.txt", "x"},
                                      {"sub\\..\\..\\climbed3.txt", "x"},
                                      {QFile::encodeName(base() + "/absolute.txt"), "x"},
                                      {"out", QFile::encodeName(base()), true},
                                      {"out/through-link.txt", "x"},
                                      {"up", "../..", true},
                                      {"up/through-up.txt", "x"},
                                      {"inner", "sub", true},
                                      {"sub/kept.txt", "kept"},
                                      {"inner/via-inner.txt", "x"},
                                  }));
    const QStringList before = tree(base());
    const QString target = base() + "/work/hostile";
    ZipArchive::UnzipReport report;
    // The listing outside the target must match the one taken before unpacking.
    EXPECT_EQ(unzipOutside(archive, target, &report), before) << "nothing new outside the target";
    const QStringList &skipped = report.skipped;
    // The links that lead out are not made, so names below them are ordinary folders here; a
    // name below a link that was made is not followed through it.
    EXPECT_EQ(tree(target), QStringList({"inner", "out", "out/through-link.txt", "sub", "sub/kept.txt", "up",
                                         "up/through-up.txt"}));
    // out is an ordinary folder because its link was refused, while inner stays a link to sub
    // because it leads inside.
    EXPECT_FALSE(QFileInfo(target + "/out").isSymLink());
    EXPECT_EQ(QFileInfo(target + "/inner").symLinkTarget(), target + "/sub");
    // Seven are skipped: the three climbing names, the absolute name, the links out and up, and
    // the file written through inner.
    EXPECT_EQ(skipped.size(), 7) << skipped.join(" | ").toStdString();
}

TEST_F(ZipArchiveTest, AZeroByteEndsANameBeforeAnyCheckAndMarlowsOwnNamesAreNotTaken)
{
    QDir().mkpath(base() + "/work");
    const QString archive = base() + "/zero.zip";
    ASSERT_TRUE(writeRaw(archive, {{"..@x/victim.txt", "victim"}, {"config.inf", "<plist/>"}, {"ok.txt", "ok"}}));
    // The placeholder becomes a zero byte in the local and the central header alike.
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The replacement has the same length, so every offset and size in the archive stays valid.
    bytes.replace("..@x/", QByteArray("..\0x/", 5));
    file.seek(0);
    file.write(bytes);
    file.close();
    const QStringList before = tree(base());
    const QString target = base() + "/work/zero";
    ZipArchive::UnzipReport report;
    EXPECT_EQ(unzipOutside(archive, target, &report), before) << "nothing new outside the target";
    // Each name is read as ending at the zero, so the first becomes "..", which is skipped;
    // config.inf is kept under a leading underscore, as cleaned names such files.
    EXPECT_EQ(tree(target), QStringList({"_config.inf", "ok.txt"}));
    EXPECT_EQ(report.skipped, QStringList{".."});
}

TEST_F(ZipArchiveTest, AnArchiveLargerThanTheFreeSpaceStopsBeforeWriting)
{
    // 5000 copies of one letter compress to far less, so the space check must use the expanded
    // size, not the size of the archive.
    const QString a = home.writeFile("src/a.bin", QByteArray(5000, 'a'));
    const QString archive = base() + "/big.zip";
    ASSERT_TRUE(ZipArchive::zip(archive, {{a, "a.bin"}}));
    // 4999 is one byte short of the expanded size, so NoSpace comes back before any folder is
    // made.
    ZipArchive::setAssumedFreeSpace(4999);
    EXPECT_EQ(ZipArchive::unzip(archive, base() + "/out"), ZipArchive::UnzipResult::NoSpace);
    EXPECT_FALSE(QFileInfo::exists(base() + "/out"));
    EXPECT_EQ(tree(base()).filter(".part-").size(), 0);
}

TEST_F(ZipArchiveTest, ABombOverTheRoomLeftStopsBeforeWriting)
{
    // 40 MiB of zeros deflate to about 40 KB: far past a 30 MB disk from a small file.
    constexpr qint64 kExpanded = qint64(40) << 20;
    constexpr qint64 kRoom = qint64(30) << 20;
    const QString archive = base() + "/bomb.zip";
    ASSERT_TRUE(writeRaw(archive, {{"zeros.bin", QByteArray(kExpanded / 2, '\0')},
                                   {"more/zeros.bin", QByteArray(kExpanded / 2, '\0')}}));
    // The archive stays under 200 KiB, so a check on the archive's own size would let it through.
    ASSERT_LT(QFileInfo(archive).size(), 200 * 1024);
    ZipArchive::UnzipReport report;
    // The fourth argument caps the expanded total: the two 20 MiB entries make 40 MiB, which
    // exceeds the 30 MiB cap and gives OverLimit, and expandedBytes reports the full total.
    EXPECT_EQ(ZipArchive::unzip(archive, base() + "/out", &report, kRoom), ZipArchive::UnzipResult::OverLimit);
    EXPECT_EQ(report.expandedBytes, quint64(kExpanded));
    EXPECT_FALSE(QFileInfo::exists(base() + "/out"));
    EXPECT_EQ(tree(base()).filter(".part-").size(), 0);
    // The same archive within the room unpacks whole.
    EXPECT_EQ(ZipArchive::unzip(archive, base() + "/out", &report, kExpanded), ZipArchive::UnzipResult::Ok);
    EXPECT_EQ(QFileInfo(base() + "/out/more/zeros.bin").size(), kExpanded / 2);
}

TEST_F(ZipArchiveTest, AnEntryThatHidesItsSizeWritesNoMoreThanItDeclares)
{
    // The central directory is what the check reads: an entry that declares less than it holds
    // is cut at the declared size, fails its check sum, and leaves nothing.
    const QString archive = base() + "/liar.zip";
    ASSERT_TRUE(writeRaw(archive, {{"zeros.bin", QByteArray(1 << 20, '\0')}}));
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // This finds the central directory header; its uncompressed-size field starts 24 bytes in and
    // is stored low byte first.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    const quint32 declared = 1000;
    for (int i = 0; i < 4; ++i)
        bytes[central + 24 + i] = char((declared >> (8 * i)) & 0xff); // uncompressed size
    file.seek(0);
    file.write(bytes);
    file.close();
    ZipArchive::UnzipReport report;
    // A cap of 2000 admits the declared 1000 bytes, so the failure must come from the entry
    // itself, not from the limit.
    EXPECT_EQ(ZipArchive::unzip(archive, base() + "/out", &report, 2000), ZipArchive::UnzipResult::Failed);
    EXPECT_EQ(report.expandedBytes, declared);
    EXPECT_EQ(report.failedEntry, "zeros.bin");
    EXPECT_FALSE(QFileInfo::exists(base() + "/out"));
    EXPECT_EQ(tree(base()).filter(".part-").size(), 0);
}

TEST_F(ZipArchiveTest, ADamagedArchiveLeavesNoFolder)
{
    QByteArray noise(200000, '\0');
    // A fixed seed makes the noise, and so the damage, the same on every run.
    QRandomGenerator random(8);
    for (char &c : noise)
        c = char(random.bounded(256)); // deflates to about as much
    const QString a = home.writeFile("src/a.bin", noise);
    const QString archive = base() + "/broken.zip";
    ASSERT_TRUE(ZipArchive::zip(archive, {{a, "a.bin"}}));
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(50000); // inside the deflated data of the one entry
    // 64 overwritten bytes in the compressed data make that entry fail to unpack.
    file.write(QByteArray(64, '\x55'));
    file.close();
    ZipArchive::UnzipReport report;
    EXPECT_EQ(ZipArchive::unzip(archive, base() + "/out", &report), ZipArchive::UnzipResult::Failed);
    EXPECT_EQ(report.failedEntry, "a.bin");
    EXPECT_FALSE(QFileInfo::exists(base() + "/out"));
    EXPECT_EQ(tree(base()).filter(".part-").size(), 0);
    // A file that is not an archive at all gives CannotOpen rather than Failed.
    EXPECT_EQ(ZipArchive::unzip(home.writeFile("src/not.zip", "text"), base() + "/out2"),
              ZipArchive::UnzipResult::CannotOpen);
}

TEST_F(ZipArchiveTest, AFailedArchiveLeavesNothingUnderItsName)
{
    const QString a = home.writeFile("src/a.bin", "a");
    const QString archive = base() + "/failed.zip";
    QString unread;
    // The second source does not exist, so zip must fail and report that path in unread.
    EXPECT_FALSE(ZipArchive::zip(archive, {{a, "a.bin"}, {base() + "/src/missing.bin", "missing.bin"}},
                                 ZipArchive::kDefaultLevel, &unread));
    EXPECT_EQ(unread, base() + "/src/missing.bin");
    // When any source fails, neither the archive nor a work file is left behind.
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_EQ(tree(base()).filter(".part-").size(), 0);
}
