#include "postgresdialect.h"

#include "db/backends/postgresql/pgplaceholders.h"

#include "tsqlparser.h"

#include "db/schema/catalog.h"

#include <QDateTime>

PostgresDialect::PostgresDialect(const jl::schema::Catalog *catalog)
    : m_catalog(catalog)
{}

QString PostgresDialect::translate(const QString &tsql) const
{
    return translateBatch(tsql).join(QStringLiteral(";\n"));
}

QStringList PostgresDialect::translateBatch(const QString &tsql) const
{
    const jl::schema::Catalog &catalog = m_catalog ? *m_catalog
                                                   : jl::schema::Catalog::instance();
    const jl::dialect::TranslationContext context(tsql);
    std::vector<jl::dialect::Node> tree = jl::dialect::parseTsql(context.statement(), context);
    return jl::pg::PostgresEmitter(context, catalog).emitStatements(tree);
}

std::vector<jl::pg::PostgresStatement>
PostgresDialect::translateStatements(const QString &tsql) const
{
    std::vector<jl::pg::PostgresStatement> statements;
    for (const QString &text : translateBatch(tsql)) {
        const jl::pg::NumberedStatement numbered = jl::pg::numberParameters(text);
        statements.push_back({QString::fromUtf8(numbered.text), numbered.names});
    }
    return statements;
}

QVariant PostgresDialect::toBackend(const QVariant &value) const
{
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (value.isNull() || !dt.date().isValid() || !dt.time().isValid())
            return QVariant(QMetaType::fromType<QString>());
        return dt.toString(format);
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (value.isNull() || !d.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return QDateTime(d, QTime(0, 0)).toString(format);
    }
    case QMetaType::QTime: {
        // A time alone is a time of day on day 0, as the server keeps it.
        const QTime t = value.toTime();
        if (value.isNull() || !t.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return QDateTime(QDate(1900, 1, 1), t).toString(format);
    }
    case QMetaType::Bool:
        if (value.isNull())
            return QVariant(QMetaType::fromType<int>());
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}
