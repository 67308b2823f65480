#pragma once

#include "tessarynini.h"

#include <QString>
#include <QStringList>

// The settings file plus the per-program values of ConnectLib: each program ID has its
// own connection string, help file and log file. Subclasses say where the rows come
// from.
class TQvCustomConfigInfo : public TTessarynIni
{
public:
    using TTessarynIni::TTessarynIni;

    // Each gives empty text when the program ID or connectionString() is empty.
    // The connection string gets the overlay once more.
    QString GetConnectString(const QString &programId) const;
    QString GetHelpPath(const QString &programId) const;
    QString GetLogPath(const QString &programId) const;

    // Clears the list and fills it with every program ID.
    virtual void GetProgramList(QStringList &programs) const = 0;
    // One column of a program's ConnectLib row: empty text when there is no row,
    // defaultValue when the row's UseInitial is set, otherwise the column (null as
    // empty text). Errors reach the caller.
    virtual QString LookupProgramValue(const QString &programId, const QString &field,
                                       const QString &defaultValue) const = 0;

    static QString QvVersion() { return QStringLiteral("2.1"); }

private:
    QString lookup(const QString &programId, const QString &field,
                   const QString &defaultValue) const;
};
