#include "qvdataset.h"

#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/connection/resultrows.h"
#include "db/errors.h"
#include "db/locks/recordlocker.h"
#include "db/schema/catalog.h"
#include "updatetable.h"

#include <algorithm>

namespace {

// Restores a flag on every exit path.
class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
private:
    bool &m_flag;
};

FieldType typeOfKind(jl::db::ValueKind kind)
{
    switch (kind) {
    case jl::db::ValueKind::Integer:
        return FieldType::Integer;
    case jl::db::ValueKind::Real:
        return FieldType::Float;
    case jl::db::ValueKind::Blob:
        return FieldType::Blob;
    default:
        return FieldType::Text;
    }
}

} // namespace

TQvDataSet::TQvDataSet(QObject *owner)
    : QObject(owner)
{
}

TQvDataSet::~TQvDataSet()
{
    // Give a held lock back without raising from a destructor.
    m_lock.reset();
}

void TQvDataSet::setConnection(TQvSQLDatabase *connection)
{
    if (connection == m_connection)
        return;
    close();
    if (m_connection)
        disconnect(m_connection, nullptr, this, nullptr);
    m_connection = connection;
    // A closed connection ends its datasets and gives their locks back.
    if (connection) {
        connect(connection, &TQvSQLDatabase::beforeDisconnect, this, [this] { close(); });
        connect(connection, &TQvSQLDatabase::transactionEnded, this,
                [this](bool committed) { transactionEnded(committed); });
        connect(connection, &QObject::destroyed, this, [this] { m_connection = nullptr; });
    }
}

TQvSQLDatabase &TQvDataSet::requireConnection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: no connection is assigned.").arg(displayName()));
    return *m_connection;
}

QString TQvDataSet::displayName() const
{
    return objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
}

// ---------------------------------------------------------------- life

