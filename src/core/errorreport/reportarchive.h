#pragma once

#include "reporttransport.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace jl::errorreport {

// Whether a text has the form of the report archive's password: a GUID in
// braces, 38 characters.
bool isArchivePassword(const QString &password);

// The files in one ZIP archive, each entry encrypted with AES-256 under the
// password. Throws EQvError when the archive cannot be made.
QByteArray encryptedArchive(const QList<Attachment> &files, const QString &password);

} // namespace jl::errorreport
