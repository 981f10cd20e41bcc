#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/CustomizeViewController.h"

#include <QPointer>

class fileListBase;

namespace platform {
class TableView;
}

// The items a list's queue could not transfer: one row per failed item with its result text,
// and "Cancel", which forgets them and closes the screen.
class fileServerErrorsList : public CustomizeViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate
{
    Q_OBJECT
public:
    static const QString kTitle;  // "Errors"
    static const QString kCancel; // the button's identifier, "cancel"
    static const QString kNibPhone;
    static const QString kNibTablet;

    explicit fileServerErrorsList(QWidget *parent = nullptr);

    QPointer<fileListBase> con; // the list whose errorFiles are shown

    platform::TableView *tableView() const { return m_table; }

    int numberOfSectionsInTableView(platform::TableView *table) override;
    int numberOfRowsInSection(platform::TableView *table, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    void didSelectRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    void CVCuser_onButton(const QString &identifier) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    platform::TableView *m_table = nullptr;
};
