#include "filterlist.h"

#include "filterformat.h"

#include "db/dataset/qvmsquery.h"
#include "db/errors.h"

#include <QRegularExpression>

#include <optional>

using namespace jl::search;

namespace {

// Sets a flag for the duration of one update pass, also when it fails.
class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

struct StateEntry
{
    QString fieldName;
    QString state;
};

struct StateEntries
{
    QList<StateEntry> entries;
    qsizetype strayCharacters = 0;  // outside every entry
    QString unfinished;             // an entry the text ends inside
};

// The 0x02...0x03 entries of a list's state string; nested lists stay inside
// their entry and text outside every entry is ignored.
StateEntries stateEntries(const QString &text)
{
    StateEntries read;
    QString current;
    int depth = 0;
    for (const QChar c : text) {
        if (c == kEntryStart) {
            if (depth == 0) {
                read.strayCharacters += current.size();
                current.clear();
            } else {
                current += c;
            }
            ++depth;
        } else if (c == kEntryEnd) {
            if (depth == 1) {
                const qsizetype separator = current.indexOf(kItemSeparator);
                if (separator < 0)
                    read.entries.append({current, QString()});
                else
                    read.entries.append({current.left(separator), current.mid(separator + 1)});
                current.clear();
            } else {
                current += c;
            }
            depth = qMax(0, depth - 1);
        } else {
            current += c;
        }
    }
    if (depth > 0)
        read.unfinished = current;
    else
        read.strayCharacters += current.size();
    return read;
}

// A damaged string can hold any text; a message shows only its start, and
// control characters as their codes.
QString shownText(const QString &text)
{
    constexpr int kShown = 60;
    QString shown;
    for (const QChar c : text.left(kShown)) {
        if (c.isPrint())
            shown += c;
        else
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    if (text.size() > kShown)
        shown += QStringLiteral("...");
    return shown;
}

bool listed(const QList<int> &groupIndexes, int group)
{
    return groupIndexes.contains(group);
}

} // namespace

// ---------------------------------------------------------------- TBaseFilterList

void TBaseFilterList::Insert(int index, std::unique_ptr<TFilter> filter)
{
    m_items.insert(m_items.begin() + qBound(0, index, Count()), std::move(filter));
}

int TBaseFilterList::IndexOf(const TFilter *filter) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[i].get() == filter)
            return i;
    }
    return -1;
}

void TBaseFilterList::Remove(TFilter *filter)
{
    const int index = IndexOf(filter);
    if (index >= 0)
        m_items.erase(m_items.begin() + index);
}

TFilter *TBaseFilterList::FindByFieldName(const QString &sFieldName) const
{
    for (const auto &filter : m_items) {
        if (filter->FieldName().compare(sFieldName, Qt::CaseInsensitive) == 0)
            return filter.get();
    }
    return nullptr;
}

QString TBaseFilterList::FilterStr()
{
    QString text;
    int previousGroup = -9999;
    for (int i = 0; i < Count(); ++i) {
        TFilter &filter = *m_items[i];
        if (!filter.Enabled())
            continue;
        const QString condition = filter.FilterStr();
        if (condition.isEmpty())
            continue;
        QString opening;
        QString closing;
        if (filter.GroupIndex() != previousGroup) {
            opening = QStringLiteral("(");
            if (!text.isEmpty())
                closing = QStringLiteral(")");
        }
        QString word;
        if (!text.isEmpty()) {
            const bool orWord = (i == 1 && m_items[0]->Conjunction() == fcOr)
                                || filter.Conjunction() == fcOr;
            word = orWord ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        }
        text += closing + word + opening + condition;
        previousGroup = filter.GroupIndex();
    }
    if (!text.isEmpty())
        text += QLatin1Char(')');
    return text;
}

QString TBaseFilterList::StateStr()
{
    QString state;
    for (const auto &filter : m_items) {
        if (!filter->Enabled() || filter->FilterStr().isEmpty())
            continue;
        state += kEntryStart + filter->FieldName() + kItemSeparator + filter->StateStr()
                 + kEntryEnd;
    }
    return state;
}

void TBaseFilterList::setStateStr(const QString &state)
{
    const StateEntries read = stateEntries(state);
    ResetAllValues({ftFilter});
    std::optional<QString> firstFault;
    for (const StateEntry &entry : read.entries) {
        TFilter *filter = FindByFieldName(entry.fieldName);
        if (!filter) {
            m_skipped << QStringLiteral("a field this search does not have (\"%1\")")
                             .arg(shownText(entry.fieldName));
            continue;
        }
        filter->setFilterInUse(true);
        try {
            filter->setStateStr(entry.state);
            m_skipped << filter->SkippedStateEntries();
        } catch (const EConvertError &e) {
            if (!firstFault)
                firstFault = e.message();
            const QStringList inner = filter->SkippedStateEntries();
            if (!inner.isEmpty()) {
                // A nested list has restored what it could of its own.
                m_skipped << inner;
                continue;
            }
            filter->ResetValue();
            filter->setFilterInUse(false);
            m_skipped << filter->FieldTitle() + QStringLiteral(": ") + shownText(e.message());
        }
    }
    if (!read.unfinished.isEmpty())
        m_skipped << QStringLiteral("an entry cut short (\"%1\")").arg(shownText(read.unfinished));
    if (read.strayCharacters > 0)
        m_skipped << QStringLiteral("%1 characters outside every field").arg(read.strayCharacters);
    if (firstFault)
        throw EConvertError(*firstFault);
}