void TQvDataSet::open()
{
    if (active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    requireConnection();
    {
        // The statement goes back to its connection (reset, holding no
        // snapshot) once its rows are read.
        jl::db::StatementHandle statement = openCursor();
        buildFields(*statement);
        try {
            readRows(*statement);
        } catch (...) {
            m_store.clear();
            throw;
        }
    }
    m_visible.clear();
    m_state = DataSetState::Browse;
    {
        FlagScope opening(m_opening);  // the views learn of these rows with opened()
        fetchRows(m_pageSize);
        ensureFetched(0);  // a filter may have passed none of the first page
    }
    m_current = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    emit opened();
    if (AfterOpen)
        AfterOpen(*this);
    notifyScroll();
}

void TQvDataSet::close()
{
    if (!active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    m_state = DataSetState::Inactive;
    m_store.clear();
    m_overrides.clear();
    m_rowCount = 0;
    m_visible.clear();
    m_buffer.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_modified = false;
    unlockCurrentRecord();
    forgetPostsOfTransaction();
    emit closed();
    if (AfterClose)
        AfterClose(*this);
}

void TQvDataSet::refresh()
{
    checkBrowse("Refresh");
    QVariantList key;
    const QStringList keys = keyFields();
    const bool hasKey = !isEmpty() && !keys.isEmpty()
                        && std::all_of(keys.begin(), keys.end(),
                                       [this](const QString &k) { return findField(k); });
    if (hasKey) {
        for (const QString &k : keys)
            key << fieldByName(k).value();
    }
    const int oldRecNo = recNo();
    close();
    open();
    if (hasKey && !locate(keys, key))
        setRecNo(qMin(oldRecNo, recordCount()));
}

// ---------------------------------------------------------------- fields

void TQvDataSet::buildFields(const jl::db::ResultRows &rows)
{
    m_fields.clear();
    m_inferred.clear();
    const auto &catalog = jl::schema::Catalog::instance();
    const QString table = updatingTable();
    QStringList names;
    names.reserve(rows.columnCount());
    for (int i = 0; i < rows.columnCount(); ++i)
        names << rows.columnName(i);
    // A view refreshed again has the same columns: its typing is kept.
    if (names != m_fieldPlanNames || table != m_fieldPlanTable) {
        m_fieldPlan.clear();
        // A column of the statement's own table is typed by that table first;
        // the same name can mean another type elsewhere.
        const jl::schema::Table *own = catalog.table(table);
        for (const QString &name : std::as_const(names)) {
            FieldPlan plan{FieldType::Text, catalog.columnWidth(name), false};
            const jl::schema::Column *ownColumn = own ? own->column(name) : nullptr;
            const auto declared = m_declaredTypes.constFind(name.toUpper());
            if (declared != m_declaredTypes.constEnd())
                plan.type = *declared;
            else if (ownColumn)
                plan.type = ownColumn->type;
            else if (auto t = catalog.columnType(name))
                plan.type = *t;
            else
                plan.inferred = true;
            m_fieldPlan.push_back(plan);
        }
        m_fieldPlanNames = names;
        m_fieldPlanTable = table;
    }
    for (int i = 0; i < names.size(); ++i) {
        const FieldPlan &plan = m_fieldPlan[size_t(i)];
        if (plan.inferred)
            m_inferred.insert(i);
        m_fields.push_back(std::make_unique<TField>(this, i, names[i], plan.type, plan.width));
    }
}

bool TQvDataSet::trimsText(const TField &field) const
{
    return m_options.TrimVarChar && field.dataType() == FieldType::Text;
}

TField *TQvDataSet::findField(const QString &name) const
{
    for (const auto &f : m_fields) {
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

TField &TQvDataSet::fieldByName(const QString &name) const
{
    if (TField *f = findField(name))
        return *f;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(displayName(), name));
}

QStringList TQvDataSet::fieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->fieldName();
    return names;
}

void TQvDataSet::setFieldType(const QString &name, FieldType type)
{
    m_declaredTypes.insert(name.toUpper(), type);
    m_fieldPlanNames.clear();
    if (TField *f = findField(name))
        f->setType(type);
}

void TQvDataSet::setFieldDefault(const QString &name, const QVariant &value)
{
    m_defaults.insert(name.toUpper(), value);
}

// ---------------------------------------------------------------- fetching

// Views are bounded (every log view has a row limit), so the whole result is
// read while the statement runs and no cursor stays open: an open cursor would
// hold its connection on an old snapshot of a write-ahead log and make every
// later statement on the connection wait for it. The rows are still handed out
// a page at a time, as item models expect.
void TQvDataSet::readRows(jl::db::ResultRows &rows)
{
    m_store.reset(int(m_fields.size()));
    m_overrides.clear();
    m_rowCount = 0;
    std::vector<bool> trim(m_fields.size());
    for (size_t c = 0; c < m_fields.size(); ++c)
        trim[c] = trimsText(*m_fields[c]);
    while (rows.next()) {
        if (!m_inferred.isEmpty()) {
            // The first value of a column the schema does not know decides its type.
            for (auto it = m_inferred.begin(); it != m_inferred.end();) {
                const jl::db::ValueKind kind = rows.kind(*it);
                if (kind == jl::db::ValueKind::Null) {
                    ++it;
                    continue;
                }
                TField &field = *m_fields[*it];
                field.setType(typeOfKind(kind));
                trim[*it] = trimsText(field);
                it = m_inferred.erase(it);
            }
        }
        m_store.append(rows, trim);
    }
    m_store.squeeze();
}

int TQvDataSet::fetchRows(int count)
{
    const int fetched = qMin(count, m_store.rowCount() - m_rowCount);
    if (fetched <= 0)
        return 0;
    const int firstRow = m_rowCount;
    m_rowCount += fetched;
    std::vector<int> visible;
    for (int i = firstRow; i < firstRow + fetched; ++i) {
        if (passesFilter(i))
            visible.push_back(i);
    }
    if (!visible.empty()) {
        const int first = int(m_visible.size());
        if (!m_opening)
            emit rowsAboutToBeAppended(first, first + int(visible.size()) - 1);
        m_visible.insert(m_visible.end(), visible.begin(), visible.end());
        if (!m_opening)
            emit rowsAppended();
    }
    return fetched;
}

bool TQvDataSet::ensureFetched(int visibleIndex)
{
    while (visibleIndex >= int(m_visible.size()) && canFetchMore())
        fetchRows(m_pageSize);
    return visibleIndex < int(m_visible.size());
}

void TQvDataSet::fetchMore()
{
    fetchRows(m_pageSize);
}

void TQvDataSet::fetchAll()
{
    while (canFetchMore())
        fetchRows(m_pageSize * 4);
}

QVariant TQvDataSet::valueAt(int visibleRow, int fieldIndex) const
{
    if (visibleRow == m_current
        && (m_state == DataSetState::Edit || m_state == DataSetState::Insert))
        return m_buffer.value(fieldIndex);
    if (visibleRow < 0 || visibleRow >= int(m_visible.size()))
        return {};
    return rowValue(m_visible[visibleRow], fieldIndex);
}

QVariant TQvDataSet::rowValue(int rowIndex, int fieldIndex) const
{
    if (!m_overrides.isEmpty()) {
        const auto it = m_overrides.constFind(rowIndex);
        if (it != m_overrides.constEnd())
            return it->value(fieldIndex);
    }
    if (rowIndex < 0 || rowIndex >= m_store.rowCount() || fieldIndex < 0
        || fieldIndex >= m_store.columnCount())
        return {};
    return m_store.value(rowIndex, fieldIndex, m_fields[fieldIndex]->dataType());
}

TQvDataSet::Row TQvDataSet::rowValues(int rowIndex) const
{
    const auto it = m_overrides.constFind(rowIndex);
    if (it != m_overrides.constEnd())
        return *it;
    Row row(int(m_fields.size()));
    for (int c = 0; c < row.size(); ++c)
        row[c] = rowValue(rowIndex, c);
    return row;
}

// ---------------------------------------------------------------- filter

void TQvDataSet::setFilter(FilterPredicate predicate)
{
    m_filter = std::move(predicate);
    if (m_filtered && active())
        rebuildVisible();
}

void TQvDataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (active())
        rebuildVisible();
}

bool TQvDataSet::passesFilter(int rowIndex)
{
    if (!m_filtered || !m_filter)
        return true;
    FlagScope scope(m_filtering);
    m_filterRow = rowIndex;
    return m_filter(*this);
}

void TQvDataSet::rebuildVisible()
{
    checkBrowse("Filter");
    m_visible.clear();
    for (int i = 0; i < m_rowCount; ++i) {
        if (passesFilter(i))
            m_visible.push_back(i);
    }
    {
        FlagScope resetting(m_opening);  // the views learn of these rows with rowsReset()
        ensureFetched(0);
    }
    emit rowsReset();
    m_current = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    notifyScroll();
}

// ---------------------------------------------------------------- navigation

bool TQvDataSet::isEmpty() const
{
    return m_visible.empty() && m_state != DataSetState::Insert;
}

int TQvDataSet::currentRowIndex() const
{
    if (m_filtering)
        return m_filterRow;
    if (m_current < 0 || m_current >= int(m_visible.size()))
        return -1;
    return m_visible[m_current];
}

void TQvDataSet::moveTo(int visibleIndex, bool notify)
{
    const int old = m_current;
    m_current = visibleIndex;
    if (notify && old != m_current)
        notifyScroll();
}

void TQvDataSet::notifyScroll()
{
    emit currentRowChanged(m_current);
    if (AfterScroll && active())
        AfterScroll(*this);
}

void TQvDataSet::checkBrowse(const char *operation) const
{
    if (!active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform %2 on a closed dataset")
                                 .arg(displayName(), QLatin1String(operation)));
    if (m_state != DataSetState::Browse)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform %2 while editing")
                                 .arg(displayName(), QLatin1String(operation)));
}

