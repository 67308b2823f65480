#pragma once

// Stand-ins for the search frame's widgets, and the workstation formats the
// search tests run with.

#include "core/search/filtercontrols.h"
#include "core/search/filterformat.h"

#include <functional>
#include <optional>

class FakeCheckBox : public IFilterCheckBox
{
public:
    bool isChecked() const override { return checked; }
    void setChecked(bool value) override
    {
        checked = value;
        ++clicks;
        if (onClick)
            onClick();
    }
    void setCheckedSilently(bool value) override { checked = value; }

    bool checked = false;
    int clicks = 0;
    std::function<void()> onClick;
};

// An edit, or with lookup set a drop-down showing a description for its key.
class FakeEdit : public IFilterEdit
{
public:
    QString text() const override { return shown; }
    void setText(const QString &value) override { shown = value; }
    QString keyValue() const override { return lookup ? key : shown; }
    void setKeyValue(const QString &value) override
    {
        if (!lookup)
            return setText(value);
        key = value;
        shown = value.isEmpty() ? QString() : QStringLiteral("Description of ") + value;
    }
    void setControlEnabled(bool value) override { enabled = value; }

    QString shown;
    QString key;
    bool lookup = false;
    bool enabled = true;
};

class FakeDatePicker : public IFilterDatePicker
{
public:
    QDate date() const override
    {
        if (broken)
            throw EConvertError(QStringLiteral("not a date"));
        return value;
    }
    void setDate(const QDate &date) override { value = date; }
    void setControlEnabled(bool value) override { enabled = value; }

    QDate value;
    bool broken = false;
    bool enabled = true;
};

class FakeTimePicker : public IFilterTimePicker
{
public:
    bool isBlank() const override { return !value.has_value(); }
    QTime time() const override
    {
        if (broken)
            throw EConvertError(QStringLiteral("not a time"));
        return value.value_or(QTime());
    }
    void setTime(const QTime &time) override { value = time; }
    void clear() override { value.reset(); }
    void setControlEnabled(bool value) override { enabled = value; }

    std::optional<QTime> value;
    bool broken = false;
    bool enabled = true;
};

// Fixed formats: "dd.MM.yyyy" and "HH:mm:ss".
inline void useGermanWorkstation()
{
    jl::search::format::setWorkstationLocale(QLocale(QLocale::German, QLocale::Germany));
}
