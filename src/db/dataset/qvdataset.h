#pragma once

#include "field.h"
#include "param.h"
#include "rowstore.h"

#include "db/connection/statement.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class TQvSQLDatabase;
class RecordLock;

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct TQvMSDataSetOptions
{
    bool TrimVarChar = true;   // trailing blanks of text values are trimmed
    bool QuoteNames = true;    // names in generated statements are quoted
};

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
using LocateOptions = int;

// The dataset mechanism every query, table and procedure shares: the rows a
// statement returned (fetched in pages), a current row with typed fields, a
// state, edits written to the update table by its key, row locks on edit and
// delete, a client-side filter and the usual events.
class TQvDataSet : public QObject
{
    Q_OBJECT

public:
    using Event = std::function<void(TQvDataSet &)>;
    using FilterPredicate = std::function<bool(TQvDataSet &)>;

    explicit TQvDataSet(QObject *owner = nullptr);
    ~TQvDataSet() override;

    QString QvVersion() const { return QStringLiteral("2.1"); }

    TQvSQLDatabase *connection() const { return m_connection; }
    void setConnection(TQvSQLDatabase *connection);

    // --- life and state
    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    DataSetState state() const { return m_state; }
    // Runs the statement again and returns to the same row where it still is.
    void refresh();

    // --- navigation over the rows that pass the filter
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    int recordCount();                 // fetches every row
    int recNo() const { return m_current + 1; }  // 1-based; 0 when empty
    void setRecNo(int recNo);
    bool locate(const QString &fieldName, const QVariant &value, LocateOptions options = 0);
    bool locate(const QStringList &fieldNames, const QVariantList &values,
                LocateOptions options = 0);

    // --- fields
    int fieldCount() const { return int(m_fields.size()); }
    TField &fields(int index) { return *m_fields.at(index); }
    TField *findField(const QString &name) const;
    TField &fieldByName(const QString &name) const;
    QStringList fieldNames() const;
    // The type of a computed column the schema does not know.
    void setFieldType(const QString &name, FieldType type);
    // Value a new row starts with.
    void setFieldDefault(const QString &name, const QVariant &value);

    // --- editing
    void edit();
    void append();
    void insert() { append(); }
    void post();
    void cancel();
    void remove();                     // the Delete of the row
    bool modified() const { return m_modified; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // The table that edits write to; derived from the statement when empty.
    QString updatingTable() const;
    void setUpdatingTable(const QString &table) { m_updatingTable = table; }
    // Key columns of the update table (its primary key, else UNIQUEKEY).
    QStringList keyFields() const;
    void setKeyFields(const QStringList &fields) { m_keyFields = fields; }

    // --- record locks
    bool recordLocksMake() const { return m_recordLocksMake; }
    void setRecordLocksMake(bool value) { m_recordLocksMake = value; }
    bool recordLocksCheck() const { return m_recordLocksMake; }
    void setRecordLocksCheck(bool value) { m_recordLocksMake = value; }
    bool refreshBeforeEdit() const { return m_refreshBeforeEdit; }
    void setRefreshBeforeEdit(bool value) { m_refreshBeforeEdit = value; }
    bool IsLocked();
    QString lockTableName() const { return m_lockTableName; }

    TQvMSDataSetOptions &options() { return m_options; }

    // --- client-side filter
    void setFilter(FilterPredicate predicate);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool filtered);

    // --- paging, for item models
    int fetchedCount() const { return int(m_visible.size()); }
    bool canFetchMore() const { return m_rowCount < m_store.rowCount(); }
    void fetchMore();
    void fetchAll();
    QVariant valueAt(int visibleRow, int fieldIndex) const;
    int pageSize() const { return m_pageSize; }
    void setPageSize(int rows) { m_pageSize = qMax(1, rows); }

    // --- events
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose, AfterScroll;
    Event BeforeInsert, OnNewRecord, AfterInsert, BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;

signals:
    void opened();
    void closed();
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    void rowChanged(int visibleRow);
    void rowAboutToBeInserted(int visibleRow);
    void rowInserted();
    void rowAboutToBeRemoved(int visibleRow);
    void rowRemoved();
    void rowsReset();
    void currentRowChanged(int visibleRow);

protected:
    // Runs the statement; the query is positioned before its first row.
    // Runs the statement; its rows are read next.
    virtual jl::db::StatementHandle openCursor() = 0;
    // A short name for messages.
    QString displayName() const;
    // The statement the update table is derived from; empty for none.
    virtual QString statementForUpdateTable() const { return {}; }
    TQvSQLDatabase &requireConnection() const;

private:
    friend class TField;
    using Row = QVector<QVariant>;