void TQvDataSet::first()
{
    checkBrowse("First");
    m_bof = true;
    m_eof = !ensureFetched(0);
    moveTo(m_eof ? -1 : 0);
    if (m_eof)
        notifyScroll();
}

void TQvDataSet::last()
{
    checkBrowse("Last");
    fetchAll();
    m_eof = true;
    m_bof = m_visible.empty();
    moveTo(int(m_visible.size()) - 1);
}

void TQvDataSet::next()
{
    moveBy(1);
}

void TQvDataSet::prior()
{
    moveBy(-1);
}

int TQvDataSet::moveBy(int distance)
{
    checkBrowse("MoveBy");
    if (m_visible.empty()) {
        m_eof = m_bof = true;
        return 0;
    }
    m_bof = m_eof = false;
    int target = m_current + distance;
    if (distance > 0 && !ensureFetched(target)) {
        target = int(m_visible.size()) - 1;
        m_eof = true;
    }
    if (target < 0) {
        target = 0;
        m_bof = true;
    }
    const int moved = target - m_current;
    moveTo(target);
    return moved;
}

int TQvDataSet::recordCount()
{
    if (!active())
        return 0;
    fetchAll();
    return int(m_visible.size());
}

void TQvDataSet::setRecNo(int recNo)
{
    checkBrowse("RecNo");
    if (recNo < 1 || !ensureFetched(recNo - 1))
        return;
    m_bof = m_eof = false;
    moveTo(recNo - 1);
}

