#include "tsqlplanner.h"

namespace jl::dialect {

using jl::sql::TokenKind;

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

namespace {

bool isConditionEnd(const Node &n)
{
    if (n.kind == Node::Tok && n.tok == TokenKind::Semicolon)
        return true;
    for (const char *word :
         {"AND", "OR", "ORDER", "GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "THEN"}) {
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
    if (op < 0
        || !(isOperator(seq[size_t(op)], QLatin1String("-"))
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

} // namespace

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
        const bool alnum
            = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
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
    if (left < 0
        || !(seq[size_t(left)].kind == Node::Group
             || (seq[size_t(left)].kind == Node::Name && seq[size_t(left)].kw == 0))) {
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

namespace {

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

// The engines push conditions into the arms of
// a UNION ALL (so their indexes serve), never into those of a UNION.
// Counting, grouping or limiting rows would see the duplicates: left alone.
void keepDuplicatesOfUnions(std::vector<Node> &kids)
{
    const long first = firstSig(kids, Range{0, kids.size()});
    if (first < 0 || !isKw(kids[size_t(first)], Kw::Select))
        return;
    for (size_t k = 0; k < kids.size(); ++k) {
        const Node &n = kids[k];
        static const QLatin1String counting[]
            = {QLatin1String("TOP"),   QLatin1String("GROUP"),  QLatin1String("HAVING"),
               QLatin1String("LIMIT"), QLatin1String("COUNT"),  QLatin1String("SUM"),
               QLatin1String("AVG"),   QLatin1String("MIN"),    QLatin1String("MAX"),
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
        if (p < 0
            || !(isKw(kids[size_t(p)], Kw::From) || kids[size_t(p)].tok == TokenKind::Comma
                 || isWord(kids[size_t(p)], QLatin1String("JOIN"))))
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

bool membershipTestAt(const std::vector<Node> &seq, long in, MembershipTest &test)
{
    if (in < 0
        || (!isOperator(seq[size_t(in)], QLatin1String("IN"))
            && !isWord(seq[size_t(in)], QLatin1String("IN"))))
        return false;
    const long c = prevSig(seq, in);
    const long g = nextSig(seq, in);
    if (c < 0 || g < 0 || seq[size_t(g)].kind != Node::Group)
        return false;
    const Node &column = seq[size_t(c)];
    const long before = prevSig(seq, c);
    if (column.kind != Node::Name || column.kw != 0 || !column.text.isNull()
        || (before >= 0 && !isConditionStart(seq[size_t(before)]))
        || (before >= 0 && isKw(seq[size_t(before)], Kw::Not)))
        return false;
    const std::vector<Node> &kids = seq[size_t(g)].kids;
    const long select = firstSig(kids, {0, kids.size()});
    if (select < 0 || !isKw(kids[size_t(select)], Kw::Select))
        return false;
    test = {c, in, g};
    return true;
}

bool narrowsByOneLetter(const std::vector<Node> &subquery)
{
    int patterns = 0;
    return narrowsByOneLetterOnly(subquery, patterns) && patterns == 1;
}

void TsqlPlannerBase::enterSequence(const std::vector<Node> &seq, bool query)
{
    const bool windowed = query ? holdsRecentWindow(seq) : m_windowed;
    const bool top = query ? !windowed && holdsOrderedTop(seq) : m_top;
    m_frames.push_back({m_windowed, windowed, m_top, top});
}

void TsqlPlannerBase::enterGroup(std::vector<Node> &seq, size_t group, bool afterWhere)
{
    if (isMembershipSubquery(seq, long(group)))
        keepDuplicatesOfUnions(seq[group].kids);
    // Conditions after a WHERE that keeps a recent window, or in plain
    // parentheses inside one, see few rows.
    const long before = prevSig(seq, long(group));
    const bool condition
        = afterWhere
          && !(before >= 0 && (isKw(seq[size_t(before)], Kw::Not) || isCall(seq, before)));
    m_windowed = m_frames.back().windowed && condition;
    m_top = m_frames.back().top && condition;
}

void TsqlPlannerBase::leaveGroup()
{
    m_windowed = m_frames.back().outer;
    m_top = m_frames.back().outerTop;
}

TsqlPlannerBase::Frame TsqlPlannerBase::leaveSequence()
{
    const Frame frame = m_frames.back();
    m_frames.pop_back();
    return frame;
}

} // namespace jl::dialect
