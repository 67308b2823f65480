#include "sqliteemitter.h"

#include "db/serialdate.h"

#include <algorithm>

namespace jl::sqlite {

using namespace jl::dialect;
using jl::sql::TokenKind;

namespace {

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


// The canonical datepart names the registered date functions take.
QString canonicalDatePart(const QString &word)
{
    static const char *const table[][2] = {
        {"YEAR", "year"}, {"YY", "year"}, {"YYYY", "year"},
        {"QUARTER", "quarter"}, {"QQ", "quarter"}, {"Q", "quarter"},
        {"MONTH", "month"}, {"MM", "month"}, {"M", "month"},
        {"DAYOFYEAR", "dayofyear"}, {"DY", "dayofyear"}, {"Y", "dayofyear"},
        {"DAY", "day"}, {"DD", "day"}, {"D", "day"},
        {"WEEK", "week"}, {"WK", "week"}, {"WW", "week"},
        {"WEEKDAY", "weekday"}, {"DW", "weekday"}, {"W", "weekday"},
        {"HOUR", "hour"}, {"HH", "hour"},
        {"MINUTE", "minute"}, {"MI", "minute"}, {"N", "minute"},
        {"SECOND", "second"}, {"SS", "second"}, {"S", "second"},
        {"MILLISECOND", "millisecond"}, {"MS", "millisecond"},
    };
    for (const auto &row : table) {
        if (word.compare(QLatin1String(row[0]), Qt::CaseInsensitive) == 0)
            return QLatin1String(row[1]);
    }
    return {};
}

// Server functions the engine has under a name of ours.
const char *engineName(QLatin1String function)
{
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
    bool group = false;
    bool setOperator = false;
    for (const Node &n : seq) {
        group = group || (n.kind == Node::Group && !n.removed);
        setOperator = setOperator || isSetOperator(n);
    }
    return group && (setOperator || seq.size() < 4);
}
bool startsNewStatement(QLatin1String word, const QString &first, bool sawValues,
                               const Node *previous)
{
    if (first == QLatin1String("CREATE") || first == QLatin1String("ALTER")
        || first == QLatin1String("WITH"))
        return word == QLatin1String("CREATE") || word == QLatin1String("DROP")
               || word == QLatin1String("ALTER");
    if (word == QLatin1String("SELECT")) {
        if (previous && (isKw(*previous, Kw::Union)
                         || isKw(*previous, Kw::All)
                         || isKw(*previous, Kw::Except)
                         || isKw(*previous, Kw::Intersect)))
            return false;
        if (first == QLatin1String("INSERT"))
            return sawValues;
        return true;
    }
    if (previous && isKw(*previous, Kw::On))
        return false;
    return true;
}

struct Member
{
    size_t begin = 0;
    size_t end = 0;
};

std::vector<Member> members(const std::vector<Node> &seq, Range r)
{
    std::vector<Member> list;
    size_t begin = r.begin;
    for (size_t i = r.begin; i < r.end; ++i) {
        if (!isSetOperator(seq[i]))
            continue;
        list.push_back({begin, i});
        size_t next = i + 1;
        const long after = nextSig(seq, long(i));
        if (after >= 0 && size_t(after) < r.end && isKw(seq[size_t(after)], Kw::All))
            next = size_t(after) + 1;
        begin = next;
    }
    list.push_back({begin, r.end});
    if (list.size() > 1) {
        // A final ORDER BY sorts the whole set, not its last member.
        Member &last = list.back();
        for (size_t i = last.begin; i < last.end; ++i) {
            if (isKw(seq[i], Kw::Order)) {
                last.end = i;
                break;
            }
        }
    }
    return list;
}

struct Insertion
{
    size_t at;       // the node is inserted before this index
    QString text;
    int order;       // among insertions at the same index, higher goes first
};


void appendGlued(QString &out, QStringView piece)
{
    if (piece.isEmpty())
        return;
    if (!out.isEmpty()) {
        const QChar a = out.back();
        const QChar b = piece.front();
        const bool glue = (jl::sql::isWordChar(a) && jl::sql::isWordChar(b))
                          || (a == QLatin1Char('-') && b == QLatin1Char('-'))
                          || (a == QLatin1Char('/') && b == QLatin1Char('*'))
                          || (a == QLatin1Char('\'') && b == QLatin1Char('\''))
                          || (a == QLatin1Char('"') && b == QLatin1Char('"'));
        if (glue)
            out += QLatin1Char(' ');
    }
    out += piece;
}


void appendName(const Node &n, QString &out)
{
    if (!n.text.isNull()) {
        appendGlued(out, n.text);
        return;
    }
    for (int k = 0; k < n.partCount; ++k) {
        const NamePart &p = n.parts[size_t(k)];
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
    const QString number = QString::number(serial, 'g', 17);
    return serial < 0 ? QLatin1Char('(') + number + QLatin1Char(')') : number;
}

} // namespace

QString quoteSqliteName(const QString &name)
{
    QString result = name;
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
    : TsqlRewriter(context, catalog)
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
    if (s.hasTop || mayHoldBracketedSetMember(seq))
        applyTops(seq, s.topLevel);
}

void SqliteEmitter::rewriteRowCount(Node &variable)
{
    variable.text = QStringLiteral("changes()");
    variable.type = ValueType::Number;
}

// T-SQL '+' joins text; the engine's '+' only adds numbers.
void SqliteEmitter::convertConcatenation(std::vector<Node> &seq) const
{
    long chainEnd = -1;
    for (long i = 0; i < long(seq.size()); ++i) {
        Node &op = seq[size_t(i)];
        if (!isOperator(op, QLatin1String("+")))
            continue;
        const long p = prevSig(seq, i);
        const long q = nextSig(seq, i);
        if (p < 0 || q < 0 || !TypeInference::endsOperand(seq[size_t(p)]))
            continue;
        const ValueType left = p == chainEnd ? ValueType::Text
                                             : m_types.typeOfOperandEndingAt(seq, p);
        long rightEnd = q;
        const ValueType right = m_types.typeOfOperandAt(seq, q, &rightEnd);
        const bool text = left == ValueType::Text || right == ValueType::Text;
        const bool numeric = left == ValueType::Number || left == ValueType::DateTime
                             || right == ValueType::Number || right == ValueType::DateTime;
        if (text && !numeric) {
            op.text = QStringLiteral("||");
            chainEnd = rightEnd;
        }
    }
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
        rewrite(group.kids, false);
        group.done = true;
        if (arguments(group.kids).size() != 2)
            fail(QStringLiteral("ISNULL without two arguments"));
        name.text = QStringLiteral("ifnull");
        name.type = m_types.typeOfCall(name, group);
        return;
    case CallKind::DatePart:
        rewriteDatePartCall(QString(info.name), group);
        break;
    case CallKind::Convert:
    case CallKind::Cast:
        rewriteConversion(info.kind == CallKind::Convert, name, group);
        return;
    case CallKind::ColumnProperty:
        rewriteColumnProperty(group);
        break;
    case CallKind::Left: {
        rewrite(group.kids, false);
        group.done = true;
        const auto args = arguments(group.kids);
        if (args.size() != 2)
            fail(QStringLiteral("LEFT without two arguments"));
        group.kids.insert(group.kids.begin() + long(args[1].begin),
                          rawNode(QStringLiteral(" 1,")));
        name.text = QStringLiteral("substr");
        name.type = ValueType::Text;
        return;
    }
    case CallKind::Concat:
        rewriteConcat(name, group);
        return;
    }
    if (!group.done) {
        rewrite(group.kids, false);
        group.done = true;
    }
}

void SqliteEmitter::rewriteDatePartCall(const QString &fnName, Node &group)
{
    const auto args = arguments(group.kids);
    const size_t expected = fnName == QLatin1String("DATEPART") ? 2 : 3;
    if (args.size() != expected)
        fail(fnName + QStringLiteral(" with ") + QString::number(args.size())
             + QStringLiteral(" arguments"));
    const long first = firstSig(group.kids, args[0]);
    if (first < 0 || sigCount(group.kids, args[0]) != 1
        || !isPlainWord(group.kids[size_t(first)]))
        fail(fnName + QStringLiteral(" without a datepart"));
    Node &part = group.kids[size_t(first)];
    const QString canonical = canonicalDatePart(partText(part.parts[0]));
    if (canonical.isEmpty())
        fail(fnName + QStringLiteral(" datepart ") + partText(part.parts[0]));
    part = rawNode(QLatin1Char('\'') + canonical + QLatin1Char('\''), ValueType::Text);
    rewrite(group.kids, false);
    group.done = true;
}

void SqliteEmitter::rewriteColumnProperty(Node &group)
{
    const auto args = arguments(group.kids);
    if (args.size() != 3)
        fail(QStringLiteral("COLUMNPROPERTY without three arguments"));
    const long first = firstSig(group.kids, args[0]);
    if (first < 0)
        fail(QStringLiteral("COLUMNPROPERTY"));
    Node &object = group.kids[size_t(first)];
    if (object.kind == Node::Name && isPlainWord(object)
        && partIs(object.parts[0], QLatin1String("OBJECT_ID"))) {
        const long g = nextSig(group.kids, first);
        if (g < 0 || g >= long(args[0].end) || group.kids[size_t(g)].kind != Node::Group)
            fail(QStringLiteral("OBJECT_ID"));
        Node inner = std::move(group.kids[size_t(g)]);
        group.kids[size_t(g)].removed = true;
        // The table name: OBJECT_ID's argument stands where the call stood.
        object = Node();
        object.kind = Node::Group;
        object.kids = std::move(inner.kids);
        rewrite(object.kids, false);
        object.done = true;
    }
}

SqliteEmitter::TargetType SqliteEmitter::readType(const std::vector<Node> &kids, Range r) const
{
    TargetType type;
    const long first = firstSig(kids, r);
    if (first < 0 || !isPlainWord(kids[size_t(first)]))
        fail(QStringLiteral("conversion without a type"));
    type.name = partText(kids[size_t(first)].parts[0]).toUpper();
    long next = nextSig(kids, first);
    if (next >= 0 && next < long(r.end) && kids[size_t(next)].kind == Node::Group) {
        const Node &sizes = kids[size_t(next)];
        const auto args = arguments(sizes.kids);
        for (size_t a = 0; a < args.size() && a < 2; ++a) {
            const QString value = emitText(sizes.kids, args[a]);
            int number = -2;
            if (value.compare(QLatin1String("max"), Qt::CaseInsensitive) != 0) {
                bool ok = false;
                number = value.toInt(&ok);
                if (!ok)
                    fail(QStringLiteral("type size ") + value);
            }
            (a == 0 ? type.width : type.scale) = number;
        }
        next = nextSig(kids, next);
    }
    if (next >= 0 && next < long(r.end))
        fail(QStringLiteral("conversion type ") + emitText(kids, r));
    return type;
}

void SqliteEmitter::rewriteConversion(bool isConvert, Node &name, Node &group)
{
    Range typeRange;
    Range exprRange;
    std::vector<Node> style;
    const QString what = isConvert ? QStringLiteral("CONVERT") : QStringLiteral("CAST");
    if (isConvert) {
        const auto args = arguments(group.kids);
        if (args.size() < 2 || args.size() > 3)
            fail(QStringLiteral("CONVERT without two or three arguments"));
        typeRange = args[0];
        exprRange = args[1];
        if (args.size() == 3)
            style = take(group.kids, args[2]);
    } else {
        long as = -1;
        for (size_t k = 0; k < group.kids.size(); ++k) {
            if (isKw(group.kids[k], Kw::As))
                as = long(k);
        }
        if (as < 0)
            fail(QStringLiteral("CAST without AS"));
        exprRange = {0, size_t(as)};
        typeRange = {size_t(as) + 1, group.kids.size()};
    }
    const TargetType type = readType(group.kids, typeRange);
    std::vector<Node> expr = take(group.kids, exprRange);
    rewrite(expr, false);
    const QString &t = type.name;
    if (t == QLatin1String("DATETIME") || t == QLatin1String("SMALLDATETIME")
        || t == QLatin1String("DATETIME2") || t == QLatin1String("DATE")
        || t == QLatin1String("TIME")) {
        m_types.markDatesOf(expr);
    }
    const bool fromDate = m_types.typeOfRange(expr, {0, expr.size()}) == ValueType::DateTime;
    QString styleText;
    if (!style.empty()) {
        rewrite(style, false);
        styleText = emitText(style, {0, style.size()});
    }

    std::vector<Node> kids;
    auto append = [&kids](std::vector<Node> &&nodes) {
        for (Node &n : nodes)
            kids.push_back(std::move(n));
    };
    if (t == QLatin1String("VARCHAR") || t == QLatin1String("NVARCHAR")
        || t == QLatin1String("CHAR") || t == QLatin1String("NCHAR")
        || t == QLatin1String("TEXT") || t == QLatin1String("NTEXT")
        || t == QLatin1String("SYSNAME") || t == QLatin1String("UNIQUEIDENTIFIER")) {
        int width = type.width == -1 ? 30 : type.width;
        if (t == QLatin1String("TEXT") || t == QLatin1String("NTEXT")
            || t == QLatin1String("UNIQUEIDENTIFIER"))
            width = -2;
        if (fromDate) {
            name.text = QStringLiteral("tsql_datetext");
            append(std::move(expr));
            kids.push_back(rawNode(QStringLiteral(", %1, %2")
                                       .arg(styleText.isEmpty() ? QStringLiteral("0")
                                                                : styleText)
                                       .arg(width < 0 ? -1 : width)));
        } else if (width >= 0) {
            name.text = QStringLiteral("substr");
            kids.push_back(rawNode(QStringLiteral("CAST(")));
            append(std::move(expr));
            kids.push_back(rawNode(QStringLiteral(" AS TEXT), 1, %1").arg(width)));
        } else {
            name.text = QStringLiteral("CAST");
            append(std::move(expr));
            kids.push_back(rawNode(QStringLiteral(" AS TEXT")));
        }
        name.type = ValueType::Text;
    } else if (t == QLatin1String("INT") || t == QLatin1String("INTEGER")
               || t == QLatin1String("BIGINT") || t == QLatin1String("SMALLINT")
               || t == QLatin1String("TINYINT")) {
        name.text = QStringLiteral("CAST");
        if (fromDate)
            kids.push_back(rawNode(QStringLiteral("round(")));
        append(std::move(expr));
        kids.push_back(rawNode(fromDate ? QStringLiteral(") AS INTEGER")
                                        : QStringLiteral(" AS INTEGER")));
        name.type = ValueType::Number;
    } else if (t == QLatin1String("FLOAT") || t == QLatin1String("REAL")) {
        name.text = QStringLiteral("CAST");
        append(std::move(expr));
        kids.push_back(rawNode(QStringLiteral(" AS REAL")));
        name.type = ValueType::Number;
    } else if (t == QLatin1String("DECIMAL") || t == QLatin1String("NUMERIC")
               || t == QLatin1String("MONEY") || t == QLatin1String("SMALLMONEY")) {
        int scale = type.scale < 0 ? 0 : type.scale;
        if (t.endsWith(QLatin1String("MONEY")))
            scale = 4;
        name.text = QStringLiteral("round");
        kids.push_back(rawNode(QStringLiteral("CAST(")));
        append(std::move(expr));
        kids.push_back(rawNode(QStringLiteral(" AS REAL), %1").arg(scale)));
        name.type = ValueType::Number;
    } else if (t == QLatin1String("DATETIME") || t == QLatin1String("SMALLDATETIME")
               || t == QLatin1String("DATETIME2") || t == QLatin1String("DATE")
               || t == QLatin1String("TIME")) {
        std::vector<Node> inner;
        inner.push_back(rawNode(QStringLiteral("tsql_datetime(")));
        for (Node &n : expr)
            inner.push_back(std::move(n));
        if (!styleText.isEmpty())
            inner.push_back(rawNode(QStringLiteral(", ") + styleText));
        inner.push_back(rawNode(QStringLiteral(")")));
        if (t == QLatin1String("DATE"))
            name.text = QStringLiteral("JustTheDate");
        else if (t == QLatin1String("TIME"))
            name.text = QStringLiteral("JustTheTime");
        else
            name.text = QString();
        if (name.text.isNull()) {
            // tsql_datetime(x) itself: drop the wrapping call name.
            name.text = QStringLiteral("tsql_datetime");
            inner.erase(inner.begin());
            inner.pop_back();
        }
        append(std::move(inner));
        name.type = ValueType::DateTime;
    } else if (t == QLatin1String("BIT")) {
        name.text = QStringLiteral("tsql_bit");
        append(std::move(expr));
        name.type = ValueType::Number;
    } else {
        fail(what + QStringLiteral(" to ") + t);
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
    for (size_t a = 0; a < args.size(); ++a) {
        kids.push_back(rawNode(a == 0 ? QStringLiteral("ifnull(")
                                      : QStringLiteral(" || ifnull(")));
        for (Node &n : take(group.kids, args[a]))
            kids.push_back(std::move(n));
        kids.push_back(rawNode(QStringLiteral(", '')")));
    }
    group.kids = std::move(kids);
    group.done = true;
    name.removed = true;
    group.type = ValueType::Text;
}
std::vector<Range> SqliteEmitter::splitStatements(const std::vector<Node> &seq) const
{
    std::vector<Range> statements;
    size_t begin = 0;
    QString first;          // first keyword of the current statement
    bool sawValues = false;
    long previous = -1;
    auto close = [&](size_t end, size_t nextBegin) {
        statements.push_back({begin, end});
        begin = nextBegin;
        first.clear();
        sawValues = false;
    };
    for (size_t i = 0; i < seq.size(); ++i) {
        const Node &n = seq[i];
        // Text put in by the translation never starts a statement.
        if (!n.significant() || n.kind == Node::Raw)
            continue;
        if (n.kind == Node::Tok && n.tok == TokenKind::Semicolon) {
            close(i, i + 1);
            previous = -1;
            continue;
        }
        if (isPlainWord(n)) {
            static const QLatin1String starters[] = {
                QLatin1String("SELECT"), QLatin1String("INSERT"), QLatin1String("UPDATE"),
                QLatin1String("DELETE"), QLatin1String("CREATE"), QLatin1String("DROP"),
                QLatin1String("ALTER"), QLatin1String("WITH")};
            QLatin1String word;
            for (const QLatin1String &w : starters) {
                if (isKeyword(n, w))
                    word = w;
            }
            const bool starter = !word.isEmpty() && word != QLatin1String("WITH");
            if (starter && !first.isEmpty()
                && startsNewStatement(word, first, sawValues,
                                      previous >= 0 ? &seq[size_t(previous)] : nullptr)) {
                close(i, i);
            }
            if (first.isEmpty())
                first = word.isEmpty() ? QStringLiteral("?") : QString(word);
            if (isKw(n, Kw::Values))
                sawValues = true;
        } else if (first.isEmpty()) {
            first = QStringLiteral("?");
        }
        previous = long(i);
    }
    statements.push_back({begin, seq.size()});
    return statements;
}

void SqliteEmitter::applyTops(std::vector<Node> &seq, bool topLevel)
{
    std::vector<Range> ranges;
    if (topLevel)
        ranges = splitStatements(seq);
    else
        ranges.push_back({0, seq.size()});
    std::vector<Insertion> insertions;
    for (const Range &r : ranges) {
        const std::vector<Member> parts = members(seq, r);
        const bool compound = parts.size() > 1;
        for (const Member &m : parts) {
            const long first = firstSig(seq, {m.begin, m.end});
            const long last = lastSig(seq, m.begin, m.end);
            if (first < 0)
                continue;
            // "(SELECT ...) UNION (SELECT ...)": the engine wants a plain SELECT.
            if ((compound || topLevel) && first == last
                && seq[size_t(first)].kind == Node::Group) {
                const Node &g = seq[size_t(first)];
                const long inner = firstSig(g.kids, {0, g.kids.size()});
                if (inner >= 0 && isKw(g.kids[size_t(inner)], Kw::Select))
                    insertions.push_back({size_t(first), QStringLiteral("SELECT * FROM "), 0});
            }
            for (size_t select = m.begin; select < m.end; ++select) {
                const QString &count = seq[select].top;
                if (count.isEmpty())
                    continue;
                if (!compound) {
                    const long end = lastSig(seq, r.begin, r.end);
                    insertions.push_back({size_t(end) + 1,
                                          QStringLiteral(" LIMIT ") + count, 1});
                } else {
                    insertions.push_back({select, QStringLiteral("SELECT * FROM ("), 0});
                    insertions.push_back({size_t(last) + 1,
                                          QStringLiteral(" LIMIT ") + count
                                              + QLatin1Char(')'), 1});
                }
            }
        }
    }
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion &a, const Insertion &b) {
                         return a.at != b.at ? a.at > b.at : a.order < b.order;
                     });
    for (const Insertion &ins : insertions)
        seq.insert(seq.begin() + long(ins.at), rawNode(ins.text));
}
QString SqliteEmitter::emitText(const std::vector<Node> &kids, Range r) const
{
    QString out;
    emitRange(kids, r.begin, r.end, out);
    return out.trimmed();
}

void SqliteEmitter::emitRange(const std::vector<Node> &seq, size_t begin, size_t end,
                             QString &out) const
{
    const TranslationContext::DepthGuard guard(m_context);
    for (size_t k = begin; k < end && k < seq.size(); ++k) {
        const Node &n = seq[k];
        if (n.removed)
            continue;
        switch (n.kind) {
        case Node::Tok:
            if (n.tok == TokenKind::Semicolon)
                break;
            if (n.date) {
                appendGlued(out, serialDay(n));
                break;
            }
            appendGlued(out, n.text.isNull() ? n.view : QStringView(n.text));
            break;
        case Node::Raw:
            appendGlued(out, n.text);
            break;
        case Node::Name:
            appendName(n, out);
            break;
        case Node::Group:
            appendGlued(out, u"(");
            emitRange(n.kids, 0, n.kids.size(), out);
            out += QLatin1Char(')');
            break;
        }
    }
}

} // namespace jl::sqlite
