#include "sqlitedialect.h"

#include "tsqltranslator.h"

#include "db/schema/catalog.h"
#include "db/serialdate.h"

#include <QDateTime>

SqliteDialect::SqliteDialect(const jl::schema::Catalog *catalog)
    : m_catalog(catalog)
{}

QString SqliteDialect::translate(const QString &tsql) const
{
    return translateBatch(tsql).join(QStringLiteral(";\n"));
}

QStringList SqliteDialect::translateBatch(const QString &tsql) const
{
    const jl::schema::Catalog &catalog = m_catalog ? *m_catalog
                                                   : jl::schema::Catalog::instance();
    return jl::dialect::translateForSqlite(tsql, catalog);
}

QVariant SqliteDialect::toBackend(const QVariant &value) const
{
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (value.isNull() || !dt.date().isValid() || !dt.time().isValid())
            return QVariant(QMetaType::fromType<double>());
        return jl::serialdate::fromDateTime(dt);
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (value.isNull() || !d.isValid())
            return QVariant(QMetaType::fromType<double>());
        return jl::serialdate::fromDate(d);
    }
    case QMetaType::QTime: {
        // A time alone is a time of day on day 0, as the server stores it.
        const QTime t = value.toTime();
        if (value.isNull() || !t.isValid())
            return QVariant(QMetaType::fromType<double>());
        return t.msecsSinceStartOfDay() / 86400000.0;
    }
    case QMetaType::Bool:
        if (value.isNull())
            return QVariant(QMetaType::fromType<int>());
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}
