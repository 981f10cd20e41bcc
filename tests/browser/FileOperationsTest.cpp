// The file operations of a local list through its real toolbar, menus and rename bar: copy, cut
// and paste, delete, rename, ZIP and unzip, mail, new text and picked pictures and movies.
#include "browser/FileManager.h"
#include "browser/StorageList.h"
#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/ZipArchive.h"
#include "platform/ui/ActionMenu.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace platform;

namespace {
// Shows a StorageList in a real window and drives file operations the way a user does. Tests write
// files under root, select rows by clicking in edit mode, and press toolbar items or action-menu
// entries. They then wait on operationFinished, or for execute_t and list_t to fall to zero,
// before reading the folder back from disk. Copy and cut leave a shared clipboard list that a
// paste in another folder reads, and renames go through a bar holding a text field. Archives are
// checked with ZipArchive and the unzip and zipinfo tools, and GatedCopyList holds downloads on
// the transfer worker. kWaitMs bounds each wait.
constexpr int kWaitMs = 15000;

// Lists a folder's names, hidden ones included but not . and .., sorted so expectations can be
// written alphabetically; a missing folder gives an empty list.
QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}
// A list whose copies wait on its transfer worker until the test opens the gate: a paste that
// lasts as long as the test wants. The gate opens by itself after a generous bound, so a list
// that blocks its window on the paste fails the test rather than hanging it.
class GatedCopyList : public StorageList
{
public:
    using StorageList::StorageList;
    // Opens the gate before joining, so the watchdog's wait ends at once instead of running out
    // its full bound.
    ~GatedCopyList() override
    {
        open();
        if (m_watchdog.joinable())
            m_watchdog.join();
    }
    // The gate task is handed to the transfer worker before the base download is called. The
    // watchdog starts only on the first call, because its thread stays joinable until the
    // destructor joins it. Its bound is 2 * kWaitMs = 30000 ms, twice any single wait in the
    // tests.
    QString user_download(const Item &item, const QString &folder, const QString &act) override
    {
        runOnTransferWorker([this] {
            std::unique_lock<std::mutex> locked(m_lock);
            m_open.wait(locked, [this] { return m_opened; });
        });
        if (!m_watchdog.joinable())
            m_watchdog = std::thread([this] {
                std::unique_lock<std::mutex> locked(m_lock);
                // wait_for ends on timeout or once the gate is opened; either way m_opened is set
                // and every waiter is woken.
                m_open.wait_for(locked, std::chrono::milliseconds(2 * kWaitMs), [this] { return m_opened; });
                m_opened = true;
                m_open.notify_all();
            });
        return StorageList::user_download(item, folder, act);
    }
    // The flag is set under the lock before notifying, so no waiter can miss it; a second call
    // changes nothing.
    void open()
    {
        std::lock_guard<std::mutex> locked(m_lock);
        m_opened = true;
        m_open.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_open;
    bool m_opened = false;
    std::thread m_watchdog;
};

} // namespace

