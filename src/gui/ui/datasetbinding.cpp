#include "datasetbinding.h"

#include "db/dataset/qvdataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

QString plainTextOf(const QTextEdit &edit)
{
    QString text = edit.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

TDataSetBinding::TDataSetBinding(TQvDataSet &dataSet, QObject *parent)
    : QObject(parent)
    , m_dataSet(dataSet)
{}

void TDataSetBinding::load()
{
    m_loading = true;
    try {
        for (const auto &loader : m_loaders)
            loader();
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
}

bool TDataSetBinding::store(const QString &field, const QVariant &value)
{
    try {
        if (m_dataSet.state() == DataSetState::Browse) {
            if (startEdit)
                startEdit();
            else
                m_dataSet.edit();
        }
        m_dataSet.fieldByName(field).setValue(value);
    } catch (const std::exception &e) {
        // The widget goes back to what the row holds, so it never shows a
        // change that was not taken.
        load();
        if (!onFailure)
            throw;
        onFailure(e);
        return false;
    }
    if (changed)
        changed();
    return true;
}

void TDataSetBinding::bindPlainText(QTextEdit *edit, const QString &field)
{
    // What the editor showed last; format changes (spelling marks) change no text.
    auto shown = std::make_shared<QString>();
    m_loaders.push_back([this, edit, field, shown] {
        const QString text = m_dataSet.fieldByName(field).asString();
        if (plainTextOf(*edit) != text)
            edit->setPlainText(text);
        *shown = plainTextOf(*edit);
    });
    connect(edit, &QTextEdit::textChanged, this, [this, edit, field, shown] {
        if (m_loading)
            return;
        const QString text = plainTextOf(*edit);
        if (text == *shown)
            return;
        *shown = text;
        store(field, text);
    });
}

void TDataSetBinding::bindCheck(QCheckBox *box, const QString &field)
{
    m_loaders.push_back([this, box, field] {
        box->setChecked(m_dataSet.fieldByName(field).asBoolean());
    });
    connect(box, &QCheckBox::clicked, this, [this, field](bool checked) {
        if (!m_loading)
            store(field, checked);
    });
}

void TDataSetBinding::bindDateTime(QDateTimeEdit *edit, const QString &field)
{
    m_loaders.push_back([this, edit, field] {
        const TField &f = m_dataSet.fieldByName(field);
        edit->setDateTime(f.isNull() ? edit->minimumDateTime() : f.asDateTime());
    });
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this, field](const QDateTime &value) {
        if (!m_loading)
            store(field, value);
    });
}

void TDataSetBinding::bindSpin(QSpinBox *spin, const QString &field)
{
    m_loaders.push_back([this, spin, field] {
        spin->setValue(m_dataSet.fieldByName(field).asInteger());
    });
    connect(spin, &QSpinBox::valueChanged, this, [this, field](int value) {
        if (!m_loading)
            store(field, value);
    });
}

void TDataSetBinding::bindCombo(QComboBox *combo, const QString &field, bool storeChoice)
{
    m_loaders.push_back([this, combo, field] {
        const QString key = m_dataSet.fieldByName(field).asString();
        combo->setCurrentIndex(key.isEmpty() ? -1 : combo->findData(key));
    });
    if (!storeChoice)
        return;
    connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
        if (!m_loading && index >= 0)
            store(field, combo->itemData(index));
    });
}

void TDataSetBinding::bindLabel(QLabel *label, std::function<QString(TQvDataSet &)> text)
{
    m_loaders.push_back([this, label, text = std::move(text)] {
        label->setText(text(m_dataSet));
    });
}
