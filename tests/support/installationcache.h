#pragma once

#include <QString>

#include <functional>

// Installations made once per build of the test program and copied per test.
// A kind is kept in a folder beside the test program, named after the program's
// size and time stamp, so a rebuilt program makes its own again; processes that
// run side by side (ctest -j) share it: each kind appears whole or not at all.
namespace installationcache {

// Copies the installation of that kind into the folder (which must not hold one),
// making it first with make(folder) when this build has none; settings and
// registered connections then name the copy's own files.
void copyInto(const QString &kind, const std::function<void(const QString &)> &make,
              const QString &folder);

} // namespace installationcache
