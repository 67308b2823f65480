#include "sqliteplanner.h"

#include "sqliteemitter.h"

namespace jl::sqlite {

using namespace jl::dialect;
using jl::sql::TokenKind;

SqlitePlanner::SqlitePlanner(const TypeInference &types)
    : m_types(types)
{}

void SqlitePlanner::tune(std::vector<Node> &seq, bool afterWhere)
{
    const Frame frame = leaveSequence();
    if (frame.windowed && afterWhere)
        testMembershipPerRow(seq);
    if (frame.top && afterWhere)
        walkNewestFirst(seq);
    addPrefixRanges(seq);
    addRecentWindowHints(seq);
}

// The engine runs LIKE through our function (T-SQL rules), which no index
// serves. A text column tested against a plain prefix ('SMI%') also gets
// the range the prefix implies, in the column's collation, so its index
// finds the candidates and LIKE keeps deciding.
void SqlitePlanner::addPrefixRanges(std::vector<Node> &seq) const
{
    for (long i = long(seq.size()) - 1; i >= 0; --i) {
        if (!isKw(seq[size_t(i)], Kw::Like))
            continue;
        const long c = prevSig(seq, i);
        const long p = nextSig(seq, i);
        if (c < 0 || p < 0)
            continue;
        const Node &column = seq[size_t(c)];
        const Node &pattern = seq[size_t(p)];
        if (column.kind != Node::Name || isKw(column, Kw::Not) || pattern.kind != Node::Tok
            || pattern.tok != TokenKind::String) {
            continue;
        }
        // Only a pattern of one literal, not one joined with more text.
        const long after = nextSig(seq, p);
        if (after >= 0
            && (isKw(seq[size_t(after)], Kw::Escape)
                || isOperator(seq[size_t(after)], QLatin1String("||"))
                || isOperator(seq[size_t(after)], QLatin1String("+"))))
            continue;
        if (m_types.typeOfOperandEndingAt(seq, c) != ValueType::Text)
            continue;
        const QString low = likePrefix(pattern.text.isNull() ? pattern.view
                                                             : QStringView(pattern.text));
        if (low.isEmpty())
            continue;
        QString high = low;
        high[high.size() - 1] = QChar(char16_t(high.back().unicode() + 1));
        const QString name = sqliteName(column);
        seq.insert(seq.begin() + p + 1, rawNode(QStringLiteral(")")));
        seq.insert(seq.begin() + c,
                   rawNode(QStringLiteral("(%1 >= '%2' COLLATE TSQL_CI AND %1 < '%3' "
                                          "COLLATE TSQL_CI AND ")
                               .arg(name, low, high)));
    }
}

// "x >= GETDATE() - n" keeps the rows of a recent window, few of a log that
// spans years. Without a histogram the engine takes a quarter of the rows
// for any range and prefers reading a whole dorm in date order to sorting
// the window; unlikely() tells it better and changes no result.
void SqlitePlanner::addRecentWindowHints(std::vector<Node> &seq)
{
    for (long i = long(seq.size()) - 1; i >= 0; --i) {
        const long end = recentWindowEnd(seq, i);
        if (end < 0)
            continue;
        const long left = prevSig(seq, i);
        seq.insert(seq.begin() + end + 1, rawNode(QStringLiteral(")")));
        seq.insert(seq.begin() + left, rawNode(QStringLiteral("unlikely(")));
    }
}

// "col = ANY (SELECT c FROM ...)" under a recent window: the engine would
// first gather every c of the subquery (every link of every inmate whose
// name matches); testing each row of the window on its own reads a few
// index entries per row. Outside NOT the two agree: a row without a match
// fails either way.
void SqlitePlanner::testMembershipPerRow(std::vector<Node> &seq)
{
    for (long i = 0; i < long(seq.size()); ++i) {
        if (!isOperator(seq[size_t(i)], QLatin1String("IN")))
            continue;
        const long c = prevSig(seq, i);
        const long g = nextSig(seq, i);
        if (c < 0 || g < 0 || seq[size_t(g)].kind != Node::Group)
            continue;
        Node &column = seq[size_t(c)];
        const long before = prevSig(seq, c);
        if (column.kind != Node::Name || column.kw != 0 || !column.text.isNull()
            || (before >= 0 && !isConditionStart(seq[size_t(before)]))
            || (before >= 0 && isKw(seq[size_t(before)], Kw::Not)))
            continue;
        std::vector<Node> &kids = seq[size_t(g)].kids;
        const long select = firstSig(kids, {0, kids.size()});
        const long item = select >= 0 ? nextSig(kids, select) : -1;
        const long from = item >= 0 ? nextSig(kids, item) : -1;
        if (from < 0 || !isKw(kids[size_t(select)], Kw::Select)
            || kids[size_t(item)].kind != Node::Name || kids[size_t(item)].kw != 0
            || !kids[size_t(item)].text.isNull() || !isKw(kids[size_t(from)], Kw::From))
            continue;
        const QString key = partText(kids[size_t(item)].parts[kids[size_t(item)].partCount
                                                              - 1]);
        // An unqualified column of the same name would find the subquery's.
        if (column.partCount == 1 && partText(column.parts[0]).compare(key, Qt::CaseInsensitive)
                                         == 0)
            continue;
        const QString tested = sqliteName(column);
        column.removed = true;
        seq[size_t(i)].text = QStringLiteral("EXISTS");
        kids.insert(kids.begin(), rawNode(QStringLiteral("SELECT 1 FROM (")));
        kids.push_back(rawNode(QStringLiteral(") jl_member WHERE %1 = jl_member.%2")
                                   .arg(tested, quoteSqliteName(key))));
    }
}

// "col IN (SELECT c ... WHERE name LIKE 'S%')" under an ordered TOP of the
// whole log: a one-letter prefix keeps a large share of the names, and the
// engine, which takes any list for a few rows, would look up every entry of
// every one of them and sort them all. A unary plus keeps the column (and
// its collation) but not its index, so the engine walks the entries in the
// ORDER BY's order, tests each against the list and stops at the TOP. A
// longer prefix, or any other literal in the subquery, makes the list short
// enough for the lookups.
void SqlitePlanner::walkNewestFirst(std::vector<Node> &seq)
{
    for (long i = 0; i < long(seq.size()); ++i) {
        MembershipTest test;
        if (!membershipTestAt(seq, i, test) || !narrowsByOneLetter(seq[size_t(test.group)].kids))
            continue;
        seq.insert(seq.begin() + test.column, rawNode(QStringLiteral("+")));
        ++i;
    }
}

} // namespace jl::sqlite
