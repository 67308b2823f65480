#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// What the filters need of the controls that show their values. The search
// frame adapts its widgets to these; the filters never own them.

// A check box: the filter's on/off switch or its soundex switch.
class IFilterCheckBox
{
public:
    virtual ~IFilterCheckBox() = default;
    virtual bool isChecked() const = 0;
    // As a click would: the box's click handler runs.
    virtual void setChecked(bool checked) = 0;
    // The click handler is not run.
    virtual void setCheckedSilently(bool checked) = 0;
};

// An edit, or a drop-down whose rows carry a key value and a shown text.
class IFilterEdit
{
public:
    virtual ~IFilterEdit() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    // Drop-downs over a lookup table answer the key of the chosen row; a
    // plain edit has no key and answers its text.
    virtual QString keyValue() const { return text(); }
    virtual void setKeyValue(const QString &key) { setText(key); }
    virtual void setControlEnabled(bool enabled) = 0;
};

class IFilterDatePicker
{
public:
    virtual ~IFilterDatePicker() = default;
    // Throws when the picker holds no readable date.
    virtual QDate date() const = 0;
    // An invalid date shows the picker's empty date.
    virtual void setDate(const QDate &date) = 0;
    virtual void setControlEnabled(bool enabled) = 0;
};

// A time picker that can be blank.
class IFilterTimePicker
{
public:
    virtual ~IFilterTimePicker() = default;
    virtual bool isBlank() const = 0;
    // Throws when the picker's text is not a readable time.
    virtual QTime time() const = 0;
    virtual void setTime(const QTime &time) = 0;
    virtual void clear() = 0;
    virtual void setControlEnabled(bool enabled) = 0;
};
