#include "tsqlemitterbase.h"

#include <algorithm>
#include <iterator>

namespace jl::dialect {

using jl::sql::TokenKind;

namespace {

bool startsNewStatement(QLatin1String word, const QString &first, bool sawValues,
                        const Node *previous)
{
    if (first == QLatin1String("CREATE") || first == QLatin1String("ALTER")
        || first == QLatin1String("WITH"))
        return word == QLatin1String("CREATE") || word == QLatin1String("DROP")
               || word == QLatin1String("ALTER");
    if (word == QLatin1String("SELECT")) {
        if (previous && (isKw(*previous, Kw::Union) || isKw(*previous, Kw::All)
                         || isKw(*previous, Kw::Except) || isKw(*previous, Kw::Intersect)))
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
    size_t at;               // the nodes are inserted before this index
    std::vector<Node> nodes;
    int order;               // among insertions at the same index, higher goes first
};

bool isOneOf(const QString &word, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&word](const char *w) { return word == QLatin1String(w); });
}

TypeFamily familyOf(const QString &t)
{
    using Family = TypeFamily;
    if (isOneOf(t, {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME",
                    "UNIQUEIDENTIFIER"}))
        return Family::Text;
    if (isOneOf(t, {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT"}))
        return Family::Integer;
    if (isOneOf(t, {"FLOAT", "REAL"}))
        return Family::Float;
    if (isOneOf(t, {"DECIMAL", "NUMERIC", "MONEY", "SMALLMONEY"}))
        return Family::Decimal;
    if (isOneOf(t, {"DATETIME", "SMALLDATETIME", "DATETIME2", "DATE", "TIME"}))
        return Family::DateTime;
    if (t == QLatin1String("BIT"))
        return Family::Bit;
    return Family::Other;
}

} // namespace

void appendGlued(QString &out, QStringView piece, bool dollarTokens)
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
                          || (a == QLatin1Char('"') && b == QLatin1Char('"'))
                          || (dollarTokens && a == QLatin1Char('$') && jl::sql::isWordChar(b));
        if (glue)
            out += QLatin1Char(' ');
    }
    out += piece;
}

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

int TsqlEmitterBase::TargetType::textWidth() const
{
    if (isOneOf(name, {"TEXT", "NTEXT", "UNIQUEIDENTIFIER"}))
        return -2;
    return width == -1 ? 30 : width;
}

int TsqlEmitterBase::TargetType::decimalScale() const
{
    if (name.endsWith(QLatin1String("MONEY")))
        return 4;
    return scale < 0 ? 0 : scale;
}

TsqlEmitterBase::TargetType TsqlEmitterBase::readType(const std::vector<Node> &kids,
                                                      Range r) const
{
    TargetType type;
    const long first = firstSig(kids, r);
    if (first < 0 || !isPlainWord(kids[size_t(first)]))
        fail(QStringLiteral("conversion without a type"));
    type.name = partText(kids[size_t(first)].parts[0]).toUpper();
    type.family = familyOf(type.name);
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

TsqlEmitterBase::Conversion TsqlEmitterBase::readConversion(bool isConvert, Node &group)
{
    Conversion c;
    Range typeRange;
    Range exprRange;
    std::vector<Node> style;
    c.what = isConvert ? QStringLiteral("CONVERT") : QStringLiteral("CAST");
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
    c.type = readType(group.kids, typeRange);
    c.expr = take(group.kids, exprRange);
    rewrite(c.expr, false);
    if (c.type.family == TypeFamily::DateTime)
        m_types.markDatesOf(c.expr);
    c.fromDate = m_types.typeOfRange(c.expr, {0, c.expr.size()}) == ValueType::DateTime;
    if (!style.empty()) {
        rewrite(style, false);
        c.style = emitText(style, {0, style.size()});
    }
    return c;
}

void TsqlEmitterBase::rewriteDatePartArguments(const QString &fnName, Node &group)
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

void TsqlEmitterBase::rewriteColumnProperty(Node &group)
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

void TsqlEmitterBase::rewriteLeft(Node &name, Node &group)
{
    rewrite(group.kids, false);
    group.done = true;
    const auto args = arguments(group.kids);
    if (args.size() != 2)
        fail(QStringLiteral("LEFT without two arguments"));
    group.kids.insert(group.kids.begin() + long(args[1].begin), rawNode(QStringLiteral(" 1,")));
    name.text = QStringLiteral("substr");
    name.type = ValueType::Text;
}

void TsqlEmitterBase::convertConcatenation(std::vector<Node> &seq) const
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

std::vector<Range> TsqlEmitterBase::splitStatements(const std::vector<Node> &seq) const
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
        if (isStatementWord(n)) {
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

void TsqlEmitterBase::applyTops(std::vector<Node> &seq, bool topLevel)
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
            if (unbracketsSetMembers() && (compound || topLevel) && first == last
                && seq[size_t(first)].kind == Node::Group) {
                const Node &g = seq[size_t(first)];
                const long inner = firstSig(g.kids, {0, g.kids.size()});
                if (inner >= 0 && isKw(g.kids[size_t(inner)], Kw::Select))
                    insertions.push_back(
                        {size_t(first), {rawNode(QStringLiteral("SELECT * FROM "))}, 0});
            }
            for (size_t select = m.begin; select < m.end; ++select) {
                const QString &count = seq[select].top;
                if (count.isEmpty())
                    continue;
                if (!compound) {
                    const long end = lastSig(seq, r.begin, r.end);
                    insertions.push_back({size_t(end) + 1, limitClause(count, QString()), 1});
                } else {
                    insertions.push_back({select, {rawNode(limitedMemberOpening())}, 0});
                    insertions.push_back({size_t(last) + 1,
                                          limitClause(count, QStringLiteral(")")), 1});
                }
            }
        }
    }
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion &a, const Insertion &b) {
                         return a.at != b.at ? a.at > b.at : a.order < b.order;
                     });
    for (Insertion &ins : insertions) {
        seq.insert(seq.begin() + long(ins.at), std::make_move_iterator(ins.nodes.begin()),
                   std::make_move_iterator(ins.nodes.end()));
    }
}

QString TsqlEmitterBase::emitText(const std::vector<Node> &kids, Range r) const
{
    QString out;
    emitRange(kids, r.begin, r.end, out);
    return out.trimmed();
}

void TsqlEmitterBase::emitRange(const std::vector<Node> &seq, size_t begin, size_t end,
                                QString &out) const
{
    const TranslationContext::DepthGuard guard(m_context);
    const bool dollar = dollarTokens();
    for (size_t k = begin; k < end && k < seq.size(); ++k) {
        const Node &n = seq[k];
        if (n.removed)
            continue;
        switch (n.kind) {
        case Node::Tok:
            if (n.tok == TokenKind::Semicolon)
                break;
            if (n.date) {
                appendGlued(out, dateLiteral(n), dollar);
                break;
            }
            appendGlued(out, n.text.isNull() ? n.view : QStringView(n.text), dollar);
            break;
        case Node::Raw:
            appendGlued(out, n.text, dollar);
            break;
        case Node::Name:
            emitName(n, out);
            break;
        case Node::Group:
            appendGlued(out, u"(", dollar);
            emitRange(n.kids, 0, n.kids.size(), out);
            out += QLatin1Char(')');
            break;
        }
    }
}

} // namespace jl::dialect
