/*
 * Turns a parsed T-SQL batch into the SQL the embedded engine runs. emitStatements() rewrites the
 * batch through the base class, which calls the hooks here as it enters and leaves sequences and
 * groups. It then splits the batch into ranges and emits each range as one statement. The hooks
 * keep SqlitePlanner in step with that walk, convert concatenation, apply TOP as LIMIT, and
 * rewrite calls into engine functions or casts.
 */
#include "sqliteemitter.h"

#include "db/serialdate.h"

namespace jl::sqlite {

using namespace jl::dialect;
using jl::sql::TokenKind;

namespace {

// A name is simple when it is non-empty, made of letters, underscores and digits, and does not
// start with a digit: Order2 stays plain, while 2nd and my col are quoted.
bool isSimpleIdentifier(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool ok = c.isLetter() || c == QLatin1Char('_') || (i > 0 && c.isDigit());
        if (!ok)
            return false;
    }
    return true;
}

// Server functions the engine has under a name of ours.
const char *engineName(QLatin1String function)
{
    // Only these three are renamed; any other plain function keeps its name.
    if (function == QLatin1String("CEILING"))
        return "tsql_ceiling";
    if (function == QLatin1String("FLOOR"))
        return "tsql_floor";
    if (function == QLatin1String("RIGHT"))
        return "tsql_right";
    return nullptr;
}

// "(SELECT ...) UNION ...": a set operation next to a bracketed SELECT.
bool mayHoldBracketedSetMember(const std::vector<Node> &seq)
{
    // True when some group remains and either a set operator is present or the sequence has fewer
    // than four nodes; a lone bracketed SELECT of one node, for example, qualifies.
    bool group = false;
    bool setOperator = false;
    for (const Node &n : seq) {
        group = group || (n.kind == Node::Group && !n.removed);
        setOperator = setOperator || isSetOperator(n);
    }
    return group && (setOperator || seq.size() < 4);
}

void appendName(const Node &n, QString &out)
{
    // A node whose text a rewrite has already set is written as it stands.
    if (!n.text.isNull()) {
        appendGlued(out, n.text);
        return;
    }
    for (int k = 0; k < n.partCount; ++k) {
        const NamePart &p = n.parts[size_t(k)];
        // Quoted names and simple words keep their raw text, any other part is quoted from its
        // text, and parts after the first are joined with dots.
        const bool plain = p.kind == TokenKind::QuotedName
                           || (p.kind == TokenKind::Word && isSimpleIdentifier(p.raw));
        const QString quoted = plain ? QString() : quoteSqliteName(partText(p));
        const QStringView text = plain ? p.raw : QStringView(quoted);
        if (k == 0) {
            appendGlued(out, text);
        } else {
            out += QLatin1Char('.');
            out += text;
        }
    }
}

// A datetime literal as the serial day the engine stores.
QString serialDay(const Node &literal)
{
    const double serial = jl::serialdate::fromDateTime(*isoDateLiteral(literal.view));
    // Seventeen significant digits reproduce a double exactly, so both the day and its fraction
    // survive.
    const QString number = QString::number(serial, 'g', 17);
    // A negative serial is bracketed so its minus sign cannot follow another minus and form the --
    // comment marker.
    return serial < 0 ? QLatin1Char('(') + number + QLatin1Char(')') : number;
}

} // namespace

QString quoteSqliteName(const QString &name)
{
    QString result = name;
    // Inner quotes are doubled, so a"b becomes "a""b".
    result.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + result + QLatin1Char('"');
}
QString sqliteName(const Node &name)
{
    QString out;
    appendName(name, out);
    return out.trimmed();
}

SqliteEmitter::SqliteEmitter(const TranslationContext &context,
                             const jl::schema::Catalog &catalog)
    : TsqlEmitterBase(context, catalog)
    , m_planner(m_types)
{}

QStringList SqliteEmitter::emitStatements(std::vector<Node> &batch)
{
    rewrite(batch, true);
    QStringList statements;
    for (const Range &r : splitStatements(batch)) {
        QString out;
        out.reserve(m_context.statement().size() + 64);
        emitRange(batch, r.begin, r.end, out);
        // Ranges that emit only whitespace are dropped rather than sent as empty statements.
        out = out.trimmed();
        if (!out.isEmpty())
            statements << out;
    }
    return statements;
}

