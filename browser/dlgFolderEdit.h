#pragma once

#include "ui/DlgCommonEnter.h"

#include <QPointer>

#include <memory>

class dlgGetPassword;
class fileInfoCell;

// The folder dialog: creates a folder in m_basePath or edits dw (its name, and on local lists
// its password). A locked folder is edited only after its password: the form then sits behind
// an embedded prompt, and the first Done that answers it only uncovers the form. Ends with the
// delegate's onEnterDone, `identifier` "createFolder" or "editFolder".
class dlgFolderEdit : public DlgCommonEnter
{
    Q_OBJECT
public:
    static const QString kName;          // "name"
    static const QString kCreateFolder;  // identifiers the delegate reads
    static const QString kEditFolder;
    static const QString kGetPassword;   // the embedded prompt
    static const QString kReservedCharactersMessage;
    static const QString kReservedNameMessage;
    static const QString kEmptyNameMessage;

    using Item = std::shared_ptr<fileInfoCell>;

    // edit 0: a new folder in basePath; 1: the folder `folder`. server "" for a local list.
    dlgFolderEdit(const QString &basePath, const QString &server, const Item &folder, int edit,
                  const QString &filterSymbol, const QString &filterName, QWidget *parent = nullptr);

    QString m_basePath;
    QString server;
    Item dw;
    int edit_t = 0;
    QString filterSymbol;
    QString filterName;
    QPointer<dlgGetPassword> m_pwCon;
    int pw_t = 0;

    void onDone(QObject *sender = nullptr) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool passwordsRefused();
    bool nameRefused(const QString &name);
    bool promptPending();
    void saveFolder(const QString &name);
};
