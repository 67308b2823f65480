#include "uniqueid.h"

namespace {

constexpr char KeyAlphabet[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{|";
constexpr int GuidHexDigits = 32;
constexpr int GuidTextLength = 36;

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

bool isHyphenPosition(int i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

// Groups of three hex digits taken from the right (two left over at the front),
// each written as two base-64 digits.
QString keyFromHexDigits(const QString &hex)
{
    Q_ASSERT(hex.size() == GuidHexDigits);
    QString key;
    key.reserve(22);
    qsizetype start = 0;
    qsizetype groupLength = GuidHexDigits % 3;
    while (start < hex.size()) {
        int value = 0;
        for (qsizetype i = start; i < start + groupLength; ++i)
            value = value * 16 + hexValue(hex.at(i));
        key += QLatin1Char(KeyAlphabet[value / 64]);
        key += QLatin1Char(KeyAlphabet[value % 64]);
        start += groupLength;
        groupLength = 3;
    }
    return key;
}

} // namespace

QString UniqueKeyFromGuid(const QUuid &guid)
{
    return UniqueKeyFromGuidText(guid.toString(QUuid::WithBraces));
}

QString NewUniqueKey()
{
    return UniqueKeyFromGuid(QUuid::createUuid());
}

QString UniqueKeyFromGuidText(const QString &guidText)
{
    QString text = guidText;
    if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}')))
        text = text.mid(1, text.size() - 2);
    if (text.size() != GuidTextLength)
        return QString();
    QString hex;
    hex.reserve(GuidHexDigits);
    for (int i = 0; i < GuidTextLength; ++i) {
        const QChar c = text.at(i);
        if (isHyphenPosition(i)) {
            if (c != QLatin1Char('-'))
                return QString();
        } else if (hexValue(c) < 0) {
            return QString();
        } else {
            hex += c.toUpper();
        }
    }
    return keyFromHexDigits(hex);
}
