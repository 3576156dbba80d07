/*
 * Turns launch at login on and off by writing or deleting one entry file, so the file system holds
 * the on/off state and nothing is cached between calls. enable() checks the executable, has the
 * injected text function build the content and writes it out; the static builders produce such
 * content as a desktop entry or a property list. Both escape the executable path, because each
 * format gives some characters a meaning of their own.
 */
#include "platform/LaunchAtLogin.h"

#include "core/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wl {

LaunchAtLogin::LaunchAtLogin(QString entryFile, QString executable, EntryText text)
    : m_entryFile(std::move(entryFile))
    , m_executable(std::move(executable))
    , m_text(std::move(text))
{
}

Result<void> LaunchAtLogin::enable() const
{
    if (m_executable.isEmpty() || !QFileInfo::exists(m_executable))
        return fail(QStringLiteral("app path does not exist"));
    // exists() resolves a relative path against the current directory, so one can pass the check
    // above; at login that directory may be another.
    if (!QDir::isAbsolutePath(m_executable))
        return fail(QStringLiteral("app path is not absolute path"));
    return writeWholeFile(m_entryFile, m_text(m_executable), true);
}

Result<void> LaunchAtLogin::disable() const
{
    // A missing entry already is the wanted state, so disabling twice succeeds.
    if (!isEnabled())
        return {};
    QFile f(m_entryFile);
    if (!f.remove())
        return fail(f.errorString());
    return {};
}

bool LaunchAtLogin::isEnabled() const
{
    const QFileInfo info(m_entryFile);
    // exists() follows links and is false for a dangling one; the link test lets disable() still
    // find and remove it.
    return info.exists() || info.isSymLink();
}

QString LaunchAtLogin::desktopExecArgument(const QString &argument)
{
    // Quoting rule of the Exec key: inside double quotes, " ` $ and \ take a backslash; "%"
    // is doubled so it is not read as a field code.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Then the escapes of every string value: backslash, newline, tab, carriage return.
    QString value;
    // This pass must come second, since a reader undoes the two in reverse: a $ in the path is \$
    // after quoting and \\$ in the file.
    for (const QChar c : std::as_const(quoted)) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

QByteArray LaunchAtLogin::desktopEntry(const QString &name, const QString &executable)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + name + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + desktopExecArgument(executable) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

QByteArray LaunchAtLogin::launchAgentPlist(const QString &label, const QString &executable)
{
    // A raw ampersand or angle bracket in a label or path would break the XML.
    const auto esc = [](const QString &s) { return s.toHtmlEscaped(); };
    QString text;
    text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    text += QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n");
    text += QStringLiteral("<plist version=\"1.0\">\n<dict>\n");
    text += QStringLiteral("\t<key>Label</key>\n\t<string>") + esc(label) + QStringLiteral("</string>\n");
    text += QStringLiteral("\t<key>ProgramArguments</key>\n\t<array>\n\t\t<string>") + esc(executable)
        + QStringLiteral("</string>\n\t</array>\n");
    text += QStringLiteral("\t<key>RunAtLoad</key>\n\t<true/>\n");
    text += QStringLiteral("</dict>\n</plist>\n");
    return text.toUtf8();
}

} // namespace wl
