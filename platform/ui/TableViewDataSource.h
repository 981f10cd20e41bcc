#pragma once

#include "platform/ui/IndexPath.h"

#include <QString>

namespace platform {

class TableView;
class TableViewCell;

// Gives a table its sections, rows and cells. A cell handed over becomes the table's; see
// TableViewCell on what happens to cells that are no longer handed over.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView *table) { (void)table; return 1; }
    virtual int numberOfRowsInSection(TableView *table, int section) = 0;
    virtual TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) = 0;
    virtual QString titleForHeaderInSection(TableView *table, int section)
    {
        (void)table;
        (void)section;
        return QString();
    }
};

} // namespace platform
