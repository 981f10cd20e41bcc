#pragma once

#include <QStringList>

// Files handed over on the command line (`marlow FILE...`), as another application would hand
// them over: copied into Documents/Inbox, where activation takes them in.
namespace HandOver {
inline constexpr char kInboxFolder[] = "Inbox"; // in Documents
// The arguments that name existing files, as absolute paths; options are skipped.
QStringList files(const QStringList &arguments);
// The files that could not be copied (each said in the log); the others are in the Inbox.
[[nodiscard]] QStringList copyIntoInbox(const QStringList &files);
} // namespace HandOver
