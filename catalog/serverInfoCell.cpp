/*
 * Each method hands this record to the catalog singleton from fileInfo::instance() for saving,
 * removal or marking as used or synced, and does nothing when there is no instance.
 */
#include "catalog/serverInfoCell.h"

#include "catalog/fileInfo.h"

void serverInfoCell::save()
{
    if (fileInfo *catalog = fileInfo::instance())
        catalog->serverSave(*this);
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
