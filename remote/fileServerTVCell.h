#pragma once

#include "remote/fileServerBaseDelegate.h"
#include "ui/CustomizeCell.h"

class serverInfoCell;

// An account's row in the server list: the kind's icon, the user name in bold, a note (the
// kind's name, or the account's URL for "webdav", or the quota) and a "Logout" button that a
// small wait indicator replaces while the account's browser works.
class fileServerTVCell : public CustomizeCell, public fileServerBaseDelegate
{
    Q_OBJECT
public:
    static const QString kLogout;
    static const QString kIcon;
    static const QString kTitle;
    static const QString kNote;
    static const QString kWorkWait;
    static const QString kGetInfoWait;

    explicit fileServerTVCell(const serverInfoCell &record, QWidget *parent = nullptr);

    QString note() const;
    bool isWorking() const;

    void fileServerWorking(fileListBase *list) override;
    void fileServerWorkOk(fileListBase *list) override;
    void fileServerGetSizeStart(fileServerBase *browser) override;
    void fileServerGetSizeOk(fileServerBase *browser) override;

protected:
    void layoutSubviews() override;

private:
    void placeRight(CustomizeObj *item);
    int m_working = 0;
};
