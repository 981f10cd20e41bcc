/*
 * A storage list whose top level shows two disk rows, the Wi-Fi folder under home and Documents.
 * Inside a disk it lists folders as StorageList does. Entering a disk, or leaving one, goes
 * through user_openFolder, which resets the path and keeps it as "lastPath" in the catalog. The
 * left button flips the list between grid and rows.
 */
#include "app/MyFilesPage.h"

#include "catalog/fileInfo.h"
#include "catalog/fileInfoCell.h"
#include "platform/Images.h"
#include "platform/Paths.h"
#include "platform/Localizer.h"

const QString MyFilesPage::kIdentifier = QStringLiteral("FileManager");
const QString MyFilesPage::kListStyle = QStringLiteral("listStyle");
const QString MyFilesPage::kWifiDisk = QStringLiteral("Files uploaded via WiFi");
const QString MyFilesPage::kUsbDisk = QStringLiteral("Files uploaded via USB");

namespace {
const QString kMyFiles = QStringLiteral("My Files");
const QString kTabPicture = QStringLiteral("fileBrowser.png");
const QString kGrid = QStringLiteral("Grid");
const QString kRows = QStringLiteral("List");
const QString kKeyLastPath = QStringLiteral("lastPath");
const QString kWifiDiskFolder = QStringLiteral("/Library/Caches/MarlowData");
} // namespace

MyFilesPage::MyFilesPage(const QString &root, QWidget *parent) : StorageList(root, parent)
{
    identifier = kIdentifier;
    setTitle(localizedString(kMyFiles));
    tabBarItem()->setImage(Images::resourceImage(kTabPicture));
}

void MyFilesPage::relist()
{
    // Only a list that has been shown has anything to redraw.
    if (isViewLoaded())
        listStart();
}

void MyFilesPage::viewDidLoad()
{
    StorageList::viewDidLoad();
    showStyleButton();
}

void MyFilesPage::showStyleButton()
{
    // The button names the style it switches to, so in rows it reads "Grid".
    CVCsetLeftSystemTextButton(kListStyle, localizedString(listStyle == kRowsStyle ? kGrid : kRows));
}

void MyFilesPage::CVCuser_onButton(const QString &identifier)
{
    if (identifier == kListStyle) {
        setListStyle(listStyle == kRowsStyle ? kGridStyle : kRowsStyle);
        showStyleButton();
        return;
    }
    StorageList::CVCuser_onButton(identifier);
}

int MyFilesPage::user_list()
{
    if (!m_path.isEmpty()) {
        // root_t is 1 only when no folders are stacked inside the disk, that is, at the disk's
        // top.
        root_t = m_folderList.isEmpty() ? 1 : 0;
        // The top of a disk has ".." back to the disks.
        return listLocalFolder(true);
    }
    // An empty m_path means the disk rows. The file list and title are cleared, then the two rows
    // are set as groups.
    m_fileList.clear();
    m_title.clear();
    QList<Item> disks;
    for (const auto &[path, title] : {std::pair{Paths::home() + kWifiDiskFolder, kWifiDisk},
                                      std::pair{Paths::documents(), kUsbDisk}}) {
        auto disk = std::make_shared<fileInfoCell>();
        disk->initWithPath(path);
        // fullName carries the localized disk title instead of the folder's own name.
        disk->fullName = localizedString(title);
        disks.append(disk);
    }
    setGroups(disks);
    return 1;
}

void MyFilesPage::user_openFolder(const Item &item)
{
    const bool parent = item->fullPath == kParentName;
    // Pressing ".." at a disk's top, with nothing in m_folderList, returns to the disk rows. A
    // ".." deeper down, or any other folder inside a disk, is left to StorageList.
    if (m_path.isEmpty() || (parent && m_folderList.isEmpty())) {
        // Entering a disk, or leaving one for the disk rows.
        m_path = parent ? QString() : item->fullPath;
        m_folderList.clear();
        folderPassword = QStringLiteral("");
        typeSelected = 0;
        if (fileInfo *catalog = fileInfo::instance())
            catalog->setKey(kKeyLastPath, m_path);
        listStart();
        return;
    }
    StorageList::user_openFolder(item);
}
