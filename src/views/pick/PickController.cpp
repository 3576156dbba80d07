#include "PickController.h"

#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/LookupResult.h"
#include "assistant/diff/TextDiff.h"
#include "bridge/Graphemes.h"
#include "engine/QueryText.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>
#include <QTimer>

#include <optional>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

namespace wl {

namespace {

QList<WordExplain> explainsOf(const QJsonObject &remote)
{
    return LookupResult(remote).explains;
}

QStringList translationsOf(const QJsonObject &remote)
{
    return LookupResult(remote).translations;
}

QVariantMap run(const QString &text, bool added)
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("added"), added}};
}

// What the failure line says when "截图取词" read nothing.
QString screenTextProblem(const QJsonObject &answer)
{
    const QString kind = answer.value(QStringLiteral("kind")).toString();
    if (answer.value(QStringLiteral("status")).toString() == QLatin1String("read"))
        return QStringLiteral("截图中未识别到文字");
    if (kind == QLatin1String("needs_x11"))
        return QStringLiteral("截图取词需要 X11 会话，当前的 Wayland 会话暂不支持截屏");
    if (kind == QLatin1String("too_small"))
        return QStringLiteral("选区太小，容不下文字");
    if (kind == QLatin1String("too_large"))
        return QStringLiteral("选区太大，请框选更小的区域");
    if (kind == QLatin1String("uniform"))
        return QStringLiteral("选区中没有文字");
    if (kind == QLatin1String("no_model"))
        return QStringLiteral("未安装文字识别模型：") + answer.value(QStringLiteral("message")).toString();
    return QStringLiteral("截图取词失败：") + answer.value(QStringLiteral("message")).toString();
}

} // namespace

PickController::PickController(QObject *parent)
    : QObject(parent)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(fadeMs);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        if (m_frontEnd && !m_isShow)
            m_frontEnd->global()->hidePickWindow();
    });
    m_editTimer.setSingleShot(true);
    m_editTimer.setInterval(editPauseMs);
    connect(&m_editTimer, &QTimer::timeout, this, [this] {
        if (m_frontEnd && m_isShow && !m_source.trimmed().isEmpty())
            requeryFlow();
    });
}

QObject *PickController::frontEnd() const
{
    return m_frontEnd.data();
}

void PickController::setFrontEnd(QObject *object)
{
    auto *fe = qobject_cast<FrontEnd *>(object);
    if (!fe || m_frontEnd)
        return;
    m_frontEnd = fe;
    connect(&fe->host(), &HostChannel::eventReceived, this, &PickController::onEvent);
    PickStore *pick = fe->pick();
    for (auto signal : {&PickStore::loadingUpdated, &PickStore::remoteUpdated, &PickStore::modelUpdated,
                        &PickStore::isZHUpdated, &PickStore::streamTextUpdated})
        connect(pick, signal, this, &PickController::bodyUpdated);
    connect(this, &PickController::trustedUpdated, this, &PickController::bodyUpdated);
    connect(this, &PickController::emptyUpdated, this, &PickController::bodyUpdated);
    connect(this, &PickController::sourceUpdated, this, &PickController::bodyUpdated);
    // Once the window is fully built (the next turn of the event loop), not inside its creation.
    QMetaObject::invokeMethod(this, &PickController::start, Qt::QueuedConnection);
    Q_EMIT frontEndChanged();
    Q_EMIT bodyUpdated();
}

void PickController::start()
{
    if (m_frontEnd)
        m_frontEnd->host().invoke(QStringLiteral("init_spotlight_pick"), {}); // not awaited
}

void PickController::onEvent(const QString &name, const QJsonValue &payload)
{
    if (name == events::pickShow)
        showFlow(payload);
    else if (name == events::pickHide)
        setIsShow(false);
}

QString PickController::body() const
{
    if (!m_trusted)
        return QStringLiteral("permission");
    if (m_empty)
        return QStringLiteral("empty");
    if (!m_frontEnd)
        return QStringLiteral("loading");
    const PickStore *pick = m_frontEnd->pick();
    if (!pick->loading() && !explainsOf(pick->remote()).isEmpty())
        return QStringLiteral("explanations");
    if (!translationsOf(pick->remote()).isEmpty())
        return QStringLiteral("result");
    if (pick->loading() && !pick->streamText().isEmpty())
        return QStringLiteral("result");
    if (pick->loading())
        return QStringLiteral("loading");
    return QStringLiteral("failure");
}

