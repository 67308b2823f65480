#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>

class TQvCustomMSQuery;
class TQvMSTable;
class TQvSQLDatabase;

// Closes each dataset, sets the named parameters (names separated by "," or
// ";"; one value per name) and opens it again. A failure names the dataset.
void OpenWithParams(std::initializer_list<TQvCustomMSQuery *> dataSets, const QString &paramNames,
                    const QVariant &value);
void OpenWithParams(std::initializer_list<TQvCustomMSQuery *> dataSets, const QString &paramNames,
                    const QVariantList &values);

// The first column of the first row of a read-only statement (null when no
// row or no column comes back); the first n parameters get the first n values.
QVariant QueryValue(TQvSQLDatabase &connection, const QString &statement,
                    const QVariantList &values = {});

// Runs the query again (with a new statement when given) and returns to the
// row with the same UniqueKey; a closed query stays closed.
void RefreshKeepingRow(TQvCustomMSQuery &query, const QString &newStatement = QString());

// Replaces the ORDER BY of each query unless it is already in force (blanks
// and letter case aside); an open query is reopened.
void SetDataSetOrder(std::initializer_list<TQvCustomMSQuery *> dataSets, const QString &orderList);
QString GetDataSetOrder(const TQvCustomMSQuery &query);
void SetTableOrderFields(TQvMSTable &table, const QString &fieldNames);
