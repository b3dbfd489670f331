#include "platform/html/page_sheets.h"

#include <QRegularExpression>

namespace {

// "none" names no picture; beside a colour or a position the engine would read it as the colour.
QString ReadableBackground(const QString& declarations)
{
    static const QRegularExpression shorthand(QStringLiteral("(\\bbackground\\s*:)([^;}]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression none(QStringLiteral("(^|\\s)none(?=\\s|$|!)"), QRegularExpression::CaseInsensitiveOption);
    if (!declarations.contains(QLatin1String("none"), Qt::CaseInsensitive)) return declarations;
    QString out;
    qsizetype last = 0;
    for (auto it = shorthand.globalMatch(declarations); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2);
        QString reduced = value;
        reduced.replace(none, QStringLiteral("\\1"));
        if (reduced.trimmed().isEmpty() || reduced.trimmed().startsWith(QLatin1Char('!'))) reduced = QStringLiteral(" transparent") + reduced;
        out += QStringView(declarations).mid(last, m.capturedStart(2) - last);
        out += reduced;
        last = m.capturedEnd(2);
    }
    out += QStringView(declarations).mid(last);
    return out;
}

} // namespace

QString ReadableSheet(const QString& css)
{
    // The delimiters go outside comments and strings only; what they stand beside stays.
    QString out;
    out.reserve(css.size());
    const qsizetype n = css.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = css[i];
        if (c == QLatin1Char('/') && i + 1 < n && css[i + 1] == QLatin1Char('*')) {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(css).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && css[j] != c && css[j] != QLatin1Char('\n')) j += css[j] == QLatin1Char('\\') ? 2 : 1;
            const qsizetype stop = std::min(n, j + 1);
            out += QStringView(css).mid(i, stop - i);
            i = stop;
        } else if (QStringView(css).mid(i, 4) == QLatin1String("<!--")) {
            out += QLatin1Char(' ');
            i += 4;
        } else if (QStringView(css).mid(i, 3) == QLatin1String("-->")) {
            out += QLatin1Char(' ');
            i += 3;
        } else {
            out += c;
            ++i;
        }
    }
    return ReadableBackground(out);
}

QString ReadableMarkup(const QString& html)
{
    static const QRegularExpression styleElement(QStringLiteral("(<style\\b[^>]{0,2048}>)(.*?)(</style\\s*>)"),
                                                 QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression styleAttribute(QStringLiteral("(\\bstyle\\s*=\\s*)(\"[^\"]{0,8192}\"|'[^']{0,8192}')"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const bool sheets = html.contains(QLatin1String("<style"), Qt::CaseInsensitive);
    const bool attributes = html.contains(QLatin1String("none"), Qt::CaseInsensitive);
    if (!sheets && !attributes) return html;
    QString out;
    qsizetype last = 0;
    if (sheets) {
        for (auto it = styleElement.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(html).mid(last, m.capturedStart(2) - last);
            out += ReadableSheet(m.captured(2));
            last = m.capturedEnd(2);
        }
        out += QStringView(html).mid(last);
    } else {
        out = html;
    }
    if (!attributes) return out;
    QString result;
    last = 0;
    for (auto it = styleAttribute.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(out).mid(last, m.capturedStart(2) - last);
        result += ReadableBackground(m.captured(2));
        last = m.capturedEnd(2);
    }
    result += QStringView(out).mid(last);
    return result;
}
