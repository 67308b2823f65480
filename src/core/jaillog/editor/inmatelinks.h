#pragma once

#include "core/jaillog/data/jaillogstatements.h"

#include <QList>
#include <QString>

class TdtmJailLog;
class TQvDataSet;

// A booked inmate as the linking tree shows it; names in upper case.
struct TInmateInfo
{
    QString BookNo;
    QString MNINo;
    QString FullName;
    QString LastName;
    QString FirstName;
    QString MiddleName;
    QString Title;
};

// "LNAME, FNAME MNAME", and " TITLE" when there is one.
QString InmateCaption(const QString &lastName, const QString &firstName,
                      const QString &middleName, const QString &title);

// One node of the linking tree, in tree order. Depth 0 is a dorm; an inmate
// sits at depth 1 under its dorm, or at depth 2 under a cell (depth 1).
struct TInmateTreeNode
{
    enum class Kind { Dorm, Cell, Inmate };

    Kind kind = Kind::Inmate;
    int depth = 0;
    QString caption;
    int inmate = -1;  // index into TInmateTree::inmates; -1 for groups
};

struct TInmateTree
{
    QList<TInmateTreeNode> nodes;
    QList<TInmateInfo> inmates;
};

// The tree over the rows of the inmate list, which are ordered for the grouping.
TInmateTree BuildInmateTree(TQvDataSet &rows, jl::jaillog::TInmateGrouping grouping);

// The search boxes, trimmed and in upper case; an empty one asks for nothing.
struct TInmateCriteria
{
    TInmateCriteria() = default;
    TInmateCriteria(const QString &lastName, const QString &firstName, const QString &middleName,
                    const QString &bookNo);

    bool isEmpty() const;
    // With prefixes, a criterion matches a name or number that begins with it;
    // otherwise only an equal one.
    bool matches(const TInmateInfo &inmate, bool prefixes) const;

    QString lastName;
    QString firstName;
    QString middleName;
    QString bookNo;
};

// Of the inmates chosen, those the entry xsSelectedJailLogNo has no link to yet,
// in the order given.
QList<TInmateInfo> UnlinkedInmates(TdtmJailLog &jailLog, const QList<TInmateInfo> &chosen);

// Links each inmate to the entry xsSelectedJailLogNo, each link with a key of
// its own; inside the caller's transaction. Throws on the first failure, the
// links before it made.
void InsertInmateLinks(TdtmJailLog &jailLog, const QList<TInmateInfo> &inmates);

// The question asked when a count-lowering code would link more inmates than
// the entry counts.
QString LinkMoreThanCountQuestion(int runningCount, int linking);
