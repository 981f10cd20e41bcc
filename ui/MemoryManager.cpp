/*
 * Keeps a list of screens, each with an identifier, held through QPointer so an entry whose screen
 * is destroyed reads as null. Lookups and freeMemory skip null entries, and remove prunes them.
 */
#include "ui/MemoryManager.h"

#include "ui/CustomizeViewController.h"

// The back-pointer is cleared only when it still names this manager, so a screen that moved to
// another manager keeps it.
MemoryManager::~MemoryManager()
{
    for (const Entry &e : m_screens)
        if (e.screen && e.screen->m_memoryManager == this)
            e.screen->m_memoryManager = nullptr;
}

void MemoryManager::add(CustomizeViewController *screen, const QString &identifier)
{
    // Removing first keeps at most one entry per screen: adding a screen again replaces its
    // identifier.
    remove(screen);
    m_screens << Entry{screen, identifier};
}

void MemoryManager::remove(CustomizeViewController *screen)
{
    // Entries whose screen is gone are dropped along with the given screen.
    m_screens.removeIf([screen](const Entry &e) { return !e.screen || e.screen == screen; });
}

CustomizeViewController *MemoryManager::screen(const QString &identifier) const
{
    // The first live entry with the identifier wins; a name shared by two screens finds the one
    // added earlier.
    for (const Entry &e : m_screens)
        if (e.screen && e.identifier == identifier)
            return e.screen;
    return nullptr;
}

void MemoryManager::freeMemory()
{
    // The loop runs over a copy, so a memoryFree that adds or removes screens cannot change the
    // list being walked.
    const QList<Entry> screens = m_screens;
    for (const Entry &e : screens)
        if (e.screen)
            e.screen->memoryFree();
}