// Same set-up as the list tests, plus list, which points at the list of the latest show() and is
// owned by the window.
class FileOperationsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        qputenv("MARLOW_IDIOM", "0");
        ASSERT_TRUE(catalog.open("fileInfo.fdd"));
        fileInfo::setInstance(&catalog);
        root = home.documents() + "/root";
        QDir().mkpath(root);
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fileInfo::setInstance(nullptr);
        qunsetenv("MARLOW_IDIOM");
    }
    // Returns the path home.writeFile gives back, which tests use as the source when building
    // archives.
    QString file(const QString &relative, const QByteArray &content = "x")
    {
        return home.writeFile("Documents/root/" + relative, content);
    }
    // Stores the list in list so every helper acts on it, then waits, as in the list tests, for
    // list_t to be 0.
    template <typename List = StorageList>
    List *show()
    {
        window = std::make_unique<Window>();
        auto *shownList = new List(root, window.get());
        list = shownList;
        auto *stack = new NavigationController(list, window.get());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->list_t == 0; }, kWaitMs));
        return shownList;
    }
    void listAndWait()
    {
        QSignalSpy finished(list, &fileListBase::listFinished);
        list->listStart();
        ASSERT_TRUE(finished.wait(kWaitMs));
    }
    // Polls for up to kWaitMs until neither an operation (execute_t) nor a listing (list_t) is in
    // progress.
    void waitIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->execute_t == 0 && list->list_t == 0; }, kWaitMs));
    }
    static void tap(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Requires the item to be enabled, so a disabled command fails the test rather than clicking a
    // dead button.
    void tapToolbar(BarButtonItem *item)
    {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        tap(list->navigationController()->toolbar()->widgetForItem(item));
    }
    // Searches every shown group by full name; it returns nullptr when the name is absent, which
    // callers check or pass on.
    fileListBase::Item shown(const QString &name)
    {
        for (const auto &group : list->shownGroups())
            for (const auto &item : group)
                if (item->fullName == name)
                    return item;
        return nullptr;
    }
    // Opens the folder through user_openFolder rather than a tap and waits for the listing it
    // starts; goUp does the same with the .. row.
    void enter(const QString &name)
    {
        QSignalSpy finished(list, &fileListBase::listFinished);
        list->user_openFolder(shown(name));
        ASSERT_TRUE(finished.wait(kWaitMs));
    }
    void goUp()
    {
        QSignalSpy finished(list, &fileListBase::listFinished);
        list->user_openFolder(shown(".."));
        ASSERT_TRUE(finished.wait(kWaitMs));
    }
    // Edit mode, then a tap on each named row.
    void select(const QStringList &names)
    {
        // The edit tap is skipped when edit_t is already set, so select can be called again while
        // in edit mode.
        if (!list->edit_t)
            tap(list->navigationController()->navigationBar()->rightWidget());
        ASSERT_EQ(list->edit_t, 1);
        for (const QString &name : names) {
            const auto item = shown(name);
            ASSERT_NE(item, nullptr) << name.toStdString();
            tap(list->widgetForItem(item));
            // sel_t of 1 after each tap shows the tap selected the row rather than opening it.
            ASSERT_EQ(item->sel_t, 1) << name.toStdString();
        }
    }
    // Returns the first message box among the window's overlays, or nullptr; menu() does the same
    // for action menus.
    MessageBox *message()
    {
        for (Overlay *overlay : Overlay::overlaysOf(window.get()))
            if (auto *box = qobject_cast<MessageBox *>(overlay))
                return box;
        return nullptr;
    }
    ActionMenu *menu()
    {
        for (Overlay *overlay : Overlay::overlaysOf(window.get()))
            if (auto *sheet = qobject_cast<ActionMenu *>(overlay))
                return sheet;
        return nullptr;
    }
    // Opens the rename bar from the toolbar, replaces the field's text by typing, then taps the
    // item named kRenameDone.
    void rename(const QString &text)
    {
        tapToolbar(list->m_renameItem);
        ASSERT_EQ(list->rename_t, 1);
        auto *bar = list->findChild<Toolbar *>(fileListBase::kRenameBar);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        auto *field = bar->findChild<TextField *>(fileListBase::kRenameField);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->placeholderText(), QString("New Name"));
        field->clear();
        QTest::keyClicks(field, text);
        for (BarButtonItem *item : bar->items())
            if (item->objectName() == fileListBase::kRenameDone)
                tap(bar->widgetForItem(item));
    }
    // The spy only catches operationFinished emitted after it is made, so this suits operations
    // that end after the tap returns; it then waits for idle.
    void waitOperation()
    {
        QSignalSpy done(list, &fileListBase::operationFinished);
        ASSERT_TRUE(done.wait(kWaitMs));
        waitIdle();
    }

    fileInfo catalog;
    QString root;
    std::unique_ptr<Window> window;
    StorageList *list = nullptr;
};

