#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

enum class ParamDirection { Input, Output, InputOutput, Result };

// One named parameter of a statement or procedure.
class TParam
{
public:
    TParam() = default;
    TParam(const QString &name, ParamDirection direction = ParamDirection::Input)
        : m_name(name), m_direction(direction) {}

    const QString &name() const { return m_name; }
    ParamDirection direction() const { return m_direction; }
    void setDirection(ParamDirection direction) { m_direction = direction; }
    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }

    const QVariant &value() const { return m_value; }
    void setValue(const QVariant &value) { m_value = value; }
    void clear() { m_value = QVariant(); }
    bool isNull() const { return m_value.isNull(); }

    QString asString() const { return m_value.toString(); }
    int asInteger() const { return m_value.toInt(); }
    void setAsString(const QString &value) { m_value = value; }
    void setAsInteger(int value) { m_value = value; }
    void setAsDateTime(const QDateTime &value) { m_value = value; }
    void setAsBoolean(bool value) { m_value = value; }

private:
    QString m_name;
    ParamDirection m_direction = ParamDirection::Input;
    int m_size = 0;
    QVariant m_value;
};

// Parameters by name (compared without regard to case), in statement order.
class TParams
{
public:
    int count() const { return int(m_items.size()); }
    TParam &operator[](int index) { return m_items.at(index); }
    const TParam &operator[](int index) const { return m_items.at(index); }

    TParam *findParam(const QString &name);
    const TParam *findParam(const QString &name) const;
    // Throws EDatabaseError "Parameter 'X' not found" when there is none.
    TParam &paramByName(const QString &name);
    const TParam &paramByName(const QString &name) const;

    TParam &add(const QString &name, ParamDirection direction = ParamDirection::Input);
    void clear() { m_items.clear(); }

    // Keeps the values of parameters that keep their names.
    void rebuild(const QStringList &names);

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TParam> m_items;
};
