#pragma once

#include "core/Result.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace wl {

class HostChannel;

// The `setting` store: the user's settings of one front end, read from and written through
// to the host's settings store (file ".settings"), plus launch at login.
//
// Conventions shared by every store of the front end (global, setting, translate, pick):
//  - Each state field is a Q_PROPERTY named exactly as the field (`toneStyle`, `input`,
//    `inputChanged`, ...). Its getter has the field's name, its setter is `set` + the name
//    with a capital first letter (`setToneStyle`, `setInputChanged`), and its notify signal
//    is the name + "Updated" (`toneStyleUpdated`, `inputUpdated`, `inputChangedUpdated`).
//    "Updated" rather than "Changed" keeps names like `inputChanged` free for fields.
//    A setter emits its signal only when the value really changes.
//  - Named operations keep their names. Operations that await steps are coroutines returning
//    QCoro::Task<Result<...>>: they stop at the first failing step and hand back its error.
//  - Stores live on the front end's (UI) thread and are not thread-safe.
//
// The global-shortcut operations (`init` and the three shortcut switches) are not here; they
// build on this store and its three shortcut fields from the shortcut code.
class SettingStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoLaunch READ autoLaunch WRITE setAutoLaunch NOTIFY autoLaunchUpdated)
    Q_PROPERTY(bool sketchStyle READ sketchStyle WRITE setSketchStyle NOTIFY sketchStyleUpdated)
    Q_PROPERTY(QString toneStyle READ toneStyle WRITE setToneStyle NOTIFY toneStyleUpdated)
    Q_PROPERTY(bool defaultUseAI READ defaultUseAI WRITE setDefaultUseAI NOTIFY defaultUseAIUpdated)
    Q_PROPERTY(
        QString translateShortcut READ translateShortcut WRITE setTranslateShortcut NOTIFY translateShortcutUpdated)
    Q_PROPERTY(QString pickTranslateShortcut READ pickTranslateShortcut WRITE setPickTranslateShortcut NOTIFY
                   pickTranslateShortcutUpdated)
    Q_PROPERTY(
        QString pickPolishShortcut READ pickPolishShortcut WRITE setPickPolishShortcut NOTIFY pickPolishShortcutUpdated)
    // "截图取词": pick a region of the screen and read the text in it.
    Q_PROPERTY(QString pickOcrShortcut READ pickOcrShortcut WRITE setPickOcrShortcut NOTIFY pickOcrShortcutUpdated)
    Q_PROPERTY(bool proxyEnabled READ proxyEnabled WRITE setProxyEnabled NOTIFY proxyEnabledUpdated)
    Q_PROPERTY(QString proxyURL READ proxyURL WRITE setProxyURL NOTIFY proxyURLUpdated)
    // Base URL of the lookup service chosen by the user ("setting.service.url"); empty: the
    // application's built-in service.
    Q_PROPERTY(QString serviceURL READ serviceURL WRITE setServiceURL NOTIFY serviceURLUpdated)
    // Address template of the external online dictionary ("setting.dictionary.url", "{word}"
    // stands for the text); empty: the built-in default. Read from the settings file only.
    Q_PROPERTY(QString dictionaryURL READ dictionaryURL WRITE setDictionaryURL NOTIFY dictionaryURLUpdated)

public:
    // The settings file, as the host's store path.
    static inline const QString storePath = QStringLiteral(".settings");

    // Keys in the settings file.
    static inline const QString sketchStyleKey = QStringLiteral("setting.sketch_style");
    static inline const QString toneStyleKey = QStringLiteral("setting.tone_style");
    static inline const QString defaultUseAIKey = QStringLiteral("setting.default_use_ai");
    static inline const QString translateShortcutKey = QStringLiteral("setting.translate_shortcut");
    static inline const QString pickTranslateShortcutKey = QStringLiteral("setting.pick_translate_shortcut");
    static inline const QString pickPolishShortcutKey = QStringLiteral("setting.pick_polish_shortcut");
    static inline const QString pickOcrShortcutKey = QStringLiteral("setting.pick_ocr_shortcut");
    static inline const QString proxyEnabledKey = QStringLiteral("setting.proxy.enabled");
    static inline const QString proxyURLKey = QStringLiteral("setting.proxy.url");
    static inline const QString serviceURLKey = QStringLiteral("setting.service.url");
    static inline const QString dictionaryURLKey = QStringLiteral("setting.dictionary.url");

    // Values `load` gives a missing, empty or false entry.
    static inline const QString defaultToneStyle = QStringLiteral("concise");
    // The shortcuts' first accelerators. On Linux Shift+Control+C and Shift+Control+V are
    // copy and paste in every terminal, so the defaults there use Control+Alt instead.