TEST_F(FileOperationsTest, PasteTwiceGivesANumberedName)
{
    file("src/note.txt", "hello");
    QDir().mkpath(root + "/dest");
    show();
    enter("src");
    select({"note.txt"});
    tapToolbar(list->m_copyItem);
    // Copying ends edit mode and makes this list the clipboard's owner.
    EXPECT_EQ(list->edit_t, 0);
    EXPECT_EQ(fileListBase::clipboardList(), list);
    goUp();
    enter("dest");
    tapToolbar(list->m_pasteItem);
    waitIdle();
    // The second paste finds note.txt taken in dest and uses note 1.txt, and the source stays
    // because this was a copy.
    tapToolbar(list->m_pasteItem);
    waitIdle();
    EXPECT_EQ(entries(root + "/dest"), QStringList({"note 1.txt", "note.txt"}));
    EXPECT_EQ(entries(root + "/src"), QStringList({"note.txt"}));
    EXPECT_TRUE(list->m_pasteItem->isEnabled()) << "a copied clipboard stays";
    EXPECT_TRUE(list->errorFiles.isEmpty());
}

TEST_F(FileOperationsTest, CutIntoItsOwnFolderGivesANumberedNameAndEmptiesTheClipboard)
{
    file("a.txt", "a");
    show();
    select({"a.txt"});
    tapToolbar(list->m_cutItem);
    tapToolbar(list->m_pasteItem);
    waitIdle();
    // Pasting a cut into its own folder still takes a free name, a 1.txt, and the original goes,
    // as in a move.
    EXPECT_EQ(entries(root), QStringList({"a 1.txt"}));
    // After a cut is pasted, the clipboard is emptied: no owner, no list, no type, and paste
    // disabled.
    EXPECT_EQ(fileListBase::clipboardList(), nullptr);
    EXPECT_TRUE(list->m_copyList.isEmpty());
    EXPECT_EQ(list->m_copyType, QString(""));
    EXPECT_FALSE(list->m_pasteItem->isEnabled());
    ASSERT_NE(shown("a 1.txt"), nullptr);
}

TEST_F(FileOperationsTest, AMovedFolderTakesItsCatalogRecordsAlong)
{
    file("Trip/day.txt", "d");
    QDir().mkpath(root + "/Archive");
    fileInfoCell day;
    day.initWithPath(root + "/Trip/day.txt");
    // used records day.txt in the catalog under its old path.
    day.used("");
    show();
    select({"Trip"});
    tapToolbar(list->m_cutItem);
    enter("Archive");
    tapToolbar(list->m_pasteItem);
    waitIdle();
    EXPECT_EQ(entries(root + "/Archive/Trip"), QStringList({"day.txt"}));
    // testFile gives 1 for the new path and 0 for the old one, so the record followed the folder.
    EXPECT_EQ(catalog.testFile(root + "/Archive/Trip/day.txt"), 1);
    EXPECT_EQ(catalog.testFile(root + "/Trip/day.txt"), 0);
}

TEST_F(FileOperationsTest, RenamingSeveralToOneNameKeepsEachExtension)
{
    file("a.txt");
    file("b.jpg");
    file("d.txt");
    file("e.TXT");
    show();
    select({"a.txt", "b.jpg"});
    // Both files take the name c, and keeping each extension gives c.txt and c.jpg, which don't
    // clash.
    rename("c");
    EXPECT_EQ(list->rename_t, 0);
    EXPECT_EQ(list->edit_t, 0);
    EXPECT_EQ(entries(root), QStringList({"c.jpg", "c.txt", "d.txt", "e.TXT"}));
    ASSERT_NE(shown("c.txt"), nullptr) << "the rows show the new names";

    // Three text files renamed to x: one takes x.txt and the others x 1.txt and x 2.txt, and e.TXT
    // counts among them.
    select({"d.txt", "c.txt", "e.TXT"});
    rename("x");
    // The free-name rule writes extensions in lower case.
    EXPECT_EQ(entries(root), QStringList({"c.jpg", "x 1.txt", "x 2.txt", "x.txt"}));
}

