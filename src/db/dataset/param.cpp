#include "param.h"

#include "db/errors.h"

TParam *TParams::findParam(const QString &name)
{
    for (TParam &p : m_items) {
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

const TParam *TParams::findParam(const QString &name) const
{
    return const_cast<TParams *>(this)->findParam(name);
}

TParam &TParams::paramByName(const QString &name)
{
    if (TParam *p = findParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

const TParam &TParams::paramByName(const QString &name) const
{
    return const_cast<TParams *>(this)->paramByName(name);
}

TParam &TParams::add(const QString &name, ParamDirection direction)
{
    m_items.emplace_back(name, direction);
    return m_items.back();
}

void TParams::rebuild(const QStringList &names)
{
    std::vector<TParam> rebuilt;
    rebuilt.reserve(names.size());
    for (const QString &name : names) {
        if (const TParam *old = findParam(name))
            rebuilt.push_back(*old);
        else
            rebuilt.emplace_back(name);
    }
    m_items = std::move(rebuilt);
}
