#pragma once

#include "browser/fileListBaseEx.h"

// The local storage listed folder by folder from a root, with ".." to go back up: what the
// My Files tab shows until its own page with the two disks arrives.
class StorageList : public fileListBaseEx
{
    Q_OBJECT
public:
    explicit StorageList(const QString &root, QWidget *parent = nullptr);

    int user_list() override;
};
