#include "statement.h"

#include <QLocale>

namespace jl::db {

void Statement::bind(int index, const QVariant &value)
{
    if (value.isNull()) {
        bindNull(index);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::QString:
        // A null string is how the program says NULL (an editor left empty);
        // an empty one is an empty value.
        if (const QString &text = *static_cast<const QString *>(value.constData());
            text.isNull()) {
            bindNull(index);
        } else {
            bindText(index, text);
        }
        break;
    case QMetaType::QByteArray:
        if (const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
            bytes.isNull()) {
            bindNull(index);
        } else {
            bindBlob(index, bytes);
        }
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        bindInteger(index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        bindReal(index, value.toDouble());
        break;
    case QMetaType::QDateTime:
        bindText(index, value.toDateTime().toString(Qt::ISODateWithMs));
        break;
    case QMetaType::QTime:
        bindText(index, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
        break;
    default:
        bindText(index, value.toString());
        break;
    }
}

QVariant Statement::value(int column) const
{
    switch (kind(column)) {
    case ValueKind::Integer:
        return QVariant(qlonglong(integer(column)));
    case ValueKind::Real:
        return QVariant(real(column));
    case ValueKind::Text: {
        const QByteArrayView utf8 = bytes(column);
        return QVariant(QString::fromUtf8(utf8.data(), utf8.size()));
    }
    case ValueKind::Blob: {
        const QByteArrayView data = bytes(column);
        return QVariant(QByteArray(data.data(), data.size()));
    }
    case ValueKind::Null:
        break;
    }
    return QVariant(QMetaType::fromType<QString>());
}

QString Statement::text(int column) const
{
    switch (kind(column)) {
    case ValueKind::Null:
        return {};
    case ValueKind::Integer:
        return QString::number(integer(column));
    case ValueKind::Real:
        return QString::number(real(column), 'g', QLocale::FloatingPointShortest);
    case ValueKind::Text:
    case ValueKind::Blob:
        break;
    }
    const QByteArrayView utf8 = bytes(column);
    return QString::fromUtf8(utf8.data(), utf8.size());
}

} // namespace jl::db
