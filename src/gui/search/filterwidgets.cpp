#include "filterwidgets.h"

#include "core/search/filterformat.h"
#include "gui/ui/upperlineedit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>

namespace fmt = jl::search::format;

// --- TSearchLineEdit

TSearchLineEdit::TSearchLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    makeUpperCase(this);
}

void TSearchLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // After the base class, which selects everything on tab focus.
    emit entered();
}

void TSearchLineEdit::focusOutEvent(QFocusEvent *event)
{
    emit exited();
    QLineEdit::focusOutEvent(event);
}

// --- TSearchDateEdit

TSearchDateEdit::TSearchDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    // Typed month names are read in the program's locale.
    setLocale(fmt::workstationLocale());
    setDisplayFormat(fmt::shortDateFormat());
    setMinimumDate(QDate(1899, 12, 30));
    setSpecialValueText(QStringLiteral(" "));
    clearDate();
    connect(calendarWidget(), &QCalendarWidget::clicked, this, &TSearchDateEdit::closedUp);
    connect(calendarWidget(), &QCalendarWidget::activated, this, &TSearchDateEdit::closedUp);
}

void TSearchDateEdit::focusOutEvent(QFocusEvent *event)
{
    QDateEdit::focusOutEvent(event);
    emit closedUp();
}

// --- TSearchTimeEdit

TSearchTimeEdit::TSearchTimeEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QString());
}

void TSearchTimeEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TSearchTimeEdit::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    if (!event->isAutoRepeat()
        && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete))
        emit blankKeyReleased();
}

void TSearchTimeEdit::focusOutEvent(QFocusEvent *event)
{
    emit exited();
    QLineEdit::focusOutEvent(event);
}

// --- TSearchLookupCombo

TSearchLookupCombo::TSearchLookupCombo(const QString &keyTitle,
                                       const QString &descriptionTitle, QWidget *parent)
    : QComboBox(parent)
    , m_model(new QStandardItemModel(0, 2, this))
{
    m_model->setHorizontalHeaderLabels({keyTitle, descriptionTitle});
    auto *view = new QTreeView(this);
    view->setRootIsDecorated(false);
    view->setAllColumnsShowFocus(true);
    view->header()->setStretchLastSection(true);
    setModel(m_model);
    setView(view);
    setModelColumn(0);
    setRows({});
}

void TSearchLookupCombo::setRows(const QList<QPair<QString, QString>> &rows)
{
    const QString key = keyValue();
    const QSignalBlocker blocker(this);
    m_model->removeRows(0, m_model->rowCount());
    m_model->appendRow({new QStandardItem(), new QStandardItem()});
    for (const auto &row : rows)
        m_model->appendRow({new QStandardItem(row.first), new QStandardItem(row.second)});
    setKeyValue(key);
}

QString TSearchLookupCombo::keyValue() const
{
    return currentIndex() < 0 ? QString() : m_model->item(currentIndex(), 0)->text();
}

void TSearchLookupCombo::setKeyValue(const QString &key)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row, 0)->text() == key) {
            setCurrentIndex(row);
            return;
        }
    }
    setCurrentIndex(0);
}

void TSearchLookupCombo::hidePopup()
{
    QComboBox::hidePopup();
    emit closedUp();
}

// --- adapters

QString TFilterLineEditAdapter::text() const
{
    return m_edit->text();
}

void TFilterLineEditAdapter::setText(const QString &text)
{
    m_edit->setText(text);
}

void TFilterLineEditAdapter::setControlEnabled(bool enabled)
{
    m_edit->setEnabled(enabled);
}

bool TFilterCheckBoxAdapter::isChecked() const
{
    return m_box->isChecked();
}

void TFilterCheckBoxAdapter::setChecked(bool checked)
{
    if (m_box->isChecked() == checked)
        return;
    m_box->setChecked(checked);
    emit m_box->clicked(checked);
}

void TFilterCheckBoxAdapter::setCheckedSilently(bool checked)
{
    const QSignalBlocker blocker(m_box);
    m_box->setChecked(checked);
}

QDate TFilterDatePickerAdapter::date() const
{
    return m_picker->isEmpty() ? QDate() : m_picker->date();
}

void TFilterDatePickerAdapter::setDate(const QDate &date)
{
    const QSignalBlocker blocker(m_picker);
    if (date.isValid() && date > m_picker->minimumDate())
        m_picker->setDate(date);
    else
        m_picker->clearDate();
}

void TFilterDatePickerAdapter::setControlEnabled(bool enabled)
{
    m_picker->setEnabled(enabled);
}

bool TFilterTimePickerAdapter::isBlank() const
{
    return m_picker->text().trimmed().isEmpty();
}

QTime TFilterTimePickerAdapter::time() const
{
    return fmt::readTime(m_picker->text().trimmed());
}

void TFilterTimePickerAdapter::setTime(const QTime &time)
{
    m_picker->setText(time.isValid() ? fmt::timeText(time) : QString());
}

void TFilterTimePickerAdapter::clear()
{
    m_picker->clear();
}

void TFilterTimePickerAdapter::setControlEnabled(bool enabled)
{
    m_picker->setEnabled(enabled);
}

QString TFilterLookupAdapter::text() const
{
    return m_combo->currentText();
}

void TFilterLookupAdapter::setText(const QString &text)
{
    m_combo->setKeyValue(text);
}

QString TFilterLookupAdapter::keyValue() const
{
    return m_combo->keyValue();
}

void TFilterLookupAdapter::setKeyValue(const QString &key)
{
    const QSignalBlocker blocker(m_combo);
    m_combo->setKeyValue(key);
}

void TFilterLookupAdapter::setControlEnabled(bool enabled)
{
    m_combo->setEnabled(enabled);
}
