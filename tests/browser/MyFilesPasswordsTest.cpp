// Folder passwords in My Files: the prompt of a locked folder, the folder dialog's checks, the
// embedded prompt of an edit, the lock icon, the guards of delete and selection, and the
// recent-file exclusion.
#include "MyFilesTest.h"

#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/ui/Toolbar.h"

#include <QPainter>

using namespace platform;

namespace {
// How many of 16 x 16 samples of a stored icon differ clearly from the picture on white (the
// catalog keeps icons as JPEG).
int differences(const QImage &stored, const QString &picture)
{
    // The picture is drawn over white because the stored icon is JPEG and has no alpha. Both
    // images are then scaled to 16 x 16, and the function counts samples whose grey levels differ
    // by more than 40. For example, 200 against 150 counts, while 200 against 170 does not; the
    // count ranges from 0 to 256.
    const QImage source = Images::resourceImage(picture);
    QImage flat(source.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    // The temporary painter ends painting at the end of this statement, before flat is read.
    QPainter(&flat).drawImage(0, 0, source);
    const QImage a = stored.convertToFormat(QImage::Format_RGB32).scaled(16, 16);
    const QImage b = flat.scaled(16, 16);
    int far = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            far += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40;
    return far;
}
} // namespace

// The folder's password is abc, so case variants, a prefix, a trailing space and empty input must
// each give "Password error!". The prompt stays and the path does not change each time. The right
// password enters the folder and leaves it in folderPassword.
TEST_F(MyFilesTest, ALockedFolderAsksCaseSensitivelyAndForAsLongAsItTakes)
{
    lock(wifi + "Secret", "abc");
    write(wifi + "Secret/inside.txt");
    start(wifi);
    tapItem("Secret");
    auto *prompt = shownForm<dlgGetPassword>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->identifier, QString("openFolder"));
    EXPECT_EQ(prompt->folder()->fullName, QString("Secret"));
    EXPECT_EQ(prompt->titleForHeaderInSection(nullptr, 0), localizedString("Please enter password") + ":");
    EXPECT_TRUE(valueControl<TextField>(prompt, "password")->hasFocus()) << "the keyboard opens on the field";
    for (const char *wrong : {"ABC", "Abc", "ab", "abc ", "", "x", "y"}) {
        type(prompt, "password", wrong);
        tapDone(prompt);
        EXPECT_EQ(takeMessage(), QString("Password error!")) << wrong;
        EXPECT_EQ(shownForm<dlgGetPassword>(), prompt) << "the prompt stays";
        EXPECT_EQ(files->getCurPath(), wifi);
    }
    type(prompt, "password", "abc");
    tapDone(prompt);
    EXPECT_EQ(shownForm<dlgGetPassword>(), nullptr);
    EXPECT_EQ(files->getCurPath(), wifi + "Secret/");
    EXPECT_EQ(files->folderPassword, QString("abc"));
    EXPECT_TRUE(names().contains("inside.txt"));
}

// On the tablet the prompt sits in the list's popover rather than a modal. Cancel is the bar's
// left button, and it must leave the current path unchanged. A second attempt with the right
// password then enters the folder.
TEST_F(MyFilesTest, OnTheTabletThePromptIsAPopoverAtTheRowAndCancelLeavesTheFolderShut)
{
    lock(wifi + "Secret", "abc");
    start(wifi, Idiom::kTablet);
    tapItem("Secret");
    ASSERT_NE(files->CVCPopoverController, nullptr);
    EXPECT_TRUE(files->CVCPopoverController->isVisible());
    EXPECT_EQ(files->modalViewController(), nullptr);
    auto *prompt = shownForm<dlgGetPassword>();
    ASSERT_NE(prompt, nullptr);
    tap(prompt->navigationController()->navigationBar()->leftWidget()); // Cancel
    // Deferred deletions run here, so the cancelled prompt is gone before shownForm looks for it.
    flushDeletes();
    EXPECT_EQ(shownForm<dlgGetPassword>(), nullptr);
    EXPECT_EQ(files->getCurPath(), wifi);
    tapItem("Secret");
    prompt = shownForm<dlgGetPassword>();
    ASSERT_NE(prompt, nullptr);
    type(prompt, "password", "abc");
    tapDone(prompt);
    EXPECT_EQ(files->getCurPath(), wifi + "Secret/");
    // This passes whether the popover was deleted or only hidden.
    EXPECT_FALSE(files->CVCPopoverController && files->CVCPopoverController->isVisible());
}

