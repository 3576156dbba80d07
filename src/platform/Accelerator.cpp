/*
 * Converts shortcut text to an Accelerator and back, and names its key as a keysym. parse() splits
 * the text at plus signs and tries each token first as a modifier, then through canonicalKey();
 * success means exactly one key and any combination of modifier bits. Because the accepted
 * spellings are reduced to one canonical key name, toString(), keysymName(), equality and hashing
 * need not know them.
 */
#include "platform/Accelerator.h"

#include <QHash>
#include <QList>

namespace wl {

namespace {

// One spelling and the bit it sets. Several rows share a bit, so equivalent names merge:
// "Ctrl+Control+C" sets Control once.
struct ModifierName {
    const char *name;
    unsigned bit;
};

// Lower-case names. Control stands in for Command wherever the notation says "or".
constexpr ModifierName kModifiers[] = {
    {"shift", Accelerator::Shift},
    {"control", Accelerator::Control},
    {"ctrl", Accelerator::Control},
    {"commandorcontrol", Accelerator::Control},
    {"commandorctrl", Accelerator::Control},
    {"cmdorctrl", Accelerator::Control},
    {"cmdorcontrol", Accelerator::Control},
    {"alt", Accelerator::Alt},
    {"option", Accelerator::Alt},
    {"super", Accelerator::Super},
    {"meta", Accelerator::Super},
    {"command", Accelerator::Super},
    {"cmd", Accelerator::Super},
};

// Named keys, lower-case spelling → canonical name.
const QHash<QString, QString> &namedKeys()
{
    // Built on the first call and shared afterwards. The spellings must be lower case, because
    // canonicalKey() lowers the token before the lookup; an upper-case entry would never match.
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> k;
        const auto add = [&k](std::initializer_list<const char *> spellings, const char *canonical) {
            for (const char *s : spellings)
                k.insert(QString::fromLatin1(s), QString::fromLatin1(canonical));
        };
        add({"space", " "}, "Space");
        add({"enter", "return"}, "Enter");
        add({"tab"}, "Tab");
        add({"escape", "esc"}, "Escape");
        add({"backspace"}, "Backspace");
        add({"delete", "del"}, "Delete");
        add({"insert"}, "Insert");
        add({"home"}, "Home");
        add({"end"}, "End");
        add({"pageup"}, "PageUp");
        add({"pagedown"}, "PageDown");
        add({"up", "arrowup"}, "Up");
        add({"down", "arrowdown"}, "Down");
        add({"left", "arrowleft"}, "Left");
        add({"right", "arrowright"}, "Right");
        // The sign itself gets here only when parse() meets a plus with no text pending, as in
        // "Shift++".
        add({"plus", "+"}, "Plus");
        add({"minus", "-"}, "Minus");
        add({"equal", "="}, "Equal");
        add({"comma", ","}, "Comma");
        add({"period", "."}, "Period");
        add({"slash", "/"}, "Slash");
        add({"backslash", "\\"}, "Backslash");
        add({"semicolon", ";"}, "Semicolon");
        add({"quote", "'"}, "Quote");
        add({"backquote", "`"}, "Backquote");
        add({"bracketleft", "["}, "BracketLeft");
        add({"bracketright", "]"}, "BracketRight");
        return k;
    }();
    return keys;
}

// Canonical key name for one token, or an empty string when it is no key.
QString canonicalKey(const QString &token)
{
    const QString lower = token.toLower();
    // The table comes first because signs such as "," are single characters, which the next branch
    // would refuse.
    if (auto it = namedKeys().constFind(lower); it != namedKeys().constEnd())
        return *it;
    // QChar counts letters and digits of other scripts too, so the limit of 128 keeps the result
    // to A-Z and 0-9; "é" is no key.
    if (token.size() == 1) {
        const QChar c = token.at(0);
        if (c.isDigit() && c.unicode() < 128)
            return QString(c);
        if (c.isLetter() && c.unicode() < 128)
            return QString(c.toUpper());
        return {};
    }
    // Key codes as the W3C names them: KeyA, Digit1.
    if (lower.size() == 4 && lower.startsWith(QLatin1String("key")) && lower.at(3).isLetter()
        && lower.at(3).unicode() < 128)
        return QString(lower.at(3).toUpper());
    // "Digit7" yields the same name as "7", so both spellings compare equal.
    if (lower.size() == 6 && lower.startsWith(QLatin1String("digit")) && lower.at(5).isDigit())
        return QString(lower.at(5));
    if (lower.size() >= 2 && lower.size() <= 3 && lower.at(0) == QLatin1Char('f')) {
        bool ok = false;
        const int n = lower.mid(1).toInt(&ok);
        // The leading-zero test refuses "F05", which toInt() would read as 5. "F25" is out of
        // range and falls through to the empty result.
        if (ok && n >= 1 && n <= 24 && !lower.mid(1).startsWith(QLatin1Char('0')))
            return QStringLiteral("F%1").arg(n);
    }
    return {};
}

} // namespace

