#include "sqliteplanner.h"

#include "sqliteemitter.h"

namespace jl::sqlite {

using namespace jl::dialect;
using jl::sql::TokenKind;

namespace {

// "x IN (...)", "x NOT IN (...)", "EXISTS (...)": only whether a row is
// there counts, never how often.
bool isMembershipSubquery(const std::vector<Node> &seq, long group)
{
    const long p = prevSig(seq, group);
    if (p < 0)
        return false;
    const Node &before = seq[size_t(p)];
    return isWord(before, QLatin1String("IN")) || isWord(before, QLatin1String("EXISTS"))
           || isOperator(before, QLatin1String("IN"))
           || isOperator(before, QLatin1String("NOT IN"));
}

bool isConditionStart(const Node &n)
{
    for (const char *word : {"WHERE", "AND", "OR", "ON", "HAVING", "WHEN", "NOT"}) {
        if (isWord(n, QLatin1String(word)))
            return true;
    }
    return false;
}

bool isConditionEnd(const Node &n)
{
    if (n.kind == Node::Tok && n.tok == TokenKind::Semicolon)
        return true;
    for (const char *word : {"AND", "OR", "ORDER", "GROUP", "HAVING", "UNION", "EXCEPT",
                             "INTERSECT", "THEN"}) {
        if (isWord(n, QLatin1String(word)))
            return true;
    }
    return false;
}

// The last node of "GETDATE()" or "GETDATE() - n" starting at k; -1 for
// anything else.
long endOfNowExpression(const std::vector<Node> &seq, long k)
{
    if (k < 0)
        return -1;
    long end = -1;
    const Node &n = seq[size_t(k)];
    if (n.kind == Node::Name && n.text == QLatin1String("GETDATE()")) {
        end = k;
    } else if (isWord(n, QLatin1String("GETDATE"))) {
        const long g = nextSig(seq, k);
        if (g < 0 || seq[size_t(g)].kind != Node::Group
            || firstSig(seq[size_t(g)].kids, {0, seq[size_t(g)].kids.size()}) >= 0) {
            return -1;
        }
        end = g;
    } else {
        return -1;
    }
    const long op = nextSig(seq, end);
    if (op < 0 || !(isOperator(seq[size_t(op)], QLatin1String("-"))
                    || isOperator(seq[size_t(op)], QLatin1String("+")))) {
        return end;
    }
    const long amount = nextSig(seq, op);
    if (amount < 0)
        return -1;
    const Node &a = seq[size_t(amount)];
    const bool number = a.kind == Node::Tok && a.tok == TokenKind::Number;
    return number || a.kind == Node::Group ? amount : -1;
}

// The lower-cased prefix of a pattern that is ASCII letters and digits
// followed by one "%"; empty for any other pattern.
QString likePrefix(QStringView literal)
{
    if (literal.size() < 4 || literal.front() != QLatin1Char('\'')
        || literal.back() != QLatin1Char('\''))
        return {};
    const QStringView body = literal.mid(1, literal.size() - 2);
    if (body.size() < 2 || body.back() != QLatin1Char('%'))
        return {};
    QString prefix;
    for (QChar ch : body.left(body.size() - 1)) {
        const char16_t u = ch.unicode();
        const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
                           || (u >= '0' && u <= '9');
        if (!alnum)
            return {};
        prefix += QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
    }
    return prefix;
}

// The last node of "x >= GETDATE() - n" whose operator is at i, or -1.
long recentWindowEnd(const std::vector<Node> &seq, long i)
{
    const Node &op = seq[size_t(i)];
    if (!isOperator(op, QLatin1String(">=")) && !isOperator(op, QLatin1String(">")))
        return -1;
    const long left = prevSig(seq, i);
    if (left < 0 || !(seq[size_t(left)].kind == Node::Group
                      || (seq[size_t(left)].kind == Node::Name
                          && seq[size_t(left)].kw == 0))) {
        return -1;
    }
    const long before = prevSig(seq, left);
    if (before >= 0 && !isConditionStart(seq[size_t(before)]))
        return -1;
    const long end = endOfNowExpression(seq, nextSig(seq, i));
    if (end < 0)
        return -1;
    const long after = nextSig(seq, end);
    if (after >= 0 && !isConditionEnd(seq[size_t(after)]))
        return -1;
    return end;
}

// Whether a condition of the sequence keeps a recent window of rows.
bool holdsRecentWindow(const std::vector<Node> &seq)
{
    for (long i = 0; i < long(seq.size()); ++i) {
        if (recentWindowEnd(seq, i) >= 0)
            return true;
    }
    return false;
}

// A SELECT of the sequence has a TOP, and the sequence an ORDER BY.
bool holdsOrderedTop(const std::vector<Node> &seq)
{
    bool top = false;
    bool ordered = false;
    for (long i = 0; i < long(seq.size()); ++i) {
        const Node &n = seq[size_t(i)];
        if (isKw(n, Kw::Select)) {
            long k = nextSig(seq, i);
            if (k >= 0 && (isKw(seq[size_t(k)], Kw::Distinct) || isKw(seq[size_t(k)], Kw::All)))
                k = nextSig(seq, k);
            top = top || (k >= 0 && isKw(seq[size_t(k)], Kw::Top));
        } else if (isWord(n, QLatin1String("ORDER"))) {
            const long by = nextSig(seq, i);
            ordered = ordered || (by >= 0 && isWord(seq[size_t(by)], QLatin1String("BY")));
        }
    }
    return top && ordered;
}

// Whether every literal of a subquery is the pattern of a LIKE naming one
// letter and then anything ('S%'); counts those patterns.
bool narrowsByOneLetterOnly(const std::vector<Node> &kids, int &patterns)
{
    for (long k = 0; k < long(kids.size()); ++k) {
        const Node &n = kids[size_t(k)];
        if (!n.significant())
            continue;
        if (n.kind == Node::Group) {
            if (!narrowsByOneLetterOnly(n.kids, patterns))
                return false;
            continue;
        }
        if (n.kind != Node::Tok || (n.tok != TokenKind::String && n.tok != TokenKind::Number))
            continue;
        const long like = prevSig(kids, k);
        if (like < 0 || !isKw(kids[size_t(like)], Kw::Like)
            || likePrefix(n.text.isNull() ? n.view : QStringView(n.text)).size() != 1)
            return false;
        ++patterns;
    }
    return true;
}

} // namespace

SqlitePlanner::SqlitePlanner(const TypeInference &types)
    : m_types(types)
{}

void SqlitePlanner::enterSequence(const std::vector<Node> &seq, bool query)
{
    const bool windowed = query ? holdsRecentWindow(seq) : m_windowed;
    const bool top = query ? !windowed && holdsOrderedTop(seq) : m_top;
    m_frames.push_back({m_windowed, windowed, m_top, top});
}

void SqlitePlanner::enterGroup(std::vector<Node> &seq, size_t group, bool afterWhere)
{
    if (isMembershipSubquery(seq, long(group)))
        keepDuplicatesOfUnions(seq[group].kids);
    // Conditions after a WHERE that keeps a recent window, or in plain
    // parentheses inside one, see few rows.
    const long before = prevSig(seq, long(group));
    const bool condition = afterWhere
                           && !(before >= 0
                                && (isKw(seq[size_t(before)], Kw::Not) || isCall(seq, before)));
    m_windowed = m_frames.back().windowed && condition;
    m_top = m_frames.back().top && condition;
}

void SqlitePlanner::leaveGroup()
{
    m_windowed = m_frames.back().outer;
    m_top = m_frames.back().outerTop;
}

void SqlitePlanner::tune(std::vector<Node> &seq, bool afterWhere)
{
    const Frame frame = m_frames.back();
    m_frames.pop_back();
    if (frame.windowed && afterWhere)
        testMembershipPerRow(seq);
    if (frame.top && afterWhere)
        walkNewestFirst(seq);
    addPrefixRanges(seq);
    addRecentWindowHints(seq);
}

// In a subquery whose rows only count by being there, a derived table's
// UNION may keep duplicates: the engine pushes conditions into the arms of
// a UNION ALL (so their indexes serve), never into those of a UNION.
// Counting, grouping or limiting rows would see the duplicates: left alone.
void SqlitePlanner::keepDuplicatesOfUnions(std::vector<Node> &kids)
{
    const long first = firstSig(kids, Range{0, kids.size()});
    if (first < 0 || !isKw(kids[size_t(first)], Kw::Select))
        return;
    for (size_t k = 0; k < kids.size(); ++k) {
        const Node &n = kids[k];
        static const QLatin1String counting[] = {
            QLatin1String("TOP"), QLatin1String("GROUP"), QLatin1String("HAVING"),
            QLatin1String("LIMIT"), QLatin1String("COUNT"), QLatin1String("SUM"),
            QLatin1String("AVG"), QLatin1String("MIN"), QLatin1String("MAX"),
            QLatin1String("UNION"), QLatin1String("EXCEPT"), QLatin1String("INTERSECT")};
        for (QLatin1String word : counting) {
            if (isWord(n, word))
                return;
        }
    }
    for (size_t k = 0; k < kids.size(); ++k) {
        if (kids[k].kind != Node::Group || kids[k].removed)
            continue;
        const long p = prevSig(kids, long(k));
        if (p < 0 || !(isKw(kids[size_t(p)], Kw::From) || kids[size_t(p)].tok
                       == TokenKind::Comma || isWord(kids[size_t(p)], QLatin1String("JOIN"))))
            continue;
        std::vector<Node> &derived = kids[k].kids;
        const long head = firstSig(derived, Range{0, derived.size()});
        if (head < 0 || !isKw(derived[size_t(head)], Kw::Select))
            continue;
        for (long u = 0; u < long(derived.size()); ++u) {
            if (!isKw(derived[size_t(u)], Kw::Union))
                continue;
            const long next = nextSig(derived, u);
            if (next >= 0 && isKw(derived[size_t(next)], Kw::All))
                continue;
            derived[size_t(u)].text = QStringLiteral("UNION ALL");
        }
    }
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
        if (!isOperator(seq[size_t(i)], QLatin1String("IN"))
            && !isWord(seq[size_t(i)], QLatin1String("IN")))
            continue;
        const long c = prevSig(seq, i);
        const long g = nextSig(seq, i);
        if (c < 0 || g < 0 || seq[size_t(g)].kind != Node::Group)
            continue;
        const Node &column = seq[size_t(c)];
        const long before = prevSig(seq, c);
        if (column.kind != Node::Name || column.kw != 0 || !column.text.isNull()
            || (before >= 0 && !isConditionStart(seq[size_t(before)]))
            || (before >= 0 && isKw(seq[size_t(before)], Kw::Not)))
            continue;
        const std::vector<Node> &kids = seq[size_t(g)].kids;
        const long select = firstSig(kids, {0, kids.size()});
        int patterns = 0;
        if (select < 0 || !isKw(kids[size_t(select)], Kw::Select)
            || !narrowsByOneLetterOnly(kids, patterns) || patterns != 1)
            continue;
        seq.insert(seq.begin() + c, rawNode(QStringLiteral("+")));
        ++i;
    }
}

} // namespace jl::sqlite
