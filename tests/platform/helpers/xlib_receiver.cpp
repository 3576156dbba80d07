// A plain Xlib window for the real-X11 tests. It decodes key presses itself
// (XLookupString, keysym to Unicode) and can own PRIMARY. Commands on standard input, one
// answer line each:
//   text              -> "text BASE64"  (UTF-8 of what was typed; Return is a line feed)
//   keys              -> "keys LIST"    (every key press as MODS+KEYSYM-NAME, comma separated)
//   primary BASE64    -> "ok"           (owns PRIMARY with that UTF-8 text)
//   clear             -> "ok"           (forgets what was typed)
//   quit
// Options: --class NAME sets the WM_CLASS class (the instance is its lower case);
// --input-context reads keys as most toolkits do: through an X input method context
// (XFilterEvent, Xutf8LookupString), the keyboard mapping refreshed on every MappingNotify.
// It answers the window manager's _NET_WM_PING, as toolkits do, in turn with the keys before it.
// At start it prints "ready WINDOW-ID" once the window is mapped; the caller gives it the focus.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <clocale>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns each three bytes into four letters of 6 bits, the highest bits first. One or two bytes
// left over are padded with zero bits and "=" up to four letters: "Hi" is 0x48 0x69, so v is
// 0x486900, the letters are numbers 18, 6 and 36, and the result is "SGk=". Empty input gives an
// empty string.
std::string base64(const std::string &in)
{
    static const char *t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // The casts keep a byte of 0x80 or more from becoming a negative number, whose sign bits
        // would spill over the other two bytes.
        const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += t[v >> 18 & 63], out += t[v >> 12 & 63], out += t[v >> 6 & 63], out += t[v & 63];
    }
    if (i + 1 == in.size()) {
        const unsigned v = (unsigned char)in[i] << 16;
        out += t[v >> 18 & 63], out += t[v >> 12 & 63], out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += t[v >> 18 & 63], out += t[v >> 12 & 63], out += t[v >> 6 & 63], out += '=';
    }
    return out;
}

// Gathers 6 bits a letter and writes a byte out as soon as 8 are there. "SGk=" gives 12 bits after
// "G" (one byte out, 4 left) and 10 after "k" (one byte out, 2 left); those last 2 are padding and
// are dropped. Characters outside the alphabet, "=" among them, are skipped.
std::string unbase64(const std::string &in)
{
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : in) {
        const char *t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char *p = std::strchr(t, c);
        // strchr also finds the zero that ends the alphabet, so a zero byte needs a test of its
        // own.
        if (!p || !c)
            continue;
        // Bits already written out are not cleared: they move up and off the top of the unsigned
        // value, and the mask below keeps them out of the next byte.
        v = v << 6 | unsigned(p - t);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(v >> bits & 0xff);
        }
    }
    return out;
}

// Picks the length by the size of the code point, one to four bytes; each byte after the first
// carries 6 bits. 0xe9 becomes c3 a9, and 0x20ac becomes e2 82 ac.
void appendUtf8(std::string &s, unsigned cp)
{
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xc0 | cp >> 6), s += char(0x80 | (cp & 63));
    } else if (cp < 0x10000) {
        s += char(0xe0 | cp >> 12), s += char(0x80 | (cp >> 6 & 63)), s += char(0x80 | (cp & 63));
    } else {
        s += char(0xf0 | cp >> 18), s += char(0x80 | (cp >> 12 & 63)), s += char(0x80 | (cp >> 6 & 63)),
            s += char(0x80 | (cp & 63));
    }
}

