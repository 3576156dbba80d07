/*
 * Builds the web address of a word from a URL template and hands it to the desktop to open. open()
 * relies on address() for all checks: an empty QUrl means there is nothing to open, and open()
 * then returns false.
 */
#include "views/ExternalDictionary.h"

#include <QDesktopServices>

namespace wl {

ExternalDictionary::ExternalDictionary(QObject *parent)
    : QObject(parent)
{
}

void ExternalDictionary::setUrlTemplate(const QString &v)
{
    if (v == m_template)
        return;
    m_template = v;
    Q_EMIT urlTemplateChanged();
}

QUrl ExternalDictionary::address(const QString &urlTemplate, const QString &word)
{
    const QString text = word.trimmed();
    if (text.isEmpty())
        return {};
    QString pattern = urlTemplate.trimmed();
    if (pattern.isEmpty())
        pattern = defaultTemplate;
    static const QString slot = QStringLiteral("{word}");
    // A template without the slot gets the word at its end: one ending in "?q=" with the word "ice
    // cream" ends in "?q=ice%20cream".
    if (!pattern.contains(slot))
        pattern += slot;
    // Encoding keeps characters such as "&", "#" or "/" in the word from changing the structure of
    // the address. The result is plain ASCII, so fromLatin1 loses nothing.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
    const QUrl url(QString(pattern).replace(slot, encoded), QUrl::StrictMode);
    // The template is free text, so other schemes, such as file, and addresses without a host are
    // turned down before they reach openUrl.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url;
}

bool ExternalDictionary::open(const QString &word) const
{
    const QUrl url = address(m_template, word);
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace wl
