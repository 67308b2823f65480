#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace jl::errorreport {

// Return addresses of a call stack with the memory map they belong to, so they
// can be turned into names later, in this process or in another one.
struct RawStack
{
    std::vector<quintptr> frames;
    QByteArray memoryMap;  // the text of /proc/<pid>/maps
};

// The stack of the calling thread, without this function's own frame(s).
RawStack captureStack(int skip = 0);
QByteArray readOwnMemoryMap();

// One line per frame: "#n 0xaddress function at file:line (module+0xoffset)".
// Names come from addr2line and the modules' debug information; a frame it cannot
// name keeps its module and offset.
QStringList symbolise(const RawStack &stack);

} // namespace jl::errorreport
