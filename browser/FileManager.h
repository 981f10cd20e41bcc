#pragma once

#include "browser/diskSelectControllerDelegate.h"
#include "browser/fileListBaseEx.h"

#include <QPointer>

class diskSelectController;

namespace platform {
class SegmentedControl;
}

// The "My Files" tab: the two disks as rows while none is chosen, then the chosen disk folder
// by folder with the kind filter as the screen's title, thumbnails for "Images", the item menu
// behind each row's detail button, the folder dialog and the folder passwords. The chosen disk
// is kept in the catalog ("lastPath") at every change.
class FileManager : public fileListBaseEx, public diskSelectControllerDelegate
{
    Q_OBJECT
public:
    static const QString kIdentifier;  // "FileManager"
    static const QString kMyFiles;     // the title while no disk is chosen
    static const QString kKeyLastPath; // "lastPath"
    // Item menu commands.
    static const QString kOpenAs;
    static const QString kEditFolder;
    static const QString kEditText;
    static const QString kSaveToPhoto;
    static const QString kDeleteAtRightButton;
    static const QString kDeleteFolder1;
    static const QString kCancel;
    // Messages (localized keys).
    static const QString kDeleteQuestion;
    static const QString kLockedSubfolder;
    static constexpr qint64 kUsbDiskLimit = 31457280; // 30 x 1024 x 1024 bytes
    static constexpr QSize kFolderPopoverSize{320, 320};

    explicit FileManager(QWidget *parent = nullptr);
    ~FileManager() override;

    QPointer<platform::SegmentedControl> m_segtype;
    diskSelectController *m_diskSelect = nullptr;
    unsigned char dontListOnce = 0;

    // The start path the application gives (a disk's path, or "" for the disk rows); the disk's
    // limit follows from it.
    void setStartPath(const QString &path);
    // The disk's path ("%@/Documents/" or the Wi-Fi disk's) and its limit.
    static QString diskPath(const QString &disk);
    static qint64 diskLimit(const QString &path);
    // Lists again once the tab has been shown (the server's changes).
    void relist();

    void diskSelectControllerOpen(const QString &disk) override;
    void onSetFileType(platform::SegmentedControl *control);
    void listStart() override;
    int user_list() override;
    void user_openFolder(const Item &item) override;
    QString getFilename(const QString &path) const;
    void accessoryButtonTappedForRowWithIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    int onEnterDone(DlgCommonEnter *form) override;
    void CVCuser_onMenu(const QString &identifier, const QVariant &data) override;
    void onAddFolder() override;
    void toNormalMode() override;
    bool usesToolbar() const override { return !m_path.isEmpty(); }

    // The item menu of a row and its commands.
    void showItemMenu(const Item &item);
    void openAs(const Item &item);
    void saveToPhoto(const Item &item);
    void editFolder(const Item &item);
    void deleteOne(const Item &item);
    // The kind words of the filter's segments, for this idiom.
    static QStringList filterKinds();
    static QStringList filterTitles();
    bool showsDisks() const { return m_showsDisks; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void setCell(platform::TableViewCell *cell, const Item &item, const QString &groupTitle) override;

private:
    void showDiskRows();
    void showFolderControls();
    void applyDiskState();
    void showFilterControl();
    void syncFilter();
    void deleteNow(const Item &item);
    void openFolderDialog(const Item &folder, int edit, QWidget *anchor);
    bool m_showsDisks = false;
};
