#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class TQvDataSet;

// Stored in the EVENT column as the ordinal; the rest of the suite reads the
// same rows, so the order may never change.
enum TqvTransEventType : int {
    etAdd,              // 0
    etUpdate,
    etDelete,
    etImport,
    etReimport,
    etSent,             // 5
    etKeyChange,
    etCheckOut,
    etCheckIn,
    etApprove,
    etUnapprove,        // 10
    etUcrOverride,
    etUcrReview,
    etFinish,
    etUnfinish,
    etAssign,           // 15
    etStatusChange,
    etPrint,
    etPrintPreview,
    etView,
    etSeal,             // 20
    etExpunge,
    etMerge,
    etExport,
    etLogIn,
    etLogOut,           // 25
    etReActivateCall,
    etEditCallTimes,
    etEditCallNote,
    etDeleteCallNote,
    etEditTsdr,         // 30
    etDeleteTsdr,
    etDispositionChange,
    etUndoCheckOut,
    etCancel,
    etReassign,         // 35
    etArchive,
    etUnarchive,
};

// One row of a transaction log table, filled by the caller.
struct TqvTransEvent
{
    QString sKEY1;
    QString sKEY2;
    QString sKEY3;
    TqvTransEventType qvEVENT = etAdd;
    QString sEVENT_TABLE;
    QString sUSER_ID;
    QString sUSER_KEY;
    QString sNOTE1;
    QString sNOTE2;
    QString sNOTE3;
};

// Appends one row for the event through the dataset: an open one directly
// (it stays on the new row), a closed query or table through a temporary copy
// that reads no rows. A failure is shown to the user and never passed on, so
// the change that was logged stays in place.
void WriteTransLog(TQvDataSet &ADataSet, const TqvTransEvent &AEvent);
// The same row with the failure left to the caller, for a row that belongs to
// the caller's transaction.
void RecordTransLog(TQvDataSet &ADataSet, const TqvTransEvent &AEvent);

// The workstation clock the rows are stamped with; tests fix it (nullptr restores it).
void setTransLogClock(std::function<QDateTime()> clock);
