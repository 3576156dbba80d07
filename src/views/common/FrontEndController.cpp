/*
 * Passes calls from QML on to the front end's stores and its event bus. Store operations are
 * coroutines: detach() starts them and the call returns without their outcome. m_frontEnd is a
 * guarded pointer tested before use, so calls made before it is set do nothing; the About page
 * functions do not need it. Events from the bus come back to QML through busEvent.
 */
#include "FrontEndController.h"

#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "engine/DictionaryLocation.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QJsonObject>
#include <QUrl>

namespace wl {

namespace {

// Runs a store operation to its end without anyone awaiting it.
template <typename T>
void detach(QCoro::Task<T> task)
{
    // The task is handed over as a parameter because parameters live in the coroutine's frame. A
    // capture would live in the temporary lambda, which is gone once this statement ends, while
    // the coroutine may still be waiting.
    [](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task));
}

} // namespace

FrontEndController::FrontEndController(QObject *parent)
    : QObject(parent)
{
}

QObject *FrontEndController::frontEnd() const
{
    return m_frontEnd.data();
}

void FrontEndController::setFrontEnd(QObject *object)
{
    // The cast yields null for a null object or one of another type, and both are ignored without
    // a signal.
    auto *fe = qobject_cast<FrontEnd *>(object);
    if (!fe || m_frontEnd)
        return;
    m_frontEnd = fe;
    connect(&fe->host(), &HostChannel::eventReceived, this, &FrontEndController::busEvent);
    Q_EMIT frontEndChanged();
}

void FrontEndController::initPanel()
{
    // On the next turn of the event loop: the window is still being built when its views
    // start, and the host finds windows by label only once they are.
    QMetaObject::invokeMethod(
        this,
        [fe = m_frontEnd] {
            // The lambda holds its own guarded pointer, since the front end may be destroyed
            // between queuing and running.
            if (!fe)
                return;
            // Any label other than "main" is treated as the pick window.
            const bool launcher = fe->label() == QLatin1String("main");
            detach(fe->host().invoke(
                launcher ? QStringLiteral("init_spotlight_main") : QStringLiteral("init_spotlight_pick"), {}));
        },
        Qt::QueuedConnection);
}

void FrontEndController::emitEvent(const QString &name, const QJsonValue &payload)
{
    if (m_frontEnd)
        m_frontEnd->host().emitEvent(name, payload);
}

void FrontEndController::copy(const QString &text, bool selectless, bool hideAfter)
{
    if (m_frontEnd)
        detach(m_frontEnd->global()->copy(text, selectless, hideAfter));
}

void FrontEndController::showWindow()
{
    if (m_frontEnd)
        detach(m_frontEnd->global()->showWindow());
}

void FrontEndController::hideWindow()
{
    if (m_frontEnd)
        detach(m_frontEnd->global()->hideWindow());
}

void FrontEndController::showPickWindow()
{
    if (m_frontEnd)
        detach(m_frontEnd->global()->showPickWindow());
}

void FrontEndController::hidePickWindow()
{
    if (m_frontEnd)
        detach(m_frontEnd->global()->hidePickWindow());
}

void FrontEndController::focusPickWindow()
{
    if (m_frontEnd)
        detach(m_frontEnd->global()->focusPickWindow());
}

void FrontEndController::blurPickWindow()
{
    if (m_frontEnd)
        detach(m_frontEnd->global()->blurPickWindow());
}

void FrontEndController::exit()
{
    if (m_frontEnd)
        detach(m_frontEnd->global()->exit());
}

// Both the page and the model are set before events go out, so a receiver finds the new state in
// the stores. "glossary" and "setting" change only the page and send the refresh.
void FrontEndController::selectPage(const QString &page)
{
    static const QStringList pages{QStringLiteral("translation"), QStringLiteral("polish"), QStringLiteral("glossary"),
                                   QStringLiteral("setting")};
    if (!m_frontEnd || !pages.contains(page))
        return;
    FrontEnd *fe = m_frontEnd.data();
    fe->global()->setNav(page);
    // Relies on the order of the list above: its first two entries are the pages that have a
    // model. Put new pages after them.
    if (page == pages[0] || page == pages[1]) {
        fe->translate()->setModel(page);
        if (page == pages[0] || !fe->translate()->isWord())
            fe->host().emitEvent(events::query);
    }
    fe->host().emitEvent(events::refresh);
}

void FrontEndController::switchToneStyle(const QString &tone)
{
    if (!m_frontEnd)
        return;
    // The pointer and the tone are passed by value, so they stay valid in the coroutine's frame
    // after this method has returned.
    [](QPointer<FrontEnd> fe, QString tone) -> QCoro::Task<> {
        const Result<void> stored = co_await fe->setting()->switchToneStyle(tone);
        // The front end may have gone away while the store was working, so it is tested again
        // after the wait.
        if (stored && fe)
            fe->host().emitEvent(events::query);
    }(m_frontEnd, tone);
}

void FrontEndController::handOverSelection(const QString &selectedText)
{
    if (!m_frontEnd)
        return;
    // A selection of blanks alone counts as empty and hides the pick window; " foo " is sent as
    // "foo".
    const QString text = selectedText.trimmed();
    if (text.isEmpty()) {
        m_frontEnd->host().emitEvent(events::pickHide);
        return;
    }
    m_frontEnd->host().emitEvent(events::pickShow,
                                 QJsonObject{{QStringLiteral("action"), QStringLiteral("copy")},
                                             {QStringLiteral("text"), text},
                                             {QStringLiteral("noFocus"), true}});
}

// Looks beside each dictionary candidate in turn, and the first folder with the page wins: for
// /a/b/words.db it tests /a/b/about.html. The dictionary file itself is not checked for.
QString FrontEndController::aboutPagePath()
{
    for (const QString &db : dictionaryCandidates(QCoreApplication::applicationDirPath())) {
        const QString page = QFileInfo(db).absolutePath() + QStringLiteral("/about.html");
        if (QFileInfo(page).isFile())
            return page;
    }
    return {};
}

bool FrontEndController::openAbout(const QString &anchor)
{
    const QString path = aboutPagePath();
    QUrl url = QUrl::fromLocalFile(path);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    // The path is tested first, so nothing is handed to the desktop when the page was not found.
    return !path.isEmpty() && QDesktopServices::openUrl(url);
}

// Takes the word from the answer's own input, so that word and meaning belong together. A stale
// answer, one that is not a word, or a blank input is refused.
bool FrontEndController::saveWord()
{
    if (!m_frontEnd)
        return false;
    TranslateStore *t = m_frontEnd->translate();
    const QString word = t->answerInput().trimmed();
    if (!t->isWord() || t->answerStale() || word.isEmpty())
        return false;
    m_frontEnd->vocab()->saveAnswer(word, t->remote(), QString(), QString());
    // Tells that the save was asked for, not how it ended.
    return true;
}

} // namespace wl
