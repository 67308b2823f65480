#include "helpsitemap.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

QString unescapeHtml(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QString attribute(const QString &attributes, const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    auto it = pattern.globalMatch(attributes);
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.captured(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (int group = 2; group <= 4; ++group) {
            if (match.capturedStart(group) >= 0)
                return unescapeHtml(match.captured(group));
        }
    }
    return QString();
}

} // namespace

QList<HelpContentsItem> parseHelpSitemap(const QString &text)
{
    static const QRegularExpression tag(
        QStringLiteral(R"(<\s*(/?)\s*(ul|object|param)\b([^>]*)>)"),
        QRegularExpression::CaseInsensitiveOption);

    QList<HelpContentsItem> root;
    // The lists being filled; a nested list belongs to the last item of the one above.
    QList<QList<HelpContentsItem> *> open{&root};
    std::optional<HelpContentsItem> item;

    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const bool closing = !match.captured(1).isEmpty();
        const QString name = match.captured(2).toLower();
        const QString attributes = match.captured(3);
        if (name == QLatin1String("ul")) {
            if (closing) {
                if (open.size() > 1)
                    open.removeLast();
            } else {
                QList<HelpContentsItem> *current = open.last();
                // A list before any item (the outermost one) adds no level.
                open.append(current->isEmpty() ? current : &current->last().children);
            }
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                const QString type = attribute(attributes, QStringLiteral("type"));
                if (type.compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0)
                    item = HelpContentsItem{};
            } else if (item) {
                if (!item->name.isEmpty() || !item->local.isEmpty())
                    open.last()->append(*item);
                item.reset();
            }
        } else if (name == QLatin1String("param") && item) {
            const QString param = attribute(attributes, QStringLiteral("name"));
            const QString value = attribute(attributes, QStringLiteral("value"));
            // Only the first of repeated names counts (later ones are other languages).
            if (param.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
                if (item->name.isEmpty())
                    item->name = value;
            } else if (param.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0) {
                if (item->local.isEmpty())
                    item->local = value;
            }
        }
    }
    return root;
}

QString decodeHelpText(const QByteArray &data)
{
    QStringDecoder fromHtml = QStringDecoder::decoderForHtml(data);
    if (fromHtml.isValid()) {
        // decoderForHtml falls back to UTF-8 when no charset is named.
        QString text = fromHtml(data);
        if (!fromHtml.hasError())
            return text;
    }
    return QString::fromLatin1(data);
}
