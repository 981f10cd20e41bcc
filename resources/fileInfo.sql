-- The empty catalog shipped with Marlow and copied into place on first open.
-- The same statements run when the shipped copy is missing.
CREATE TABLE IF NOT EXISTS datas (path TEXT, contentlen TEXT, contentpos TEXT, lastuse REAL, server TEXT, username TEXT, password TEXT, owner TEXT, rank INTEGER, image BLOB, cleared INTEGER, other BLOB);
CREATE TABLE IF NOT EXISTS server (path TEXT, server TEXT, username TEXT, password TEXT, lastuse REAL, lastsync REAL, autosync INTEGER, type INTEGER);
CREATE TABLE IF NOT EXISTS config (key TEXT, value TEXT);
CREATE INDEX IF NOT EXISTS datas_path ON datas(path);
