#include "views/launcher/ExternalDictionary.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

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
    if (!pattern.contains(slot))
        pattern += slot;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
    const QUrl url(QString(pattern).replace(slot, encoded), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url;
}

bool ExternalDictionary::open(const QString &word)
{
    const QUrl url = address(m_template, word);
    if (!url.isValid())
        return false;
    // The desktop's opener says whether a browser took the page only by its exit status,
    // which the system's own open call never looks at: run it and wait for it (without
    // blocking), so that a page that no browser opens is reported.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // Not a child of this object: an opener that hands the page to a browser it starts may
    // run as long as that browser; it is left to finish, and deletes itself then.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    QPointer<ExternalDictionary> self(this);
    QObject::connect(process, &QProcess::finished, process, [process, self](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if ((status != QProcess::NormalExit || code != 0) && self)
            Q_EMIT self->failed();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, self](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (self)
            Q_EMIT self->failed();
    });
    process->start();
    return true;
}

} // namespace wl
