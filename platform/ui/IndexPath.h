#pragma once

#include <QList>

namespace platform {

// A row of a table: its section and its position in the section. -1, -1 names no row.
struct IndexPath
{
    int section = -1;
    int row = -1;

    bool isValid() const { return section >= 0 && row >= 0; }
    bool operator==(const IndexPath &) const = default;
};

using IndexPathList = QList<IndexPath>;

} // namespace platform
