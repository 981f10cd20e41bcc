#pragma once

#include "platform/ui/IndexPath.h"

namespace platform {

class TableView;

// Told of the user's row selections and asked for row heights. A negative height means "the
// table's own row height".
class TableViewDelegate
{
public:
    virtual ~TableViewDelegate() = default;
    virtual double heightForRowAtIndexPath(TableView *table, const IndexPath &path)
    {
        (void)table;
        (void)path;
        return -1;
    }
    // Returns the row to select instead, or an invalid path to select nothing.
    virtual IndexPath willSelectRowAtIndexPath(TableView *table, const IndexPath &path)
    {
        (void)table;
        return path;
    }
    virtual void didSelectRowAtIndexPath(TableView *table, const IndexPath &path)
    {
        (void)table;
        (void)path;
    }
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView *table, const IndexPath &path)
    {
        (void)table;
        (void)path;
    }
};

} // namespace platform
