#pragma once

#include <QString>

// The photo album's stand-in: the desktop's Pictures folder (XDG_PICTURES_DIR).
class PhotoAlbum
{
public:
    // No trailing "/"; created when missing.
    static QString folder();
};
