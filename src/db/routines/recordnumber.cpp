#include "recordnumber.h"

namespace {

constexpr int SequenceWidth = 6;
constexpr int YearAndTypeLength = 5;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// The letters leading the sequence stay in front of the zeros: A12 -> A00012.
QString padSequence(const QString &sequence)
{
    const QString upper = sequence.toUpper();
    qsizetype letters = 0;
    while (letters < upper.size() && upper.at(letters) >= QLatin1Char('A')
           && upper.at(letters) <= QLatin1Char('Z'))
        ++letters;
    const qsizetype zeros = qMax<qsizetype>(0, SequenceWidth - upper.size());
    return upper.left(letters) + QString(zeros, QLatin1Char('0')) + upper.mid(letters);
}

} // namespace

QString RecordNumberPrefix(const QString &text)
{
    for (qsizetype i = 0; i < text.size() && i < 5; ++i) {
        if (isAsciiDigit(text.at(i)))
            return text.left(i);
    }
    return QString();
}

int RecordNumberSequenceStart(const QString &text)
{
    const QString prefix = RecordNumberPrefix(text);
    if (prefix.isEmpty())
        return -1;
    const QString rest = text.mid(prefix.size());
    if (rest.size() < YearAndTypeLength)
        return -1;
    if (!isAsciiDigit(rest.at(0)) || !isAsciiDigit(rest.at(1)))
        return -1;
    for (int i = 2; i < YearAndTypeLength; ++i) {
        if (!isAsciiLetter(rest.at(i)))
            return -1;
    }
    if (rest.size() == YearAndTypeLength)
        return 0;
    return int(prefix.size()) + YearAndTypeLength + 1;
}

bool IsRecordNumber(const QString &text)
{
    return RecordNumberSequenceStart(text) >= 0;
}

QString RecordNumberSequence(const QString &text)
{
    const int start = RecordNumberSequenceStart(text);
    return start > 0 ? text.mid(start - 1) : QString();
}

bool SplitRecordNumber(const QString &text, RecordNumberParts &parts)
{
    parts = RecordNumberParts();
    if (!IsRecordNumber(text))
        return false;
    parts.prefix = RecordNumberPrefix(text);
    parts.year = text.mid(parts.prefix.size(), 2);
    parts.type = text.mid(parts.prefix.size() + 2, 3);
    parts.sequence = RecordNumberSequence(text);
    return true;
}

QString NormalizeRecordNumber(const QString &text)
{
    RecordNumberParts parts;
    if (!SplitRecordNumber(text, parts))
        return text;
    return (parts.prefix + parts.year + parts.type).toUpper() + padSequence(parts.sequence);
}
