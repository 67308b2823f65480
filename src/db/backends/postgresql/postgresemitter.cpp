/*
 * Turns parsed T-SQL node sequences into PostgreSQL statement text. emitStatements rewrites the
 * whole batch, splits it into statements and emits each one. When a statement reads @@ROWCOUNT,
 * the change before it is folded into it as a WITH ... RETURNING query. For each query sequence,
 * finishSequence runs a fixed chain of conversions: date arithmetic, LIKE, case-folded text
 * comparison, ORDER BY, TOP and EXISTS probing, with the planner tuning between them. Most
 * conversions find an operand's bounds with the chainStart/chainEnd helpers, then splice a typed
 * Group over that range with replaceRange; each caller then resumes its scan at that group.
 */
#include "postgresemitter.h"

#include "db/dialect/tsqltypes.h"

#include <algorithm>

namespace jl::pg {

using namespace jl::dialect;
using jl::sql::TokenKind;

namespace {

// rewriteRowCount writes this text into the variable, and holdsRowCount finds it again by exact
// comparison, so both must use this same string. It counts the rows that the jl_changed query
// built in emitStatements returns.
const QString kRowCount = QStringLiteral("(SELECT count(*)::integer FROM jl_changed)");
// $1 and $tag$ are single tokens to the server.
constexpr bool kDollarTokens = true;

// Callers lowercase before testing, so upper-case letters never reach here. For example, "order_2"
// passes, while "2x" and "a-b" fail and end up quoted.
bool isSimpleIdentifier(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A digit is allowed only after the first character, so a name that starts with a digit is
        // always quoted.
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                        || c == QLatin1Char('_')
                        || (i > 0 && c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ok)
            return false;
    }
    return true;
}

// Words the server does not take as a column or table name unquoted.
bool isReservedWord(const QString &lower)
{
    // Built once on first call. The lookup is an exact, case-sensitive match, so callers pass the
    // lowercased name.
    static const QStringList words = {
        "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric",
        "authorization", "binary", "both", "case", "cast", "check", "collate", "collation",
        "column", "concurrently", "constraint", "create", "cross", "current_catalog",
        "current_date", "current_role", "current_schema", "current_time", "current_timestamp",
        "current_user", "default", "deferrable", "desc", "distinct", "do", "else", "end",
        "except", "false", "fetch", "for", "foreign", "freeze", "from", "full", "grant",
        "group", "having", "ilike", "in", "initially", "inner", "intersect", "into", "is",
        "isnull", "join", "lateral", "leading", "left", "like", "limit", "localtime",
        "localtimestamp", "natural", "not", "notnull", "null", "offset", "on", "only", "or",
        "order", "outer", "overlaps", "placing", "primary", "references", "returning",
        "right", "select", "session_user", "similar", "some", "symmetric", "table",
        "tablesample", "then", "to", "trailing", "true", "union", "unique", "user", "using",
        "variadic", "verbose", "when", "where", "window", "with"};
    return words.contains(lower);
}

// Doubles each embedded double quote, then wraps the whole name: a"b becomes "a""b".
QString quoteName(const QString &name)
{
    QString result = name;
    result.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + result + QLatin1Char('"');
}

// A Word part is emitted lowercased and never quoted. Any other part goes through partText, is
// lowercased, and is quoted unless it passes both tests: a part reading "Order" becomes "order" in
// quotes because it is reserved, and "My Col" becomes "my col" in quotes.
QString namePart(const NamePart &p)
{
    if (p.kind == TokenKind::Word)
        return p.raw.toString().toLower();
    const QString lower = partText(p).toLower();
    return isSimpleIdentifier(lower) && !isReservedWord(lower) ? lower : quoteName(lower);
}

// Server functions support.sql has under a name of ours.
const char *serverName(QLatin1String function)
{
    // Searched linearly, matching only the exact spelling in the first column. nullptr tells
    // rewriteCall to keep the call's own name.
    static const char *const table[][2] = {
        {"NEWID", "tsql_newid"}, {"SOUNDEX", "tsql_soundex"}, {"LEN", "tsql_len"},
        {"YEAR", "tsql_year"}, {"MONTH", "tsql_month"}, {"DAY", "tsql_day"},
        {"CHARINDEX", "tsql_charindex"}, {"RIGHT", "tsql_right"},
        {"CEILING", "tsql_ceiling"}, {"FLOOR", "tsql_floor"}, {"ROUND", "tsql_round"},
    };
    for (const auto &row : table) {
        if (function == QLatin1String(row[0]))
            return row[1];
    }
    return nullptr;
}

// Includes || so that a LIKE or comparison operand such as a || b is taken as a whole.
bool isArithmetic(const Node &n)
{
    for (const char *op : {"+", "-", "*", "/", "%", "||"}) {
        if (isOperator(n, QLatin1String(op)))
            return true;
    }
    return false;
}

// Used alone for date arithmetic, so in "d + 2 * 3" the right operand of + is all of "2 * 3",
// while in "2 * 3 + d" the left operand is only "3"'s chain back to "2".
bool isMultiplicative(const Node &n)
{
    return isOperator(n, QLatin1String("*")) || isOperator(n, QLatin1String("/"))
           || isOperator(n, QLatin1String("%"));
}

// The CASE that the END at k closes, or k.
long caseStart(const std::vector<Node> &seq, long k)
{
    // Walks backwards, counting END as opening and CASE as closing. For CASE..CASE..END END seen
    // from the outer END, the count goes 1, 2, 1, 0 at the outer CASE. If the keywords are
    // unbalanced, it returns k.
    int open = 0;
    for (long j = k; j >= 0; j = prevSig(seq, j)) {
        if (isWord(seq[size_t(j)], QLatin1String("END")))
            ++open;
        else if (isKw(seq[size_t(j)], Kw::Case) && --open == 0)
            return j;
    }
    return k;
}

// Mirror of caseStart going forward, counting CASE up and END down. It returns k when no balancing
// END is found.
long caseEnd(const std::vector<Node> &seq, long k)
{
    int open = 0;
    for (long j = k; j >= 0; j = nextSig(seq, j)) {
        if (isKw(seq[size_t(j)], Kw::Case))
            ++open;
        else if (isWord(seq[size_t(j)], QLatin1String("END")) && --open == 0)
            return j;
    }
    return k;
}

// First node of the operand that ends at k: a call, a CASE or one node.
long unitStart(const std::vector<Node> &seq, long k)
{
    // A CASE expression ends at its END, so it counts as one unit starting at its CASE.
    if (isWord(seq[size_t(k)], QLatin1String("END")))
        return caseStart(seq, k);
    // An argument group preceded by a call name forms one unit with that name.
    if (seq[size_t(k)].kind == Node::Group) {
        const long name = prevSig(seq, k);
        if (name >= 0 && isCall(seq, name))
            return name;
    }
    return k;
}

long unitEnd(const std::vector<Node> &seq, long k)
{
    // From a CASE, the unit runs to its matching END. From a call name, it runs to the argument
    // group that follows it.
    if (isKw(seq[size_t(k)], Kw::Case))
        return caseEnd(seq, k);
    if (isCall(seq, k))
        return nextSig(seq, k);
    return k;
}

// The operands joined by arithmetic that end at k (first index returned).
long chainStart(const std::vector<Node> &seq, long k, bool multiplicativeOnly)
{
    // Steps left over an operator and its left operand only while the node before the operator
    // ends an operand, so a leading unary sign stops the chain. With k at c in "a * b + c", the
    // multiplicative form returns c and the full form returns a.
    long start = unitStart(seq, k);
    for (;;) {
        const long op = prevSig(seq, start);
        if (op < 0 || !(multiplicativeOnly ? isMultiplicative(seq[size_t(op)])
                                           : isArithmetic(seq[size_t(op)])))
            return start;
        const long before = prevSig(seq, op);
        if (before < 0 || !TypeInference::endsOperand(seq[size_t(before)]))
            return start;
        start = unitStart(seq, before);
    }
}

long chainEnd(const std::vector<Node> &seq, long k, bool multiplicativeOnly)
{
    // A leading unary sign belongs to the operand: in "x - -1" the right operand of the first
    // minus runs from the second minus through 1.
    if (isOperator(seq[size_t(k)], QLatin1String("-"))
        || isOperator(seq[size_t(k)], QLatin1String("+"))) {
        const long after = nextSig(seq, k);
        if (after < 0)
            return k;
        k = after;
    }
    long end = unitEnd(seq, k);
    // Unlike chainStart, an operator followed by anything is taken as joining, with no check that
    // the node before it ends an operand.
    for (;;) {
        const long op = nextSig(seq, end);
        if (op < 0 || !(multiplicativeOnly ? isMultiplicative(seq[size_t(op)])
                                           : isArithmetic(seq[size_t(op)])))
            return end;
        const long after = nextSig(seq, op);
        if (after < 0)
            return end;
        end = unitEnd(seq, after);
    }
}

// Both bounds are inclusive.
std::vector<Node> copyRange(const std::vector<Node> &seq, long first, long last)
{
    return std::vector<Node>(seq.begin() + first, seq.begin() + last + 1);
}

// Takes nodes by value and moves each one into to.
void append(std::vector<Node> &to, std::vector<Node> nodes)
{
    for (Node &n : nodes)
        to.push_back(std::move(n));
}

// A group standing for a computed expression, in place of [first, last].
void replaceRange(std::vector<Node> &seq, long first, long last, std::vector<Node> kids,
                  ValueType type)
{
    // done marks the kids as already rewritten, which rewriteCall checks before rewriting a
    // group's kids.
    Node group;
    group.kind = Node::Group;
    group.done = true;
    group.type = type;
    group.kids = std::move(kids);
    // Erasing shrinks seq by last - first nodes, so callers restart their scan from first.
    seq.erase(seq.begin() + first + 1, seq.begin() + last + 1);
    seq[size_t(first)] = std::move(group);
}

bool hasSetOperator(const std::vector<Node> &seq)
{
    // Only the nodes of this level are tested; nested groups are not searched.
    return std::any_of(seq.begin(), seq.end(), [](const Node &n) { return isSetOperator(n); });
}

void appendName(const Node &n, QString &out)
{
    // A node with text already set, such as a rewritten @@ROWCOUNT, is emitted exactly as that
    // text.
    if (!n.text.isNull()) {
        appendGlued(out, n.text, kDollarTokens);
        return;
    }
    // "tempdb.dbo.x" comes as temp.x: the session's own tables.
    const bool temp = n.partCount == 2 && n.parts[0].kind == TokenKind::Word
                      && n.parts[0].raw == QLatin1String("temp");
    for (int k = 0; k < n.partCount; ++k) {
        const QString text = (k == 0 && temp) ? QStringLiteral("pg_temp")
                                              : namePart(n.parts[size_t(k)]);
        // Only the first part is glued to the preceding output; later parts follow a dot directly.
        if (k == 0)
            appendGlued(out, text, kDollarTokens);
        else
            out += QLatin1Char('.') + text;
    }
}

// Always writes milliseconds, so a literal with no time part comes out as midnight with ".000".
QString timestampLiteral(const Node &literal)
{
    const QDateTime value = *isoDateLiteral(literal.view);
    return QStringLiteral("TIMESTAMP '%1'")
        .arg(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

bool holdsRowCount(const std::vector<Node> &seq, Range r)
{
    // The end is clamped to seq.size(). Removed nodes are skipped, and each group's kids are
    // searched in full.
    for (size_t k = r.begin; k < r.end && k < seq.size(); ++k) {
        const Node &n = seq[k];
        if (n.removed)
            continue;
        if (n.kind == Node::Tok && n.text == kRowCount)
            return true;
        if (n.kind == Node::Group && holdsRowCount(n.kids, {0, n.kids.size()}))
            return true;
    }
    return false;
}

bool startsWithChange(const std::vector<Node> &seq, Range r)
{
    // firstSig skips insignificant nodes, so leading whitespace or comments do not hide the
    // keyword.
    const long first = firstSig(seq, r);
    return first >= 0
           && (isKw(seq[size_t(first)], Kw::Update) || isKw(seq[size_t(first)], Kw::Insert)
               || isKw(seq[size_t(first)], Kw::Delete));
}

} // namespace

// Trims the whitespace left around the name by gluing, since here the name stands alone.
QString postgresName(const Node &name)
{
    QString out;
    appendName(name, out);
    return out.trimmed();
}

// Same rule as for a non-Word part of a name: "Name" becomes name, and "select" is quoted.
QString postgresName(const QString &name)
{
    const QString lower = name.toLower();
    return isSimpleIdentifier(lower) && !isReservedWord(lower) ? lower : quoteName(lower);
}

// The planner is built over this emitter's type inference (m_types) and the catalog, so both see
// the same value types.
PostgresEmitter::PostgresEmitter(const TranslationContext &context,
                                 const jl::schema::Catalog &catalog)
    : TsqlEmitterBase(context, catalog)
    , m_planner(m_types, catalog)
{}

// Parameters keep the program's spelling (:Name); the backend numbers them
// for the server and binds by name.
QStringList PostgresEmitter::emitStatements(std::vector<Node> &batch)
{
    // The batch is rewritten as a whole before it is split, so the statement ranges refer to the
    // rewritten nodes.
    rewrite(batch, true);
    QStringList statements;
    const std::vector<Range> ranges = splitStatements(batch);
    for (size_t i = 0; i < ranges.size(); ++i) {
        const Range &r = ranges[i];
        QString out;
        // Example: "UPDATE t SET a = 1; SELECT @@ROWCOUNT" becomes one statement: "WITH jl_changed
        // AS (UPDATE t SET a = 1 RETURNING 1) SELECT (SELECT count(*)::integer FROM jl_changed)".
        if (holdsRowCount(batch, r)) {
            // The count of the change before it, in one statement: the server
            // keeps no count between statements.
            if (i == 0 || !startsWithChange(batch, ranges[i - 1]) || statements.isEmpty())
                fail(QStringLiteral("@@ROWCOUNT without an UPDATE, INSERT or DELETE "
                                    "before it"));
            // The change was already emitted as the previous statement. Dropping it here keeps it
            // from running twice, since it is emitted again inside the WITH.
            statements.pop_back();
            out = QStringLiteral("WITH jl_changed AS (");
            emitRange(batch, ranges[i - 1].begin, ranges[i - 1].end, out);
            out = out.trimmed() + QStringLiteral(" RETURNING 1) ");
        }
        emitRange(batch, r.begin, r.end, out);
        out = out.trimmed();
        // Ranges that emit nothing are left out, so the list can hold fewer entries than ranges.
        if (!out.isEmpty())
            statements << out;
    }
    return statements;
}

void PostgresEmitter::enterSequence(const std::vector<Node> &seq, const Sequence &s)
{
    // The planner sees each sequence on entry, and each group between enterGroup and leaveGroup,
    // before finishSequence asks it to tune the sequence.
    m_planner.enterSequence(seq, s.query);
}

void PostgresEmitter::enterGroup(std::vector<Node> &seq, size_t group, const Sequence &s)
{
    m_planner.enterGroup(seq, group, s.afterWhere);
}

void PostgresEmitter::leaveGroup()
{
    m_planner.leaveGroup();
}

void PostgresEmitter::finishSequence(std::vector<Node> &seq, const Sequence &s)
{
    // The order matters. Date arithmetic becomes DateTime groups before comparisons are typed, and
    // LIKE becomes a Number group, so convertTextComparisons does not fold either. TOP and EXISTS
    // are handled after ORDER BY has its final form.
    convertConcatenation(seq);
    m_planner.tune(seq, s.afterWhere, s.topLevel);
    convertDateArithmetic(seq);
    convertLike(seq);
    convertTextComparisons(seq);
    convertOrderBy(seq);
    if (s.hasTop)
        applyTops(seq, s.topLevel);
    probeSelectListExists(seq);
    // Only the outermost sequence of a statement tells the planner that the statement is finished.
    if (s.topLevel)
        m_planner.finishStatement(seq);
}

namespace {

// The EXISTS subqueries of an expression, in parentheses too, but not in
// another query.
void markPerRowProbes(std::vector<Node> &kids, size_t begin, size_t end)
{
    // Groups that are not subqueries are searched recursively. A subquery is never entered, so
    // EXISTS nested inside another query is left alone.
    for (size_t i = begin; i < end; ++i) {
        Node &n = kids[i];
        if (n.kind != Node::Group || n.removed)
            continue;
        const long head = firstSig(n.kids, {0, n.kids.size()});
        const bool subquery = head >= 0 && isKw(n.kids[size_t(head)], Kw::Select);
        if (!subquery) {
            markPerRowProbes(n.kids, 0, n.kids.size());
            continue;
        }
        const long before = prevSig(kids, long(i));
        // Example: "SELECT EXISTS (SELECT 1 FROM b WHERE ...) FROM a" gets " OFFSET 0" appended
        // inside the parentheses of the subquery.
        if (before >= 0 && isWord(kids[size_t(before)], QLatin1String("EXISTS")))
            n.kids.push_back(rawNode(QStringLiteral(" OFFSET 0")));
    }
}

} // namespace

// An EXISTS in the select list is probed row by row, as the embedded engine
// does. Left to itself the server may hash the whole inner table instead: it
// weighs that against one probe per row the scan could yield, not per row
// the LIMIT lets through, so a bounded view of a busy table paid for
// hashing every row of the other. OFFSET 0 leaves the server no such choice.
void PostgresEmitter::probeSelectListExists(std::vector<Node> &seq) const
{
    // Each window runs from a SELECT to its FROM or to a set operator, so every member of a UNION
    // has its own select list probed.
    long select = -1;
    for (long i = 0; i < long(seq.size()); ++i) {
        const Node &n = seq[size_t(i)];
        if (isKw(n, Kw::Select)) {
            select = i;
        } else if (select >= 0 && (isKw(n, Kw::From) || isSetOperator(n))) {
            markPerRowProbes(seq, size_t(select) + 1, size_t(i));
            select = -1;
        }
    }
    // A SELECT with no FROM after it has its select list run to the end of the sequence.
    if (select >= 0)
        markPerRowProbes(seq, size_t(select) + 1, seq.size());
}

void PostgresEmitter::rewriteRowCount(Node &variable)
{
    // appendName emits text verbatim, and emitStatements recognises this exact text to build the
    // WITH wrapper.
    variable.text = kRowCount;
    variable.type = ValueType::Number;
}

// A datetime plus or minus days, or two datetimes added or subtracted as
// serial days: support.sql's tsql_add and tsql_sub, which keep an index on
// the datetime usable for "col >= GETDATE() - 1".
void PostgresEmitter::convertDateArithmetic(std::vector<Node> &seq) const
{
    // Each + or - is tested. Requiring the node before it to end an operand skips unary signs.
    for (long i = 0; i < long(seq.size()); ++i) {
        const Node &op = seq[size_t(i)];
        const bool plus = isOperator(op, QLatin1String("+"));
        if (!plus && !isOperator(op, QLatin1String("-")))
            continue;
        const long p = prevSig(seq, i);
        const long q = nextSig(seq, i);
        if (p < 0 || q < 0 || !TypeInference::endsOperand(seq[size_t(p)]))
            continue;
        // Operands extend only over * / %, so in "d + 1 * 2" the day count is "1 * 2", while a +
        // or - further out stays outside the call.
        const long first = chainStart(seq, p, true);
        const long last = chainEnd(seq, q, true);
        const ValueType left = m_types.typeOfRange(seq, {size_t(first), size_t(p) + 1});
        const ValueType right = m_types.typeOfRange(seq, {size_t(q), size_t(last) + 1});
        if (left != ValueType::DateTime && right != ValueType::DateTime)
            continue;
        // An operand of Unknown type, such as a parameter, is cast to double precision so the
        // server can resolve which tsql_add or tsql_sub to call.
        auto operand = [&](long from, long to, ValueType type) {
            std::vector<Node> nodes = copyRange(seq, from, to);
            if (type == ValueType::Unknown) {
                nodes.insert(nodes.begin(), rawNode(QStringLiteral("CAST(")));
                nodes.push_back(rawNode(QStringLiteral(" AS double precision)")));
            }
            return nodes;
        };
        std::vector<Node> kids;
        // Example: "col >= GETDATE() - 1" becomes "col >= tsql_sub(<rewritten GETDATE call>, 1)",
        // and the group is typed DateTime.
        kids.push_back(rawNode(plus ? QStringLiteral("tsql_add(") : QStringLiteral("tsql_sub(")));
        append(kids, operand(first, p, left));
        kids.push_back(rawNode(QStringLiteral(", ")));
        append(kids, operand(q, last, right));
        kids.push_back(rawNode(QStringLiteral(")")));
        replaceRange(seq, first, last, std::move(kids), ValueType::DateTime);
        // The scan resumes just past the new group, so a later + or - meets it as one DateTime
        // operand.
        i = first;
    }
}

// "x [NOT] LIKE p [ESCAPE e]": the folded key's literal head narrows through
// an index on (tsql_ci(x) COLLATE "C"); the T-SQL pattern as a regular
// expression over the folded value decides, unless the head alone does. The
// pattern's value is known when the statement is planned, so the planner
// drops the test it does not need and estimates a prefix by the prefix alone.
void PostgresEmitter::convertLike(std::vector<Node> &seq) const
{
    for (long i = 0; i < long(seq.size()); ++i) {
        if (!isKw(seq[size_t(i)], Kw::Like))
            continue;
        long before = prevSig(seq, i);
        // "x NOT LIKE p": the NOT is absorbed here and becomes the NOT ( wrapper below.
        const bool negated = before >= 0 && isKw(seq[size_t(before)], Kw::Not);
        if (negated)
            before = prevSig(seq, before);
        const long q = nextSig(seq, i);
        // A LIKE without an operand on either side is not translated; fail is called.
        if (before < 0 || q < 0 || !TypeInference::endsOperand(seq[size_t(before)]))
            fail(QStringLiteral("LIKE"));
        // Both sides extend over every arithmetic operator, including ||, since LIKE binds more
        // loosely than all of them.
        const long first = chainStart(seq, before, false);
        long last = chainEnd(seq, q, false);
        std::vector<Node> escape;
        const long esc = nextSig(seq, last);
        // The escape expression is passed as an extra argument to each of the three pattern
        // functions, and the replaced range grows to cover it.
        if (esc >= 0 && isKw(seq[size_t(esc)], Kw::Escape)) {
            const long e = nextSig(seq, esc);
            if (e < 0)
                fail(QStringLiteral("LIKE ... ESCAPE"));
            const long eLast = chainEnd(seq, e, false);
            escape.push_back(rawNode(QStringLiteral(", ")));
            append(escape, copyRange(seq, e, eLast));
            last = eLast;
        }
        // With ESCAPE, the pattern stops just before that keyword.
        const long patternLast = esc >= 0 && isKw(seq[size_t(esc)], Kw::Escape)
                                     ? prevSig(seq, esc)
                                     : last;
        const std::vector<Node> value = copyRange(seq, first, before);
        const std::vector<Node> pattern = copyRange(seq, q, patternLast);
        std::vector<Node> kids;
        // Shape: tsql_ci(x) COLLATE "C" LIKE tsql_like_prefix(p) AND (tsql_like_is_prefix(p) OR
        // tsql_fold(x) COLLATE "C" ~ tsql_like_regex(p)). The value is copied twice and the
        // pattern three times.
        kids.push_back(rawNode(negated ? QStringLiteral("NOT (tsql_ci(")
                                       : QStringLiteral("tsql_ci(")));
        append(kids, value);
        kids.push_back(rawNode(QStringLiteral(") COLLATE \"C\" LIKE tsql_like_prefix(")));
        append(kids, pattern);
        append(kids, escape);
        kids.push_back(rawNode(QStringLiteral(") AND (tsql_like_is_prefix(")));
        append(kids, pattern);
        append(kids, escape);
        kids.push_back(rawNode(QStringLiteral(") OR tsql_fold(")));
        append(kids, value);
        kids.push_back(rawNode(QStringLiteral(") COLLATE \"C\" ~ tsql_like_regex(")));
        append(kids, pattern);
        append(kids, escape);
        kids.push_back(rawNode(negated ? QStringLiteral(")))") : QStringLiteral("))")));
        // Typed Number so that the text comparison pass does not wrap the result in tsql_ci.
        replaceRange(seq, first, last, std::move(kids), ValueType::Number);
        i = first;
    }
}

// Text compares on its folded key, as the server's default collation does:
// letter case and trailing blanks do not count.
void PostgresEmitter::convertTextComparisons(std::vector<Node> &seq) const
{
    // inSet is true from SET up to the next WHERE or FROM, so the assignments of an UPDATE are
    // told apart from comparisons.
    bool inSet = false;
    struct Wrap
    {
        long first;
        long last;
    };
    std::vector<Wrap> wraps;
    for (long i = 0; i < long(seq.size()); ++i) {
        const Node &n = seq[size_t(i)];
        if (isWord(n, QLatin1String("SET")))
            inSet = true;
        else if (isWord(n, QLatin1String("WHERE")) || isKw(n, Kw::From))
            inSet = false;
        // Each IN is recognised here, as a word or as an operator token, alongside the comparison
        // operators.
        const bool in = isWord(n, QLatin1String("IN")) || isOperator(n, QLatin1String("IN"))
                        || isOperator(n, QLatin1String("NOT IN"));
        if (!isComparison(n) && !in)
            continue;
        long p = prevSig(seq, i);
        // "x NOT IN (...)": the left operand is found before the NOT.
        if (in && p >= 0 && isKw(seq[size_t(p)], Kw::Not))
            p = prevSig(seq, p);
        const long q = nextSig(seq, i);
        if (p < 0 || q < 0 || !TypeInference::endsOperand(seq[size_t(p)]))
            continue;
        const long first = chainStart(seq, p, false);
        if (inSet && isOperator(n, QLatin1String("="))) {
            const long before = prevSig(seq, first);
            // "SET a = x, b = y": assignments, not comparisons.
            if (before >= 0 && (isWord(seq[size_t(before)], QLatin1String("SET"))
                                || (seq[size_t(before)].kind == Node::Tok
                                    && seq[size_t(before)].tok == TokenKind::Comma)))
                continue;
        }
        // Wrapped only when one side is Text and the other is Text or Unknown. Two Unknown sides,
        // or Text against Number, are left as they are.
        const ValueType left = m_types.typeOfRange(seq, {size_t(first), size_t(p) + 1});
        if (in) {
            Node &list = seq[size_t(q)];
            if (list.kind != Node::Group)
                continue;
            const long head = firstSig(list.kids, {0, list.kids.size()});
            const bool subquery = head >= 0 && isKw(list.kids[size_t(head)], Kw::Select);
            const ValueType right = m_types.typeOfRange(list.kids, {0, list.kids.size()});
            const bool text = left == ValueType::Text
                                  ? right == ValueType::Text || right == ValueType::Unknown
                                  : left == ValueType::Unknown && right == ValueType::Text;
            if (!text)
                continue;
            // For IN, only the left operand is wrapped in seq; the list is changed in place below.
            wraps.push_back({first, p});
            if (subquery) {
                std::vector<Node> kids;
                // A subquery's column is folded in an outer SELECT, because its select list cannot
                // be reached here.
                kids.push_back(rawNode(QStringLiteral("SELECT tsql_ci(jl_v) COLLATE \"C\" "
                                                      "FROM (")));
                append(kids, std::move(list.kids));
                kids.push_back(rawNode(QStringLiteral(") AS jl_in(jl_v)")));
                list.kids = std::move(kids);
            } else {
                std::vector<Node> kids;
                // Each list item is wrapped separately: "name IN ('a', :p)" gets tsql_ci('a') and
                // tsql_ci(:p), with commas restored between them.
                for (const Range &item : arguments(list.kids)) {
                    if (!kids.empty())
                        kids.push_back(rawNode(QStringLiteral(",")));
                    kids.push_back(rawNode(QStringLiteral("tsql_ci(")));
                    append(kids, take(list.kids, item));
                    kids.push_back(rawNode(QStringLiteral(")")));
                }
                list.kids = std::move(kids);
            }
            continue;
        }
        // Example: "name = :p" with name of type Text becomes "tsql_ci(name) COLLATE "C" =
        // tsql_ci(:p) COLLATE "C"".
        const long last = chainEnd(seq, q, false);
        const ValueType right = m_types.typeOfRange(seq, {size_t(q), size_t(last) + 1});
        const bool text = left == ValueType::Text
                              ? right == ValueType::Text || right == ValueType::Unknown
                              : left == ValueType::Unknown && right == ValueType::Text;
        if (!text)
            continue;
        wraps.push_back({first, p});
        wraps.push_back({q, last});
        // The scan resumes after the right operand.
        i = last;
    }
    // Wraps are applied from the last start backwards, so each insertion lands at indices that no
    // earlier insertion has shifted. Within one wrap, the closing text goes in before the opening
    // text for the same reason.
    std::sort(wraps.begin(), wraps.end(),
              [](const Wrap &a, const Wrap &b) { return a.first < b.first; });
    for (auto w = wraps.rbegin(); w != wraps.rend(); ++w) {
        seq.insert(seq.begin() + w->last + 1, rawNode(QStringLiteral(") COLLATE \"C\"")));
        seq.insert(seq.begin() + w->first, rawNode(QStringLiteral("tsql_ci(")));
    }
}

// ORDER BY on text sorts by the folded key. Members of a UNION keep their
// order: the server sorts a set only by its output columns.
void PostgresEmitter::convertOrderBy(std::vector<Node> &seq) const
{
    // The server sorts DISTINCT rows only by what they select; such an order
    // keeps its terms as written (its NULLs placed all the same).
    bool plainTerms = hasSetOperator(seq);
    // Only the first SELECT is checked for DISTINCT; the loop stops there.
    for (long i = 0; i < long(seq.size()) && !plainTerms; ++i) {
        if (isKw(seq[size_t(i)], Kw::Select)) {
            const long next = nextSig(seq, i);
            plainTerms = next >= 0 && isKw(seq[size_t(next)], Kw::Distinct);
            break;
        }
    }
    long order = -1;
    // When ORDER appears more than once, the last ORDER BY of the sequence is the one converted.
    for (long i = 0; i < long(seq.size()); ++i) {
        if (isKw(seq[size_t(i)], Kw::Order)) {
            const long by = nextSig(seq, i);
            if (by >= 0 && isWord(seq[size_t(by)], QLatin1String("BY")))
                order = by;
        }
    }
    if (order < 0)
        return;
    std::vector<Range> items;
    size_t begin = size_t(order) + 1;
    // Items are split on commas and end at a semicolon or at the end of the sequence.
    for (size_t k = begin; k <= seq.size(); ++k) {
        const bool end = k == seq.size()
                         || (seq[k].kind == Node::Tok && seq[k].tok == TokenKind::Semicolon);
        if (end || (seq[k].kind == Node::Tok && seq[k].tok == TokenKind::Comma)) {
            items.push_back({begin, k});
            begin = k + 1;
            if (end)
                break;
        }
    }
    // "SELECT expr AS name ... ORDER BY name": the server takes an output
    // name alone, not inside an expression, so the key is of the expression.
    QHash<QString, std::vector<Node>> aliases;
    long select = -1;
    // Each "expr AS name" with a one-part name, from the first SELECT up to ORDER BY, is recorded.
    // The expression runs back to a comma, DISTINCT or the SELECT itself.
    for (long i = 0; i < order; ++i) {
        if (isKw(seq[size_t(i)], Kw::Select) && select < 0)
            select = i;
        if (select < 0 || !isKw(seq[size_t(i)], Kw::As))
            continue;
        const long alias = nextSig(seq, i);
        if (alias < 0 || seq[size_t(alias)].kind != Node::Name
            || seq[size_t(alias)].partCount != 1)
            continue;
        long start = prevSig(seq, i);
        for (long k = start; k > select; k = prevSig(seq, k)) {
            const Node &n = seq[size_t(k)];
            if ((n.kind == Node::Tok && n.tok == TokenKind::Comma) || isKw(n, Kw::Distinct))
                break;
            start = k;
        }
        // A non-empty expression is required between the SELECT and the AS.
        if (start > select && start < i)
            aliases.insert(partText(seq[size_t(alias)].parts[0]).toLower(),
                           copyRange(seq, start, prevSig(seq, i)));
    }
    // Items are converted from the last one back, so insertions never shift an item not yet
    // handled.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        const long first = firstSig(seq, *item);
        long last = lastSig(seq, item->begin, item->end);
        if (first < 0)
            continue;
        // NULL sorts first ascending and last descending, as on SQL Server;
        // the indexes hold NULLs first, so either direction still walks one.
        const bool descending = isWord(seq[size_t(last)], QLatin1String("DESC"));
        // NULLS FIRST or NULLS LAST is added to every item, even under plainTerms, before ASC or
        // DESC is stripped to find the term.
        seq.insert(seq.begin() + last + 1, rawNode(descending ? QStringLiteral(" NULLS LAST")
                                                              : QStringLiteral(" NULLS FIRST")));
        if (descending || isWord(seq[size_t(last)], QLatin1String("ASC")))
            last = prevSig(seq, last);
        if (last < first || plainTerms)
            continue;
        const Node &only = seq[size_t(first)];
        // Example: "SELECT name AS n ... ORDER BY n DESC" becomes "ORDER BY tsql_ci(name) COLLATE
        // "C" DESC NULLS LAST", provided name has type Text.
        if (first == last && only.kind == Node::Name && only.partCount == 1 && only.kw == 0) {
            const auto alias = aliases.constFind(partText(only.parts[0]).toLower());
            if (alias != aliases.constEnd()) {
                std::vector<Node> expression = *alias;
                if (m_types.typeOfRange(expression, {0, expression.size()}) != ValueType::Text)
                    continue;
                expression.insert(expression.begin(), rawNode(QStringLiteral("tsql_ci(")));
                expression.push_back(rawNode(QStringLiteral(") COLLATE \"C\"")));
                replaceRange(seq, first, last, std::move(expression), ValueType::Text);
                continue;
            }
        }
        // A term that is not an alias is wrapped in place, but only when its type is Text.
        if (m_types.typeOfRange(seq, {size_t(first), size_t(last) + 1}) != ValueType::Text)
            continue;
        seq.insert(seq.begin() + last + 1, rawNode(QStringLiteral(") COLLATE \"C\"")));
        seq.insert(seq.begin() + first, rawNode(QStringLiteral("tsql_ci(")));
    }
}

void PostgresEmitter::rewriteCall(Node &name, Node &group, const CallInfo &info)
{
    // The cases that rewrite their own kids return. Plain and ColumnProperty break, and fall to
    // the shared kids rewrite at the end.
    switch (info.kind) {
    case CallKind::Unsupported:
        fail(QString(info.name) + QStringLiteral("()"));
    case CallKind::Plain:
        // Renamed only when serverName knows the name; otherwise the call keeps its own name.
        if (const char *own = serverName(info.name))
            name.text = QString::fromLatin1(own);
        if (info.type != ValueType::Unknown)
            name.type = info.type;
        break;
    case CallKind::IsNull:
        rewriteIsNull(name, group);
        return;
    case CallKind::DatePart:
        rewriteDatePartCall(QString(info.name), name, group);
        return;
    case CallKind::Convert:
    case CallKind::Cast:
        rewriteConversion(info.kind == CallKind::Convert, name, group);
        return;
    case CallKind::ColumnProperty:
        rewriteColumnProperty(group);
        name.text = QStringLiteral("tsql_columnproperty");
        name.type = ValueType::Number;
        break;
    case CallKind::Left:
        rewriteLeft(name, group);
        return;
    case CallKind::Concat:
        rewrite(group.kids, false);
        group.done = true;
        // Fewer than two arguments is not translated; fail is called.
        if (arguments(group.kids).size() < 2)
            fail(QStringLiteral("CONCAT with fewer than two arguments"));
        // The server's concat() takes NULL as empty text, as T-SQL's does.
        name.text = QStringLiteral("concat");
        name.type = ValueType::Text;
        return;
    }
    // The kids are rewritten only once, even when rewriteCall is reached for a group that is
    // already done.
    if (!group.done) {
        rewrite(group.kids, false);
        group.done = true;
    }
}

// ISNULL takes the type of its first argument: text stays text when the
// replacement is a number.
void PostgresEmitter::rewriteIsNull(Node &name, Node &group)
{
    // Arguments are rewritten before they are typed, so their types reflect any rewritten calls
    // inside.
    rewrite(group.kids, false);
    group.done = true;
    const auto args = arguments(group.kids);
    if (args.size() != 2)
        fail(QStringLiteral("ISNULL without two arguments"));
    const ValueType first = m_types.typeOfRange(group.kids, args[0]);
    const ValueType second = m_types.typeOfRange(group.kids, args[1]);
    // Example: "ISNULL(name, 0)" becomes "COALESCE(name, CAST(0 AS text))". The end is inserted
    // first so that args[1].begin still points at the argument.
    if (first == ValueType::Text && second == ValueType::Number) {
        group.kids.insert(group.kids.begin() + long(args[1].end),
                          rawNode(QStringLiteral(" AS text)")));
        group.kids.insert(group.kids.begin() + long(args[1].begin),
                          rawNode(QStringLiteral(" CAST(")));
    }
    name.text = QStringLiteral("COALESCE");
    name.type = m_types.typeOfCall(name, group);
}

void PostgresEmitter::rewriteDatePartCall(const QString &fnName, Node &name, Node &group)
{
    rewriteDatePartArguments(fnName, group);
    name.text = QStringLiteral("tsql_") + fnName.toLower();
    // Only DATEADD yields DateTime. Every other date-part function, such as DATEDIFF becoming
    // tsql_datediff, yields Number.
    name.type = fnName == QLatin1String("DATEADD") ? ValueType::DateTime : ValueType::Number;
}

void PostgresEmitter::rewriteConversion(bool isConvert, Node &name, Node &group)
{
    Conversion c = readConversion(isConvert, group);
    const QString &t = c.type.name;
    std::vector<Node> kids;
    // call sets the new name and moves the converted expression in after any prefix already in
    // kids. c.expr is consumed, so each path calls it once.
    auto call = [&](const QString &function, const QString &tail = QString()) {
        name.text = function;
        append(kids, std::move(c.expr));
        if (!tail.isEmpty())
            kids.push_back(rawNode(tail));
    };
    switch (c.type.family) {
    case TypeFamily::Text: {
        const int width = c.type.textWidth();
        // From a date, the result is tsql_datetext(expr, style or 0, width). Any negative width is
        // passed as -1.
        if (c.fromDate) {
            call(QStringLiteral("tsql_datetext"),
                 QStringLiteral(", %1, %2")
                     .arg(c.style.isEmpty() ? QStringLiteral("0") : c.style)
                     .arg(width < 0 ? -1 : width));
        } else if (width >= 0) {
            // With a width, as in VARCHAR(10), the result is substr(CAST(expr AS text), 1, 10).
            kids.push_back(rawNode(QStringLiteral("CAST(")));
            call(QStringLiteral("substr"), QStringLiteral(" AS text), 1, %1").arg(width));
        } else {
            call(QStringLiteral("CAST"), QStringLiteral(" AS text"));
        }
        name.type = ValueType::Text;
        break;
    }
    case TypeFamily::Integer:
        call(QStringLiteral("tsql_int"));
        name.type = ValueType::Number;
        break;
    case TypeFamily::Float:
        call(QStringLiteral("tsql_float"));
        name.type = ValueType::Number;
        break;
    case TypeFamily::Decimal:
        // A decimal becomes tsql_round(tsql_float(expr), scale), so it is kept as a float rounded
        // to the target scale.
        kids.push_back(rawNode(QStringLiteral("tsql_float(")));
        call(QStringLiteral("tsql_round"), QStringLiteral("), %1").arg(c.type.decimalScale()));
        name.type = ValueType::Number;
        break;
    case TypeFamily::DateTime: {
        const QString tail = c.style.isEmpty() ? QString() : QStringLiteral(", ") + c.style;
        // DATE and TIME become justthedate(tsql_datetime(expr[, style])) or justthetime(...). The
        // style is passed inside, and the tail closes the inner call.
        if (t == QLatin1String("DATE") || t == QLatin1String("TIME")) {
            kids.push_back(rawNode(QStringLiteral("tsql_datetime(")));
            call(t == QLatin1String("DATE") ? QStringLiteral("justthedate")
                                            : QStringLiteral("justthetime"),
                 tail + QLatin1Char(')'));
        } else {
            call(QStringLiteral("tsql_datetime"), tail);
        }
        name.type = ValueType::DateTime;
        break;
    }
    case TypeFamily::Bit:
        call(QStringLiteral("tsql_bit"));
        name.type = ValueType::Number;
        break;
    case TypeFamily::Other:
        // A target type of the Other family is not translated; fail is called.
        fail(c.what + QStringLiteral(" to ") + t);
    }
    group.kids = std::move(kids);
    group.done = true;
}

// The count as a node: a parameter keeps its place in the numbering.
std::vector<Node> PostgresEmitter::limitClause(const QString &count, const QString &closing)
{
    std::vector<Node> nodes;
    nodes.push_back(rawNode(QStringLiteral(" LIMIT ")));
    // A parameter count stays a Parameter token, so it keeps its place in the numbering. Its view
    // refers to the copy pushed into m_ownedText, not to count.
    if (count.startsWith(QLatin1Char(':'))) {
        m_ownedText.push_back(count);
        Node p;
        p.kind = Node::Tok;
        p.tok = TokenKind::Parameter;
        p.view = m_ownedText.back();
        nodes.push_back(std::move(p));
    } else {
        // Any other count is emitted as raw text, as given.
        nodes.push_back(rawNode(count));
    }
    nodes.push_back(rawNode(closing));
    return nodes;
}

void PostgresEmitter::emitName(const Node &name, QString &out) const
{
    // Uses the same naming rules as postgresName, so the names in emitted text match the names
    // built elsewhere.
    appendName(name, out);
}

QString PostgresEmitter::dateLiteral(const Node &literal) const
{
    // Dates are always written as full TIMESTAMP literals.
    return timestampLiteral(literal);
}

bool PostgresEmitter::dollarTokens() const
{
    // Always true for this emitter, so the base emits $1 and $tag$ as single tokens, as appendName
    // does.
    return kDollarTokens;
}

} // namespace jl::pg
