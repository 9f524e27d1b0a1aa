#pragma once
// A file name as the core's file functions take it: UTF-8 on every system. (QFile's
// encodeName gives the ANSI code page on Windows, where a Chinese name is garbled; it is
// kept only where those bytes are themselves stored, in "Reopen.txt".)
#include <QString>
#include <string>

namespace zi516 {

inline std::string CorePath(const QString& path) { return path.toStdString(); }

// The path the core gave back (UTF-8) as Qt's text.
inline QString PathFromCore(const std::string& path) { return QString::fromStdString(path); }

}  // namespace zi516
