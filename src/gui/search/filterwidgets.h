#pragma once

#include "core/search/filtercontrols.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

class QCheckBox;
class QStandardItemModel;

// An edit that reports entering and leaving, so the frame can copy values
// into the filters when the user moves on (Qt has no exit event on edits).
class TSearchLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TSearchLineEdit(QWidget *parent = nullptr);

signals:
    void entered();
    void exited();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A date picker that can be empty: its minimum date stands for "no date".
class TSearchDateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit TSearchDateEdit(QWidget *parent = nullptr);

    bool isEmpty() const { return date() == minimumDate(); }
    void clearDate() { setDate(minimumDate()); }

signals:
    // The calendar closed after a choice, or the picker lost focus.
    void closedUp();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

// A time picker that can be blank. Delete blanks it; releasing Backspace
// or Delete reports blankKeyReleased so the range it belongs to can reset.
class TSearchTimeEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TSearchTimeEdit(QWidget *parent = nullptr);

signals:
    void exited();
    void blankKeyReleased();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A drop-down over a lookup table: rows of key and description, the first
// row empty so the key can be cleared.
class TSearchLookupCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit TSearchLookupCombo(const QString &keyTitle, const QString &descriptionTitle,
                                QWidget *parent = nullptr);

    void setRows(const QList<QPair<QString, QString>> &rows);
    QString keyValue() const;
    // An unknown key clears the choice.
    void setKeyValue(const QString &key);

signals:
    void closedUp();

protected:
    void hidePopup() override;

private:
    QStandardItemModel *m_model;
};

// --- the controls as the filters see them

class TFilterLineEditAdapter : public IFilterEdit
{
public:
    explicit TFilterLineEditAdapter(QLineEdit *edit) : m_edit(edit) {}
    QString text() const override;
    void setText(const QString &text) override;
    void setControlEnabled(bool enabled) override;

private:
    QLineEdit *m_edit;
};

class TFilterCheckBoxAdapter : public IFilterCheckBox
{
public:
    explicit TFilterCheckBoxAdapter(QCheckBox *box) : m_box(box) {}
    bool isChecked() const override;
    // Emits clicked like a user's click, also on a disabled box.
    void setChecked(bool checked) override;
    void setCheckedSilently(bool checked) override;

private:
    QCheckBox *m_box;
};

class TFilterDatePickerAdapter : public IFilterDatePicker
{
public:
    explicit TFilterDatePickerAdapter(TSearchDateEdit *picker) : m_picker(picker) {}
    // Invalid while the picker is empty.
    QDate date() const override;
    void setDate(const QDate &date) override;
    void setControlEnabled(bool enabled) override;

private:
    TSearchDateEdit *m_picker;
};

class TFilterTimePickerAdapter : public IFilterTimePicker
{
public:
    explicit TFilterTimePickerAdapter(TSearchTimeEdit *picker) : m_picker(picker) {}
    bool isBlank() const override;
    // Throws EConvertError for text that is not a time.
    QTime time() const override;
    void setTime(const QTime &time) override;
    void clear() override;
    void setControlEnabled(bool enabled) override;

private:
    TSearchTimeEdit *m_picker;
};

class TFilterLookupAdapter : public IFilterEdit
{
public:
    explicit TFilterLookupAdapter(TSearchLookupCombo *combo) : m_combo(combo) {}
    // The shown text: the chosen row's key column.
    QString text() const override;
    void setText(const QString &text) override;
    QString keyValue() const override;
    void setKeyValue(const QString &key) override;
    void setControlEnabled(bool enabled) override;

private:
    TSearchLookupCombo *m_combo;
};
