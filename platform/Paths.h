#pragma once

#include <QString>

// Where Marlow keeps its data on Linux: a home folder with Documents/, Library/Caches/ and
// tmp/, and the bundle resources shipped beside the executable.
class Paths
{
public:
    // MARLOW_HOME, else $XDG_DATA_HOME/marlow, else ~/.local/share/marlow. No trailing "/".
    static QString home();
    static QString documents();   // home()/Documents
    static QString library();     // home()/Library
    static QString caches();      // home()/Library/Caches
    static QString preferences(); // home()/Library/Preferences
    static QString tmp();         // home()/tmp

    // MARLOW_RESOURCES, else <bin>/../share/marlow/resources (build tree and install), else
    // <bin>/../resources. No trailing "/".
    static QString resources();
    // Full path of a bundle resource, or "" when it does not exist.
    static QString resource(const QString &name);

    // Creates home, Documents, Library/Caches, Library/Preferences and tmp. Errors are ignored.
    static void ensureLayout();
};