TEST_F(FileOperationsTest, RenameRefusesReservedNamesAndCharacters)
{
    file("report.txt");
    show();
    select({"report.txt"});
    // The bare name con is refused with a message, and the rename bar stays open.
    rename("con");
    MessageBox *box = message();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(), QString("This file name is not available for use, please try another name."));
    box->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(list->rename_t, 1) << "the field stays open";
    EXPECT_EQ(entries(root), QStringList({"report.txt"}));

    auto *field = list->findChild<TextField *>(fileListBase::kRenameField);
    // textFieldShouldReturn submits the field without a tap; a colon is refused with the list of
    // reserved characters.
    field->setText("a:b");
    list->textFieldShouldReturn(field);
    box = message();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(),
              QString("The following characters are reserved and cannot be used in a file name: /:*?\"<>|\\"));
    box->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(entries(root), QStringList({"report.txt"}));

    // con.doc passes because it is not the bare name con, and the file's own extension is
    // appended, giving con.doc.txt.
    field->setText("con.doc");
    list->textFieldShouldReturn(field);
    EXPECT_EQ(entries(root), QStringList({"con.doc.txt"}));
    EXPECT_EQ(list->rename_t, 0);
}

TEST_F(FileOperationsTest, RenameCancelLeavesNamesAlone)
{
    file("a.txt");
    show();
    select({"a.txt"});
    tapToolbar(list->m_renameItem);
    auto *bar = list->findChild<Toolbar *>(fileListBase::kRenameBar);
    // Cancel is found by object name, like Done; it closes the bar and edit mode and renames
    // nothing.
    for (BarButtonItem *item : bar->items())
        if (item->objectName() == fileListBase::kRenameCancel)
            tap(bar->widgetForItem(item));
    EXPECT_EQ(list->rename_t, 0);
    EXPECT_EQ(list->edit_t, 0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(entries(root), QStringList({"a.txt"}));
}

TEST_F(FileOperationsTest, DeleteAsksThenDeletesTheSelection)
{
    file("a.txt");
    file("b.txt");
    file("Trip/c.txt");
    fileInfoCell c;
    c.initWithPath(root + "/Trip/c.txt");
    // Records Trip/c.txt in the catalog so the delete can be seen removing it.
    c.used("");
    show();
    select({"a.txt", "Trip"});
    tapToolbar(list->m_deleteItem);
    ActionMenu *sheet = menu();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QString("Do you want to delete the selected items?"));
    // Delete is entry 0 and marked destructive; the other entry is not tapped.
    ASSERT_EQ(sheet->numberOfEntries(), 2);
    EXPECT_EQ(sheet->buttonAtIndex(0)->title(), QString("Delete"));
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    tap(sheet->buttonAtIndex(0));
    waitIdle();
    EXPECT_EQ(entries(root), QStringList({"b.txt"}));
    // The folder's catalog record goes with the folder.
    EXPECT_EQ(catalog.testFile(root + "/Trip/c.txt"), 0);
    EXPECT_EQ(list->edit_t, 0);
}

