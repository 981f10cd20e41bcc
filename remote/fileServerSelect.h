#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/CustomizeViewController.h"
#include "ui/CustomizeViewControllerDelegate.h"
#include "ui/DlgCommonEnterDelegate.h"

#include <QHash>
#include <QPointer>

#include <memory>

class fileServerBase;
class serverInfoCell;

namespace platform {
class ImageView;
class NavigationController;
class TableView;
} // namespace platform

// The "Servers" tab: the accounts logged into (section 0), each with its row and, once needed,
// its browser, and the kinds of server that can be added (section 1). A tap on an account opens
// its browser; a tap on a kind opens the login form.
class fileServerSelect : public CustomizeViewController,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate,
                         public DlgCommonEnterDelegate,
                         public CustomizeViewControllerDelegate
{
    Q_OBJECT
public:
    static const QString kIdentifier;
    static const QString kListIdentifier;
    static const QString kKindReuse;
    static const QString kLaterText;

    explicit fileServerSelect(QWidget *parent = nullptr);
    ~fileServerSelect() override;

    QList<std::shared_ptr<serverInfoCell>> logined;
    QList<std::shared_ptr<serverInfoCell>> servers;
    platform::TableView *m_list = nullptr;
    platform::ImageView *m_background = nullptr; // behind the list
    QPointer<platform::NavigationController> pustNav;
    QPointer<QWidget> menuAtView;

    void relist();
    int testServer(const serverInfoCell &record) const;
    void makeCell(serverInfoCell &record);
    void serverRelist();
    // The account's browser, made when missing; null when its kind has no client.
    fileServerBase *browserOf(serverInfoCell &record);
    void openAccount(int row);
    void addKind(int row);
    void logout(int row);

    int onEnterDone(DlgCommonEnter *form) override;
    int onEnterCancel(DlgCommonEnter *form) override;
    void CustomizeCellOnButton(CustomizeCell *cell, CustomizeObj *obj) override;
    // An add page's "logined": its record gets a row unless the account is listed.
    void CustomizeViewControllerOnCommand(CustomizeViewController *controller, ScreenCommand command) override;

    int numberOfSectionsInTableView(platform::TableView *table) override;
    int numberOfRowsInSection(platform::TableView *table, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    double heightForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    void didSelectRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    QHash<QObject *, std::shared_ptr<serverInfoCell>> m_addPages;
    void resizeEvent(QResizeEvent *event) override;
};
