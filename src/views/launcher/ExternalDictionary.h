#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The online dictionary that the launcher's "外部词典" opens in the user's browser. Its address
// is a template (the setting "setting.dictionary.url") in which "{word}" stands for the
// looked-up text; a template without "{word}" gets the text appended. An empty template
// means the default one.
// Thread: UI thread.
class ExternalDictionary : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString urlTemplate READ urlTemplate WRITE setUrlTemplate NOTIFY urlTemplateChanged)

public:
    // A public dictionary with pages for English and Chinese words alike.
    static inline const QString defaultTemplate = QStringLiteral("https://en.wiktionary.org/wiki/{word}");

    explicit ExternalDictionary(QObject *parent = nullptr);

    QString urlTemplate() const { return m_template; }
    void setUrlTemplate(const QString &v);

    // The page for `word` (trimmed), percent-encoded as one path or query component so that
    // the text can never change the address's host, path or query structure. Invalid when the
    // template is not an absolute http(s) address or the word is empty.
    static QUrl address(const QString &urlTemplate, const QString &word);

    // Opens the page with the system's default handler; false (nothing opened) when there is
    // no valid address or the system refused at once. A refusal that comes later (the
    // desktop's opener found no browser to take the page) is told by `failed`.
    Q_INVOKABLE bool open(const QString &word);

Q_SIGNALS:
    void urlTemplateChanged();
    // The page asked for by `open` was not opened after all.
    void failed();

private:
    QString m_template;
};

} // namespace wl
