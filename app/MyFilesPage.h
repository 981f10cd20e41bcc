#pragma once

#include "app/ListPage.h"
#include "browser/StorageList.h"

// The "My Files" tab until its own page arrives: the two disks (the Wi-Fi disk and the USB
// disk, where handed-over files land) as folder rows, each listed folder by folder; the
// server's changes list it again.
class MyFilesPage : public StorageList, public ListPage
{
    Q_OBJECT
public:
    static const QString kIdentifier;

    explicit MyFilesPage(const QString &root, QWidget *parent = nullptr);

    static const QString kListStyle; // the left button: rows or grid

    static const QString kWifiDisk; // localized titles of the two disks
    static const QString kUsbDisk;

    void relist() override;
    int user_list() override;
    void user_openFolder(const Item &item) override;
    void CVCuser_onButton(const QString &identifier) override;

protected:
    void viewDidLoad() override;

private:
    void showStyleButton();
};
