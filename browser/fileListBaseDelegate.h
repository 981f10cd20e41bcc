#pragma once

class fileListBase;

// Listeners of a list's listing and queue activity.
class fileListBaseDelegate
{
public:
    virtual ~fileListBaseDelegate() = default;
    virtual void fileServerWorking(fileListBase *list) { (void)list; }
    virtual void fileServerWorkOk(fileListBase *list) { (void)list; }
};
