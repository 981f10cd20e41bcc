// The item menu of My Files: what it offers for each kind, "Open As..." through the desktop's
// own handler (with a desktop set up for the test), "Save to Album" into the Pictures folder,
// the text editor, and deleting one item.
#include "MyFilesTest.h"

#include "platform/ZipArchive.h"

#include "platform/PhotoAlbum.h"
#include "viewers/DlgTextEdit.h"

#include <QImage>
#include <QTemporaryDir>

using namespace platform;

// One row of the kind table: name becomes the generated test's name, entry is the path created
// under the disk, and titles lists the exact menu titles expected, in order.
struct MenuCase
{
    const char *name;
    const char *entry; // created in the disk; a name ending in "/" is a folder
    QStringList titles;
};

// GoogleTest finds this by lookup and prints only the case name, so a failure shows "picture"
// rather than the whole structure.
void PrintTo(const MenuCase &c, std::ostream *os)
{
    *os << c.name;
}

class MyFilesMenuTest : public MyFilesTest, public ::testing::WithParamInterface<MenuCase>
{
};

// Creates one entry of the case's kind and opens its item menu, then checks the menu's title, its
// entries and which button is destructive. Cancel must then close the menu and leave the entry on
// disk.
TEST_P(MyFilesMenuTest, TheMenuOffersWhatTheKindAllows)
{
    const MenuCase &c = GetParam();
    const QString entry = QString::fromUtf8(c.entry);
    // A trailing slash selects a folder: "Trips/" is made with mkpath, while any other entry
    // becomes a file holding "x" through write.
    if (entry.endsWith('/'))
        QDir().mkpath(wifi + entry);
    else
        write(wifi + entry);
    start(wifi);
    // The listing names a folder without its slash, so "Trips/" is looked up as "Trips".
    QString name = entry;
    if (name.endsWith('/'))
        name.chop(1);
    openItemMenu(name);
    EXPECT_EQ(topOverlay<ActionMenu>()->title(), name);
    EXPECT_EQ(menuEntries(), c.titles);
    // The destructive button is expected where "Delete" sits in the case's list. For "picture"
    // that is index 2, so the third button is expected to be marked.
    EXPECT_EQ(topOverlay<ActionMenu>()->destructiveButtonIndex(), c.titles.indexOf("Delete"));
    tapMenu("Cancel");
    EXPECT_EQ(topOverlay<ActionMenu>(), nullptr);
    // For the folder case the path still ends in "/", and QFileInfo::exists accepts that form.
    EXPECT_TRUE(QFileInfo::exists(wifi + entry));
}

// Each row runs as Kinds/MyFilesMenuTest.TheMenuOffersWhatTheKindAllows/<name>. NOTES.TXT expects
// the same Edit entry as notes.txt, so the text check must ignore case. Only the picture gets Save
// to Album, and the folder gets no Open As.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MyFilesMenuTest,
    ::testing::Values(MenuCase{"folder", "Trips/", {"Edit", "Delete", "Cancel"}},
                      MenuCase{"text", "notes.txt", {"Open As...", "Edit", "Delete", "Cancel"}},
                      MenuCase{"upperCaseText", "NOTES.TXT", {"Open As...", "Edit", "Delete", "Cancel"}},
                      MenuCase{"document", "report.pdf", {"Open As...", "Delete", "Cancel"}},
                      MenuCase{"picture", "sea.jpg", {"Open As...", "Save to Album", "Delete", "Cancel"}},
                      MenuCase{"other", "data.bin", {"Open As...", "Delete", "Cancel"}}),
    [](const ::testing::TestParamInfo<MenuCase> &info) { return std::string(info.param.name); });