TEST_F(FileOperationsTest, ZipThenUnzipTwice)
{
    file("Photos/beach.jpg", QByteArray(40000, 'j'));
    file("Photos/notes.txt", "notes");
    show();
    enter("Photos");
    select({"beach.jpg", "notes.txt"});
    // The phone reaches Zip through the action menu.
    tapToolbar(list->m_actItem);
    ActionMenu *sheet = menu();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->numberOfEntries(), 3);
    EXPECT_EQ(sheet->buttonAtIndex(0)->title(), QString("Send"));
    EXPECT_EQ(sheet->buttonAtIndex(1)->title(), QString("Zip"));
    EXPECT_EQ(sheet->buttonAtIndex(2)->title(), QString("Cancel"));
    tap(sheet->buttonAtIndex(1));
    waitOperation();
    const QString photos = root + "/Photos";
    // The archive is named after the folder, Photos.zip, and sits beside the zipped files; zipping
    // ends edit mode.
    EXPECT_EQ(entries(photos), QStringList({"Photos.zip", "beach.jpg", "notes.txt"}));
    EXPECT_EQ(list->edit_t, 0);
    // unzip -t checks each entry, and exit code 0 means all passed; zipinfo -1 prints one entry
    // name per line, here just the two bare file names.
    QProcess test;
    test.start("unzip", {"-t", photos + "/Photos.zip"});
    ASSERT_TRUE(test.waitForFinished(30000));
    EXPECT_EQ(test.exitCode(), 0) << test.readAll().toStdString();
    QProcess info;
    info.start("zipinfo", {"-1", photos + "/Photos.zip"});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(info.readAll()).split('\n', Qt::SkipEmptyParts),
              QStringList({"beach.jpg", "notes.txt"}));

    // A tap on the archive offers Unzip.
    tap(list->widgetForItem(shown("Photos.zip")));
    sheet = menu();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->buttonAtIndex(0)->title(), QString("Unzip"));
    tap(sheet->buttonAtIndex(0));
    waitOperation();
    // m_curFile is set to the archive before unzipFile is called a second time without the menu.
    list->m_curFile = shown("Photos.zip");
    list->unzipFile(list->m_curFile);
    waitOperation();
    // The first unzip made Photos; the second found that name taken and made Photos 1. The
    // 40000-byte picture came back whole.
    EXPECT_EQ(entries(photos), QStringList({"Photos", "Photos 1", "Photos.zip", "beach.jpg", "notes.txt"}));
    EXPECT_EQ(entries(photos + "/Photos 1"), QStringList({"beach.jpg", "notes.txt"}));
    EXPECT_EQ(QFileInfo(photos + "/Photos/beach.jpg").size(), 40000);

    // A second archive of the same folder takes the next free name.
    select({"notes.txt"});
    // onZip zips without the menu; Photos.zip already exists, so the new archive is Photos 1.zip.
    list->onZip();
    waitOperation();
    EXPECT_TRUE(QFileInfo::exists(photos + "/Photos 1.zip"));
}

TEST_F(FileOperationsTest, AnArchiveNamedOnlyDotZipUnpacksInsideTheFolderShown)
{
    file("Docs/a.txt", "a");
    const QString docs = root + "/Docs";
    // An archive whose name is only the extension .zip, holding a.txt.
    ASSERT_TRUE(ZipArchive::zip(docs + "/.zip", {{docs + "/a.txt", "a.txt"}}));
    show();
    enter("Docs");
    auto archive = std::make_shared<fileInfoCell>();
    archive->initWithPath(docs + "/.zip");
    list->unzipFile(archive);
    waitOperation();
    // With no base name the folder takes the name zip and is made inside Docs itself.
    EXPECT_EQ(entries(docs), QStringList({".zip", "a.txt", "zip"}));
    EXPECT_EQ(entries(docs + "/zip"), QStringList({"a.txt"}));
    EXPECT_EQ(entries(root), QStringList({"Docs"})) << "nothing beside the folder shown";
}

TEST_F(FileOperationsTest, ZippingAtTheTopNamesTheArchiveAfterTheDisk)
{
    file("a.txt");
    show();
    select({"a.txt"});
    list->onZip();
    waitOperation();
    // At the top the archive takes the name of the top folder, root, giving root.zip.
    EXPECT_EQ(entries(root), QStringList({"a.txt", "root.zip"}));
}

