#include "qvmssearchquery.h"

#include "db/dataset/updatetable.h"
#include "db/errors.h"
#include "db/schema/catalog.h"

namespace {

// The table without database, owner or brackets.
QString bareTableName(const QString &name)
{
    return jl::sql::updateTableOf(QStringLiteral("SELECT * FROM ") + name);
}

} // namespace

TQvMSSearchQuery::TQvMSSearchQuery(QObject *owner)
    : TQvCustomMSQuery(owner)
{
    if (m_autoLoadIndexDefs)
        LoadIndexDefs();
}

void TQvMSSearchQuery::loaded()
{
    m_loading = false;
    if (m_autoLoadIndexDefs)
        LoadIndexDefs();
}

QString TQvMSSearchQuery::providerTableName() const
{
    return jl::sql::updateTableOf(finalSQL());
}

QString TQvMSSearchQuery::IndexOrderList(const TIndexDef &index)
{
    QStringList columns;
    for (const QString &field : index.Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString column = field.trimmed();
        if (column.isEmpty())
            continue;
        if (index.Descending) {
            column += QStringLiteral(" DESC");
            column.remove(QLatin1Char('"'));
        }
        columns << column;
    }
    return columns.join(QStringLiteral(", "));
}

void TQvMSSearchQuery::setIndexName(const QString &value)
{
    if (m_loading) {
        m_indexName = value;
        return;
    }
    const bool wasOpen = active();
    QString orderList;
    if (!value.isEmpty()) {
        const TIndexDef *found = nullptr;
        for (const TIndexDef &index : std::as_const(m_indexDefs)) {
            if (index.Name.compare(value, Qt::CaseInsensitive) == 0) {
                found = &index;
                break;
            }
        }
        if (!found)
            throw EDatabaseError(
                QStringLiteral("%1: Index '%2' not found").arg(displayName(), value));
        if (found->Name != value)
            throw EQvError(QStringLiteral("IndexName entered is not in IndexDefs."));
        orderList = IndexOrderList(*found);
    }
    setOrderBy(orderList);
    m_indexName = value;
    setActive(wasOpen);
}

void TQvMSSearchQuery::setIndexDefs(const QList<TIndexDef> &value)
{
    if (!m_loading)
        m_indexDefs = value;
}

void TQvMSSearchQuery::setTableName(const QString &value)
{
    close();
    m_tableName = value.trimmed();
    if (m_tableName.isEmpty())
        return;
    const bool readsTable = !sqlText().trimmed().isEmpty()
                            && jl::sql::updateTableOf(sqlText()) == bareTableName(m_tableName);
    if (!readsTable)
        setSQL({QStringLiteral("SELECT *"), QStringLiteral("FROM ") + m_tableName});
    LoadIndexDefs();
}

void TQvMSSearchQuery::LoadIndexDefs()
{
    if (!connection() || m_tableName.isEmpty())
        return;
    const bool wasOpen = active();
    close();
    // The schema definition is what every backend's indexes were made from,
    // so it answers the same on each of them.
    const QString table = bareTableName(m_tableName);
    const jl::schema::Schema &schema = jl::schema::currentSchema();
    const jl::schema::Table *definition = schema.table(table);
    if (!definition && !schema.view(table))
        throw EDatabaseError(QStringLiteral("Invalid object name '%1'.").arg(m_tableName));

    m_indexDefs.clear();
    if (definition) {
        if (!definition->primaryKey.isEmpty()) {
            m_indexDefs.append({QStringLiteral("PK_") + definition->name,
                                definition->primaryKey.join(QLatin1Char(';')), true, false});
        }
        for (const jl::schema::Index &index : definition->indexes) {
            // Expression terms have no column name to order by.
            const bool columnsOnly = std::none_of(
                index.columns.cbegin(), index.columns.cend(),
                [](const QString &c) { return c.startsWith(QLatin1Char('(')); });
            if (columnsOnly)
                m_indexDefs.append(
                    {index.name, index.columns.join(QLatin1Char(';')), true, false});
        }
    }
    if (wasOpen)
        open();
}