QVariantList PickController::resultRuns() const
{
    QVariantList out;
    if (!m_frontEnd)
        return out;
    const PickStore *pick = m_frontEnd->pick();
    const QStringList translations = translationsOf(pick->remote());
    if (translations.isEmpty()) {
        // Streaming: the text so far, plain; a polish's changes are marked once it is whole.
        if (pick->loading() && !pick->streamText().isEmpty())
            out.append(run(pick->streamText(), false));
        return out;
    }
    const QString joined = translations.join(QLatin1Char('\n'));
    if (pick->model() != QLatin1String("polish")) {
        out.append(run(joined, false));
        return out;
    }
    const DiffKey key{m_source, joined, pick->isZH()};
    if (m_diffStarted && m_diffFor == key && m_diffReady)
        return m_diffRuns;
    if (!m_diffStarted || !(m_diffFor == key))
        startDiff(key);
    out.append(run(joined, false)); // plain until the marks are in
    return out;
}

void PickController::startDiff(const DiffKey &key) const
{
    m_diffFor = key;
    m_diffStarted = true;
    auto *self = const_cast<PickController *>(this);
    self->m_diffReady = false;
    self->m_diffRuns.clear();
    // A long text takes a while even with the diff's bound: never on the UI thread. The
    // answer comes back through the application object, which outlives the controller.
    QThreadPool::globalInstance()->start([key, back = QPointer<PickController>(self)] {
        const DiffSegments segments =
            key.byCharacter ? diffChars(key.source, key.result) : diffWords(key.source, key.result);
        QVariantList runs;
        for (const DiffSegment &s : segments)
            if (!s.removed)
                runs.append(run(s.value, s.added));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [back, key, runs = std::move(runs)]() mutable {
                if (back)
                    back->diffDone(key, std::move(runs));
            },
            Qt::QueuedConnection);
    });
}

void PickController::diffDone(const DiffKey &key, QVariantList runs)
{
    if (!(m_diffFor == key))
        return; // the text changed meanwhile: another diff is on its way
    m_diffRuns = std::move(runs);
    m_diffReady = true;
    Q_EMIT bodyUpdated();
    if (m_isShow)
        Q_EMIT resizeRequested();
}

bool PickController::actionsShown() const
{
    return m_frontEnd && m_trusted && !m_frontEnd->pick()->loading()
        && explainsOf(m_frontEnd->pick()->remote()).isEmpty();
}