#if defined(Q_OS_MACOS)
    static inline const QString defaultTranslateShortcut = QStringLiteral("Shift+CommandOrControl+Space");
    static inline const QString defaultPickTranslateShortcut = QStringLiteral("Shift+CommandOrControl+C");
    static inline const QString defaultPickPolishShortcut = QStringLiteral("Shift+CommandOrControl+V");
    static inline const QString defaultPickOcrShortcut = QStringLiteral("Shift+CommandOrControl+X");
#else
    static inline const QString defaultTranslateShortcut = QStringLiteral("Control+Alt+Space");
    static inline const QString defaultPickTranslateShortcut = QStringLiteral("Control+Alt+C");
    static inline const QString defaultPickPolishShortcut = QStringLiteral("Control+Alt+V");
    static inline const QString defaultPickOcrShortcut = QStringLiteral("Control+Alt+X");
#endif

    // `host` must outlive the store.
    explicit SettingStore(HostChannel &host, QObject *parent = nullptr);

    HostChannel &host() const
    {
        return m_host;
    }

    bool autoLaunch() const
    {
        return m_autoLaunch;
    }
    bool sketchStyle() const
    {
        return m_sketchStyle;
    }
    QString toneStyle() const
    {
        return m_toneStyle;
    }
    bool defaultUseAI() const
    {
        return m_defaultUseAI;
    }
    QString translateShortcut() const
    {
        return m_translateShortcut;
    }
    QString pickTranslateShortcut() const
    {
        return m_pickTranslateShortcut;
    }
    QString pickPolishShortcut() const
    {
        return m_pickPolishShortcut;
    }
    QString pickOcrShortcut() const
    {
        return m_pickOcrShortcut;
    }
    bool proxyEnabled() const
    {
        return m_proxyEnabled;
    }
    QString proxyURL() const
    {
        return m_proxyURL;
    }
    QString serviceURL() const
    {
        return m_serviceURL;
    }
    QString dictionaryURL() const
    {
        return m_dictionaryURL;
    }

    void setAutoLaunch(bool v);
    void setSketchStyle(bool v);
    void setToneStyle(const QString &v);
    void setDefaultUseAI(bool v);
    void setTranslateShortcut(const QString &v);
    void setPickTranslateShortcut(const QString &v);
    void setPickPolishShortcut(const QString &v);
    void setPickOcrShortcut(const QString &v);
    void setProxyEnabled(bool v);
    void setProxyURL(const QString &v);
    void setServiceURL(const QString &v);
    void setDictionaryURL(const QString &v);

    // Fills every field: `autoLaunch` from the host, then one file read per field in the
    // order sketchStyle, toneStyle, defaultUseAI, translateShortcut, pickTranslateShortcut,
    // pickPolishShortcut, proxyEnabled, proxyURL (then serviceURL, dictionaryURL, pickOcrShortcut). All are
    // asked for at once and applied in that order; the first failing one ends the load, fields
    // before it keep their new values, those after it their old ones.
    QCoro::Task<Result<void>> load();

    // Store the value under its key, then save. The field itself is left alone (the caller
    // has set it already).
    QCoro::Task<Result<void>> switchSketchStyle(bool value);
    QCoro::Task<Result<void>> switchDefaultUseAI(bool value);
    // Store, save, and only then set `toneStyle`: after a failure the field is unchanged.
    QCoro::Task<Result<void>> switchToneStyle(QString tone);
    // Launch at login on or off; the settings file is not touched.
    QCoro::Task<Result<void>> switchAutoLaunch(bool value);
    // Set the field first, then store and save: the field keeps the new value on failure.
    QCoro::Task<Result<void>> switchProxyEnabled(bool value);
    QCoro::Task<Result<void>> saveProxyURL(QString text);

    // One settings-file step for other operations on this store: store `value` under `key`,
    // then save the file.
    QCoro::Task<Result<void>> storeAndSave(QString key, QJsonValue value);

Q_SIGNALS:
    void autoLaunchUpdated();
    void sketchStyleUpdated();
    void toneStyleUpdated();
    void defaultUseAIUpdated();
    void translateShortcutUpdated();
    void pickTranslateShortcutUpdated();
    void pickPolishShortcutUpdated();
    void pickOcrShortcutUpdated();
    void proxyEnabledUpdated();
    void proxyURLUpdated();
    void serviceURLUpdated();
    void dictionaryURLUpdated();

private:
    HostChannel &m_host;
    bool m_autoLaunch = true;
    bool m_sketchStyle = false;
    QString m_toneStyle = defaultToneStyle;
    bool m_defaultUseAI = false;
    QString m_translateShortcut = QStringLiteral("");
    QString m_pickTranslateShortcut = QStringLiteral("");
    QString m_pickPolishShortcut; // no value before load
    QString m_pickOcrShortcut;    // no value before load
    bool m_proxyEnabled = false;
    QString m_proxyURL = QStringLiteral("");
    QString m_serviceURL;
    QString m_dictionaryURL;
};

} // namespace wl
