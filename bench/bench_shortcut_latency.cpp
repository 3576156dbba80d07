// Time from the launcher shortcut's key press to the launcher window being on screen, with the
// real application on a real X server (run it under tests/support/with-x11.sh):
//   tests/support/with-x11.sh build/bench/bench_shortcut_latency [rounds [PROGRAM]]
// (PROGRAM, default the built app, lets an older build be measured beside this one.)
// The key press is synthesised with XTest by this separate client; "on screen" is the launcher
// window viewable (mapped with its frame); "painted" is the panel read back from the screen's
// pixels with its content (white inside, the navigation bar's text drawn). Each round hides the
// launcher again with the same shortcut. Prints min / median / p95 / max in milliseconds.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct X {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;

    xcb_atom_t atom(const char *name)
    {
        auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    QByteArray title(xcb_window_t w)
    {
        auto *r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        QByteArray out;
        if (r)
            out = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        return out;
    }

    long pid(xcb_window_t w)
    {
        auto *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        long p = 0;
        if (r && xcb_get_property_value_length(r) == 4)
            p = *static_cast<const uint32_t *>(xcb_get_property_value(r));
        std::free(r);
        return p;
    }

    // Depth-first search for a window with this title and owner.
    xcb_window_t find(xcb_window_t under, const QByteArray &wanted, long owner)
    {
        auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, under), nullptr);
        if (!tree)
            return 0;
        const xcb_window_t *kids = xcb_query_tree_children(tree);
        xcb_window_t hit = 0;
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !hit; ++i) {
            if (title(kids[i]) == wanted && pid(kids[i]) == owner)
                hit = kids[i];
            else
                hit = find(kids[i], wanted, owner);
        }
        std::free(tree);
        return hit;
    }

    bool viewable(xcb_window_t w)
    {
        auto *a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return v;
    }

    xcb_keycode_t keycode(xcb_keysym_t sym)
    {
        xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, sym);
        const xcb_keycode_t k = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(syms);
        return k;
    }

    void key(xcb_keycode_t k, bool press)
    {
        xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }
};

// Whether the launcher `w` shows its panel with content on screen: white inside the panel
// (15 px margin) and dark text pixels in its navigation bar.
bool painted(X &x, xcb_window_t w)
{
    auto *t = xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, w, x.root, 0, 0), nullptr);
    auto *g = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, w), nullptr);
    bool ok = false;
    if (t && g && g->width > 100 && g->height > 60) {
        const int width = g->width, height = 40;
        auto *img = xcb_get_image_reply(x.c,
                                        xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.root, t->dst_x,
                                                      int16_t(t->dst_y + 15), uint16_t(width), uint16_t(height), ~0u),
                                        nullptr);
        if (img && xcb_get_image_data_length(img) >= width * height * 4) {
            const auto *px = reinterpret_cast<const uint32_t *>(xcb_get_image_data(img));
            const bool white = (px[5 * width + width - 60] & 0xffffff) == 0xffffff;
            int darkPixels = 0;
            for (int y = 3; y < height; ++y)
                for (int xx = 20; xx < width - 20; ++xx) {
                    const uint32_t p = px[y * width + xx];
                    darkPixels += ((p >> 16 & 0xff) < 0x80 && (p >> 8 & 0xff) < 0x80 && (p & 0xff) < 0x80) ? 1 : 0;
                }
            ok = white && darkPixels >= 40;
        }
        std::free(img);
    }
    std::free(t);
    std::free(g);
    return ok;
}

bool waitPainted(X &x, xcb_window_t w, int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
        if (x.viewable(w) && painted(x, w))
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Waits until `w` is viewable (or not), up to `ms`; returns whether it happened.
bool waitViewable(X &x, xcb_window_t w, bool want, int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
        // Block on the structure events of the window, then confirm with the map state.
        while (xcb_generic_event_t *ev = xcb_poll_for_event(x.c))
            std::free(ev);
        if (x.viewable(w) == want)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X server with a window manager: run under tests/support/with-x11.sh\n");
        return 1;
    }
    X x;
    int screen = 0;
    x.c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(x.c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x.c));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    x.root = it.data->root;

    QTemporaryDir home;
    QProcess wordlark;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    wordlark.setProcessEnvironment(env);
    wordlark.setProcessChannelMode(QProcess::ForwardedChannels);
    wordlark.start(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark"),
                   {});
    if (!wordlark.waitForStarted()) {
        std::fprintf(stderr, "cannot start wordlark\n");
        return 1;
    }

    // The launcher's default shortcut, Ctrl+Alt+Space.
    const xcb_keycode_t space = x.keycode(0x20), control = x.keycode(0xffe3), alt = x.keycode(0xffe9);
    const auto press = [&] {
        x.key(control, true);
        x.key(alt, true);
        x.key(space, true);
        x.key(space, false);
        x.key(alt, false);
        x.key(control, false);
        xcb_flush(x.c);
    };

    // Ready when the launcher window exists and the shortcut opens it (it is registered a
    // moment after start-up); that first opening is not measured.
    xcb_window_t launcher = 0;
    const auto ready = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < ready && !launcher) {
        launcher = x.find(x.root, "translator-app", wordlark.processId());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool up = false;
    while (launcher && !up && Clock::now() < ready) {
        press();
        up = waitViewable(x, launcher, true, 1000);
    }
    if (!up) {
        std::fprintf(stderr, "wordlark did not come up (launcher window or shortcut missing)\n");
        wordlark.kill();
        return 1;
    }
    press();
    waitViewable(x, launcher, false, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::vector<double> ms, paintedMs;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        press();
        if (!waitViewable(x, launcher, true, 5000)) {
            std::fprintf(stderr, "round %d: the launcher did not appear\n", i);
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!waitPainted(x, launcher, 5000)) {
            std::fprintf(stderr, "round %d: the launcher's panel was not painted\n", i);
            break;
        }
        paintedMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        press();
        if (!waitViewable(x, launcher, false, 5000)) {
            std::fprintf(stderr, "round %d: the launcher did not hide\n", i);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    wordlark.kill();
    wordlark.waitForFinished(3000);
    if (ms.empty() || paintedMs.empty())
        return 1;
    const auto report = [](const char *what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const auto at = [&v](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))]; };
        std::printf("shortcut press -> %s, %zu rounds: min %.1f ms, median %.1f ms, p95 %.1f ms, max %.1f ms\n", what,
                    v.size(), v.front(), at(0.5), at(0.95), v.back());
    };
    report("launcher on screen", ms);
    report("panel painted with content", paintedMs);
    return 0;
}