QCoro::Task<void> PickController::showFlow(QJsonValue payload)
{
    QPointer<PickController> self(this);
    QPointer<FrontEnd> fe = m_frontEnd;
    if (!fe)
        co_return;
    const quint64 flow = ++m_flows;
    const QJsonObject p = payload.toObject();
    const QString action = p.value(QStringLiteral("action")).toString();
    const bool noFocus = p.value(QStringLiteral("noFocus")).toBool();
    PickStore *pick = fe->pick();

    // "截图取词": the user picks a region first; the pop-up shows only once it has been read.
    QJsonObject screenText;
    if (action == QLatin1String("ocr")) {
        const Result<QJsonValue> answer = co_await fe->host().invoke(QStringLiteral("read_screen_text"), {});
        if (!self || !fe)
            co_return;
        if (!answer)
            screenText = {{QStringLiteral("status"), QStringLiteral("failed")},
                          {QStringLiteral("kind"), QStringLiteral("failed")},
                          {QStringLiteral("message"), answer.error()}};
        else
            screenText = answer->toObject();
        if (screenText.value(QStringLiteral("status")).toString() == QLatin1String("cancelled"))
            co_return; // nothing is left on screen
    }

    // 1. Smallest size.
    pick->resize(0, 0);
    // 2. This window's copy of the settings, read afresh. Started now and awaited only before
    // the lookup, so the window shows and the capture runs while it reads, yet the lookup
    // goes to the service, engine and tone stored at this moment. (A failed read keeps the
    // values this window already holds.)
    QCoro::Task<Result<void>> settingsRead = fe->setting()->load();
    m_editTimer.stop();
    setFromScreen(action == QLatin1String("ocr"));
    // 3.
    pick->setModel(action == QLatin1String("polish") ? QStringLiteral("polish") : QStringLiteral("translation"));
    setMini(action == QLatin1String("copy"));
    // 4.
    setIsShow(true);
    setTrusted(true);
    pick->start();
    pick->setLoading(true);
    // 5, 6.
    QString looked;
    QString capturedApp; // "" for a text from the launcher, or when unknown
    ServiceResult<void> lookup;
    QString mine; // the lookup's token
    if (action == QLatin1String("ocr")) {
        setEmpty(false);
        looked = servicePart(screenText.value(QStringLiteral("text")).toString());
        const QString status = screenText.value(QStringLiteral("status")).toString();
        if (status != QLatin1String("read") || looked.trimmed().isEmpty()) {
            // The failure line says why; the pop-up takes the keyboard so Enter closes it.
            setSource(QString());
            setError(screenTextProblem(screenText));
        } else {
            setSource(looked);
            co_await std::move(settingsRead);
            if (!self || !fe)
                co_return;
            QCoro::Task<ServiceResult<void>> asked = pick->query(looked);
            mine = pick->uuid();
            lookup = co_await std::move(asked);
        }
    } else if (action == QLatin1String("copy")) {
        setEmpty(false);
        looked = servicePart(p.value(QStringLiteral("text")).toString());
        co_await std::move(settingsRead);
        if (!self || !fe)
            co_return;
        QCoro::Task<ServiceResult<void>> asked = pick->query(looked);
        mine = pick->uuid();
        lookup = co_await std::move(asked);
    } else {
        const Result<QJsonValue> captured = co_await fe->host().invoke(QStringLiteral("copy"), {});
        if (!self || !fe)
            co_return;
        // Where the text came from, asked while that application is still the active one;
        // read once the lookup is done (it goes along when a word is saved).
        std::optional<QCoro::Task<Result<QJsonValue>>> appAsked;
        if (captured && !captured->toString().isEmpty())
            appAsked.emplace(fe->host().invoke(QStringLiteral("frontmost_app"), {}));
        if (!captured)
            setTrusted(false);
        looked = servicePart(captured ? captured->toString() : QString());
        setError(QStringLiteral("文本") + looked);
        if (!looked.isEmpty()) {
            setSource(looked);
            setEmpty(false);
            co_await std::move(settingsRead);
            if (!self || !fe)
                co_return;
            QCoro::Task<ServiceResult<void>> asked = pick->query(looked);
            mine = pick->uuid();
            lookup = co_await std::move(asked);
        } else {
            setEmpty(true);
        }
        if (appAsked) {
            const Result<QJsonValue> app = co_await std::move(*appAsked);
            if (!self || !fe)
                co_return;
            capturedApp = app ? app->toString() : QString();
        }
    }
    if (!self || !fe)
        co_return;
    // A newer lookup (another show, a mode switch) has given this one up: it owns the window.
    if (!mine.isEmpty() && pick->uuid() != mine)
        co_return;
    if (!lookup)
        setError(QStringLiteral("文本: ") + looked + QStringLiteral(", err: ") + lookup.error().message());
    noteAnswer(looked, bool(lookup));
    m_app = capturedApp;
    // 7. Only the newest flow: an older one ending must not end the wait for a newer lookup
    // (the body would show the failure line while that lookup still runs).
    if (flow == m_flows)
        pick->setLoading(false);
    // 8.
    if (!noFocus)
        QTimer::singleShot(focusDelayMs, this, [this] { focusStep(); });
    // 9.
    Q_EMIT resizeRequested();
}

QString PickController::servicePart(const QString &text)
{
    const qsizetype length = graphemePrefixLength(text, kMaxQueryLength);
    setCut(length < text.size());
    return text.left(length);
}

void PickController::setCut(bool v)
{
    if (m_cut == v)
        return;
    m_cut = v;
    Q_EMIT cutUpdated();
}

