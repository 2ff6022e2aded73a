#include "agent/secretmask.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Shorter texts are no credential worth the name, and masking them would
// mangle every word they occur in.
constexpr qsizetype shortestSecret = 4;

// Keys of the common form show their last four characters, as the services
// themselves do; that is enough to tell two keys apart and tells nothing else.
constexpr qsizetype shortestKeyShownInPart = 20;

const QRegularExpression &keyShape()
{
    static const QRegularExpression shape(QStringLiteral("\\bsk-[A-Za-z0-9_-]{16,}"));
    return shape;
}

bool namesASecret(const QString &name)
{
    static const QRegularExpression names(QStringLiteral("key|token|secret|passw|sig|auth"),
                                          QRegularExpression::CaseInsensitiveOption);
    return names.match(name).hasMatch();
}

} // namespace

SecretMask::SecretMask(const QString &key, const QString &endpoint)
{
    add(key.trimmed(), maskedKey(key));
    const QUrl url(endpoint.trimmed());
    for (const QUrl::ComponentFormattingOption form : {QUrl::FullyDecoded, QUrl::FullyEncoded}) {
        if (!url.password(form).isEmpty())
            add(url.userName(form) + QLatin1Char(':') + url.password(form), QStringLiteral("[credentials]"));
        add(url.userName(form), QStringLiteral("[credentials]"));
        add(url.password(form), QStringLiteral("[credentials]"));
        for (const auto &[name, value] : QUrlQuery(url).queryItems(form)) {
            if (namesASecret(name))
                add(value, QStringLiteral("[secret]"));
        }
    }
    std::stable_sort(m_secrets.begin(), m_secrets.end(),
                     [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

void SecretMask::add(const QString &secret, const QString &shownAs)
{
    if (secret.size() >= shortestSecret)
        m_secrets.append({secret, shownAs});
}

QString SecretMask::maskedKey(const QString &key)
{
    const QString bare = key.trimmed();
    if (bare.startsWith(QLatin1String("sk-")) && bare.size() >= shortestKeyShownInPart)
        return QStringLiteral("sk-\u2026") + bare.right(4);
    return QStringLiteral("[key]");
}

QString SecretMask::apply(const QString &text) const
{
    QString masked = text;
    for (const auto &[secret, shownAs] : m_secrets)
        masked.replace(secret, shownAs);
    // Another key than ours (an earlier one, or one the server made up) is
    // still nothing to show.
    if (!masked.contains(QLatin1String("sk-")))
        return masked;
    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = keyShape().globalMatch(masked);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(masked).mid(copied, match.capturedStart() - copied);
        result += maskedKey(match.captured());
        copied = match.capturedEnd();
    }
    result += QStringView(masked).mid(copied);
    return result;
}
