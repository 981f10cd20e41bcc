#pragma once

// Path and name helpers of the web server. Every out buffer is kTextSize (1,000) bytes unless
// said otherwise; texts are cut to fit.

// folder (up to and including the last "/" or "\"), name, extension (from the last "." after
// the folder, dot included). a/b/c.txt -> a/b/ c .txt; x.tar.gz -> "" x.tar .gz.
void splitPath(const char *path, char *folder, char *name, char *ext);
// Rewrites a full path to the first free one: path, then "name 1.ext", "name 2.ext", ...
void uniqueName(char *path);
// Shortens UTF-8 text in place to count characters, the last three being "..." when cut.
void cutToChars(char *text, int count);
// folder + "cpcache/" + name + "_%d_%d" + ext with "." turned "_" + ".jpg".
void thumbPath(const char *path, int width, int height, char *out);
// "folder", "image", "text", "audio", "video" or "other" into out (16 bytes are enough).
void fileKind(const char *name, char *out);
// Full path of a bundle resource into out; 0 when there is none.
int bundlePath(const char *name, char *out);
// 1 when a name is one of Marlow's own (kReservedEntries, or an upload still being received):
// never listed, and never taken from a browser. anyCase: compare without regard to case.
int isReservedName(const char *name, int anyCase);
// 1 when any segment of a relative path is a reserved name (any case).
int hasReservedSegment(const char *path);
// Shortens a bare file name in place to at most maxBytes bytes, keeping its extension when
// the extension leaves room for a name, and never cutting a UTF-8 character in half.
void fitName(char *name, int maxBytes);