QCoro::Task<void> PickController::modeFlow(QString mode)
{
    QPointer<PickController> self(this);
    QPointer<FrontEnd> fe = m_frontEnd;
    if (!fe)
        co_return;
    const quint64 flow = ++m_flows;
    PickStore *pick = fe->pick();
    pick->setModel(mode);
    pick->start();
    pick->setLoading(true);
    if (!m_source.isEmpty()) {
        setEmpty(false);
        const QString looked = m_source;
        QCoro::Task<ServiceResult<void>> asked = pick->query(looked);
        const QString mine = pick->uuid();
        const ServiceResult<void> lookup = co_await std::move(asked);
        if (!self || !fe)
            co_return;
        // Given up for a newer lookup, which owns the window now.
        if (pick->uuid() != mine)
            co_return;
        if (!lookup)
            setError(QStringLiteral("文本: ") + looked + QStringLiteral(", err: ") + lookup.error().message());
        noteAnswer(looked, bool(lookup));
    } else {
        setEmpty(true);
    }
    Q_EMIT resizeRequested();
    co_await focusStep();
    if (!self || !fe)
        co_return;
    if (flow == m_flows)
        pick->setLoading(false);
}

QCoro::Task<void> PickController::requeryFlow()
{
    // As the mode switch, but the keyboard stays where the user is typing.
    QPointer<PickController> self(this);
    QPointer<FrontEnd> fe = m_frontEnd;
    if (!fe)
        co_return;
    const quint64 flow = ++m_flows;
    PickStore *pick = fe->pick();
    pick->start();
    pick->setLoading(true);
    const QString looked = servicePart(m_source);
    const ServiceResult<void> lookup = co_await pick->query(looked);
    if (!self || !fe)
        co_return;
    if (!lookup)
        setError(QStringLiteral("文本: ") + looked + QStringLiteral(", err: ") + lookup.error().message());
    if (flow == m_flows)
        pick->setLoading(false);
    Q_EMIT resizeRequested();
}

void PickController::editSource(const QString &text)
{
    if (!m_fromScreen || text == m_source)
        return;
    setSource(text);
    m_editTimer.start();
}

QCoro::Task<void> PickController::focusStep()
{
    QPointer<PickController> self(this);
    QPointer<FrontEnd> fe = m_frontEnd;
    if (!fe)
        co_return;
    const Result<void> focused = co_await fe->global()->focusPickWindow();
    if (!self || !focused)
        co_return;
    Q_EMIT focusResultRequested();
}

void PickController::switchMode(const QString &mode)
{
    if (mode != QLatin1String("translation") && mode != QLatin1String("polish"))
        return;
    modeFlow(mode);
}

void PickController::copyResult(const QVariant &text)
{
    if (!m_frontEnd || text.isNull() || !text.isValid())
        return;
    copyFlow(text.toString());
}

QCoro::Task<void> PickController::copyFlow(QString text)
{
    QPointer<FrontEnd> fe = m_frontEnd;
    const Result<void> copied = co_await fe->global()->copy(text, true, false);
    if (!fe || !copied)
        co_return;
    fe->host().emitEvent(events::pickHide);
}

void PickController::pasteResult(const QVariant &text)
{
    if (m_frontEnd)
        pasteFlow(text);
}

QCoro::Task<void> PickController::pasteFlow(QVariant text)
{
    QPointer<PickController> self(this);
    QPointer<FrontEnd> fe = m_frontEnd;
    // Enter while the answer still streams in: what is on screen is half an answer. Unless the
    // user has edited it, wait for the whole answer and type that (nothing when it fails).
    PickStore *pick = fe->pick();
    if (pick->loading() && !pick->streamText().isEmpty() && text.isValid() && !text.isNull()) {
        const QString shown = text.toString().trimmed();
        if (pick->streamText().trimmed().startsWith(shown)) {
            if (m_pasteWaiting)
                co_return; // Enter again while waiting: one paste is enough
            m_pasteWaiting = true;
            co_await qCoro(pick, &PickStore::queryEnded);
            if (!self || !fe)
                co_return;
            m_pasteWaiting = false;
            const QStringList translations = translationsOf(fe->pick()->remote());
            text = translations.isEmpty() ? QVariant() : QVariant(translations.join(QLatin1Char('\n')));
        }
    }
    const Result<void> blurred = co_await fe->global()->blurPickWindow();
    if (!fe || !blurred)
        co_return;
    fe->host().emitEvent(events::pickHide);
    if (text.isNull() || !text.isValid())
        co_return;
    fe->host().invoke(QStringLiteral("paste"), QJsonObject{{QStringLiteral("text"), text.toString()}});
}