void SqliteEmitter::enterSequence(const std::vector<Node> &seq, const Sequence &s)
{
    m_planner.enterSequence(seq, s.query);
}

void SqliteEmitter::enterGroup(std::vector<Node> &seq, size_t group, const Sequence &s)
{
    m_planner.enterGroup(seq, group, s.afterWhere);
}

void SqliteEmitter::leaveGroup()
{
    m_planner.leaveGroup();
}

void SqliteEmitter::finishSequence(std::vector<Node> &seq, const Sequence &s)
{
    convertConcatenation(seq);
    m_planner.tune(seq, s.afterWhere);
    // TOP is applied when the sequence has one, or when it may hold a bracketed set member, which
    // the engine needs as a plain SELECT.
    if (s.hasTop || mayHoldBracketedSetMember(seq))
        applyTops(seq, s.topLevel);
}

std::vector<Node> SqliteEmitter::limitClause(const QString &count, const QString &closing)
{
    return {rawNode(QStringLiteral(" LIMIT ") + count + closing)};
}

void SqliteEmitter::emitName(const Node &name, QString &out) const
{
    appendName(name, out);
}

QString SqliteEmitter::dateLiteral(const Node &literal) const
{
    return serialDay(literal);
}

void SqliteEmitter::rewriteRowCount(Node &variable)
{
    // The engine's changes() gives the number of rows changed by the most recent INSERT, UPDATE or
    // DELETE.
    variable.text = QStringLiteral("changes()");
    variable.type = ValueType::Number;
}

void SqliteEmitter::rewriteCall(Node &name, Node &group, const CallInfo &info)
{
    switch (info.kind) {
    case CallKind::Unsupported:
        fail(QString(info.name) + QStringLiteral("()"));
    case CallKind::Plain:
        if (const char *own = engineName(info.name)) {
            name.text = QString::fromLatin1(own);
            name.type = info.type;
        }
        break;
    case CallKind::IsNull:
        // The arguments are rewritten before they are counted; exactly two are required, and the
        // call becomes ifnull with a type worked out from them.
        rewrite(group.kids, false);
        group.done = true;
        if (arguments(group.kids).size() != 2)
            fail(QStringLiteral("ISNULL without two arguments"));
        name.text = QStringLiteral("ifnull");
        name.type = m_types.typeOfCall(name, group);
        return;
    case CallKind::DatePart:
        rewriteDatePartArguments(QString(info.name), group);
        break;
    case CallKind::Convert:
    case CallKind::Cast:
        // Conversions, LEFT and CONCAT build their own arguments and mark the group done, so they
        // return before the shared rewrite below.
        rewriteConversion(info.kind == CallKind::Convert, name, group);
        return;
    case CallKind::ColumnProperty:
        rewriteColumnProperty(group);
        break;
    case CallKind::Left:
        rewriteLeft(name, group);
        return;
    case CallKind::Concat:
        rewriteConcat(name, group);
        return;
    }
    // Cases that have not rewritten their arguments get them rewritten here, once, guarded by
    // done.
    if (!group.done) {
        rewrite(group.kids, false);
        group.done = true;
    }
}

