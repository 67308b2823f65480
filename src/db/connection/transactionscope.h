#pragma once

class TQvSQLDatabase;

// A transaction on a connection that rolls back unless committed, so no exit
// path leaves it open.
class TransactionScope
{
public:
    explicit TransactionScope(TQvSQLDatabase &connection);
    ~TransactionScope();
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    void commit();

private:
    TQvSQLDatabase &m_connection;
    bool m_done = false;
};
