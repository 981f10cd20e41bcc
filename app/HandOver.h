#pragma once

#include <QStringList>

// Files handed over on the command line (`marlow FILE...`), as another application would hand
// them over: copied into Documents/Inbox, where activation takes them in.
namespace HandOver {
// The arguments that name existing files, as absolute paths; options are skipped.
QStringList files(const QStringList &arguments);
void copyIntoInbox(const QStringList &files);
} // namespace HandOver
