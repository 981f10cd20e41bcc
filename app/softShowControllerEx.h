/*
 * Declares the More page, which is also shown modally as the About page. It is both view
 * controller and table data source and delegate, so one object supplies the rows and handles taps.
 */
#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace platform {
class TableView;
}

// The "More" tab: the application's name, version and links. Also shown as the About page.
class softShowControllerEx : public platform::ViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate
{
    Q_OBJECT
public:
    static const QString kIdentifier;
    static const QString kDone;

    explicit softShowControllerEx(QWidget *parent = nullptr);

    // Must be set before the view loads; when true, viewDidLoad adds a Done button that dismisses
    // the modal page.
    bool showsDoneButton = false; // shown modally as the About page
    platform::TableView *tableView() const { return m_table; }

    int numberOfSectionsInTableView(platform::TableView *table) override;
    int numberOfRowsInSection(platform::TableView *table, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    QString titleForHeaderInSection(platform::TableView *table, int section) override;
    void didSelectRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Null until viewDidLoad runs, so tableView() returns null before then.
    platform::TableView *m_table = nullptr;
};