TEST_F(FileOperationsTest, UnzipStopsWithAMessageWhenTheDiskIsTooFull)
{
    const QString a = file("src/a.bin", QByteArray(5000, 'a'));
    ASSERT_TRUE(ZipArchive::zip(root + "/big.zip", {{a, "a.bin"}}));
    show();
    // Only 100 bytes are now assumed free, against the 5000 the archive holds; the value is reset
    // to -1 straight after the wait, before any check could stop the test.
    ZipArchive::setAssumedFreeSpace(100);
    list->unzipFile(shown("big.zip"));
    waitOperation();
    ZipArchive::setAssumedFreeSpace(-1);
    MessageBox *box = message();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(), QString("There is not enough free space to unzip this archive."));
    // Nothing was unpacked: no big folder appears beside the archive.
    EXPECT_EQ(entries(root), QStringList({"big.zip", "src"}));
}

TEST_F(FileOperationsTest, ABombOnTheUsbDiskStopsAtItsLimitWithAMessage)
{
    // 40 MiB of zeros in an archive of about 40 KB, against the USB disk's 30 MB.
    const QString zeros = home.writeFile("src/zeros.bin", QByteArray(40 << 20, '\0'));
    ASSERT_TRUE(ZipArchive::zip(root + "/bomb.zip", {{zeros, "zeros.bin"}}));
    // Zeros compress well, so the archive stays under 200 KB while expanding to 40 << 20 =
    // 41943040 bytes.
    ASSERT_LT(QFileInfo(root + "/bomb.zip").size(), 200 * 1024);
    show();
    // sizeCount is set to FileManager::kUsbDiskLimit before the unzip; the message then names the
    // expanded size through sizeText and the 30MB cap.
    list->sizeCount = FileManager::kUsbDiskLimit;
    list->unzipFile(shown("bomb.zip"));
    waitOperation();
    MessageBox *box = message();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(), "This archive expands to " + fileListBase::sizeText(40 << 20) +
                                  ".\nTo avoid backup to iCloud takes prolonged time, the total size of files "
                                  "stored here must be less than 30MB.");
    EXPECT_EQ(entries(root), QStringList({"bomb.zip"})) << "nothing unpacked";
}

TEST_F(FileOperationsTest, UnzipNamesWhatItLeftOutAndSaysWhenItFails)
{
    const QString a = file("src/a.txt", "a");
    // Names that climb out of the target folder or are absolute; the archive holds them plus
    // kept.txt, all with a.txt's content.
    const QStringList hostile{"../up.txt", "/etc/abs.txt", "x/../../../far.txt"};
    ZipArchive::Files entries_{{a, "kept.txt"}};
    for (const QString &name : hostile)
        entries_.append({a, name});
    ASSERT_TRUE(ZipArchive::zip(root + "/mixed.zip", entries_));
    file("broken.zip", "not an archive");
    show();
    list->unzipFile(shown("mixed.zip"));
    waitOperation();
    MessageBox *box = message();
    ASSERT_NE(box, nullptr);
    // The message counts the entries left out, 3, and lists them in archive order; only kept.txt
    // is unpacked into mixed.
    EXPECT_EQ(box->message(), "Items left out of the archive (3), as they would reach outside its folder:\n" +
                                  hostile.join('\n'));
    EXPECT_EQ(entries(root + "/mixed"), QStringList({"kept.txt"}));
    box->dismissWithClickedButtonIndex(0);

    list->unzipFile(shown("broken.zip"));
    waitOperation();
    box = message();
    ASSERT_NE(box, nullptr);
    // A file that is not an archive gets its own message, and no folder named after it is made.
    EXPECT_EQ(box->message(), QString("This file is not a ZIP archive, or it is damaged."));
    EXPECT_FALSE(QFileInfo::exists(root + "/broken"));
}

TEST_F(FileOperationsTest, AZipThatFailsSaysWhichFileItCouldNotRead)
{
    file("a.txt", "a");
    file("b.txt", "b");
    show();
    select({"a.txt", "b.txt"});
    // Gone between the selection and the zip, as another program may take it.
    ASSERT_TRUE(QFile::remove(root + "/b.txt"));
    list->onZip();
    waitOperation();
    MessageBox *box = message();
    ASSERT_NE(box, nullptr);
    // The message names the unreadable file by its bare name, and no archive is left behind.
    EXPECT_EQ(box->message(), QString("The archive could not be made.\nb.txt could not be read."));
    EXPECT_EQ(entries(root), QStringList({"a.txt"})) << "no half archive";
}

