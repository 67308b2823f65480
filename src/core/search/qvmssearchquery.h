#pragma once

#include "db/dataset/qvmsquery.h"

#include <QList>

// One index a search query offers to lookup controls.
struct TIndexDef
{
    QString Name;
    QString Fields;               // column names separated by ";"
    bool CaseInsensitive = false;
    bool Descending = false;
};

// A query that also behaves like an indexed table: lookup and incremental
// search controls read its index list and choose an index by name, which
// becomes the ORDER BY clause of its statement.
class TQvMSSearchQuery : public TQvCustomMSQuery
{
    Q_OBJECT

public:
    explicit TQvMSSearchQuery(QObject *owner = nullptr);

    // Throws EDatabaseError for a name that is not in the index list and
    // EQvError for one spelled with other letter case; the order stays.
    QString IndexName() const { return m_indexName; }
    void setIndexName(const QString &value);

    // A module's design adds its entries here while loading.
    QList<TIndexDef> &IndexDefs() { return m_indexDefs; }
    const QList<TIndexDef> &IndexDefs() const { return m_indexDefs; }
    void setIndexDefs(const QList<TIndexDef> &value);

    // Also gives the query the statement "SELECT *" / "FROM name" unless its
    // statement already reads that table, and loads the index list.
    QString TableName() const { return m_tableName; }
    void setTableName(const QString &value);

    bool AutoLoadIndexDefs() const { return m_autoLoadIndexDefs; }
    void setAutoLoadIndexDefs(bool value) { m_autoLoadIndexDefs = value; }

    // The indexes of TableName as the schema defines them; nothing without a
    // connection or table name. Throws EDatabaseError for an unknown table.
    void LoadIndexDefs();

    // A module sets the query up between these two, as a design is read: the
    // index name and list are only stored meanwhile.
    void beginLoading() { m_loading = true; }
    void loaded();

    // The first table after FROM.
    QString providerTableName() const;

    // The ORDER BY list an index gives: ";" becomes ", ", a descending index
    // orders every column DESC.
    static QString IndexOrderList(const TIndexDef &index);

private:
    QList<TIndexDef> m_indexDefs;
    QString m_indexName;
    bool m_autoLoadIndexDefs = true;
    QString m_tableName;
    bool m_loading = false;
};