struct FolderCase
{
    const char *name;
    QString folderName;
    bool usePassword;
    QString password;
    QString confirm;
    // The message is a localization key; an empty key means the folder is expected to be made.
    QString message; // "" when the folder is made
};

void PrintTo(const FolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class MyFilesFolderDialogTest : public MyFilesTest, public ::testing::WithParamInterface<FolderCase>
{
};

// Types the case's name and, if asked, both passwords, then taps Done. A failing case keeps the
// dialog open with the typed name. A passing case expects the folder on disk, its stored password,
// a stored icon, and a listed row carrying the password.
TEST_P(MyFilesFolderDialogTest, DoneChecksPasswordsThenTheName)
{
    const FolderCase &c = GetParam();
    start(wifi);
    files->onAddFolder();
    settle();
    auto *dialog = shownForm<dlgFolderEdit>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QString("Folder"));
    EXPECT_EQ(dialog->getValueByIdentifier("name"), QString(""));
    EXPECT_EQ(dialog->getValueByIdentifier("commonPasswordSwitch"), QString("off"));
    type(dialog, "name", c.folderName);
    if (c.usePassword) {
        tap(valueControl<QWidget>(dialog, "commonPasswordSwitch"));
        type(dialog, "commonPassword", c.password);
        type(dialog, "commonConfirmPassword", c.confirm);
    }
    tapDone(dialog);
    QString expected = localizedString(c.message);
    // Only the reserved-character message holds %@, which the dialog is expected to fill with the
    // reserved characters. For every other message the replace changes nothing.
    expected.replace("%@", "/:*?\"<>|\\");
    EXPECT_EQ(takeMessage(), c.message.isEmpty() ? QString() : expected);
    if (!c.message.isEmpty()) {
        EXPECT_EQ(shownForm<dlgFolderEdit>(), dialog) << "the dialog stays with what was typed";
        EXPECT_EQ(dialog->getValueByIdentifier("name"), c.folderName);
        return;
    }
    EXPECT_EQ(shownForm<dlgFolderEdit>(), nullptr);
    EXPECT_TRUE(QFileInfo(wifi + c.folderName).isDir());
    EXPECT_EQ(storedPassword(wifi + c.folderName), c.usePassword ? c.password : QString(""));
    EXPECT_FALSE(catalog.loadImage(wifi + c.folderName).isNull()) << "the folder's icon is stored";
    EXPECT_EQ(catalog.used, 1);
    ASSERT_NE(item(c.folderName), nullptr) << "listed again";
    EXPECT_EQ(item(c.folderName)->password, c.usePassword ? c.password : QString(""));
}

