#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QSpinBox;
class QTextEdit;
class TQvDataSet;

// The text of a plain-text editor exactly as typed: paragraph and line
// separators come back as line feeds, non-breaking spaces stay.
QString plainTextOf(const QTextEdit &edit);

// Keeps editor widgets and the fields of a dataset's current row in step, as
// data-aware controls do: load() shows the row; a change the user makes goes
// into its field, putting the dataset into edit first when it is browsing.
// When that edit fails (another holder has the row) the failure goes to
// onFailure and the widget shows the field again.
class TDataSetBinding : public QObject
{
    Q_OBJECT

public:
    explicit TDataSetBinding(TQvDataSet &dataSet, QObject *parent = nullptr);

    void bindPlainText(QTextEdit *edit, const QString &field);
    void bindCheck(QCheckBox *box, const QString &field);
    void bindDateTime(QDateTimeEdit *edit, const QString &field);
    void bindSpin(QSpinBox *spin, const QString &field);
    // The items' data are the keys stored in the field. With store false the
    // combo only shows the field; its owner writes the choice itself.
    void bindCombo(QComboBox *combo, const QString &field, bool store = true);
    // A read-only text made from the row.
    void bindLabel(QLabel *label, std::function<QString(TQvDataSet &)> text);

    // Shows the current row in every bound widget.
    void load();
    bool loading() const { return m_loading; }

    // Puts the dataset into edit; empty: the dataset's own edit.
    std::function<void()> startEdit;
    // A change could not be written; empty: the failure goes to the caller.
    std::function<void(const std::exception &)> onFailure;
    // A user's change reached its field.
    std::function<void()> changed;

private:
    // Writes a user's change; answers false (and shows the row again) when
    // the dataset could not take it.
    bool store(const QString &field, const QVariant &value);

    TQvDataSet &m_dataSet;
    std::vector<std::function<void()>> m_loaders;
    bool m_loading = false;
};
