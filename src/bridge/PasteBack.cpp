/*
 * Splits a text into clusters and hands them to the key typer, after replacing line breaks when
 * the focused window is a listed terminal. The window is asked for once, before typing starts, so
 * a focus change during typing does not alter the text.
 */
#include "bridge/PasteBack.h"

#include "bridge/Graphemes.h"
#include "platform/KeyTyper.h"
#include "platform/SelectionBackend.h"

#include <QSet>

namespace wl {

PasteBack::PasteBack(KeyTyper &typer, SelectionBackend *windows)
    : m_typer(typer)
    , m_windows(windows)
{
}

bool PasteBack::isTerminalWindowClass(const QString &name)
{
    // Built on the first call and reused; C++ runs this initialisation once even when several
    // threads arrive together.
    static const QSet<QString> terminals{
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("org.gnome.terminal"),
        QStringLiteral("konsole"),
        QStringLiteral("org.kde.konsole"),
        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("rxvt-unicode"),
        QStringLiteral("urxvtc"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
    };
    // The whole name must match after trimming and lower-casing: "XTerm" is found, "xterm-custom"
    // is not. New entries in the set must therefore be lower case.
    return terminals.contains(name.trimmed().toLower());
}

QString PasteBack::lineBreaksAsSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += u' ';
            // Skipping the LF makes CR LF one break: "a\r\nb" gives "a b", while "a\n\nb" gives
            // two spaces. The bound check covers a CR that ends the text.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

Result<void> PasteBack::paste(const QString &text)
{
    QString typed = text;
    if (m_windows && (text.contains(u'\n') || text.contains(u'\r'))) {
        // Asked only when it matters; a window that cannot be named is typed into as it is.
        const Result<QString> app = m_windows->frontmostApplication();
        if (app && isTerminalWindowClass(*app))
            typed = lineBreaksAsSpaces(text);
    }
    const QStringList clusters = splitGraphemes(typed);
    if (clusters.isEmpty())
        return {};
    return m_typer.typeClusters(clusters);
}

} // namespace wl