void PickController::focusGained()
{
    m_hasFocus = true;
    if (m_isShow)
        m_focusedThisShow = true;
}

void PickController::focusLost()
{
    m_hasFocus = false;
    if (!m_focusedThisShow)
        return;
    m_focusedThisShow = false;
    if (m_frontEnd && m_isShow && !m_pinned)
        m_frontEnd->host().emitEvent(events::pickHide);
}

void PickController::pressedInside()
{
    if (m_frontEnd && m_isShow && !m_hasFocus && !m_takingFocus)
        takeKeyboard();
}

QCoro::Task<void> PickController::takeKeyboard()
{
    QPointer<PickController> self(this);
    QPointer<FrontEnd> fe = m_frontEnd;
    m_takingFocus = true;
    co_await fe->global()->focusPickWindow();
    if (self)
        m_takingFocus = false;
}

void PickController::openSettings()
{
    if (m_frontEnd)
        m_frontEnd->host().invoke(QStringLiteral("open_accessibility"), {}); // not awaited
}

QCoro::Task<void> PickController::showWindowFlow()
{
    QPointer<FrontEnd> fe = m_frontEnd;
    if (fe)
        co_await fe->global()->showPickWindow();
}

void PickController::setIsShow(bool v)
{
    if (m_isShow == v)
        return;
    m_isShow = v;
    m_focusedThisShow = false;
    if (v) {
        m_hideTimer.stop();
        // A notice of the last pop-up ("已复制" after Esc) does not greet the new one.
        if (m_frontEnd && m_frontEnd->global()->notificationShown())
            m_frontEnd->global()->notify(false, m_frontEnd->global()->notificationText());
        showWindowFlow();
    } else {
        m_hideTimer.start();
    }
    Q_EMIT isShowUpdated();
}

void PickController::setSource(const QString &v)
{
    if (m_source == v)
        return;
    m_source = v;
    Q_EMIT sourceUpdated();
}

void PickController::setTrusted(bool v)
{
    if (m_trusted == v)
        return;
    m_trusted = v;
    Q_EMIT trustedUpdated();
}

void PickController::setPinned(bool v)
{
    if (m_pinned == v)
        return;
    m_pinned = v;
    Q_EMIT pinnedUpdated();
}

void PickController::setEmpty(bool v)
{
    if (m_empty == v)
        return;
    m_empty = v;
    Q_EMIT emptyUpdated();
}

void PickController::setMini(bool v)
{
    if (m_mini == v)
        return;
    m_mini = v;
    Q_EMIT miniUpdated();
}

void PickController::setFromScreen(bool v)
{
    if (m_fromScreen == v)
        return;
    m_fromScreen = v;
    Q_EMIT fromScreenUpdated();
}

void PickController::setError(const QString &v)
{
    if (m_error == v)
        return;
    m_error = v;
    Q_EMIT errorUpdated();
}

QString PickController::wordOfCapture(const QString &captured)
{
    QString w = captured.trimmed();
    auto loose = [](QChar c) { return c.isSpace() || c.isPunct() || c.isSymbol(); };
    while (!w.isEmpty() && loose(w.front()))
        w.remove(0, 1);
    while (!w.isEmpty() && loose(w.back()))
        w.chop(1);
    return w;
}

void PickController::noteAnswer(const QString &captured, bool answered)
{
    if (!m_frontEnd)
        return;
    const bool word = answered && m_frontEnd->pick()->isWord();
    m_captured = word ? captured.trimmed() : QString();
    m_word = word ? wordOfCapture(captured) : QString();
    if (m_word.isEmpty())
        m_captured.clear();
    m_frontEnd->vocab()->setCurrentWord(m_word);
    if (!m_word.isEmpty())
        m_frontEnd->vocab()->recordLookup(m_word, QStringLiteral("pick"));
}

bool PickController::saveWord()
{
    if (!m_frontEnd || m_word.isEmpty() || !m_frontEnd->pick()->isWord())
        return false;
    const QString context = m_captured.size() > m_word.size() ? m_captured : QString();
    m_frontEnd->vocab()->saveAnswer(m_word, m_frontEnd->pick()->remote(), context, m_app);
    return true;
}

} // namespace wl
