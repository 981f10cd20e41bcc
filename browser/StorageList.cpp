/*
 * Lists local storage from a root folder, setting root_t to 1 only while m_folderList is empty.
 */
#include "browser/StorageList.h"

StorageList::StorageList(const QString &root, QWidget *parent) : fileListBaseEx(parent)
{
    m_path = root;
    relistAtViewWillAppear = 1; // listed when first shown
}

int StorageList::user_list()
{
    root_t = m_folderList.isEmpty() ? 1 : 0;
    return listLocalFolder();
}
