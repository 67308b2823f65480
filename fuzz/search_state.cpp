// A saved search's state string of any content, read into the jail log
// search as the search frame reads one. Unreadable values must end in
// EConvertError; whatever is read, the condition it gives must keep every
// value inside its literal, so the statement text stays well formed.

#include "core/search/filtercontrols.h"
#include "core/search/filterformat.h"
#include "core/search/filterliteral.h"
#include "core/search/jaillogfilterset.h"
#include "db/dialect/sqltokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

class CheckBox : public IFilterCheckBox
{
public:
    bool isChecked() const override { return m_checked; }
    void setChecked(bool checked) override { m_checked = checked; }
    void setCheckedSilently(bool checked) override { m_checked = checked; }

private:
    bool m_checked = false;
};

class Edit : public IFilterEdit
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }
    void setControlEnabled(bool) override {}

private:
    QString m_text;
};

class DatePicker : public IFilterDatePicker
{
public:
    QDate date() const override { return m_date; }
    void setDate(const QDate &date) override { m_date = date; }
    void setControlEnabled(bool) override {}

private:
    QDate m_date;
};

class TimePicker : public IFilterTimePicker
{
public:
    bool isBlank() const override { return !m_time; }
    QTime time() const override { return m_time.value_or(QTime()); }
    void setTime(const QTime &time) override { m_time = time; }
    void clear() override { m_time.reset(); }
    void setControlEnabled(bool) override {}

private:
    std::optional<QTime> m_time;
};

struct SearchFrame
{
    TJailLogSearchControls controls()
    {
        return {&edits[0], &edits[1], &edits[2], &edits[3], &boxes[0], &boxes[1],
                &edits[4], &edits[5], &edits[6], &boxes[2],
                &edits[7], &edits[8], &edits[9], &edits[10],
                &dates[0], &dates[1], &times[0], &times[1],
                &dates[2], &dates[3], &times[2], &times[3],
                &edits[11], &boxes[3], &boxes[4]};
    }

    Edit edits[12];
    CheckBox boxes[5];
    DatePicker dates[4];
    TimePicker times[4];
};

// Every literal closed, every bracket matched, and no line break or NUL of a
// value inside a literal.
void requireWellFormed(const QString &condition)
{
    int depth = 0;
    for (const jl::sql::Token &t : jl::sql::tokenize(condition)) {
        if (t.unterminated)
            std::abort();
        if (t.kind == jl::sql::TokenKind::String) {
            for (const QChar c : t.text(condition)) {
                if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.isNull())
                    std::abort();
            }
        }
        if (t.kind == jl::sql::TokenKind::OpenParen)
            ++depth;
        else if (t.kind == jl::sql::TokenKind::CloseParen && --depth < 0)
            std::abort();
    }
    if (depth != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool formats = [] {
        jl::search::format::setWorkstationLocale(QLocale(QLocale::English,
                                                         QLocale::UnitedStates));
        return true;
    }();
    (void)formats;

    const QString state = QString::fromUtf8(reinterpret_cast<const char *>(data),
                                            qsizetype(size));
    SearchFrame frame;
    TJailLogFilterSet search(nullptr, frame.controls());
    TFilterList &list = search.FilterList();
    try {
        list.setStateStr(state);
    } catch (const EConvertError &) {
    }
    list.UpdateAllControls();
    QString condition;
    try {
        condition = list.FilterStr();
    } catch (const jl::search::ESearchValueError &) {
        // A value no statement may hold is refused with the officer's message.
        return 0;
    }
    requireWellFormed(condition);
    list.StateStr();
    list.Summary();
    return 0;
}
