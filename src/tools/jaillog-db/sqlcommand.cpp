#include "sqlcommand.h"

#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/serialdate.h"
#include "db/settings/qvconfiginfo.h"

#include <QDir>
#include <QFileInfo>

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

} // namespace

int runSqlCommand(const QString &folder, const QString &programId, const QString &statement,
                  QTextStream &out, QTextStream &err)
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
        auto query = db.CreateDataSet();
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
        return 0;
    } catch (const EQvError &e) {
        err << "jaillog-db: " << e.message() << '\n';
        return 1;
    }
}
