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
// 1 when any segment of a relative path is one of Marlow's own names (any case).
int hasReservedSegment(const char *path);
