#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class CustomizeViewController;

// Screens that may give back memory while hidden, by identifier. On a memory warning the
// manager asks each of them to free what it can; a shown screen declines.
class MemoryManager
{
public:
    MemoryManager() = default;
    // Screens still registered forget this manager.
    ~MemoryManager();
    MemoryManager(const MemoryManager &) = delete;
    MemoryManager &operator=(const MemoryManager &) = delete;

    void add(CustomizeViewController *screen, const QString &identifier);
    void remove(CustomizeViewController *screen);
    CustomizeViewController *screen(const QString &identifier) const;
    // Calls memoryFree on every registered screen.
    void freeMemory();

private:
    struct Entry
    {
        QPointer<CustomizeViewController> screen;
        QString identifier;
    };
    QList<Entry> m_screens;
};
