#include "storedproccall.h"

QString StoredProcCall::baseName() const
{
    QString name = procedureName.section(QLatin1Char(';'), 0, 0).trimmed();
    name = name.section(QLatin1Char('.'), -1);
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return name.toUpper();
}

TParam &StoredProcCall::result()
{
    for (TParam &p : params) {
        if (p.direction() == ParamDirection::Result)
            return p;
    }
    return params.add(QStringLiteral("RETURN_VALUE"), ParamDirection::Result);
}