void SqliteEmitter::rewriteConversion(bool isConvert, Node &name, Node &group)
{
    Conversion c = readConversion(isConvert, group);
    const QString &t = c.type.name;
    std::vector<Node> kids;
    auto append = [&kids](std::vector<Node> &&nodes) {
        for (Node &n : nodes)
            kids.push_back(std::move(n));
    };
    switch (c.type.family) {
    case TypeFamily::Text: {
        // A negative width means no length: a date passes -1, and any other value is cast without
        // truncation.
        const int width = c.type.textWidth();
        if (c.fromDate) {
            name.text = QStringLiteral("tsql_datetext");
            append(std::move(c.expr));
            kids.push_back(rawNode(QStringLiteral(", %1, %2")
                                       .arg(c.style.isEmpty() ? QStringLiteral("0") : c.style)
                                       .arg(width < 0 ? -1 : width)));
        } else if (width >= 0) {
            // For example, a width of 10 gives substr(CAST(x AS TEXT), 1, 10), with the group
            // supplying the outer brackets.
            name.text = QStringLiteral("substr");
            kids.push_back(rawNode(QStringLiteral("CAST(")));
            append(std::move(c.expr));
            kids.push_back(rawNode(QStringLiteral(" AS TEXT), 1, %1").arg(width)));
        } else {
            name.text = QStringLiteral("CAST");
            append(std::move(c.expr));
            kids.push_back(rawNode(QStringLiteral(" AS TEXT")));
        }
        name.type = ValueType::Text;
        break;
    }
    case TypeFamily::Integer:
        name.text = QStringLiteral("CAST");
        // A date converted to an integer is rounded first, giving CAST(round(x) AS INTEGER).
        if (c.fromDate)
            kids.push_back(rawNode(QStringLiteral("round(")));
        append(std::move(c.expr));
        kids.push_back(rawNode(c.fromDate ? QStringLiteral(") AS INTEGER")
                                          : QStringLiteral(" AS INTEGER")));
        name.type = ValueType::Number;
        break;
    case TypeFamily::Float:
        name.text = QStringLiteral("CAST");
        append(std::move(c.expr));
        kids.push_back(rawNode(QStringLiteral(" AS REAL")));
        name.type = ValueType::Number;
        break;
    case TypeFamily::Decimal:
        // For example, a scale of 2 gives round(CAST(x AS REAL), 2).
        name.text = QStringLiteral("round");
        kids.push_back(rawNode(QStringLiteral("CAST(")));
        append(std::move(c.expr));
        kids.push_back(rawNode(QStringLiteral(" AS REAL), %1").arg(c.type.decimalScale())));
        name.type = ValueType::Number;
        break;
    case TypeFamily::DateTime: {
        std::vector<Node> inner;
        inner.push_back(rawNode(QStringLiteral("tsql_datetime(")));
        for (Node &n : c.expr)
            inner.push_back(std::move(n));
        if (!c.style.isEmpty())
            inner.push_back(rawNode(QStringLiteral(", ") + c.style));
        inner.push_back(rawNode(QStringLiteral(")")));
        // DATE and TIME wrap the conversion as JustTheDate(tsql_datetime(x)) or
        // JustTheTime(tsql_datetime(x)); a style, when given, is passed as a second argument.
        if (t == QLatin1String("DATE"))
            name.text = QStringLiteral("JustTheDate");
        else if (t == QLatin1String("TIME"))
            name.text = QStringLiteral("JustTheTime");
        else
            name.text = QString();
        if (name.text.isNull()) {
            // tsql_datetime(x) itself: drop the wrapping call name.
            name.text = QStringLiteral("tsql_datetime");
            // Removing the first and last nodes strips the inner wrapper, leaving tsql_datetime(x)
            // rather than a call nested in itself.
            inner.erase(inner.begin());
            inner.pop_back();
        }
        append(std::move(inner));
        name.type = ValueType::DateTime;
        break;
    }
    case TypeFamily::Bit:
        name.text = QStringLiteral("tsql_bit");
        append(std::move(c.expr));
        name.type = ValueType::Number;
        break;
    case TypeFamily::Other:
        fail(c.what + QStringLiteral(" to ") + t);
    }
    group.kids = std::move(kids);
    group.done = true;
}

void SqliteEmitter::rewriteConcat(Node &name, Node &group)
{
    rewrite(group.kids, false);
    const auto args = arguments(group.kids);
    if (args.size() < 2)
        fail(QStringLiteral("CONCAT with fewer than two arguments"));
    std::vector<Node> kids;
    // Each argument is wrapped in ifnull(..., '') and joined with ||, so CONCAT(a, b) becomes
    // ifnull(a, '') || ifnull(b, ''); without ifnull, the engine's || would give NULL whenever
    // either side is NULL.
    for (size_t a = 0; a < args.size(); ++a) {
        kids.push_back(rawNode(a == 0 ? QStringLiteral("ifnull(")
                                      : QStringLiteral(" || ifnull(")));
        for (Node &n : take(group.kids, args[a]))
            kids.push_back(std::move(n));
        kids.push_back(rawNode(QStringLiteral(", '')")));
    }
    group.kids = std::move(kids);
    group.done = true;
    // The CONCAT name is dropped, leaving the group's brackets around the joined expression.
    name.removed = true;
    group.type = ValueType::Text;
}

} // namespace jl::sqlite
