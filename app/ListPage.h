#pragma once

// A page whose list follows the files on disk: the server's changes make it list again.
class ListPage
{
public:
    virtual ~ListPage() = default;
    virtual void relist() = 0;
};
