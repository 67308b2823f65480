#include "sqlcommand.h"

#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/serialdate.h"
#include "db/settings/qvconfiginfo.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {

QString cellText(const TField &field)
{
    const QVariant value = field.value();
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (field.dataType()) {
    case FieldType::DateTime:
        return jl::serialdate::toIsoLiteral(field.asDateTime());
    case FieldType::Bit:
        return field.asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldType::Blob:
        return QStringLiteral("<%1 bytes>").arg(field.asBytes().size());
    default: {
        QString text = value.toString();
        text.replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    }
    }
}

// The text when the time limit stopped the statement; the rows printed before
// it are complete lines.
QString timeoutText(std::chrono::seconds timeout)
{
    return QStringLiteral("jaillog-db: the statement ran longer than %1 s (--timeout) and was "
                          "stopped.\n").arg(timeout.count());
}

} // namespace

SqlCommandOptions takeSqlCommandOptions(QStringList &arguments)
{
    SqlCommandOptions options;
    const qsizetype at = arguments.indexOf(QStringLiteral("--timeout"));
    if (at < 0)
        return options;
    bool ok = false;
    const qlonglong seconds = at + 1 < arguments.size() ? arguments.at(at + 1).toLongLong(&ok)
                                                        : 0;
    if (!ok || seconds < 0 || seconds > 24 * 3600)
        throw std::invalid_argument("--timeout needs a number of seconds from 0 (no limit) "
                                    "to 86400.");
    options.timeout = std::chrono::seconds(seconds);
    arguments.remove(at, 2);
    return options;
}

int runSqlCommand(const QString &folder, const QString &programId, const QString &statement,
                  QTextStream &out, QTextStream &err, const SqlCommandOptions &options)
{
    try {
        const QString settingsFile =
            QDir(folder).absoluteFilePath(QStringLiteral("Tessaryn.Cfg/Tessaryn.ini"));
        if (!QFileInfo::exists(settingsFile))
            throw ESettingsFileError(QStringLiteral("No installation in '%1': %2 not found.")
                                         .arg(folder, settingsFile));
        const auto config = TQvConfigInfo::forSettingsFile(settingsFile);

        TQvSQLDatabase db;
        db.setQvConfigInfo(config.get());
        db.setProgramName(programId);
        if (db.connectString().isEmpty())
            throw EDatabaseError(QStringLiteral("Unknown program ID '%1': ConnectLib has no "
                                                "connection string for it.").arg(programId));
        // A runaway statement (a recursion without end) is stopped, not waited for.
        db.setStatementTimeLimit(options.timeout);
        auto query = db.CreateDataSet();
        try {
            query->setSQLText(statement);
            query->open();
            if (query->fieldCount() == 0) {
                out << query->rowsAffected() << " row(s) affected\n";
                return 0;
            }
            out << query->fieldNames().join(QLatin1Char('\t')) << '\n';
            for (query->first(); !query->eof(); query->next()) {
                QStringList cells;
                for (int i = 0; i < query->fieldCount(); ++i)
                    cells << cellText(query->fields(i));
                out << cells.join(QLatin1Char('\t')) << '\n';
            }
            if (db.statementTimedOut())
                throw EStatementTimeout(QString());
        } catch (const EDatabaseError &) {
            // Reading the rows on may be what ran out of time.
            if (db.statementTimedOut())
                throw EStatementTimeout(QString());
            throw;
        }
        return 0;
    } catch (const EStatementTimeout &) {
        out.flush();
        err << timeoutText(options.timeout);
        return SqlTimedOut;
    } catch (const EQvError &e) {
        err << "jaillog-db: " << e.message() << '\n';
        return 1;
    }
}