bool TQvDataSet::locate(const QString &fieldName, const QVariant &value, LocateOptions options)
{
    return locate(QStringList{fieldName}, QVariantList{value}, options);
}

bool TQvDataSet::locate(const QStringList &fieldNames, const QVariantList &values,
                        LocateOptions options)
{
    checkBrowse("Locate");
    std::vector<TField *> fields;
    for (const QString &name : fieldNames)
        fields.push_back(&fieldByName(name));
    const Qt::CaseSensitivity cs = (options & int(LocateOption::CaseInsensitive))
                                       ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options & int(LocateOption::PartialKey);
    auto matches = [&](int rowIndex) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const QVariant have = rowValue(rowIndex, fields[i]->index());
            const QVariant want = fields[i]->coerce(values.value(int(i)));
            if (have.isNull() || want.isNull()) {
                if (have.isNull() != want.isNull())
                    return false;
                continue;
            }
            if (fields[i]->dataType() == FieldType::Text || fields[i]->dataType() == FieldType::Memo) {
                const QString h = have.toString();
                const QString w = want.toString();
                if (partial ? !h.startsWith(w, cs) : h.compare(w, cs) != 0)
                    return false;
            } else if (have != want) {
                return false;
            }
        }
        return true;
    };
    for (int i = 0;; ++i) {
        if (!ensureFetched(i))
            return false;
        if (matches(m_visible[i])) {
            m_bof = m_eof = false;
            moveTo(i);
            return true;
        }
    }
}

// ---------------------------------------------------------------- values

QVariant TQvDataSet::currentValue(int fieldIndex) const
{
    if (!m_filtering && (m_state == DataSetState::Edit || m_state == DataSetState::Insert))
        return m_buffer.value(fieldIndex);
    const int row = currentRowIndex();
    return row < 0 ? QVariant() : rowValue(row, fieldIndex);
}

QVariant TQvDataSet::currentOldValue(int fieldIndex) const
{
    if (m_state == DataSetState::Insert)
        return {};
    const int row = currentRowIndex();
    return row < 0 ? QVariant() : rowValue(row, fieldIndex);
}

void TQvDataSet::setCurrentValue(int fieldIndex, const QVariant &value)
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode")
                                 .arg(displayName()));
    m_buffer[fieldIndex] = value;
    m_changed[fieldIndex] = true;
    m_modified = true;
    emit rowChanged(m_current);
}

