#include "filter.h"

#include "filterformat.h"

#include <QHash>

using namespace jl::search;

namespace {

int &longestTitle()
{
    static int length = 0;
    return length;
}

// LoadingState for the duration of a state read, also when it fails.
class LoadingScope
{
public:
    explicit LoadingScope(TFilter &filter) : m_filter(filter) { m_filter.setLoadingState(true); }
    ~LoadingScope() { m_filter.setLoadingState(false); }
    LoadingScope(const LoadingScope &) = delete;
    LoadingScope &operator=(const LoadingScope &) = delete;

private:
    TFilter &m_filter;
};

} // namespace

QStringList SplitStateItems(const QString &text)
{
    QStringList items;
    QString current;
    int depth = 0;
    for (const QChar c : text) {
        if (c == kEntryStart) {
            ++depth;
        } else if (c == kEntryEnd) {
            depth = qMax(0, depth - 1);
        } else if (c == kItemSeparator && depth == 0) {
            if (!current.isEmpty())
                items << current;
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.isEmpty())
        items << current;
    return items;
}

TFilter::TFilter(const QString &sFieldName)
    : m_fieldName(sFieldName)
    , m_fieldTitle(sFieldName)
{
}

int TFilter::LongestFieldTitle()
{
    return longestTitle();
}

void TFilter::setFieldName(const QString &value)
{
    m_fieldName = value;
    if (m_fieldTitle.isEmpty())
        setFieldTitle(value);
}

void TFilter::setFieldTitle(const QString &value)
{
    m_fieldTitle = value;
    longestTitle() = qMax(longestTitle(), int(value.size()));
}

QString TFilter::StateStr()
{
    return QStringLiteral("Enabled=") + (Enabled() ? QLatin1Char('1') : QLatin1Char('0'));
}

void TFilter::setStateStr(const QString &state)
{
    LoadingScope loading(*this);
    struct Item { QString key; QString value; };
    QList<Item> items;
    QHash<QString, QString> firstValue;
    for (const QString &text : SplitStateItems(state)) {
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = text.left(equals);
        items.append({key, text.mid(equals + 1)});
        if (!firstValue.contains(key))
            firstValue.insert(key, text.mid(equals + 1));
    }
    // A key written twice is read with the value of its first occurrence.
    for (const Item &item : std::as_const(items))
        ApplyStateValue(item.key, firstValue.value(item.key));
}

bool TFilter::ApplyStateValue(const QString &key, const QString &value)
{
    if (key.toUpper() == QLatin1String("ENABLED")) {
        setEnabled(format::readBoolean(value));
        return true;
    }
    return false;
}

void TFilter::setEnabled(bool value)
{
    m_enabled = value;
    m_modified = true;
}

void TFilter::setModified(bool value)
{
    m_modified = value;
    if (!value) {
        m_oldEnabled = Enabled();
        snapshotValue();
    }
}

void TFilter::UndoChanges()
{
    restoreValue();
    setEnabled(m_oldEnabled);
    setModified(false);
}

void TFilter::UpdateFromControls()
{
    if (OnUpdateFromControls)
        OnUpdateFromControls(*this);
    if (m_enabledCheckBox) {
        setEnabled(m_enabledCheckBox->isChecked());
        m_filterInUse = Enabled();
    }
}

void TFilter::UpdateControls()
{
    if (OnUpdateControls)
        OnUpdateControls(*this);
    if (m_enabledCheckBox && m_filterInUse)
        m_enabledCheckBox->setChecked(Enabled());
}

void TFilter::SetEnabledToDefault()
{
    setEnabled(m_defaultEnabled);
}

void TFilter::SetGroupsEnabledToDefault(const QList<int> &groupIndexes)
{
    for (int group : groupIndexes) {
        if (group == m_groupIndex)
            SetEnabledToDefault();
    }
}

void TFilter::SetEnabledCheckBoxToDefault(bool useDefault)
{
    if (m_enabledCheckBox)
        m_enabledCheckBox->setCheckedSilently(useDefault ? m_defaultEnabled : false);
}

QString TFilter::applyNullOption(const QString &condition) const
{
    const QString f = m_fieldName;
    switch (m_nullOption) {
    case fnoIgnoreNulls:
        return condition;
    case fnoIsNull_Only:
        return QStringLiteral("(") + f + QStringLiteral(" IS NULL)");
    case fnoIsNotNull_Only:
        return QStringLiteral("(") + f + QStringLiteral(" IS NOT NULL)");
    case fnoIsNull_Or:
        // No value condition already lets every row through, nulls included.
        if (condition.isEmpty())
            return condition;
        return QStringLiteral("(") + condition + QStringLiteral(" OR (") + f
               + QStringLiteral(" IS NULL))");
    case fnoIsNotNull_Or:
        if (condition.isEmpty())
            return condition;
        return QStringLiteral("(") + condition + QStringLiteral(" OR (") + f
               + QStringLiteral(" IS NOT NULL))");
    }
    return condition;
}

QString TFilter::summaryLine(const QString &displayText) const
{
    const int blanks = longestTitle() - int(m_fieldTitle.size()) + 2;
    return m_fieldTitle + QString(qMax(0, blanks), QLatin1Char(' ')) + QStringLiteral(": ")
           + displayText;
}
