#include "tsqlerrors.h"

#include "db/errors.h"

namespace jl::dialect {

QString untranslatableMessage(const QString &construct, const QString &statement)
{
    return QStringLiteral("The embedded database cannot run the construct '%1' in: %2")
        .arg(construct, statement.trimmed());
}

void TranslationContext::fail(const QString &construct) const
{
    throw ETranslationError(untranslatableMessage(construct, m_statement));
}

void TranslationContext::failNesting() const
{
    QString start = m_statement.trimmed().left(80);
    if (start.size() < m_statement.trimmed().size())
        start += QStringLiteral("...");
    throw ETranslationError(
        QStringLiteral("The embedded database cannot run this statement: statement nested "
                       "too deeply (more than %1 levels) in: %2")
            .arg(kMaxNesting)
            .arg(start));
}

} // namespace jl::dialect