// ---------------------------------------------------------------- editing

void TQvDataSet::edit()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    checkBrowse("Edit");
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset")
                                 .arg(displayName()));
    if (isEmpty()) {
        append();
        return;
    }
    if (currentRowIndex() < 0)
        throw EDatabaseError(QStringLiteral("%1: no current record").arg(displayName()));
    if (BeforeEdit)
        BeforeEdit(*this);
    lockCurrentRecord();
    try {
        if (m_refreshBeforeEdit)
            refreshCurrentRecord();
    } catch (...) {
        unlockCurrentRecord();
        throw;
    }
    m_buffer = rowValues(currentRowIndex());
    m_changed = QVector<bool>(m_buffer.size(), false);
    m_modified = false;
    m_state = DataSetState::Edit;
    m_editBeganInTransaction = m_connection && m_connection->inTransaction();
    if (AfterEdit)
        AfterEdit(*this);
}

void TQvDataSet::append()
{
    checkBrowse("Insert");
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset")
                                 .arg(displayName()));
    if (BeforeInsert)
        BeforeInsert(*this);
    fetchAll();
    m_buffer = Row(int(m_fields.size()));
    m_changed = QVector<bool>(m_buffer.size(), false);
    for (const auto &f : m_fields) {
        const auto it = m_defaults.constFind(f->fieldName().toUpper());
        if (it != m_defaults.constEnd()) {
            m_buffer[f->index()] = f->coerce(*it);
            m_changed[f->index()] = true;
        }
    }
    m_insertAt = int(m_visible.size());
    emit rowAboutToBeInserted(m_insertAt);
    m_current = m_insertAt;
    m_state = DataSetState::Insert;
    m_modified = false;
    m_eof = m_bof = false;
    m_editBeganInTransaction = m_connection && m_connection->inTransaction();
    emit rowInserted();
    if (OnNewRecord)
        OnNewRecord(*this);
    if (AfterInsert)
        AfterInsert(*this);
    notifyScroll();
}

void TQvDataSet::post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    if (BeforePost)
        BeforePost(*this);
    const bool inserting = m_state == DataSetState::Insert;
    if (inserting) {
        writeInsert();
        keepPostUntilTransactionEnds(true);
        m_overrides.insert(m_rowCount, m_buffer);
        m_visible.insert(m_visible.begin() + m_insertAt, m_rowCount++);
        m_current = m_insertAt;
    } else {
        if (m_modified)
            writeUpdate();
        keepPostUntilTransactionEnds(false);
        m_overrides.insert(m_visible[m_current], m_buffer);
        unlockCurrentRecord();
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    m_buffer.clear();
    emit rowChanged(m_current);
    if (AfterPost)
        AfterPost(*this);
}

void TQvDataSet::cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool inserting = m_state == DataSetState::Insert;
    m_state = DataSetState::Browse;
    m_buffer.clear();
    m_modified = false;
    if (inserting) {
        emit rowAboutToBeRemoved(m_insertAt);
        m_current = m_visible.empty() ? -1 : qMin(m_insertAt, int(m_visible.size()) - 1);
        m_eof = m_visible.empty();
        emit rowRemoved();
    } else {
        unlockCurrentRecord();
        emit rowChanged(m_current);
    }
    if (AfterCancel)
        AfterCancel(*this);
    notifyScroll();
}

void TQvDataSet::remove()
{
    checkBrowse("Delete");
    if (isEmpty() || currentRowIndex() < 0)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty "
                                            "dataset").arg(displayName()));
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset")
                                 .arg(displayName()));
    if (BeforeDelete)
        BeforeDelete(*this);
    lockCurrentRecord();
    try {
        writeDelete();
    } catch (...) {
        unlockCurrentRecord();
        throw;
    }
    unlockCurrentRecord();
    emit rowAboutToBeRemoved(m_current);
    m_visible.erase(m_visible.begin() + m_current);
    emit rowRemoved();
    ensureFetched(m_current);
    if (m_current >= int(m_visible.size()))
        m_current = int(m_visible.size()) - 1;
    m_eof = m_visible.empty();
    if (AfterDelete)
        AfterDelete(*this);
    notifyScroll();
}

