/*
 * Declares the table page, which acts as its own table's data source and delegate. The table
 * pointer stays null until viewDidLoad builds the table.
 */
#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace platform {
class TableView;
}

// The gallery's table page: a plain table with section headers, pictures, note lines and the
// three accessories; tapping a row checks it.
class GalleryTable : public platform::ViewController,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate
{
    Q_OBJECT
public:
    explicit GalleryTable(QWidget *parent = nullptr);

    int numberOfSectionsInTableView(platform::TableView *table) override;
    int numberOfRowsInSection(platform::TableView *table, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    QString titleForHeaderInSection(platform::TableView *table, int section) override;
    void didSelectRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    platform::TableView *m_table = nullptr;
    // The path that shows the check mark. Starting at section 0, row 0 means the first row is
    // checked before any tap.
    platform::IndexPath m_checked{0, 0};
};
