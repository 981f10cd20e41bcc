#pragma once

// The catalog's tables. Run on every open (IF NOT EXISTS), so a catalog made without the
// shipped empty database, or by an older version without the path index, is complete too.
inline constexpr char kCatalogSchema[] =
    "CREATE TABLE IF NOT EXISTS datas (path TEXT, contentlen TEXT, contentpos TEXT, lastuse REAL,"
    " server TEXT, username TEXT, password TEXT, owner TEXT, rank INTEGER, image BLOB,"
    " cleared INTEGER, other BLOB);"
    "CREATE TABLE IF NOT EXISTS server (path TEXT, server TEXT, username TEXT, password TEXT,"
    " lastuse REAL, lastsync REAL, autosync INTEGER, type INTEGER);"
    "CREATE TABLE IF NOT EXISTS config (key TEXT, value TEXT);"
    // Re-keying and clearing below a folder are prefix ranges over this index.
    "CREATE INDEX IF NOT EXISTS datas_path ON datas(path);";
