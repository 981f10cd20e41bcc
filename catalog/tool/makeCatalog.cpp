// Build step: writes the empty catalog shipped as the resource "fileInfo.fdd".
#include "catalog/CatalogSchema.h"

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    // Any old output is deleted first, so the schema is run on a new, empty database and not on
    // one left from an earlier build.
    std::remove(argv[1]);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open(argv[1], &db);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, kCatalogSchema, nullptr, nullptr, nullptr);
    // A failed open or a failed schema run is reported with SQLite's message for the handle.
    if (rc != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", argv[1], sqlite3_errmsg(db));
    sqlite3_close(db);
    // Exit codes: 0 on success, 1 for an SQLite failure, 2 for wrong usage.
    return rc == SQLITE_OK ? 0 : 1;
}
