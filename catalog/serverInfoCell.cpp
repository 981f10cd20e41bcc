#include "catalog/serverInfoCell.h"

#include "catalog/fileInfo.h"

void serverInfoCell::save()
{
    fileInfo *catalog = fileInfo::instance();
    if (!catalog)
        return;
    if (catalog->testServer(*this))
        catalog->serverUpdate(*this);
    else
        catalog->serverAdd(*this);
}

void serverInfoCell::deleteThis()
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->serverRemove(*this);
}

void serverInfoCell::used()
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->serverUsed(*this);
}

void serverInfoCell::synced()
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->serverSynced(*this);
}
