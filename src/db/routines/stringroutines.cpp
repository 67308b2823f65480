#include "stringroutines.h"

QString AllTrim(const QString &text)
{
    return text.trimmed();
}

QString Replicate(const QString &text, int count)
{
    return count > 0 ? text.repeated(count) : QString();
}

QString LeftStr(const QString &text, int count)
{
    return count > 0 ? text.left(count) : QString();
}

QString QuotedText(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}

QString Spaces(int count)
{
    return QString(count < 1 ? 1 : count, QLatin1Char(' '));
}

QString UpperStr(const QString &text)
{
    return text.toUpper();
}

namespace {

QString finishPiece(const QString &piece, SplitCase letterCase, bool trim)
{
    QString result = trim ? piece.trimmed() : piece;
    switch (letterCase) {
    case SplitCase::Upper:
        return result.toUpper();
    case SplitCase::Lower:
        return result.toLower();
    case SplitCase::Unchanged:
        break;
    }
    return result;
}

QStringList splitSortList(const QString &list)
{
    QStringList items;
    SplitText(list, QStringLiteral(","), items, SplitCase::Upper, true);
    return items;
}

QString removeFirst(const QString &text, const QString &what)
{
    const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    QString result = text;
    return result.remove(at, what.size());
}

QString replaceFirst(const QString &text, const QString &what, const QString &with)
{
    const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    QString result = text;
    return result.replace(at, what.size(), with);
}

} // namespace

int SplitText(const QString &text, const QString &delimiters, QStringList &list,
              SplitCase letterCase, bool trim)
{
    list.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (delimiters.contains(text.at(i))) {
            list.append(finishPiece(text.mid(start, i - start), letterCase, trim));
            start = i + 1;
        }
    }
    if (start < text.size())
        list.append(finishPiece(text.mid(start), letterCase, trim));
    return int(list.size());
}

QString JoinText(const QStringList &list, const QString &separator)
{
    QString result;
    for (const QString &item : list) {
        if (!result.isEmpty())
            result += separator;
        result += item;
    }
    return result;
}

QString ToggleSortDirection(const QString &item)
{
    const QString desc = QStringLiteral(" DESC");
    const QString asc = QStringLiteral(" ASC");
    if (item.endsWith(desc, Qt::CaseInsensitive))
        return replaceFirst(item, desc, asc);
    if (item.endsWith(asc, Qt::CaseInsensitive))
        return replaceFirst(item, asc, desc);
    return item + desc;
}

QString ReverseSortOrder(const QString &list)
{
    QStringList items = splitSortList(list);
    for (QString &item : items)
        item = ToggleSortDirection(item);
    return JoinText(items, QStringLiteral(","));
}

QString StripSortDirection(const QString &item)
{
    return removeFirst(removeFirst(item, QStringLiteral(" ASC")), QStringLiteral(" DESC"));
}

QString MergeSortFields(const QString &primary, const QString &secondary)
{
    QStringList merged = splitSortList(primary);
    QStringList primaryNames;
    for (const QString &item : std::as_const(merged))
        primaryNames.append(StripSortDirection(item));
    for (const QString &item : splitSortList(secondary)) {
        if (!primaryNames.contains(StripSortDirection(item)))
            merged.append(item);
    }
    return JoinText(merged, QStringLiteral(","));
}

QString FormatPersonName(const QString &first, const QString &middle, const QString &last,
                         int width, const QString &title)
{
    QString result = last.trimmed();
    // Titles read from fixed-width columns come blank-padded; those count as empty.
    const QString trimmedTitle = title.trimmed();
    if (!trimmedTitle.isEmpty())
        result += QLatin1Char(' ') + trimmedTitle;
    result += QStringLiteral(", ") + first.trimmed() + QLatin1Char(' ') + middle.trimmed();
    if (width <= 0)
        return result.trimmed();
    return result.leftJustified(width, QLatin1Char(' '), true);
}