// A desktop of its own: a probe application registered as the handler of plain text, and no
// handler for anything else.
class MyFilesOpenAsTest : public MyFilesTest
{
protected:
    // Builds a private desktop under the temporary folder, points the XDG variables and DISPLAY at
    // it, and keeps the old values. probe.sh writes its first argument into the marker file, so
    // the test can see which path the handler was started on.
    void SetUp() override
    {
        MyFilesTest::SetUp();
        const QString root = desktop.path();
        QDir().mkpath(root + "/data/applications");
        QDir().mkpath(root + "/config");
        QDir().mkpath(root + "/dirs");
        // XDG_DATA_DIRS names only the dirs folder, so the system MIME database is linked into it.
        // File types still resolve even though no other system data folder is searched.
        QFile::link("/usr/share/mime", root + "/dirs/mime");
        marker = root + "/opened";
        // The marker path is quoted inside the script. In the desktop entry, %f passes the opened
        // file's path as $1.
        write(root + "/probe.sh", QString("#!/bin/sh\necho \"$1\" > '%1'\n").arg(marker).toUtf8());
        QFile::setPermissions(root + "/probe.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(root + "/data/applications/marlow-probe.desktop",
              QString("[Desktop Entry]\nType=Application\nName=Probe\nExec=%1/probe.sh %f\nMimeType=text/plain;\n")
                  .arg(root)
                  .toUtf8());
        // The default-applications list in XDG_CONFIG_HOME makes the probe the handler for
        // text/plain.
        write(root + "/config/mimeapps.list", "[Default Applications]\ntext/plain=marlow-probe.desktop\n");
        // Both the value and whether the variable was set at all are kept. TearDown can then unset
        // a variable that was absent instead of leaving it set to an empty value.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "DISPLAY"})
            saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
        qputenv("XDG_DATA_DIRS", (root + "/dirs").toUtf8());
        // XDG_CONFIG_DIRS also points at dirs, which holds no application list, so the only one in
        // these paths is the test's own.
        qputenv("XDG_CONFIG_DIRS", (root + "/dirs").toUtf8());
        qputenv("DISPLAY", ":99"); // xdg-open looks for handlers only with a display
    }
    // The environment is restored before the base teardown runs, so later tests see the caller's
    // variables again.
    void TearDown() override
    {
        for (const auto &[name, value, set] : saved) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        MyFilesTest::TearDown();
    }

    QTemporaryDir desktop;
    QString marker;
    // Each entry holds the variable name, its old value, and whether it was set.
    QList<std::tuple<const char *, QByteArray, bool>> saved;
};

TEST_F(MyFilesOpenAsTest, OpenAsStartsTheDesktopsHandlerOrSaysThereIsNone)
{
    write(wifi + "notes.txt", "hello");
    write(wifi + "data.qqz", QByteArray("\x00\x01\x02\xff\xfe\x00\x10", 7)); // no type anyone handles
    start(wifi);
    openItemMenu("notes.txt");
    tapMenu("Open As...");
    // A handler exists for text, so no message box is expected.
    EXPECT_EQ(takeMessage(), QString());
    // The handler runs as a separate process, so the marker file is polled for up to kWaitMs
    // instead of being checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, kWaitMs));
    QFile opened(marker);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // trimmed drops the newline that echo appends, leaving only the path the probe received.
    EXPECT_EQ(QString::fromUtf8(opened.readAll()).trimmed(), wifi + "notes.txt");

    openItemMenu("data.qqz");
    tapMenu("Open As...");
    EXPECT_EQ(takeMessage(), QString("No other application available to open this file."));
}

