/*
 * Opens the Tesseract shared library at run time and fills a table of function pointers from it.
 * `load` does the work and `get` runs it once per process, handing out the same table, or null
 * with the reason when the library or a required function is missing. A failed load is remembered
 * too, so installing the library takes effect only in a new process.
 */
#include "ocr/TesseractLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace wl {

namespace {

// The library of Tesseract 5 (Debian's libtesseract5).
constexpr const char *libraryName = "libtesseract.so.5";

struct Loaded {
    TesseractLibrary api{};
    bool ok = false;
    QString why;
};

// The slot's own type gives the untyped address from dlsym its signature. Only the first missing
// name is kept in `why`.
template <class F>
bool resolve(void *handle, F &slot, const char *name, QString *why)
{
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (!slot && why->isEmpty())
        *why = QStringLiteral("%1 has no %2").arg(QLatin1String(libraryName), QLatin1String(name));
    return slot != nullptr;
}

Loaded load()
{
    Loaded l;
    // RTLD_NOW makes unresolved functions fail here instead of in the middle of a reading. The
    // handle is not closed on any path, because the pointers are valid only while the library
    // stays mapped.
    void *handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Fetched once into a variable: dlerror clears its message when called, so a second call
        // would return null.
        const char *error = dlerror();
        l.why = QStringLiteral("the text recognition library %1 is not installed (%2)")
                    .arg(QLatin1String(libraryName), QString::fromLocal8Bit(error ? error : "not found"));
        return l;
    }
    TesseractLibrary &a = l.api;
    bool ok = true;
    ok &= resolve(handle, a.version, "TessVersion", &l.why);
    ok &= resolve(handle, a.create, "TessBaseAPICreate", &l.why);
    ok &= resolve(handle, a.destroy, "TessBaseAPIDelete", &l.why);
    ok &= resolve(handle, a.init, "TessBaseAPIInit2", &l.why);
    ok &= resolve(handle, a.setPageSegMode, "TessBaseAPISetPageSegMode", &l.why);
    ok &= resolve(handle, a.setVariable, "TessBaseAPISetVariable", &l.why);
    ok &= resolve(handle, a.setImage, "TessBaseAPISetImage", &l.why);
    ok &= resolve(handle, a.setSourceResolution, "TessBaseAPISetSourceResolution", &l.why);
    ok &= resolve(handle, a.recognize, "TessBaseAPIRecognize", &l.why);
    ok &= resolve(handle, a.utf8Text, "TessBaseAPIGetUTF8Text", &l.why);
    ok &= resolve(handle, a.deleteText, "TessDeleteText", &l.why);
    ok &= resolve(handle, a.meanTextConf, "TessBaseAPIMeanTextConf", &l.why);
    ok &= resolve(handle, a.allWordConfidences, "TessBaseAPIAllWordConfidences", &l.why);
    ok &= resolve(handle, a.deleteIntArray, "TessDeleteIntArray", &l.why);
    ok &= resolve(handle, a.clear, "TessBaseAPIClear", &l.why);
    // Loaded with the library when it was built with OpenMP; absent otherwise.
    a.setDynamicThreads = reinterpret_cast<void (*)(int)>(dlsym(handle, "omp_set_dynamic"));
    // `setDynamicThreads` has no part in `ok`; it can be null in a usable table, so callers test
    // it first.
    l.ok = ok;
    return l;
}

} // namespace

const TesseractLibrary *TesseractLibrary::get(QString *why)
{
    // Never destroyed: the engine's models call into it up to the very end of the process.
    static std::once_flag once;
    // Threads arriving during the load wait in call_once, then see the finished object, which is
    // only read from there on.
    static Loaded *loaded = nullptr;
    std::call_once(once, [] { loaded = new Loaded(load()); });
    if (!loaded->ok) {
        if (why)
            *why = loaded->why;
        return nullptr;
    }
    return &loaded->api;
}

} // namespace wl
