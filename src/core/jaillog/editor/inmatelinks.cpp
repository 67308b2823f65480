#include "inmatelinks.h"

#include "core/jaillog/data/dmjaillog.h"
#include "db/dataset/qvdataset.h"
#include "db/dataset/qvmsquery.h"
#include "db/uniqueid.h"

using jl::jaillog::TInmateGrouping;

QString InmateCaption(const QString &lastName, const QString &firstName,
                      const QString &middleName, const QString &title)
{
    QString caption = lastName + QStringLiteral(", ") + firstName + QLatin1Char(' ')
                      + middleName;
    if (!title.isEmpty())
        caption += QLatin1Char(' ') + title;
    return caption;
}

TInmateTree BuildInmateTree(TQvDataSet &rows, TInmateGrouping grouping)
{
    const bool byCell = grouping == TInmateGrouping::ByDormAndCell;
    const TField &dormField = rows.fieldByName(QStringLiteral("DormCode"));
    const TField &cellField = rows.fieldByName(QStringLiteral("CellNo"));
    const TField &bookField = rows.fieldByName(QStringLiteral("BookNo"));
    const TField &mniField = rows.fieldByName(QStringLiteral("TVRAID"));
    const TField &lastField = rows.fieldByName(QStringLiteral("LName"));
    const TField &firstField = rows.fieldByName(QStringLiteral("FName"));
    const TField &middleField = rows.fieldByName(QStringLiteral("MName"));
    const TField &titleField = rows.fieldByName(QStringLiteral("Title"));

    TInmateTree tree;
    QString dorm;
    QString cell;
    int inmateDepth = 1;
    bool first = true;
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString rowDorm = dormField.asString();
        const QString rowCell = cellField.asString();
        bool newDorm = false;
        if (first || rowDorm != dorm) {
            tree.nodes.append({TInmateTreeNode::Kind::Dorm, 0,
                               rowDorm.isEmpty() ? QStringLiteral("Unassigned")
                                                 : QStringLiteral("Dorm ") + rowDorm});
            dorm = rowDorm;
            inmateDepth = 1;
            newDorm = true;
            first = false;
        }
        if (byCell && (newDorm || rowCell != cell)) {
            cell = rowCell;
            inmateDepth = cell.isEmpty() ? 1 : 2;
            if (!cell.isEmpty()) {
                tree.nodes.append(
                    {TInmateTreeNode::Kind::Cell, 1, QStringLiteral("Cell ") + cell});
            }
        }

        TInmateInfo inmate;
        inmate.BookNo = bookField.asString().toUpper();
        inmate.MNINo = mniField.asString();
        inmate.LastName = lastField.asString().toUpper();
        inmate.FirstName = firstField.asString().toUpper();
        inmate.MiddleName = middleField.asString().toUpper();
        inmate.Title = titleField.asString().toUpper();
        inmate.FullName = InmateCaption(inmate.LastName, inmate.FirstName, inmate.MiddleName,
                                        inmate.Title);
        tree.nodes.append({TInmateTreeNode::Kind::Inmate, inmateDepth, inmate.FullName,
                           int(tree.inmates.size())});
        tree.inmates.append(std::move(inmate));
    }
    return tree;
}

TInmateCriteria::TInmateCriteria(const QString &lastName, const QString &firstName,
                                 const QString &middleName, const QString &bookNo)
    : lastName(lastName.trimmed().toUpper())
    , firstName(firstName.trimmed().toUpper())
    , middleName(middleName.trimmed().toUpper())
    , bookNo(bookNo.trimmed().toUpper())
{}

bool TInmateCriteria::isEmpty() const
{
    return lastName.isEmpty() && firstName.isEmpty() && middleName.isEmpty() && bookNo.isEmpty();
}

bool TInmateCriteria::matches(const TInmateInfo &inmate, bool prefixes) const
{
    const auto match = [prefixes](const QString &criterion, const QString &value) {
        if (criterion.isEmpty())
            return true;
        return prefixes ? value.startsWith(criterion) : value == criterion;
    };
    return match(lastName, inmate.LastName) && match(firstName, inmate.FirstName)
           && match(middleName, inmate.MiddleName) && match(bookNo, inmate.BookNo);
}

QList<TInmateInfo> UnlinkedInmates(TdtmJailLog &jailLog, const QList<TInmateInfo> &chosen)
{
    QList<TInmateInfo> unlinked;
    for (const TInmateInfo &inmate : chosen) {
        if (!jailLog.CheckForExistingInmateOnLogRefTable(inmate.BookNo,
                                                         jailLog.xsSelectedJailLogNo)) {
            unlinked.append(inmate);
        }
    }
    return unlinked;
}

void InsertInmateLinks(TdtmJailLog &jailLog, const QList<TInmateInfo> &inmates)
{
    TQvMSQuery &insert = jailLog.qryInsertInmateIntoJailLogRef();
    for (const TInmateInfo &inmate : inmates) {
        insert.paramByName(QStringLiteral("JAILOGNO")).setAsString(jailLog.xsSelectedJailLogNo);
        insert.paramByName(QStringLiteral("BOOKNO")).setAsString(inmate.BookNo);
        insert.paramByName(QStringLiteral("MNINO")).setAsString(inmate.MNINo);
        insert.paramByName(QStringLiteral("UNIQUEKEY")).setAsString(NewUniqueKey());
        insert.execSQL();
        // Inside the caller's transaction: the audit row stands or falls with its link.
        jailLog.RecordJailLogEvent(inmate.BookNo, jailLog.xsSelectedJailLogNo, {},
                                   QStringLiteral("Link Jail Log Record"),
                                   QStringLiteral("JL_JB_XREF"), etAdd);
    }
}

QString LinkMoreThanCountQuestion(int runningCount, int linking)
{
    return QStringLiteral("Your current count is %1. You have %2 inmates linked to this log "
                          "entry which is more inmates than you have assigned. Do you wish to "
                          "proceed ?")
        .arg(runningCount)
        .arg(linking);
}