// ---------------------------------------------------------------- writing

QString TQvDataSet::updatingTable() const
{
    if (!m_updatingTable.isEmpty())
        return m_updatingTable;
    // Reading the table from the statement is a parse; a view refreshed again
    // has the same statement.
    const QString statement = statementForUpdateTable();
    if (statement != m_derivedTableOf) {
        m_derivedTable = jl::sql::updateTableOf(statement);
        m_derivedTableOf = statement;
    }
    return m_derivedTable;
}

QStringList TQvDataSet::keyFields() const
{
    if (!m_keyFields.isEmpty())
        return m_keyFields;
    const auto *table = jl::schema::Catalog::instance().table(updatingTable());
    if (table && !table->primaryKey.isEmpty())
        return table->primaryKey;
    return {QStringLiteral("UNIQUEKEY")};
}

QString TQvDataSet::quoteName(const QString &name) const
{
    return m_options.QuoteNames ? QLatin1Char('[') + name + QLatin1Char(']') : name;
}

QStringList TQvDataSet::tableColumnsInDataSet() const
{
    const auto *table = jl::schema::Catalog::instance().table(updatingTable());
    QStringList columns;
    for (const auto &f : m_fields) {
        if (!table || table->column(f->fieldName()))
            columns << f->fieldName();
    }
    return columns;
}

QVariant TQvDataSet::keyValue(const QString &keyField, bool old) const
{
    TField &field = fieldByName(keyField);
    return old ? currentOldValue(field.index()) : currentValue(field.index());
}

