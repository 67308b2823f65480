#include "reportpainting.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

QFont reportFont(const ReportFont &font)
{
    static QHash<int, QFont> fonts;
    const int key = font.size * 2 + (font.bold ? 1 : 0);
    auto found = fonts.constFind(key);
    if (found != fonts.constEnd())
        return *found;
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    // Pixels of a painter whose unit is the point.
    f.setPixelSize(font.size);
    f.setBold(font.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    // Letter spacing turns ligatures off: "ff" stays two letters for whoever
    // searches or copies the PDF's text.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 32);
    fonts.insert(key, f);
    return f;
}

QString memoText(const QString &text)
{
    QString result = text;
    result.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    result.replace(QLatin1Char('\r'), QChar::LineSeparator);
    result.replace(QLatin1Char('\n'), QChar::LineSeparator);
    result.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    result.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return result;
}

namespace {

void beginMemo(QTextLayout &layout, const QString &text, const ReportFont &font)
{
    layout.setText(memoText(text));
    layout.setFont(reportFont(font));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
}

QString singleLine(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

// One line laid out with the metrics the pages are painted with.
struct OneLine
{
    explicit OneLine(const QString &text, const ReportFont &font)
        : layout(text, reportFont(font))
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1e6);
        layout.endLayout();
    }
    qreal width() const { return line.isValid() ? line.naturalTextWidth() : 0; }

    QTextLayout layout;
    QTextLine line;
};

// The text, or as much of it as fits followed by an ellipsis.
QString fitted(const QString &text, const ReportFont &font, qreal width)
{
    if (OneLine(text, font).width() <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (OneLine(text.left(mid) + ellipsis, font).width() <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return low == 0 ? QString() : text.left(low) + ellipsis;
}

void paintText(QPainter &painter, const QRectF &rect, const QString &text, const ReportFont &font,
               Qt::Alignment alignment)
{
    if (text.isEmpty())
        return;
    const OneLine shown(fitted(singleLine(text), font, rect.width()), font);
    if (!shown.line.isValid())
        return;
    qreal x = rect.left();
    if (alignment & Qt::AlignHCenter)
        x += (rect.width() - shown.width()) / 2;
    else if (alignment & Qt::AlignRight)
        x += rect.width() - shown.width();
    const qreal y = rect.top() + (rect.height() - shown.line.height()) / 2;
    shown.line.draw(&painter, QPointF(x, y));
}

} // namespace

qreal reportTextWidth(const QString &text, const ReportFont &font)
{
    return OneLine(singleLine(text), font).width();
}

MemoMeasure measureMemo(const QString &text, const ReportFont &font, qreal width)
{
    MemoMeasure measure;
    measure.pitch = QFontMetricsF(reportFont(font)).lineSpacing();
    if (text.isEmpty())
        return measure;
    QTextLayout layout;
    beginMemo(layout, text, font);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        measure.pitch = std::max(measure.pitch, line.height());
        ++measure.lines;
    }
    layout.endLayout();
    return measure;
}

void paintMemoLines(QPainter &painter, const QString &text, const ReportFont &font,
                    const QPointF &topLeft, qreal width, qreal pitch, int from, int to)
{
    if (text.isEmpty() || from >= to)
        return;
    QTextLayout layout;
    beginMemo(layout, text, font);
    painter.setFont(reportFont(font));
    int index = 0;
    for (QTextLine line = layout.createLine(); line.isValid() && index < to;
         line = layout.createLine(), ++index) {
        line.setLineWidth(width);
        if (index < from)
            continue;
        line.setPosition(QPointF(0, 0));
        line.draw(&painter, topLeft + QPointF(0, (index - from) * pitch));
    }
    layout.endLayout();
}

void paintElement(QPainter &painter, const ReportElement &element, const ReportScope &scope,
                  const QPointF &offset)
{
    const QRectF rect = element.rect.translated(offset);
    switch (element.kind) {
    case ReportElement::Label:
        paintText(painter, rect, element.text, element.font, element.alignment);
        break;
    case ReportElement::Field:
        if (element.value)
            paintText(painter, rect, element.value(scope), element.font, element.alignment);
        break;
    case ReportElement::Memo:
        break; // painted line by line by the engine
    case ReportElement::CheckBox: {
        const qreal side = std::min({rect.width(), rect.height(), qreal(9)});
        const QRectF box(rect.left(), rect.center().y() - side / 2, side, side);
        painter.setPen(QPen(Qt::black, 0.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        if (element.checked && element.checked(scope)) {
            const QRectF in = box.adjusted(1.5, 1.5, -1.5, -1.5);
            painter.drawLine(in.topLeft(), in.bottomRight());
            painter.drawLine(in.topRight(), in.bottomLeft());
        }
        break;
    }
    case ReportElement::Image: {
        if (element.image.isNull())
            break;
        QSizeF size = element.image.size();
        size.scale(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.left() + (rect.width() - size.width()) / 2,
                            rect.top() + (rect.height() - size.height()) / 2, size.width(),
                            size.height());
        painter.drawImage(target, element.image);
        break;
    }
    case ReportElement::Line:
        painter.setPen(QPen(Qt::black, 0.6));
        painter.drawLine(QPointF(rect.left(), rect.top()), QPointF(rect.right(), rect.top()));
        break;
    }
}
