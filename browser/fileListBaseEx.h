#pragma once

#include "browser/fileListBase.h"

// The folder list of local files: adds playing audio and video, the unzip prompt of ".zip" files
// and the password prompt of locked folders.
class fileListBaseEx : public fileListBase
{
    Q_OBJECT
public:
    static const QString kFolderPassword; // input box identifier
    static const QString kUnzip;          // menu command
    static const QString kCancel;

    explicit fileListBaseEx(QWidget *parent = nullptr);

    int openFile(const Item &item) override;
    void CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data) override;
    void CVCuser_onMenu(const QString &identifier, const QVariant &data) override;

    // Lists the current local folder into the groups (for user_list of local lists): ".." first
    // when below m_path (or always, with parentAtTop), reserved entries left out, the kind
    // filter applied.
    int listLocalFolder(bool parentAtTop = false);

private:
    void enterLockedFolder(const Item &item);
    QList<Item> m_pendingFolders; // the locked folder the password box is asking for
};
