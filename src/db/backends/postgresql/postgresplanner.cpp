#include "postgresplanner.h"

#include "postgresemitter.h"

#include "db/schema/catalog.h"

namespace jl::pg {

using namespace jl::dialect;
using jl::sql::TokenKind;

namespace {

// The comparison of two text keys as the server's indexes hold them.
QString keyEquality(const QString &left, const QString &right, bool text)
{
    if (!text)
        return left + QStringLiteral(" = ") + right;
    return QStringLiteral("tsql_ci(%1) COLLATE \"C\" = tsql_ci(%2) COLLATE \"C\"").arg(left, right);
}

QString keyExpression(const QString &column, bool text)
{
    return text ? QStringLiteral("tsql_ci(%1) COLLATE \"C\"").arg(column) : column;
}

std::vector<Node> copyFrom(const std::vector<Node> &seq, long first)
{
    return std::vector<Node>(seq.begin() + first, seq.end());
}

} // namespace

PostgresPlanner::PostgresPlanner(const TypeInference &types, const jl::schema::Catalog &catalog)
    : m_types(types)
    , m_catalog(catalog)
{}

void PostgresPlanner::enterGroup(std::vector<Node> &seq, size_t group, bool afterWhere)
{
    // The patterns are still as the program wrote them.
    MembershipTest test;
    if (orderedTop() && afterWhere && membershipTestAt(seq, prevSig(seq, long(group)), test)
        && narrowsByOneLetter(seq[group].kids))
        seq[group].broad = true;
    TsqlPlannerBase::enterGroup(seq, group, afterWhere);
}

void PostgresPlanner::tune(std::vector<Node> &seq, bool afterWhere, bool topLevel)
{
    const Frame frame = leaveSequence();
    probeKeyJoinsPerRow(seq);
    if (frame.windowed && topLevel)
        sortWindowRows(seq);
    if (frame.windowed && afterWhere)
        testMembershipPerRow(seq);
    if (frame.top && afterWhere)
        hashOneLetterMembership(seq);
}

void PostgresPlanner::finishStatement(std::vector<Node> &seq)
{
    if (m_hashed)
        findKeysFirst(seq);
    m_hashed = false;
}

// "LEFT JOIN t x ON x.key = y.col", key the whole primary key of t: at most
// one row of t per row, found through its key. The server, expecting few rows
// where a join of correlated keys keeps many, scans t again for every row and
// folds both keys of every pair; as a lateral subquery (kept one by OFFSET 0)
// each row probes t's key once.
void PostgresPlanner::probeKeyJoinsPerRow(std::vector<Node> &seq) const
{
    for (long i = 0; i < long(seq.size()); ++i) {
        if (!isWord(seq[size_t(i)], QLatin1String("LEFT")))
            continue;
        long join = nextSig(seq, i);
        if (join >= 0 && isWord(seq[size_t(join)], QLatin1String("OUTER")))
            join = nextSig(seq, join);
        if (join < 0 || !isWord(seq[size_t(join)], QLatin1String("JOIN")))
            continue;
        const long tableAt = nextSig(seq, join);
        long aliasAt = tableAt >= 0 ? nextSig(seq, tableAt) : -1;
        if (aliasAt >= 0 && isKw(seq[size_t(aliasAt)], Kw::As))
            aliasAt = nextSig(seq, aliasAt);
        const long on = aliasAt >= 0 ? nextSig(seq, aliasAt) : -1;
        const long left = on >= 0 ? nextSig(seq, on) : -1;
        const long equals = left >= 0 ? nextSig(seq, left) : -1;
        const long right = equals >= 0 ? nextSig(seq, equals) : -1;
        if (right < 0 || seq[size_t(tableAt)].kind != Node::Name
            || seq[size_t(aliasAt)].kind != Node::Name || seq[size_t(aliasAt)].partCount != 1
            || seq[size_t(aliasAt)].kw != 0 || !isWord(seq[size_t(on)], QLatin1String("ON"))
            || !isOperator(seq[size_t(equals)], QLatin1String("="))
            || seq[size_t(left)].kind != Node::Name || seq[size_t(right)].kind != Node::Name)
            continue;
        // The condition is that one equality and nothing more.
        const long after = nextSig(seq, right);
        if (after >= 0
            && !(isWord(seq[size_t(after)], QLatin1String("WHERE"))
                 || isWord(seq[size_t(after)], QLatin1String("LEFT"))
                 || isWord(seq[size_t(after)], QLatin1String("JOIN"))
                 || isWord(seq[size_t(after)], QLatin1String("INNER"))
                 || isWord(seq[size_t(after)], QLatin1String("ORDER"))
                 || isWord(seq[size_t(after)], QLatin1String("GROUP"))
                 || (seq[size_t(after)].kind == Node::Tok
                     && seq[size_t(after)].tok == TokenKind::Semicolon)))
            continue;
        const Node &tableNode = seq[size_t(tableAt)];
        const jl::schema::Table *table
            = m_catalog.table(partText(tableNode.parts[tableNode.partCount - 1]));
        if (!table || table->primaryKey.size() != 1)
            continue;
        const QString alias = partText(seq[size_t(aliasAt)].parts[0]);
        auto isKeyOfAlias = [&](const Node &n) {
            return n.partCount == 2 && partText(n.parts[0]).compare(alias, Qt::CaseInsensitive) == 0
                   && partText(n.parts[1]).compare(table->primaryKey.first(), Qt::CaseInsensitive)
                          == 0;
        };
        auto namesAlias = [&](const Node &n) {
            return n.partCount > 1 && partText(n.parts[0]).compare(alias, Qt::CaseInsensitive) == 0;
        };
        const Node &l = seq[size_t(left)];
        const Node &r = seq[size_t(right)];
        if (!((isKeyOfAlias(l) && !namesAlias(r)) || (isKeyOfAlias(r) && !namesAlias(l))))
            continue;
        const QString aliasName = postgresName(seq[size_t(aliasAt)]);
        seq.insert(seq.begin() + right + 1,
                   rawNode(QStringLiteral(" OFFSET 0) %1 ON true").arg(aliasName)));
        seq[size_t(on)].removed = true;
        seq.insert(seq.begin() + on, rawNode(QStringLiteral(" WHERE ")));
        seq.insert(seq.begin() + tableAt, rawNode(QStringLiteral("LATERAL (SELECT * FROM ")));
        i = right + 3;
    }
}

// "ORDER BY col" of a statement that keeps a recent window: the window's
// rows are few, read through the window's index and sorted. The server,
// which cannot tell how few (the window's dates are those of the entries of
// one log among those of every log), may walk the whole dorm in the order's
// index instead, looking for rows a LIMIT will never cut. A term the index
// does not hold leaves it only the window's index.
void PostgresPlanner::sortWindowRows(std::vector<Node> &seq) const
{
    long order = -1;
    for (long i = 0; i < long(seq.size()); ++i) {
        if (isWord(seq[size_t(i)], QLatin1String("ORDER"))) {
            const long by = nextSig(seq, i);
            if (by >= 0 && isWord(seq[size_t(by)], QLatin1String("BY")))
                order = by;
        }
    }
    if (order < 0)
        return;
    for (long term = nextSig(seq, order); term >= 0;) {
        long end = term;
        while (end >= 0
               && !(seq[size_t(end)].kind == Node::Tok && seq[size_t(end)].tok == TokenKind::Comma))
            end = nextSig(seq, end);
        const Node &first = seq[size_t(term)];
        long after = nextSig(seq, term);
        if (after >= 0
            && (isWord(seq[size_t(after)], QLatin1String("ASC"))
                || isWord(seq[size_t(after)], QLatin1String("DESC"))))
            after = nextSig(seq, after);
        if (first.kind == Node::Name && first.kw == 0 && first.text.isNull() && after == end) {
            QString keep;
            switch (m_types.typeOfColumn(first)) {
            case ValueType::DateTime:
                keep = QStringLiteral(" + interval '0 s'");
                break;
            case ValueType::Number:
                keep = QStringLiteral(" + 0");
                break;
            case ValueType::Text:
                keep = QStringLiteral(" || ''");
                break;
            case ValueType::Unknown:
                break;
            }
            if (!keep.isEmpty()) {
                seq.insert(seq.begin() + term + 1, rawNode(keep));
                if (end >= 0)
                    ++end;
            }
        }
        term = end >= 0 ? nextSig(seq, end) : -1;
    }
}

// "col IN (SELECT c FROM ...)" under a recent window: the server would build
// the whole list first (every link of every inmate whose name matches) and
// cannot push a join into the subquery's UNION. Tested row by row, each row
// of the window reads a few index entries; OFFSET 0 keeps the server from
// turning the test back into a join.
void PostgresPlanner::testMembershipPerRow(std::vector<Node> &seq) const
{
    for (long i = 0; i < long(seq.size()); ++i) {
        MembershipTest test;
        if (!membershipTestAt(seq, i, test))
            continue;
        std::vector<Node> &kids = seq[size_t(test.group)].kids;
        const long select = firstSig(kids, {0, kids.size()});
        const long item = nextSig(kids, select);
        const long from = item >= 0 ? nextSig(kids, item) : -1;
        if (from < 0 || kids[size_t(item)].kind != Node::Name || kids[size_t(item)].kw != 0
            || !kids[size_t(item)].text.isNull() || !isKw(kids[size_t(from)], Kw::From))
            continue;
        const Node &key = kids[size_t(item)];
        const QString keyName = partText(key.parts[key.partCount - 1]);
        Node &column = seq[size_t(test.column)];
        // An unqualified column of the same name would find the subquery's.
        if (column.partCount == 1
            && partText(column.parts[0]).compare(keyName, Qt::CaseInsensitive) == 0)
            continue;
        const bool text = m_types.typeOfColumn(column) == ValueType::Text;
        const QString tested = postgresName(column);
        column.removed = true;
        seq[size_t(test.in)].removed = true;
        kids.insert(kids.begin(), rawNode(QStringLiteral("SELECT 1 FROM (")));
        kids.push_back(rawNode(
            QStringLiteral(") jl_member WHERE ")
            + keyEquality(tested, QStringLiteral("jl_member.") + postgresName(keyName), text)
            + QStringLiteral(" OFFSET 0")));
        seq.insert(seq.begin() + test.group, rawNode(QStringLiteral("EXISTS ")));
        i = test.group + 1;
    }
}

// "col IN (SELECT c ... WHERE name LIKE 'S%')" under an ordered TOP of the
// whole log: a one-letter prefix keeps a large share of the names, and the
// server joins the dorm's whole log to them and sorts it. As a condition of
// its own the test is a hashed list instead, built once, against which the
// rows are tested in the ORDER BY's order until the TOP is reached.
void PostgresPlanner::hashOneLetterMembership(std::vector<Node> &seq)
{
    for (long i = 0; i < long(seq.size()); ++i) {
        MembershipTest test;
        if (!membershipTestAt(seq, i, test) || !seq[size_t(test.group)].broad)
            continue;
        seq.insert(seq.begin() + test.group + 1, rawNode(QStringLiteral(") IS TRUE")));
        seq.insert(seq.begin() + test.column, rawNode(QStringLiteral("(")));
        i = test.group + 2;
        m_hashed = true;
    }
}

// "SELECT list FROM t a WHERE c ORDER BY o LIMIT n" as "SELECT list FROM t a
// WHERE key IN (SELECT key FROM t a WHERE c ORDER BY o LIMIT n) ORDER BY o
// LIMIT n": the inner walk reads only an index that holds the key and the
// conditions' columns, and the rows themselves are read for the n found,
// not for every row tested. The same rows, as the key is unique.
bool PostgresPlanner::findKeysFirst(std::vector<Node> &seq) const
{
    long from = -1;
    long where = -1;
    long order = -1;
    for (long i = 0; i < long(seq.size()); ++i) {
        const Node &n = seq[size_t(i)];
        if (!n.significant())
            continue;
        if (isSetOperator(n) || isKw(n, Kw::Distinct) || isWord(n, QLatin1String("GROUP"))
            || isWord(n, QLatin1String("JOIN"))
            || (n.kind == Node::Tok && n.tok == TokenKind::Semicolon))
            return false;
        if (from < 0 && isKw(n, Kw::From))
            from = i;
        else if (from >= 0 && where < 0 && isWord(n, QLatin1String("WHERE")))
            where = i;
        else if (where >= 0 && order < 0 && isWord(n, QLatin1String("ORDER")))
            order = i;
        else if (from >= 0 && where < 0 && n.kind == Node::Tok && n.tok == TokenKind::Comma)
            return false;
    }
    if (from < 0 || where < 0 || order < 0)
        return false;
    const long tableAt = nextSig(seq, from);
    if (tableAt < 0 || seq[size_t(tableAt)].kind != Node::Name)
        return false;
    long aliasAt = nextSig(seq, tableAt);
    if (aliasAt == where)
        aliasAt = -1;
    else if (aliasAt >= 0 && isKw(seq[size_t(aliasAt)], Kw::As))
        aliasAt = nextSig(seq, aliasAt);
    if (aliasAt >= 0 && (seq[size_t(aliasAt)].kind != Node::Name || nextSig(seq, aliasAt) != where))
        return false;
    const Node &tableNode = seq[size_t(tableAt)];
    const jl::schema::Table *table
        = m_catalog.table(partText(tableNode.parts[tableNode.partCount - 1]));
    if (!table || table->primaryKey.size() != 1)
        return false;
    const QString keyColumn = table->primaryKey.first();
    const jl::schema::Column *column = table->column(keyColumn);
    if (!column)
        return false;
    const bool text = column->type == jl::schema::ColumnType::Text
                      || column->type == jl::schema::ColumnType::Memo;
    const QString owner = postgresName(aliasAt >= 0 ? seq[size_t(aliasAt)] : tableNode);
    const QString key = keyExpression(owner + QLatin1Char('.') + postgresName(keyColumn), text);

    std::vector<Node> inner = copyFrom(seq, tableAt);
    std::vector<Node> tail = copyFrom(seq, order);
    seq.erase(seq.begin() + where, seq.end());
    seq.push_back(rawNode(QStringLiteral(" WHERE ") + key + QStringLiteral(" IN (SELECT ") + key
                          + QStringLiteral(" FROM ")));
    for (Node &n : inner)
        seq.push_back(std::move(n));
    seq.push_back(rawNode(QStringLiteral(") ")));
    for (Node &n : tail)
        seq.push_back(std::move(n));
    return true;
}

} // namespace jl::pg
