#pragma once

#include "core/suite/numberedit.h"

#include <QLineEdit>

// A line edit that says when it gains and loses the focus, after its own
// handling (which may select all), so a record-number box can place the
// caret itself.
class TNumberLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void entered();
    void left();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A line edit seen by the record-number routines.
class TLineEditNumberEdit : public TNumberEdit
{
public:
    explicit TLineEditNumberEdit(QLineEdit *edit) : m_edit(edit) {}

    QString text() const override { return m_edit->text(); }
    void setText(const QString &text) override { m_edit->setText(text); }
    void setSelection(int start, int length) override { m_edit->setSelection(start, length); }
    void setCursorPosition(int position) override { m_edit->setCursorPosition(position); }

private:
    QLineEdit *m_edit;
};