TEST_F(FileOperationsTest, SendHandsTheFilesToTheMailProgram)
{
    file("a.txt", "a");
    file("b.jpg", "b");
    // A mail program of the test's own that writes down what it was given.
    const QString bin = home.path() + "/bin";
    const QString record = home.path() + "/mail-args";
    // The script prints each argument on its own line into record. It is made executable and its
    // folder is put first on PATH, so it is found as xdg-email.
    home.writeFile("bin/xdg-email", QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                                        .arg(record)
                                        .toUtf8());
    QFile::setPermissions(bin + "/xdg-email", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    show();
    select({"a.txt", "b.jpg"});
    // CVCuser_onMenu with kSendCommand starts the send as a menu choice does, and ends edit mode.
    list->CVCuser_onMenu(fileListBase::kSendCommand, QVariant());
    EXPECT_EQ(list->edit_t, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, kWaitMs));
    // A short extra wait lets the script finish writing after record first shows content.
    QTest::qWait(100);
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
    // The attachments come in the order b.jpg, then a.txt.
    EXPECT_EQ(given, QStringList({"--utf8", "--subject", "File from Marlow for iOS.", "--body",
                                  "File from Marlow for iOS.", "--attach", root + "/b.jpg", "--attach",
                                  root + "/a.txt"}));
    EXPECT_EQ(message(), nullptr);

    // Without a mail program the user is told.
    qputenv("PATH", QFile::encodeName(home.path() + "/nothing"));
    select({"a.txt"});
    list->onSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return message() != nullptr; }, kWaitMs));
    EXPECT_EQ(message()->message(), QString("No mail program is available to send files."));
    qputenv("PATH", path);
}

TEST_F(FileOperationsTest, NewFilesAreRefusedOnAFullDisk)
{
    file("big.bin", QByteArray(2000, 'b'));
    show();
    // With sizeCount at 1000 and 2000 bytes stored, adding text is refused with the 30MB message
    // and no editor opens, and adding a photo opens no file dialog.
    list->sizeCount = 1000;
    tapToolbar(list->m_addTextItem);
    MessageBox *box = message();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(), QString("To avoid backup to iCloud takes prolonged time, the total size of files stored "
                                      "here must be less than 30MB."));
    EXPECT_EQ(list->modalViewController(), nullptr) << "no editor";
    box->dismissWithClickedButtonIndex(0);
    tapToolbar(list->m_addPhotoItem);
    EXPECT_EQ(list->findChild<QFileDialog *>(), nullptr);
}

TEST_F(FileOperationsTest, PickedPicturesBecomeJpegsAndMoviesMov)
{
    const QString pictures = home.path() + "/Pictures";
    QDir().mkpath(pictures);
    // A 64 by 48 red PNG and a fake .mp4 serve as the picked files.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(pictures + "/shot.png"));
    home.writeFile("Pictures/clip.mp4", "not really a movie");
    show();
    tapToolbar(list->m_addPhotoItem);
    auto *picker = list->findChild<QFileDialog *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFiles);
    // The dialog's own choosing is Qt's; what it hands over is ours.
    emit picker->filesSelected({pictures + "/shot.png"});
    waitOperation();
    // imagePickerController takes the .mp4 path directly, and it is stored as Video.mov.
    list->imagePickerController({pictures + "/clip.mp4"});
    waitOperation();
    EXPECT_EQ(entries(root), QStringList({"IMG.jpg", "Video.mov"}));
    QImageReader reader(root + "/IMG.jpg");
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // The stored picture is really JPEG-encoded and keeps the original size.
    EXPECT_EQ(reader.size(), QSize(64, 48));
    // A second picture in the same folder.
    list->imagePickerController({pictures + "/shot.png"});
    waitOperation();
    EXPECT_TRUE(QFileInfo::exists(root + "/IMG 1.jpg"));
}