void TQvDataSet::writeUpdate()
{
    const QString table = updatingTable();
    if (table.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no table to update").arg(displayName()));
    const auto *schemaTable = jl::schema::Catalog::instance().table(table);
    QStringList sets;
    QVariantHash values;
    for (const auto &f : m_fields) {
        if (!m_changed.value(f->index()) || (schemaTable && !schemaTable->column(f->fieldName())))
            continue;
        const QString p = QStringLiteral("p%1").arg(values.size());
        sets << quoteName(f->fieldName()) + QStringLiteral(" = :") + p;
        values.insert(p, m_buffer[f->index()]);
    }
    if (sets.isEmpty())
        return;
    QStringList where;
    for (const QString &k : keyFields()) {
        const QString p = QStringLiteral("k%1").arg(where.size());
        where << quoteName(fieldByName(k).fieldName()) + QStringLiteral(" = :") + p;
        values.insert(p, keyValue(k, true));
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(quoteName(table), sets.join(QStringLiteral(", ")),
                                 where.join(QStringLiteral(" AND ")));
    if (requireConnection().execSql(sql, values) == 0)
        throw EDatabaseError(QStringLiteral("Update failed. Found 0 records."));
}

void TQvDataSet::writeInsert()
{
    const QString table = updatingTable();
    if (table.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no table to insert into").arg(displayName()));
    QStringList columns, placeholders;
    QVariantHash values;
    for (const QString &name : tableColumnsInDataSet()) {
        const TField &f = fieldByName(name);
        if (m_buffer[f.index()].isNull())
            continue;
        const QString p = QStringLiteral("p%1").arg(values.size());
        columns << quoteName(f.fieldName());
        placeholders << QLatin1Char(':') + p;
        values.insert(p, m_buffer[f.index()]);
    }
    if (columns.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: the new row has no values").arg(displayName()));
    requireConnection().execSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(quoteName(table), columns.join(QStringLiteral(", ")),
                                         placeholders.join(QStringLiteral(", "))),
                                values);
}

void TQvDataSet::writeDelete()
{
    const QString table = updatingTable();
    if (table.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no table to delete from").arg(displayName()));
    QStringList where;
    QVariantHash values;
    for (const QString &k : keyFields()) {
        const QString p = QStringLiteral("k%1").arg(where.size());
        where << quoteName(fieldByName(k).fieldName()) + QStringLiteral(" = :") + p;
        values.insert(p, keyValue(k, false));
    }
    requireConnection().execSql(QStringLiteral("DELETE FROM %1 WHERE %2")
                                    .arg(quoteName(table), where.join(QStringLiteral(" AND "))),
                                values);
}

void TQvDataSet::refreshCurrentRecord()
{
    const QString table = updatingTable();
    const QStringList columns = tableColumnsInDataSet();
    if (table.isEmpty() || columns.isEmpty())
        return;
    QStringList where;
    QVariantHash values;
    for (const QString &k : keyFields()) {
        if (!findField(k))
            return;
        const QString p = QStringLiteral("k%1").arg(where.size());
        where << quoteName(k) + QStringLiteral(" = :") + p;
        values.insert(p, keyValue(k, false));
    }
    QStringList quoted;
    for (const QString &c : columns)
        quoted << quoteName(c);
    TQvSQLDatabase &connection = requireConnection();
    const QStringList sql = connection.translate(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(quoted.join(QStringLiteral(", ")), quoteName(table),
                 where.join(QStringLiteral(" AND "))));
    const auto query = connection.run(sql, [&](const QString &name) {
        return values.value(name);
    });
    if (!query->next())
        throw EDatabaseError(QStringLiteral("Refresh failed. Found 0 records."));
    Row row = rowValues(m_visible[m_current]);
    for (int i = 0; i < columns.size(); ++i) {
        TField &f = fieldByName(columns[i]);
        const jl::db::ValueKind kind = query->kind(i);
        QByteArrayView bytes = query->bytes(i);
        if (kind == jl::db::ValueKind::Text && trimsText(f))
            bytes = jl::db::withoutTrailingBlanks(bytes);
        row[f.index()]
            = jl::db::valueOfCell(kind, query->integer(i), query->real(i), bytes, f.dataType());
    }
    m_overrides.insert(m_visible[m_current], row);
    emit rowChanged(m_current);
}

// ---------------------------------------------------------------- locks

void TQvDataSet::lockCurrentRecord()
{
    if (!m_recordLocksMake)
        return;
    TField *key = findField(QStringLiteral("UniqueKey"));
    if (!m_connection || !key) {
        m_lockTableName.clear();
        return;
    }
    // Name the lock by the table's own database, so the row is the same lock
    // whichever connection reaches it.
    const auto *table = jl::schema::Catalog::instance().table(updatingTable());
    const QString database = table && !table->database.isEmpty() ? table->database.toUpper()
                                                                  : m_connection->databaseName();
    const LockHolder holder = localLockHolder(database, updatingTable(), key->asString());
    m_lockTableName = recordLockTableName(holder.databaseName, holder.tableName,
                                          holder.uniqueKey);
    // A row posted earlier in the open transaction still holds its lock.
    for (auto it = m_transactionLocks.begin(); it != m_transactionLocks.end(); ++it) {
        if (it->first == m_lockTableName) {
            m_lock = std::move(it->second);
            m_transactionLocks.erase(it);
            return;
        }
    }
    try {
        m_lock = m_connection->backend().recordLocker().acquire(holder);
    } catch (...) {
        m_lockTableName.clear();
        throw;
    }
}

void TQvDataSet::unlockCurrentRecord()
{
    m_lock.reset();
    m_lockTableName.clear();
}

bool TQvDataSet::IsLocked()
{
    if (!m_recordLocksMake || !active() || isEmpty())
        return false;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return true;
    try {
        edit();
    } catch (const EQvError &) {
        return true;
    }
    cancel();
    return false;
}

// ---------------------------------------------------------------- transactions

void TQvDataSet::keepPostUntilTransactionEnds(bool inserting)
{
    if (!m_connection || !m_connection->inTransaction())
        return;
    TransactionPost post{m_state,
                         !m_editBeganInTransaction,
                         inserting ? m_rowCount : m_visible[m_current],
                         inserting ? Row() : rowValues(m_visible[m_current]),
                         m_buffer,
                         m_changed,
                         m_modified,
                         QString()};
    // The row stays locked until the transaction ends: a rollback may hand
    // the edit back.
    if (!inserting && m_lock) {
        post.lockName = m_lockTableName;
        m_transactionLocks.emplace_back(m_lockTableName, std::move(m_lock));
        m_lockTableName.clear();
    }
    m_transactionPosts.push_back(std::move(post));
}

void TQvDataSet::transactionEnded(bool committed)
{
    if (committed)
        forgetPostsOfTransaction();
    else
        undoPostsOfTransaction();
}

void TQvDataSet::forgetPostsOfTransaction()
{
    m_transactionPosts.clear();
    m_transactionLocks.clear();
}

void TQvDataSet::undoPostsOfTransaction()
{
    if (m_transactionPosts.empty() || !active()) {
        forgetPostsOfTransaction();
        return;
    }
    const auto visiblePositionOf = [this](int rowIndex) {
        const auto it = std::find(m_visible.begin(), m_visible.end(), rowIndex);
        return it == m_visible.end() ? -1 : int(it - m_visible.begin());
    };
    // An edit open now began after a post of the transaction, on rows that
    // are gone with it.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        const bool inserting = m_state == DataSetState::Insert;
        if (m_lock)
            m_transactionLocks.emplace_back(m_lockTableName, std::move(m_lock));
        m_lockTableName.clear();
        m_state = DataSetState::Browse;
        m_buffer.clear();
        m_modified = false;
        if (inserting) {
            emit rowAboutToBeRemoved(m_insertAt);
            emit rowRemoved();
        }
    }
    for (auto it = m_transactionPosts.rbegin(); it != m_transactionPosts.rend(); ++it) {
        const int position = visiblePositionOf(it->rowIndex);
        if (it->state == DataSetState::Edit) {
            m_overrides.insert(it->rowIndex, it->oldRow);
            if (position >= 0)
                emit rowChanged(position);
            continue;
        }
        if (position >= 0) {
            emit rowAboutToBeRemoved(position);
            m_visible.erase(m_visible.begin() + position);
            emit rowRemoved();
        }
        if (it->rowIndex == m_rowCount - 1) {
            m_overrides.remove(it->rowIndex);
            --m_rowCount;
        }
    }

    const TransactionPost &first = m_transactionPosts.front();
    const int position = visiblePositionOf(first.rowIndex);
    if (first.editBeganBefore && (first.state == DataSetState::Insert || position >= 0)) {
        m_buffer = first.buffer;
        m_changed = first.changed;
        m_modified = first.modified;
        m_editBeganInTransaction = false;
        m_eof = m_bof = false;
        if (first.state == DataSetState::Edit) {
            m_current = position;
            m_state = DataSetState::Edit;
            for (auto it = m_transactionLocks.begin(); it != m_transactionLocks.end(); ++it) {
                if (it->first == first.lockName) {
                    m_lock = std::move(it->second);
                    m_lockTableName = first.lockName;
                    m_transactionLocks.erase(it);
                    break;
                }
            }
            emit rowChanged(m_current);
        } else {
            m_insertAt = int(m_visible.size());
            emit rowAboutToBeInserted(m_insertAt);
            m_current = m_insertAt;
            m_state = DataSetState::Insert;
            emit rowInserted();
        }
    } else {
        m_current = m_visible.empty() ? -1 : qBound(0, m_current, int(m_visible.size()) - 1);
        m_eof = m_visible.empty();
    }
    forgetPostsOfTransaction();
    notifyScroll();
}
