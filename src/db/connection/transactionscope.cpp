#include "transactionscope.h"

#include "qvsqldatabase.h"

TransactionScope::TransactionScope(TQvSQLDatabase &connection)
    : m_connection(connection)
{
    m_connection.startTransaction();
}

TransactionScope::~TransactionScope()
{
    if (!m_done)
        m_connection.rollback();
}

void TransactionScope::commit()
{
    m_connection.commit();
    m_done = true;
}
