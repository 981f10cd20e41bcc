#pragma once

// Row helpers the parts of the folder list share (fileListBase.cpp, FileListView.cpp,
// FileListBars.cpp).
#include "browser/fileListBase.h"
#include "catalog/fileInfoCell.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace FileListRows {
inline constexpr int kSelectBarHeight = 44; // the select bar, and the rename bar over it
inline const QString kTxt = QStringLiteral("txt"); // the extension of plain texts

// Thumbnails have a pool of their own: Qt's painting splits its work over the global pool, so
// thumbnails queued there would hold up every repaint of the main thread.
inline QThreadPool &thumbnailPool()
{
    static QThreadPool pool;
    // One core stays with the main thread.
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return true;
    }();
    (void)sized;
    return pool;
}

inline bool isParent(const fileListBase::Item &item)
{
    return item && item->fullPath == fileListBase::kParentName;
}

inline bool isParentRow(const fileListBase::Item &item)
{
    return item && fileListBase::isParentItem(*item);
}

// The items of a group, the way back up ("..") not counted: it is no item of the folder.
inline int itemCount(const fileListBase::Group &group)
{
    return int(std::count_if(group.begin(), group.end(), [](const fileListBase::Item &item) { return !isParentRow(item); }));
}

inline long countItems(const QList<fileListBase::Group> &groups)
{
    long count = 0;
    for (const fileListBase::Group &group : groups)
        count += itemCount(group);
    return count;
}
} // namespace FileListRows