// "passwordsFirst" pairs a bad name with mismatched passwords and expects the password message.
// "dotDot" has matching passwords, so it reaches the name check and fails there.
INSTANTIATE_TEST_SUITE_P(
    Cases, MyFilesFolderDialogTest,
    ::testing::Values(
        FolderCase{"plain", "Trips", false, "", "", ""},
        FolderCase{"locked", "Vault", true, "pw", "pw", ""},
        FolderCase{"bothEmpty", "Vault", true, "", "", "Password can not be empty."},
        FolderCase{"different", "Vault", true, "pw", "pW", "The passwords entered are not the same."},
        FolderCase{"oneEmpty", "Vault", true, "pw", "", "The passwords entered are not the same."},
        // The passwords are looked at before the name.
        FolderCase{"passwordsFirst", "a:b", true, "pw", "x", "The passwords entered are not the same."},
        FolderCase{"reservedCharacter", "a:b", false, "", "",
                   "The following characters are reserved and cannot be used in a folder name: %@"},
        FolderCase{"reservedName", "Con", false, "", "",
                   "This folder name is not available for use, please try another name."},
        FolderCase{"reservedNameWithDot", "thumbs.db", false, "", "",
                   "This folder name is not available for use, please try another name."},
        FolderCase{"emptyName", "", false, "", "", "Please enter a folder name."},
        FolderCase{"dotDot", "..", true, "pw", "pw",
                   "This folder name is not available for use, please try another name."}),
    [](const ::testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

// Vault already exists and is locked, so the new folder is expected as "Vault 1", with no password
// and no message, while Vault keeps "keep".
TEST_F(MyFilesTest, ANewFolderNamedAsALockedOneIsANewFolderAndTheLockStays)
{
    lock(wifi + "Vault", "keep");
    start(wifi);
    files->onAddFolder();
    settle();
    auto *dialog = shownForm<dlgFolderEdit>();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "name", "Vault");
    tapDone(dialog);
    EXPECT_EQ(takeMessage(), QString());
    EXPECT_EQ(storedPassword(wifi + "Vault"), QString("keep"));
    EXPECT_TRUE(QFileInfo(wifi + "Vault 1").isDir());
    EXPECT_EQ(storedPassword(wifi + "Vault 1"), QString(""));
}

// The add-folder button is found through the toolbar. The dialog is expected in a 320 x 320
// popover, which Done hides after making the folder.
TEST_F(MyFilesTest, OnTheTabletTheNewFolderDialogIsA320PopoverAtItsButton)
{
    start(wifi, Idiom::kTablet);
    QWidget *button = nav->toolbar()->widgetForItem(files->m_addFolderItem);
    ASSERT_NE(button, nullptr);
    tap(button);
    settle();
    ASSERT_NE(files->CVCPopoverController, nullptr);
    EXPECT_TRUE(files->CVCPopoverController->isVisible());
    EXPECT_EQ(files->CVCPopoverController->popoverContentSize(), QSize(320, 320));
    auto *dialog = shownForm<dlgFolderEdit>();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "name", "Made");
    tapDone(dialog);
    EXPECT_TRUE(QFileInfo(wifi + "Made").isDir());
    EXPECT_FALSE(files->CVCPopoverController && files->CVCPopoverController->isVisible());
    EXPECT_NE(item("Made"), nullptr);
}

