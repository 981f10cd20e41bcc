#pragma once

#include "platform/ui/IndexPath.h"

class DlgCommonEnter;

// The owner of a form: told of Done, Cancel and row selections.
class DlgCommonEnterDelegate
{
public:
    virtual ~DlgCommonEnterDelegate() = default;
    // 1 closes the form; anything else keeps it open.
    virtual int onEnterDone(DlgCommonEnter *form) = 0;
    virtual int onEnterCancel(DlgCommonEnter *form) = 0;
    // The row selection to use; an invalid path selects nothing.
    virtual platform::IndexPath onSelectRow(DlgCommonEnter *form, const platform::IndexPath &rowObj)
    {
        (void)form;
        return rowObj;
    }
};
