#include "PickController.h"

#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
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

// What the failure line says when "截图取词" read nothing.
QString screenTextProblem(const QJsonObject &answer)
{
    const QString kind = answer.value(QStringLiteral("kind")).toString();
    if (answer.value(QStringLiteral("status")).toString() == QLatin1String("read"))
        return QStringLiteral("截图中未识别到文字");
    if (kind == QLatin1String("needs_x11"))
        return QStringLiteral(
            "此桌面既不提供 wlr-screencopy 截屏，也没有桌面门户的截图接口：截图取词需要其中之一，或 X11 会话");
    if (kind == QLatin1String("needs_xwayland"))
        return QStringLiteral("截图取词的选区需要 Xwayland：本次运行没有 X 连接，无法在屏幕上框选");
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
    // The notice that a result was not typed goes by itself unless the user took the window.
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(noticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        if (m_frontEnd && m_isShow && m_pasteProblem && !m_hasFocus && !m_pinned)
            m_frontEnd->host().emitEvent(events::pickHide);
    });
    // The result area's runs follow whatever the body follows.
    connect(this, &PickController::bodyUpdated, this, [this] { m_resultRuns.setRows(currentRuns()); });
    m_editTimer.setSingleShot(true);
    m_editTimer.setInterval(editPauseMs);
    connect(&m_editTimer, &QTimer::timeout, this, [this] {
        if (m_frontEnd && m_isShow && !m_source.value().trimmed().isEmpty())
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

PickController::Body PickController::body() const
{
    if (m_pasteProblem)
        return Body::NotTyped;
    if (!m_trusted)
        return Body::Permission;
    if (m_empty)
        return Body::Empty;
    if (!m_frontEnd)
        return Body::Loading;
    const PickStore *pick = m_frontEnd->pick();
    if (!pick->loading() && !pick->explains().isEmpty())
        return Body::Explanations;
    if (!pick->translations().isEmpty())
        return Body::Result;
    if (pick->loading() && !pick->streamText().isEmpty())
        return Body::Result;
    if (pick->loading())
        return Body::Loading;
    return Body::Failure;
}

QList<ResultRun> PickController::currentRuns()
{
    QList<ResultRun> out;
    if (!m_frontEnd)
        return out;
    const PickStore *pick = m_frontEnd->pick();
    const QStringList translations = pick->translations();
    if (translations.isEmpty()) {
        // Streaming: the text so far, plain; a polish's changes are marked once it is whole.
        if (pick->loading() && !pick->streamText().isEmpty())
            out.append({pick->streamText(), false});
        return out;
    }
    const QString joined = translations.join(QLatin1Char('\n'));
    if (pick->model() != QLatin1String("polish")) {
        out.append({joined, false});
        return out;
    }
    const DiffKey key{m_source.value(), joined, pick->isZH()};
    if (m_diffStarted && m_diffFor == key && m_diffReady)
        return m_diffRuns;
    if (!m_diffStarted || !(m_diffFor == key))
        startDiff(key);
    out.append({joined, false}); // plain until the marks are in
    return out;
}

void PickController::startDiff(const DiffKey &key)
{
    m_diffFor = key;
    m_diffStarted = true;
    m_diffReady = false;
    m_diffRuns.clear();
    // A long text takes a while even with the diff's bound: never on the UI thread. The
    // answer comes back through the application object, which outlives the controller.
    QThreadPool::globalInstance()->start([key, back = QPointer<PickController>(this)] {
        const DiffSegments segments =
            key.byCharacter ? diffChars(key.source, key.result) : diffWords(key.source, key.result);
        QList<ResultRun> runs;
        for (const DiffSegment &s : segments)
            if (!s.removed)
                runs.append({s.value, s.added});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [back, key, runs = std::move(runs)]() mutable {
                if (back)
                    back->diffDone(key, std::move(runs));
            },
            Qt::QueuedConnection);
    });
}

void PickController::diffDone(const DiffKey &key, QList<ResultRun> runs)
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
    return m_frontEnd && m_trusted && !m_frontEnd->pick()->loading() && m_frontEnd->pick()->explains().isEmpty();
}