// Editing a locked folder first shows an embedded prompt, with pw_t at 1, over a form already
// filled from the catalog. A wrong-case key fails and the prompt stays. The right key hides the
// prompt and sets pw_t to 0, but keeps the dialog open, and only the second Done renames the
// folder and drops its password.
TEST_F(MyFilesTest, EditingALockedFolderChecksFirstAndSavesSecond)
{
    lock(wifi + "Vault", "Key1");
    write(wifi + "Vault/doc.txt");
    start(wifi);
    openItemMenu("Vault");
    EXPECT_EQ(menuEntries(), QStringList({"Edit", "Delete", "Cancel"}));
    tapMenu("Edit");
    auto *dialog = shownForm<dlgFolderEdit>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->m_pwCon, nullptr);
    EXPECT_EQ(dialog->pw_t, 1);
    EXPECT_TRUE(dialog->m_pwCon->isVisible()) << "the form is hidden behind the prompt";
    EXPECT_EQ(dialog->m_pwCon->identifier, QString("getPassword"));
    EXPECT_EQ(dialog->getValueByIdentifier("name"), QString("Vault"));
    EXPECT_EQ(dialog->getValueByIdentifier("commonPasswordSwitch"), QString("on"));
    EXPECT_EQ(dialog->getValueByIdentifier("commonPassword"), QString("Key1"));

    type(dialog->m_pwCon, "password", "key1");
    tapDone(dialog);
    EXPECT_EQ(takeMessage(), QString("Password error!"));
    EXPECT_EQ(dialog->pw_t, 1);
    EXPECT_TRUE(dialog->m_pwCon->isVisible());

    type(dialog->m_pwCon, "password", "Key1");
    tapDone(dialog);
    EXPECT_EQ(takeMessage(), QString());
    EXPECT_EQ(dialog->pw_t, 0);
    EXPECT_FALSE(dialog->m_pwCon->isVisible());
    EXPECT_EQ(shownForm<dlgFolderEdit>(), dialog) << "the first Done only checks";
    EXPECT_TRUE(QFileInfo(wifi + "Vault").isDir());

    // The second Done saves: a new name and no password.
    type(dialog, "name", "Open");
    tap(valueControl<QWidget>(dialog, "commonPasswordSwitch"));
    // Turning the switch off removes the password cell from the form.
    EXPECT_EQ(dialog->getCellByIdentifier("commonPassword"), nullptr);
    tapDone(dialog);
    EXPECT_EQ(shownForm<dlgFolderEdit>(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(wifi + "Vault"));
    EXPECT_TRUE(QFileInfo::exists(wifi + "Open/doc.txt"));
    EXPECT_EQ(storedPassword(wifi + "Open"), QString(""));
    // No catalog record is expected under the old path after the rename.
    EXPECT_FALSE(catalog.testFile(wifi + "Vault"));
    // The plain icon, and the folder can be selected again.
    const QImage icon = catalog.loadImage(wifi + "Open");
    ASSERT_FALSE(icon.isNull());
    // The stored icon must be within 4 of 256 samples of the plain folder picture and more than 10
    // away from the lock picture. The gap between the two limits absorbs JPEG noise.
    EXPECT_LT(differences(icon, "folder.png"), 4);
    EXPECT_GT(differences(icon, "folderLock.png"), 10);
    ASSERT_NE(item("Open"), nullptr);
    files->toEditMode();
    // In edit mode the unlocked folder is expected to be selectable again (result 1).
    EXPECT_EQ(files->selectAFile(item("Open"), 1), 1);
}

// An unlocked folder can be selected, and its Edit opens without a prompt. Locking it must store
// the lock icon, and once the disk is listed again the row reads the password from the catalog and
// selection is refused (result 0).
TEST_F(MyFilesTest, LockingAFolderShowsTheLockAndRefusesItsSelection)
{
    QDir().mkpath(wifi + "Box");
    start(wifi);
    EXPECT_EQ(files->selectAFile(item("Box"), 1), 1);
    files->selectAFile(item("Box"), 0);
    openItemMenu("Box");
    tapMenu("Edit");
    auto *dialog = shownForm<dlgFolderEdit>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_pwCon, nullptr) << "an open folder is edited at once";
    tap(valueControl<QWidget>(dialog, "commonPasswordSwitch"));
    type(dialog, "commonPassword", "s3cret");
    type(dialog, "commonConfirmPassword", "s3cret");
    tapDone(dialog);
    EXPECT_EQ(storedPassword(wifi + "Box"), QString("s3cret"));
    const QImage icon = catalog.loadImage(wifi + "Box");
    ASSERT_FALSE(icon.isNull());
    EXPECT_LT(differences(icon, "folderLock.png"), 4);
    EXPECT_GT(differences(icon, "folder.png"), 10);
    // The row shows the stored lock.
    tapItem("..");
    tapDisk(0);
    ASSERT_NE(item("Box"), nullptr);
    EXPECT_EQ(item("Box")->password, QString("s3cret"));
    files->toEditMode();
    EXPECT_EQ(files->selectAFile(item("Box"), 1), 0);
}

