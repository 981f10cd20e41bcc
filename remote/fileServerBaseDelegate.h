#pragma once

#include "browser/fileListBaseDelegate.h"

#include <QString>

class fileServerBase;

// Listeners of a server browser: the list's activity, and its login and quota queries. Every
// message arrives on the main thread and has an empty default.
class fileServerBaseDelegate : public fileListBaseDelegate
{
public:
    virtual void fileServerLoginOk(fileServerBase *browser) { (void)browser; }
    virtual void fileServerLoginError(fileServerBase *browser, const QString &error) { (void)browser, (void)error; }
    virtual void fileServerGetSizeStart(fileServerBase *browser) { (void)browser; }
    virtual void fileServerGetSizeOk(fileServerBase *browser) { (void)browser; }
};
