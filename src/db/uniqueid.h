#pragma once

#include <QString>
#include <QUuid>

// Unique keys fill the UniqueKey column of every table: 22 characters over
// "0-9A-Za-z{|", made from a GUID.
QString NewUniqueKey();
QString UniqueKeyFromGuid(const QUuid &guid);
// Accepts xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx with or without braces (as NEWID()
// gives it on the server); any other text gives an empty key.
QString UniqueKeyFromGuidText(const QString &guidText);