// Deleting a folder that contains a locked folder is refused. This holds for a locked outer folder
// even after its own password is entered, and for an unlocked outer folder, which is refused
// without any prompt.
TEST_F(MyFilesTest, AFolderHoldingALockedFolderIsNotDeletedEvenAfterItsOwnPassword)
{
    lock(wifi + "Outer", "outer");
    lock(wifi + "Outer/Inner", "inner");
    lock(wifi + "Plain/Inner", "inner");
    write(wifi + "Outer/Inner/x.txt");
    start(wifi);

    openItemMenu("Outer");
    tapMenu("Delete");
    EXPECT_EQ(topOverlay<ActionMenu>()->title(), QString("Do you want to delete the selected items?"));
    EXPECT_EQ(menuEntries(), QStringList({"Delete", "Cancel"}));
    tapMenu("Delete");
    auto *prompt = shownForm<dlgGetPassword>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->identifier, QString("deleteFolder"));
    type(prompt, "password", "outer");
    tapDone(prompt);
    EXPECT_EQ(takeMessage(), QString("Please delete the password protected sub-folder first."));
    EXPECT_TRUE(QFileInfo::exists(wifi + "Outer/Inner/x.txt"));
    EXPECT_NE(item("Outer"), nullptr);

    // An open folder with a locked one inside is refused without a prompt.
    openItemMenu("Plain");
    tapMenu("Delete");
    tapMenu("Delete");
    EXPECT_EQ(shownForm<dlgGetPassword>(), nullptr);
    EXPECT_EQ(takeMessage(), QString("Please delete the password protected sub-folder first."));
    EXPECT_TRUE(QFileInfo::exists(wifi + "Plain/Inner"));
}

// A wrong-case password leaves the folder in place. The right one removes the folder, its catalog
// record and its row, while the sibling stays.
TEST_F(MyFilesTest, ALockedFolderIsDeletedAfterItsPasswordAndItsRowGoes)
{
    lock(wifi + "Gone", "pw");
    write(wifi + "Gone/a.txt");
    QDir().mkpath(wifi + "Stays");
    start(wifi);
    openItemMenu("Gone");
    tapMenu("Delete");
    tapMenu("Delete");
    auto *prompt = shownForm<dlgGetPassword>();
    ASSERT_NE(prompt, nullptr);
    type(prompt, "password", "PW");
    tapDone(prompt);
    EXPECT_EQ(takeMessage(), QString("Password error!"));
    EXPECT_TRUE(QFileInfo::exists(wifi + "Gone"));
    type(prompt, "password", "pw");
    tapDone(prompt);
    EXPECT_FALSE(QFileInfo::exists(wifi + "Gone"));
    EXPECT_FALSE(catalog.testFile(wifi + "Gone"));
    EXPECT_EQ(item("Gone"), nullptr);
    EXPECT_NE(item("Stays"), nullptr);
}

// Files opened in a locked folder, or in its unlocked sub-folder, are recorded with a last use and
// the folder's password. They are kept out of the recent list, which is expected to hold only
// public.bin.
TEST_F(MyFilesTest, FilesOpenedInALockedFolderOrBelowItStayOutOfTheRecentList)
{
    lock(wifi + "Private", "pw");
    write(wifi + "Private/top.bin");
    write(wifi + "Private/Sub/deep.bin");
    write(wifi + "public.bin");
    start(wifi);
    tapItem("public.bin");
    tapItem("Private");
    auto *prompt = shownForm<dlgGetPassword>();
    ASSERT_NE(prompt, nullptr);
    type(prompt, "password", "pw");
    tapDone(prompt);
    tapItem("top.bin");
    tapItem("Sub");
    EXPECT_EQ(files->folderPassword, QString("")) << "the sub-folder has no password of its own";
    tapItem("deep.bin");

    // A cell initialised with a path and loaded reads back that file's stored record.
    fileInfoCell top;
    top.initWithPath(wifi + "Private/top.bin");
    top.load();
    EXPECT_GT(top.lastUse, 10);
    EXPECT_EQ(top.password, QString("pw")) << "recorded with the folder's password";
    QList<std::shared_ptr<fileInfoCell>> recent;
    catalog.listLast(30, recent);
    QStringList recentNames;
    for (const auto &entry : recent)
        recentNames << entry->fullName;
    EXPECT_EQ(recentNames, QStringList({"public.bin"}));
}