// The flush matters because stdout is block buffered on a pipe: without it the caller would wait
// for an answer still held here.
void say(const std::string &s)
{
    std::fputs((s + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

// Sets the window up, then loops: it handles the X events that are there, sleeps until the server
// or standard input has something, and runs the complete command lines. Key presses fill typed and
// keys, which the commands read or clear; primary is what later selection requests are served
// from. One thread does it all, so these need no lock.
int main(int argc, char **argv)
{
    std::string klass = "PlainXlib";
    bool inputContext = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--class" && i + 1 < argc)
            klass = argv[++i];
        else if (std::string(argv[i]) == "--input-context")
            inputContext = true;
    }
    // The locale has to be in place before XOpenIM, which chooses the input method by the locale
    // and its modifiers.
    if (inputContext) {
        std::setlocale(LC_ALL, "C.UTF-8");
        XSetLocaleModifiers("");
    }
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 400, 200, 0, 0, 0xffffff);
    XIC ic = nullptr;
    long imEvents = 0;
    if (inputContext) {
        XIM im = XOpenIM(dpy, nullptr, nullptr, nullptr);
        if (!im)
            return 3;
        ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, win, XNFocusWindow, win,
                       nullptr);
        if (!ic)
            return 4;
        // The input context names the events it needs for itself; they join the window's mask
        // below, or XFilterEvent would not get to see them.
        XGetICValues(ic, XNFilterEvents, &imEvents, nullptr);
        XSetICFocus(ic);
    }
    // Selected before the window is mapped, so that the MapNotify behind "ready" is not missed.
    XSelectInput(dpy, win, KeyPressMask | StructureNotifyMask | imEvents);
    std::string instance = klass;
    for (char &c : instance)
        c = char(std::tolower((unsigned char)c));
    // The hint only points into the two strings, which outlive the XSetClassHint call.
    XClassHint hint{instance.data(), klass.data()};
    XSetClassHint(dpy, win, &hint);
    XStoreName(dpy, win, "Wordlark plain receiver");
    XWMHints wm{};
    wm.flags = InputHint;
    wm.input = True;
    XSetWMHints(dpy, win, &wm);
    const Atom wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    XSetWMProtocols(dpy, win, &ping, 1);
    XMapWindow(dpy, win);
    XFlush(dpy);

    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom targets = XInternAtom(dpy, "TARGETS", False);
    std::string typed, keys, primary;
    bool ready = false;
    std::string pending;

    for (;;) {
        // Empties Xlib's queue before poll: events Xlib has already read from the socket no longer
        // make the descriptor readable. XPending also flushes the requests waiting to be sent.
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            // An event the input method takes for itself must go no further, or a key used for
            // composing would also be logged as an ordinary press.
            if (ic && XFilterEvent(&ev, None))
                continue;
            if (ev.type == MappingNotify) {
                XRefreshKeyboardMapping(&ev.xmapping);
            } else if (ev.type == ClientMessage && ev.xclient.message_type == wmProtocols
                       && Atom(ev.xclient.data.l[0]) == ping) {
                // The answer is the same message sent back with the root window as its window; the
                // masks are those a window manager selects on the root. Being answered from the
                // event queue, it comes after the keys that arrived earlier.
                XEvent pong = ev;
                pong.xclient.window = DefaultRootWindow(dpy);
                XSendEvent(dpy, pong.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &pong);
                XFlush(dpy);
            } else if (ev.type == MapNotify && !ready) {
                ready = true;
                say("ready " + std::to_string(win));
            } else if (ev.type == KeyPress) {
                char buf[64];
                KeySym ks = 0;
                std::string chars; // what the input context made of the key, if one is used
                if (ic) {
                    Status status = 0;
                    const int n = Xutf8LookupString(ic, &ev.xkey, buf, sizeof buf, &ks, &status);
                    // The status tells which results are valid. On any other status buf holds no
                    // text to use, and n may be larger than buf when the text did not fit.
                    if (status == XLookupChars || status == XLookupBoth)
                        chars.assign(buf, size_t(n));
                    if (status != XLookupKeySym && status != XLookupBoth)
                        ks = NoSymbol;
                } else {
                    XLookupString(&ev.xkey, buf, sizeof buf, &ks, nullptr);
                }
                // A modifier pressed alone is not logged; it shows up as a prefix of the key
                // pressed while it is held.
                if (IsModifierKey(ks))
                    continue;
                std::string mods;
                if (ev.xkey.state & ControlMask)
                    mods += "ctrl+";
                if (ev.xkey.state & ShiftMask)
                    mods += "shift+";
                if (ev.xkey.state & Mod1Mask)
                    mods += "alt+";
                const char *name = XKeysymToString(ks);
                if (!keys.empty())
                    keys += ',';
                // Control, Shift and C give "ctrl+shift+C", since the keysym already has Shift
                // applied. A keysym without a name is logged as "?".
                keys += mods + (name ? name : "?");
                // Combinations with Control or Alt count as shortcuts: they stay in the key list
                // but type nothing.
                if (ev.xkey.state & (ControlMask | Mod1Mask))
                    continue;
                // Return, keypad Enter and Tab go to the branches below even with an input
                // context, so both modes record them as the same characters.
                if (ic && ks != XK_Return && ks != XK_KP_Enter && ks != XK_Tab)
                    typed += chars;
                else if (ks == XK_Return || ks == XK_KP_Enter)
                    typed += '\n';
                else if (ks == XK_Tab)
                    typed += '\t';
                else if ((ks >= 0x20 && ks <= 0x7e) || (ks >= 0xa0 && ks <= 0xff))
                    appendUtf8(typed, unsigned(ks));
                else if (ks >= 0x1000100 && ks <= 0x110ffff)
                    appendUtf8(typed, unsigned(ks - 0x1000000));
            } else if (ev.type == SelectionRequest) {
                XSelectionRequestEvent &r = ev.xselectionrequest;
                XSelectionEvent n{};
                n.type = SelectionNotify;
                n.requestor = r.requestor;
                n.selection = r.selection;
                n.target = r.target;
                n.time = r.time;
                // None tells the requestor it was refused, and stays for any target but the two
                // below. The notification goes out either way, so the requestor is not left
                // waiting.
                n.property = None;
                if (r.target == targets) {
                    Atom list[] = {targets, utf8};
                    // Format 32 means an array of longs on the client side, whatever their size,
                    // and Atom is such a type.
                    XChangeProperty(dpy, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<unsigned char *>(list), 2);
                    n.property = r.property;
                } else if (r.target == utf8) {
                    XChangeProperty(dpy, r.requestor, r.property, utf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char *>(primary.data()), int(primary.size()));
                    n.property = r.property;
                }
                XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent *>(&n));
                XFlush(dpy);
            }
        }
        // The X descriptor is there only to wake the poll; its events are read at the top of the
        // loop.
        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {0, POLLIN, 0}};
        poll(fds, 2, 1000);
        // A closed pipe can report POLLHUP without POLLIN; the read then returns 0 and the program
        // ends.
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[4096];
            const ssize_t n = read(0, buf, sizeof buf);
            if (n <= 0)
                return 0;
            pending.append(buf, size_t(n));
            size_t nl;
            // One read may bring several commands or part of one; an unfinished line stays in
            // pending for the next read.
            while ((nl = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                const std::string cmd = line.substr(0, line.find(' '));
                const std::string arg = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
                if (cmd == "text") {
                    say("text " + base64(typed));
                } else if (cmd == "clear") {
                    typed.clear();
                    keys.clear();
                    say("ok");
                } else if (cmd == "keys") {
                    say("keys " + keys);
                } else if (cmd == "primary") {
                    primary = unbase64(arg);
                    // The text is stored before the claim, so a request finds it ready. XSync
                    // waits until the server has handled the claim, so "ok" is not sent ahead of
                    // it.
                    XSetSelectionOwner(dpy, XA_PRIMARY, win, CurrentTime);
                    XSync(dpy, False);
                    say("ok");
                } else if (cmd == "quit") {
                    return 0;
                } else {
                    say("error unknown command");
                }
            }
        }
    }
}