Result<Accelerator> Accelerator::parse(QStringView text)
{
    const QString whole = text.trimmed().toString();
    if (whole.isEmpty())
        return fail(QStringLiteral("empty accelerator"));

    // Split on "+", but a "+" that is the last token's own text ("Shift++") is the Plus key.
    QStringList tokens;
    QString current;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const QChar c = whole.at(i);
        // A plus separates only when text is pending. In "Shift++" the first one stores "Shift"
        // and the second becomes the text "+". In "Ctrl++A" the second plus joins the A, and "+A"
        // is then refused as unknown.
        if (c == QLatin1Char('+') && !current.trimmed().isEmpty()) {
            tokens << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // Stored even when empty, so that a trailing separator as in "Shift+" is reported below and
    // not ignored.
    tokens << current.trimmed();

    Accelerator acc;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &token = tokens.at(i);
        // Only the last token can be empty, since the loop above stores a token only when it has
        // text.
        if (token.isEmpty())
            return fail(QStringLiteral("accelerator \"%1\" has an empty part").arg(whole));
        const QString lower = token.toLower();
        bool isModifier = false;
        for (const ModifierName &m : kModifiers) {
            if (lower == QLatin1String(m.name)) {
                // Setting a bit twice changes nothing, so a repeated modifier is accepted, unlike
                // a repeated key.
                acc.modifiers |= m.bit;
                isModifier = true;
                break;
            }
        }
        if (isModifier)
            continue;
        const QString key = canonicalKey(token);
        if (key.isEmpty())
            return fail(QStringLiteral("accelerator \"%1\": unknown key or modifier \"%2\"").arg(whole, token));
        // Modifiers and the key may come in any order, so "Space+Shift" is accepted, but a second
        // key is refused even when it equals the first, as in "A+A".
        if (!acc.key.isEmpty())
            return fail(QStringLiteral("accelerator \"%1\" names more than one key").arg(whole));
        acc.key = key;
    }
    // Reached by text made of modifiers alone, such as "Shift+Control".
    if (acc.key.isEmpty())
        return fail(QStringLiteral("accelerator \"%1\" has no key").arg(whole));
    return acc;
}

QString Accelerator::toString() const
{
    // The order comes from the tests below and not from the parsed text: "alt+ctrl+c" becomes
    // "Control+Alt+C". The plus key is written as the word "Plus", so the text can be parsed
    // again.
    QStringList parts;
    if (modifiers & Shift)
        parts << QStringLiteral("Shift");
    if (modifiers & Control)
        parts << QStringLiteral("Control");
    if (modifiers & Alt)
        parts << QStringLiteral("Alt");
    if (modifiers & Super)
        parts << QStringLiteral("Super");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

// Covers the key alone; a caller that needs the modifiers has to add them from the bits.
QString Accelerator::keysymName() const
{
    // Where the keysym's name is not the key's own.
    static const QHash<QString, QString> names = {
        {QStringLiteral("Space"), QStringLiteral("space")},
        {QStringLiteral("Enter"), QStringLiteral("Return")},
        {QStringLiteral("Backspace"), QStringLiteral("BackSpace")},
        {QStringLiteral("PageUp"), QStringLiteral("Prior")},
        {QStringLiteral("PageDown"), QStringLiteral("Next")},
        {QStringLiteral("Plus"), QStringLiteral("plus")},
        {QStringLiteral("Minus"), QStringLiteral("minus")},
        {QStringLiteral("Equal"), QStringLiteral("equal")},
        {QStringLiteral("Comma"), QStringLiteral("comma")},
        {QStringLiteral("Period"), QStringLiteral("period")},
        {QStringLiteral("Slash"), QStringLiteral("slash")},
        {QStringLiteral("Backslash"), QStringLiteral("backslash")},
        {QStringLiteral("Semicolon"), QStringLiteral("semicolon")},
        {QStringLiteral("Quote"), QStringLiteral("apostrophe")},
        {QStringLiteral("Backquote"), QStringLiteral("grave")},
        {QStringLiteral("BracketLeft"), QStringLiteral("bracketleft")},
        {QStringLiteral("BracketRight"), QStringLiteral("bracketright")},
    };
    // Looked up by canonical name, so a key renamed in namedKeys() must be renamed in this table
    // too, or its own name would be returned as the keysym.
    if (const auto it = names.constFind(key); it != names.constEnd())
        return *it;
    // A letter's upper-case keysym would need Shift; digits, F1–F24, Tab, Escape, Delete,
    // Insert, Home, End and the arrows are their own names.
    if (key.size() == 1 && key.at(0).isLetter())
        return key.toLower();
    return key;
}

// Mixes the same two fields that operator== compares, so equal accelerators get equal hashes, as
// QHash requires. A field added to the comparison may be left out here, but one hashed here must
// also be compared.
size_t qHash(const Accelerator &a, size_t seed) noexcept
{
    return qHashMulti(seed, a.modifiers, a.key);
}

} // namespace wl