TEST_F(FileOperationsTest, AZipStartedDuringALongPasteEndsWhileThePasteRunsAndTheWindowKeepsTurning)
{
    // A 1 MiB file to paste into Photos, where two files wait to be zipped.
    file("big.bin", QByteArray(1 << 20, 'b'));
    file("Photos/beach.jpg", QByteArray(40000, 'j'));
    file("Photos/notes.txt", "notes");
    auto *gated = show<GatedCopyList>();
    select({"big.bin"});
    tapToolbar(list->m_copyItem);
    enter("Photos");
    tapToolbar(list->m_pasteItem); // its copy waits at the gate
    // execute_t stays 1 while the paste is held at the gate.
    ASSERT_EQ(list->execute_t, 1);

    // A 1 ms timer counts turns of the event loop; any count above 0 after the zip shows the
    // window kept handling events during the held paste.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(1);
    select({"beach.jpg", "notes.txt"});
    tapToolbar(list->m_actItem);
    ActionMenu *sheet = menu();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->buttonAtIndex(1)->title(), QString("Zip"));
    QSignalSpy zipped(list, &fileListBase::operationFinished);
    tap(sheet->buttonAtIndex(1));
    // The zip finishes while the paste is still held, and big.bin has not arrived yet.
    ASSERT_TRUE(zipped.wait(kWaitMs));
    EXPECT_GT(turns, 0);
    EXPECT_EQ(list->execute_t, 1) << "the paste is still held at its gate";
    EXPECT_TRUE(QFileInfo::exists(root + "/Photos/Photos.zip"));
    EXPECT_FALSE(QFileInfo::exists(root + "/Photos/big.bin"));

    // Opening the gate lets the paste finish; waitIdle then sees execute_t drop to 0.
    gated->open();
    waitIdle();
    // big.bin arrives whole, 1 MiB, beside the archive that was made before it.
    EXPECT_EQ(entries(root + "/Photos"), QStringList({"Photos.zip", "beach.jpg", "big.bin", "notes.txt"}));
    EXPECT_EQ(QFileInfo(root + "/Photos/big.bin").size(), 1 << 20);
}

TEST_F(FileOperationsTest, ARenameThatFailsSaysSoAndLeavesTheFolderAsItWas)
{
    file("a.txt");
    file("b.txt");
    show();
    select({"a.txt"});
    QFile::remove(root + "/a.txt"); // gone behind the list's back: its move cannot happen
    rename("c");
    MessageBox *box = message();
    ASSERT_NE(box, nullptr);
    // The move fails with a message, the rename bar closes with rename_t 0, and no c.txt appears.
    EXPECT_EQ(box->message(), QString("The item could not be renamed."));
    box->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(list->rename_t, 0);
    EXPECT_EQ(entries(root), QStringList({"b.txt"}));
}

TEST_F(FileOperationsTest, EnterInTheRenameFieldLeavesItsMessageOnScreen)
{
    file("report.txt");
    show();
    select({"report.txt"});
    tapToolbar(list->m_renameItem);
    auto *field = list->findChild<TextField *>(fileListBase::kRenameField);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "con");
    // Return in the field submits it the way Done does, and the refusal stays on screen until it
    // is dismissed.
    QTest::keyClick(field, Qt::Key_Return);
    MessageBox *box = message();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(), QString("This file name is not available for use, please try another name."));
    box->dismissWithClickedButtonIndex(0);
    QTest::keyClicks(field, "x"); // "conx"
    QTest::keyClick(field, Qt::Key_Return);
    // conx is not reserved, so it is accepted and keeps the .txt extension.
    EXPECT_EQ(entries(root), QStringList({"conx.txt"}));
}