class MyFilesAlbumTest : public MyFilesTest
{
protected:
    // HOME moves to a temporary user folder and XDG_CONFIG_HOME is unset, so the album folder is
    // expected to resolve to <user>/Pictures.
    void SetUp() override
    {
        MyFilesTest::SetUp();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME"})
            saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("HOME", user.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        for (const auto &[name, value, set] : saved) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        MyFilesTest::TearDown();
    }
    QTemporaryDir user;
    QList<std::tuple<const char *, QByteArray, bool>> saved;
};

// Saving the same picture twice is expected to give sea.jpg and then "sea 1.jpg". A .png that does
// not decode is expected to be skipped, with no message in either case.
TEST_F(MyFilesAlbumTest, SaveToAlbumPutsThePictureInPicturesUnderAFreeName)
{
    // Sizes are compared rather than pixels, because JPEG storage changes colour values.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(wifi + "sea.jpg"));
    write(wifi + "fake.png", "not a picture");
    start(wifi);
    EXPECT_EQ(PhotoAlbum::folder(), user.path() + "/Pictures");
    // The second pass finds sea.jpg already taken, which is what produces the " 1" name.
    for (int i = 0; i < 2; ++i) {
        openItemMenu("sea.jpg");
        tapMenu("Save to Album");
    }
    EXPECT_EQ(QImage(user.path() + "/Pictures/sea.jpg").size(), QSize(40, 30));
    EXPECT_EQ(QImage(user.path() + "/Pictures/sea 1.jpg").size(), QSize(40, 30));
    openItemMenu("fake.png");
    tapMenu("Save to Album");
    EXPECT_FALSE(QFileInfo::exists(user.path() + "/Pictures/fake.png")) << "only pictures that decode";
    EXPECT_EQ(takeMessage(), QString()) << "the result is not reported";
}

// Edit on a text file inside Notes is expected to present a navigation stack with the text editor
// on top. The folder path, ending in "/", and the file name are held separately.
TEST_F(MyFilesTest, EditOfATextFileOpensTheEditorOnIt)
{
    write(wifi + "Notes/list.txt", "milk");
    start(wifi);
    tapItem("Notes");
    openItemMenu("list.txt");
    tapMenu("Edit");
    auto *stack = qobject_cast<NavigationController *>(files->modalViewController());
    ASSERT_NE(stack, nullptr);
    auto *editor = qobject_cast<DlgTextEdit *>(stack->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->edit_t, 1);
    EXPECT_EQ(editor->m_path, wifi + "Notes/");
    EXPECT_EQ(editor->m_file, QString("list.txt"));
}

TEST_F(MyFilesTest, DeletingOneFileAsksOnceMoreAndRemovesItsRow)
{
    write(wifi + "a.txt");
    write(wifi + "b.txt");
    write(wifi + "only.jpg");
    start(wifi);
    openItemMenu("a.txt");
    tapMenu("Delete");
    // The first Delete only opens a confirmation menu, and its Cancel must leave the file in
    // place.
    tapMenu("Cancel");
    EXPECT_TRUE(QFileInfo::exists(wifi + "a.txt"));
    openItemMenu("a.txt");
    tapMenu("Delete");
    tapMenu("Delete");
    EXPECT_FALSE(QFileInfo::exists(wifi + "a.txt"));
    EXPECT_EQ(item("a.txt"), nullptr);
    EXPECT_NE(item("b.txt"), nullptr);
    EXPECT_EQ(files->fileCount, 2); // b.txt, only.jpg: the way back up ("..") is no item
    // The last of its group takes the group with it.
    openItemMenu("only.jpg");
    tapMenu("Delete");
    tapMenu("Delete");
    // The group is checked only after the listing counters reach zero.
    waitIdle();
    EXPECT_FALSE(files->shownTitles().contains("Images"));
}

// A listing that ends between opening a menu and choosing from it replaces the rows; the command
// still acts on the item it was opened on.
TEST_F(MyFilesTest, ADeleteChosenAfterAListingStillDeletesTheItemOfItsMenu)
{
    write(wifi + "a.txt");
    write(wifi + "b.txt");
    start(wifi);
    openItemMenu("a.txt");
    tapMenu("Delete");
    // A new listing starts between the two Deletes, and waitIdle lets it finish, so the rows are
    // replaced before the confirmation is tapped.
    files->listStart();
    waitIdle();
    tapMenu("Delete");
    waitIdle();
    EXPECT_FALSE(QFileInfo::exists(wifi + "a.txt"));
    EXPECT_TRUE(QFileInfo::exists(wifi + "b.txt"));
    EXPECT_EQ(item("a.txt"), nullptr);
}

// Tapping a zip opens an Unzip menu. A listing then replaces the rows before Unzip is chosen, and
// the archive is still expected to unpack into a folder named after it without ".zip".
TEST_F(MyFilesTest, AnUnzipChosenAfterAListingStillUnpacksTheTappedArchive)
{
    write(wifi + "in/a.txt", "first");
    // The archive holds one entry, stored under the name a.txt.
    ASSERT_TRUE(ZipArchive::zip(wifi + "Pack.zip", {{wifi + "in/a.txt", QStringLiteral("a.txt")}},
                                ZipArchive::kDefaultLevel));
    start(wifi);
    tapItem("Pack.zip");
    ASSERT_EQ(menuEntries(), QStringList({"Unzip", "Cancel"}));
    files->listStart();
    waitIdle();
    // The spy is made before the tap, so a finish signal emitted during the tap is still counted.
    QSignalSpy unpacked(files, &fileListBase::operationFinished);
    tapMenu("Unzip");
    ASSERT_TRUE(QTest::qWaitFor([&] { return unpacked.count() > 0; }, kWaitMs));
    EXPECT_TRUE(QFileInfo::exists(wifi + "Pack/a.txt"));
}