QCoro::Task<void> PickController::showFlow(QJsonValue payload)
{
    QPointer<PickController> self(this);
    QPointer<FrontEnd> fe = m_frontEnd;
    if (!fe)
        co_return;
    const quint64 flow = ++m_flows;
    clearPasteProblem();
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
    m_fromScreen = action == QLatin1String("ocr");
    // 3.
    pick->setModel(action == QLatin1String("polish") ? QStringLiteral("polish") : QStringLiteral("translation"));
    m_mini = action == QLatin1String("copy");
    // 4.
    setIsShow(true);
    m_trusted = true;
    pick->start();
    pick->setLoading(true);
    // 5, 6.
    QString looked;
    QString capturedApp; // "" for a text from the launcher, or when unknown
    ServiceResult<void> lookup;
    QString mine; // the lookup's token
    if (action == QLatin1String("ocr")) {
        m_empty = false;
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
        m_empty = false;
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
            m_trusted = false;
        looked = servicePart(captured ? captured->toString() : QString());
        setError(QStringLiteral("文本") + looked);
        if (!looked.isEmpty()) {
            setSource(looked);
            m_empty = false;
            co_await std::move(settingsRead);
            if (!self || !fe)
                co_return;
            QCoro::Task<ServiceResult<void>> asked = pick->query(looked);
            mine = pick->uuid();
            lookup = co_await std::move(asked);
        } else {
            m_empty = true;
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
    m_cut = length < text.size();
    return text.left(length);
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
    if (!m_source.value().isEmpty()) {
        m_empty = false;
        const QString looked = m_source.value();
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
        m_empty = true;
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
    const QString looked = servicePart(m_source.value());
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
    if (!m_fromScreen || text == m_source.value())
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
            const QStringList translations = fe->pick()->translations();
            text = translations.isEmpty() ? QVariant() : QVariant(translations.join(QLatin1Char('\n')));
        }
    }
    const Result<void> blurred = co_await fe->global()->blurPickWindow();
    if (!fe || !blurred)
        co_return;
    fe->host().emitEvent(events::pickHide);
    if (text.isNull() || !text.isValid())
        co_return;
    const QString typed = text.toString();
    clearPasteProblem(); // a notice of an earlier text does not outlast this one
    const QJsonObject args{{QStringLiteral("text"), typed}};
    const Result<QJsonValue> pasted = co_await fe->host().invoke(QStringLiteral("paste"), args);
    if (!self || !fe || pasted)
        co_return;
    // Not typed (no way reaches the window, or typing failed): the text goes on the clipboard
    // and the pop-up comes back, without the keyboard, to say so; the user pastes it.
    notTyped(typed, pasted.error());
}

void PickController::notTyped(const QString &text, const QString &why)
{
    if (!m_frontEnd)
        return;
    const Result<void> copied = m_frontEnd->host().writeClipboard(text);
    m_frontEnd->host().log(QStringLiteral("paste: not typed (%1); %2")
                               .arg(why,
                                    copied ? QStringLiteral("left on the clipboard for the user to paste")
                                           : QStringLiteral("nor put on the clipboard: ") + copied.error()));
    PasteProblem problem;
    problem.noWay = why.startsWith(QLatin1String(noTypingWayKind));
    problem.reason = problem.noWay ? QString() : why;
    problem.copied = bool(copied);
    problem.copyError = copied ? QString() : copied.error();
    m_pasteProblem = problem;
    Q_EMIT pasteProblemUpdated();
    Q_EMIT bodyUpdated();
    setIsShow(true);
    m_noticeTimer.start();
    Q_EMIT resizeRequested();
}

QString PickController::pasteProblemText() const
{
    if (!m_pasteProblem)
        return {};
    return m_pasteProblem->noWay ? QStringLiteral("no_way") : QStringLiteral("failed");
}

QString PickController::pasteProblemReason() const
{
    return m_pasteProblem ? m_pasteProblem->reason : QString();
}

bool PickController::pasteProblemCopied() const
{
    return m_pasteProblem && m_pasteProblem->copied;
}

QString PickController::pasteCopyError() const
{
    return m_pasteProblem ? m_pasteProblem->copyError : QString();
}

void PickController::clearPasteProblem()
{
    m_noticeTimer.stop();
    if (!m_pasteProblem)
        return;
    m_pasteProblem.reset();
    Q_EMIT pasteProblemUpdated();
    Q_EMIT bodyUpdated();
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

void PickController::togglePinned()
{
    m_pinned = !m_pinned;
    Q_EMIT pinnedUpdated();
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
