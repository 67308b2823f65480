#pragma once

#include "pgconnection.h"

#include "db/connection/statement.h"

#include <optional>
#include <vector>

namespace jl::pg {

struct NumberedStatement;

// How a result column's text is read, from its type.
enum class ColumnForm : quint8 {
    Text,
    Integer,
    Boolean,
    Real,
    Timestamp,   // wall-clock time, read as serial days
    TimestampTz, // a moment, read as local wall-clock serial days
    Date,        // serial days
    Time,        // fraction of a day
    Bytes,
};

ColumnForm columnFormOf(unsigned int typeOid);

// 'YYYY-MM-DD HH:MM:SS[.ffffff]' (ISO, as the session writes them) as serial
// days; nullopt for a text that is not one (infinity, BC).
std::optional<double> serialDaysOfTimestamp(QByteArrayView text);
std::optional<double> serialDaysOfTimestampTz(QByteArrayView text);
std::optional<double> dayFractionOfTime(QByteArrayView text);

// A statement run whole with PQexecParams, unnamed, so each run is planned
// with its values; the rows are read from the whole result.
class PgStatement final : public jl::db::Statement
{
public:
    // A statement of a session that has closed fails to run; its rows stay
    // readable.
    PgStatement(std::weak_ptr<PgConnection> connection, QString sql,
                std::shared_ptr<const NumberedStatement> numbered);
    ~PgStatement() override;

    int parameterCount() const override;
    QString parameterName(int index) const override;
    void bindNull(int index) override;
    void bindInteger(int index, qint64 value) override;
    void bindReal(int index, double value) override;
    void bindText(int index, const QString &text) override;
    void bindBlob(int index, const QByteArray &bytes) override;
    void run() override;
    qint64 rowsAffected() const override { return m_rowsAffected; }
    QString sql() const override { return m_sql; }

    bool next() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    jl::db::ValueKind kind(int column) const override;
    qint64 integer(int column) const override;
    double real(int column) const override;
    QByteArrayView bytes(int column) const override;

    // The column's value as the program keeps it: a timestamp as QDateTime.
    QVariant programValue(int column) const;

private:
    struct Bound
    {
        std::optional<QByteArray> value; // nullopt: NULL
        int format = 0;                  // 0 text, 1 binary
        unsigned int type = 0;           // 0: the server infers it
    };
    void bindAt(int index, Bound bound);
    QByteArrayView cell(int column) const;
    std::optional<double> realOf(int column) const;

    std::weak_ptr<PgConnection> m_connection;
    QString m_sql;
    std::shared_ptr<const NumberedStatement> m_numbered;
    std::vector<Bound> m_bound;
    ResultPtr m_result;
    std::vector<ColumnForm> m_forms;
    int m_rows = 0;
    int m_row = -1;
    qint64 m_rowsAffected = 0;
    // Bytes of the current row's bytea cells, decoded on first read.
    mutable std::vector<std::optional<QByteArray>> m_decoded;
};

} // namespace jl::pg