    QVariant currentValue(int fieldIndex) const;
    QVariant currentOldValue(int fieldIndex) const;
    void setCurrentValue(int fieldIndex, const QVariant &value);
    // The row index of the current row (or of the row the filter reads); -1 for none.
    int currentRowIndex() const;
    QVariant rowValue(int rowIndex, int fieldIndex) const;
    Row rowValues(int rowIndex) const;

    void buildFields(const jl::db::ResultRows &rows);
    void readRows(jl::db::ResultRows &rows);
    // Whether the field's text values lose their trailing blanks.
    bool trimsText(const TField &field) const;
    int fetchRows(int count);
    bool ensureFetched(int visibleIndex);
    void rebuildVisible();
    bool passesFilter(int rowIndex);
    void moveTo(int visibleIndex, bool notify = true);
    void notifyScroll();
    void checkBrowse(const char *operation) const;

    void lockCurrentRecord();
    void unlockCurrentRecord();
    void keepPostUntilTransactionEnds(bool inserting);
    void transactionEnded(bool committed);
    void undoPostsOfTransaction();
    void forgetPostsOfTransaction();
    void refreshCurrentRecord();
    void writeUpdate();
    void writeInsert();
    void writeDelete();
    QString quoteName(const QString &name) const;
    QStringList tableColumnsInDataSet() const;
    QVariant keyValue(const QString &keyField, bool old) const;

    TQvSQLDatabase *m_connection = nullptr;
    DataSetState m_state = DataSetState::Inactive;
    std::vector<std::unique_ptr<TField>> m_fields;
    QHash<QString, FieldType> m_declaredTypes;
    QSet<int> m_inferred;              // fields typed by their first value
    // How the columns of the last statement were typed, kept while its
    // columns and update table stay the same.
    struct FieldPlan
    {
        FieldType type;
        int width;
        bool inferred;
    };
    std::vector<FieldPlan> m_fieldPlan;
    QStringList m_fieldPlanNames;
    QString m_fieldPlanTable;
    mutable QString m_derivedTableOf; // the statement m_derivedTable was read from
    mutable QString m_derivedTable;
    QHash<QString, QVariant> m_defaults;
    // Rows by row index: those the statement returned, held in m_store and
    // handed out m_pageSize at a time, then rows inserted here. A row edited,
    // refreshed or inserted here lives in m_overrides with its typed values.
    jl::db::RowStore m_store;
    QHash<int, Row> m_overrides;
    int m_rowCount = 0;                // rows handed out, inserted ones included
    std::vector<int> m_visible;        // visible position -> row index
    int m_current = -1;                // visible position
    bool m_eof = true;
    bool m_bof = true;
    Row m_buffer;                      // the row being edited or inserted
    QVector<bool> m_changed;
    bool m_modified = false;
    int m_insertAt = -1;
    int m_pageSize = 500;
    bool m_readOnly = false;
    QString m_updatingTable;
    QStringList m_keyFields;
    bool m_recordLocksMake = true;
    bool m_refreshBeforeEdit = true;
    std::unique_ptr<RecordLock> m_lock;
    QString m_lockTableName;
    // A post inside a transaction, until the transaction ends: a rollback
    // returns the row, and an edit begun before the transaction with its typed
    // values, to where they were.
    struct TransactionPost
    {
        DataSetState state;            // Edit or Insert, before the post
        bool editBeganBefore;          // the edit or insert predates the transaction
        int rowIndex;
        Row oldRow;                    // the row as it was, for an edit
        Row buffer;
        QVector<bool> changed;
        bool modified;
        QString lockName;
    };
    std::vector<TransactionPost> m_transactionPosts;
    // Locks of rows posted inside the transaction, held until it ends.
    std::vector<std::pair<QString, std::unique_ptr<RecordLock>>> m_transactionLocks;
    bool m_editBeganInTransaction = false;
    TQvMSDataSetOptions m_options;
    FilterPredicate m_filter;
    bool m_filtered = false;
    bool m_opening = false;
    bool m_filtering = false;          // the filter reads fields of a candidate row
    int m_filterRow = -1;
};
