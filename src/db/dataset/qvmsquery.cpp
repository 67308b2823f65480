#include "qvmsquery.h"

#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dialect/sqltext.h"
#include "db/errors.h"

#include <QSqlQuery>

TQvCustomMSQuery::TQvCustomMSQuery(QObject *owner)
    : TQvDataSet(owner)
{
}

void TQvCustomMSQuery::setSQL(const QStringList &lines)
{
    close();
    m_sql = lines;
    m_params.rebuild(jl::sql::parameterNames(sqlText()));
}

void TQvCustomMSQuery::setSQLText(const QString &text)
{
    setSQL(text.split(QLatin1Char('\n')));
}

QString TQvCustomMSQuery::finalSQL() const
{
    return jl::sql::expandMacros(sqlText(), m_macros);
}

void TQvCustomMSQuery::run(QSqlQuery &query)
{
    TQvSQLDatabase &connection = requireConnection();
    const QStringList backendSql = connection.translate(finalSQL());
    connection.execPrepared(query, backendSql, [this](const QString &name) {
        const TParam *p = m_params.findParam(name);
        if (!p)
            throw EDatabaseError(QStringLiteral("%1: Parameter '%2' not found")
                                     .arg(displayName(), name));
        return p->value();
    });
}

void TQvCustomMSQuery::openCursor(QSqlQuery &query)
{
    run(query);
    m_rowsAffected = query.isSelect() ? 0 : query.numRowsAffected();
}

int TQvCustomMSQuery::execSQL()
{
    close();
    QSqlQuery query(requireConnection().backend().database());
    run(query);
    m_rowsAffected = query.numRowsAffected();
    return m_rowsAffected;
}

QString TQvCustomMSQuery::orderBy() const
{
    return jl::sql::orderByClause(sqlText());
}

void TQvCustomMSQuery::setOrderBy(const QString &orderList)
{
    const bool wasActive = active();
    setSQLText(jl::sql::setOrderByClause(sqlText(), orderList));
    if (wasActive)
        open();
}

TQvMSQuery::TQvMSQuery(QObject *owner)
    : TQvCustomMSQuery(owner)
{
}

void TQvMSQuery::loaded() const
{
    if (!IndexDefs.isEmpty() || !AutoLoadIndexDefs || !IndexName.isEmpty()
        || !TableName.isEmpty()) {
        throw EQvError(QStringLiteral("TQvMSQuery '%1' must be converted to TQvMSSearchQuery")
                           .arg(objectName()));
    }
}
