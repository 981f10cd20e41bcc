#pragma once

#include "app/ListPage.h"
#include "browser/StorageList.h"

// The "My Files" tab until its own page arrives: the storage that Wi-Fi transfer serves, listed
// folder by folder; the server's changes list it again.
class MyFilesPage : public StorageList, public ListPage
{
    Q_OBJECT
public:
    static const QString kIdentifier;

    explicit MyFilesPage(const QString &root, QWidget *parent = nullptr);

    static const QString kListStyle; // the left button: rows or grid

    void relist() override;
    void CVCuser_onButton(const QString &identifier) override;

protected:
    void viewDidLoad() override;

private:
    void showStyleButton();
};