QString TBaseFilterList::Summary()
{
    QStringList lines;
    for (const auto &filter : m_items) {
        if (!filter->Enabled())
            continue;
        const QString line = filter->Summary();
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool TBaseFilterList::Modified() const
{
    for (const auto &filter : m_items) {
        if (filter->Modified())
            return true;
    }
    return false;
}

void TBaseFilterList::setModified(bool value)
{
    for (const auto &filter : m_items)
        filter->setModified(value);
}

bool TBaseFilterList::Enabled() const
{
    for (const auto &filter : m_items) {
        if (filter->Enabled())
            return true;
    }
    return false;
}

void TBaseFilterList::setEnabled(bool value)
{
    for (const auto &filter : m_items)
        filter->setEnabled(value);
}

bool TBaseFilterList::IsFiltered(const TSetofFilterType &filterTypes) const
{
    for (const auto &filter : m_items) {
        if (filter->Enabled() && filterTypes.contains(filter->FilterType()))
            return true;
    }
    return false;
}

void TBaseFilterList::ResetAllValues(const TSetofFilterType &filterTypes)
{
    // What a read skipped belongs to the values it read.
    m_skipped.clear();
    for (const auto &filter : m_items) {
        if (!filterTypes.contains(filter->FilterType()) || filter->Mask())
            continue;
        filter->ResetValue();
        filter->setFilterInUse(false);
    }
}

void TBaseFilterList::UndoAllChanges()
{
    for (const auto &filter : m_items)
        filter->UndoChanges();
}

void TBaseFilterList::UpdateAllFromControls()
{
    if (m_updatingControls || m_updatingFromControls)
        return;
    FlagScope scope(m_updatingFromControls);
    for (const auto &filter : m_items)
        filter->UpdateFromControls();
}

void TBaseFilterList::UpdateAllControls()
{
    if (m_updatingControls || m_updatingFromControls)
        return;
    FlagScope scope(m_updatingControls);
    for (const auto &filter : m_items)
        filter->UpdateControls();
}

bool TBaseFilterList::GetGroupsEnabled(const QList<int> &groupIndexes) const
{
    for (const auto &filter : m_items) {
        if (listed(groupIndexes, filter->GroupIndex()) && filter->Enabled())
            return true;
    }
    return false;
}

void TBaseFilterList::SetGroupsEnabled(const QList<int> &groupIndexes, bool value)
{
    for (const auto &filter : m_items) {
        if (listed(groupIndexes, filter->GroupIndex()))
            filter->setEnabled(value);
    }
}

void TBaseFilterList::SetGroupsEnabledToDefault(const QList<int> &groupIndexes)
{
    for (const auto &filter : m_items)
        filter->SetGroupsEnabledToDefault(groupIndexes);
}

void TBaseFilterList::ResetGroupsValues(const QList<int> &groupIndexes)
{
    for (const auto &filter : m_items) {
        if (listed(groupIndexes, filter->GroupIndex()))
            filter->ResetValue();
    }
}

void TBaseFilterList::SetAllEnabledCheckBoxToDefault(bool useDefault)
{
    for (const auto &filter : m_items)
        filter->SetEnabledCheckBoxToDefault(useDefault);
}

void TBaseFilterList::SetAllEnabledToDefault()
{
    for (const auto &filter : m_items)
        filter->SetEnabledToDefault();
}

// ---------------------------------------------------------------- TFilterList

QString TFilterList::FilterStr()
{
    const QString condition = TBaseFilterList::FilterStr();
    return condition.isEmpty() ? m_entireDataSetCondition : condition;
}

QString TFilterList::LimitedFirstLine(const QString &line, int resultsLimit)
{
    const QString trimmed = line.trimmed();
    static const QRegularExpression select(QStringLiteral("^SELECT\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression top(QStringLiteral("^SELECT\\s+TOP\\s+(\\S+)\\s?"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto topMatch = top.match(trimmed);
    if (resultsLimit > 0) {
        if (select.match(trimmed).hasMatch() && !topMatch.hasMatch())
            return QStringLiteral("SELECT TOP ") + QString::number(resultsLimit)
                   + QLatin1Char(' ') + trimmed.mid(6);
    } else if (topMatch.hasMatch()) {
        return QStringLiteral("SELECT ") + trimmed.mid(topMatch.capturedEnd());
    }
    return line;
}

void TFilterList::openWithCondition(const QString &condition, bool limitRows)
{
    if (!m_dataSet)
        throw EQvError(QStringLiteral("The search has no dataset to open."));
    // The dataset keeps the condition apart from its lines: a later sort or
    // refresh cannot split it, nor leave a piece of it behind for the next search.
    m_dataSet->setCondition(condition);
    if (limitRows)
        m_dataSet->setSQLLine(0, LimitedFirstLine(m_dataSet->sql().constFirst(), m_resultsLimit));
    m_dataSet->open();
}

void TFilterList::ApplyFilter()
{
    openWithCondition(FilterStr(), true);
}

void TFilterList::OpenEmptyDataSet()
{
    openWithCondition(m_emptyDataSetCondition, false);
}

// ---------------------------------------------------------------- TSubQueryFilterList

QString TSubQueryFilterList::FinalSQL()
{
    const QString condition = TBaseFilterList::FilterStr();
    if (condition.isEmpty())
        return {};
    QString sql = m_sql.join(QLatin1Char('\n'));
    sql.replace(QStringLiteral("&Where"), condition, Qt::CaseInsensitive);
    return sql.trimmed();
}
