#pragma once

#include "core/suite/datetimeformats.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TQvDataSet;

// What a range report is grouped by, and whether it covers the current dorm
// or a chosen range of dorms (the ChooseDorm members).
enum class TLogReportSort {
    sortLogDate,
    sortLogDateChooseDorm,
    sortLogCode,
    sortLogCodeChooseDorm,
    sortOfficer,
    sortOfficerChooseDorm,
    sortInmateLogNumber,
};

// Whether range and order use the entry's date and time or its occurrence.
enum class TLogReportPrimarySort { psEntryDate, psOccurrenceDate };

// Rows read for a report: field names and values, detached from the dataset
// that read them so a report can be laid out twice and after the query closed.
class ReportTable
{
public:
    ReportTable() = default;
    ReportTable(QStringList fields, QList<QVariantList> rows);

    // Every row of an open dataset, from its first.
    static ReportTable fromDataSet(TQvDataSet &dataSet);

    const QStringList &fields() const { return m_fields; }
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // -1 when the table has no such field (names compared without case).
    int column(const QString &field) const;
    // Null for an unknown field.
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const { return m_rows.at(row).value(column); }
    void appendRow(QVariantList values) { m_rows.append(std::move(values)); }

private:
    QStringList m_fields;
    QHash<QString, int> m_columns; // upper-case name to column
    QList<QVariantList> m_rows;
};

// Everything one report needs, filled by whoever asked for it (a menu leaf,
// the watch dialog, the editor's Print, the command line). The layouts format
// dates and times on paper with `formats`.
struct LogReportRun
{
    // Layout name: "rptJailLogDate", "rptJailLogDateOcc", ... (the twenty log
    // layouts) or "rptWatchLog".
    QString layout;
    // Title of the title band and of the page header; empty keeps the
    // layout's own title. Already carries "Supervisor " and
    // " With Linked Inmates" where they apply.
    QString title;
    bool showInmates = false;
    // The single-entry report prints no From:/To: lines.
    bool singleRecord = false;

    QString agencyName;
    QByteArray agencyLogo; // JPEG; empty prints no logo
    QString facility;      // FACILITY of the title band
    // "For Dorm:" (one dorm) or "From Dorm:"/"To Dorm:" (a range).
    QString dormCode;
    QString dormDesc;
    bool dormRange = false;
    QString dormStart;
    QString dormEnd;
    // The range as chosen; invalid date means blank on paper. allDates
    // (watch report) prints "ALL" for the dates and blank times.
    QDate dateStart;
    QTime timeStart;
    QDate dateEnd;
    QTime timeEnd;
    bool allDates = false;

    QString userName;
    QDateTime printedOn;
    TDateTimeFormats formats;

    // Master rows: log entries, links (rptByBookNo) or inmate-entry rows or
    // watch rows, with the column names of the statements that read them.
    ReportTable entries;
    // Links of entries to inmates (BOOKNO, MNINO, JAILOGNO) and the inmates'
    // names (BOOKNO, TVRAID, LNAME, FNAME, MNAME, TITLE, NAMERELEAS); empty
    // when the report shows no linked inmates.
    ReportTable links;
    ReportTable inmates;
};

// Where a report goes: the preview window, a PDF file. Laying out comes
// first so that a report the user cancels writes no audit record.
class ReportOutput
{
public:
    virtual ~ReportOutput() = default;
    // Lays out every page; false when the user cancelled. Throws with the
    // user-facing message when the report cannot be produced.
    virtual bool prepare(const LogReportRun &run) = 0;
    // Shows or writes what prepare laid out.
    virtual void present() = 0;
};
