// libcurl, loaded when the process first calls it.
//
// The programs do not link libcurl: this file defines the libcurl entry points the code base
// calls, and the first call of any of them loads libcurl.so.4 (with its TLS, SSH, LDAP …
// libraries) and calls through to it. A desktop session that never makes an HTTP request
// (the dictionary answers in process) thus never maps those libraries, about 7 MiB of
// resident memory. A new libcurl function used anywhere fails to link until it is added
// here.
//
// Thread: any; the library is loaded once (std::call_once) and stays for the process.
// A libcurl that cannot be loaded is a broken installation (the package depends on it): the
// process ends with a message naming the library, as the dynamic loader would have done at
// start-up.

// The definitions below would otherwise be taken for the header's type-checking macros.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Every libcurl function called in the code base, resolved from the loaded library.
struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_free) free;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_header) easy_header;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_strerror) url_strerror;
};

[[noreturn]] void cannotLoad(const char *what)
{
    std::fprintf(stderr, "wordlark: cannot load libcurl.so.4: %s\n", what ? what : "unknown error");
    std::abort();
}

template <typename F>
void resolve(void *lib, F &slot, const char *name)
{
    slot = reinterpret_cast<F>(dlsym(lib, name));
    if (!slot)
        cannotLoad(dlerror());
}

const CurlApi &api()
{
    static CurlApi a;
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept open for the life of the process.
        void *lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            cannotLoad(dlerror());
        resolve(lib, a.global_init, "curl_global_init");
        resolve(lib, a.free, "curl_free");
        resolve(lib, a.slist_append, "curl_slist_append");
        resolve(lib, a.slist_free_all, "curl_slist_free_all");
        resolve(lib, a.easy_init, "curl_easy_init");
        resolve(lib, a.easy_setopt, "curl_easy_setopt");
        resolve(lib, a.easy_getinfo, "curl_easy_getinfo");
        resolve(lib, a.easy_perform, "curl_easy_perform");
        resolve(lib, a.easy_cleanup, "curl_easy_cleanup");
        resolve(lib, a.easy_strerror, "curl_easy_strerror");
        resolve(lib, a.easy_header, "curl_easy_header");
        resolve(lib, a.multi_init, "curl_multi_init");
        resolve(lib, a.multi_add_handle, "curl_multi_add_handle");
        resolve(lib, a.multi_remove_handle, "curl_multi_remove_handle");
        resolve(lib, a.multi_perform, "curl_multi_perform");
        resolve(lib, a.multi_poll, "curl_multi_poll");
        resolve(lib, a.multi_wakeup, "curl_multi_wakeup");
        resolve(lib, a.multi_info_read, "curl_multi_info_read");
        resolve(lib, a.multi_cleanup, "curl_multi_cleanup");
        resolve(lib, a.url, "curl_url");
        resolve(lib, a.url_set, "curl_url_set");
        resolve(lib, a.url_get, "curl_url_get");
        resolve(lib, a.url_cleanup, "curl_url_cleanup");
        resolve(lib, a.url_strerror, "curl_url_strerror");
        // Once per process, before any other call (thread-safe since libcurl 7.84).
        a.global_init(CURL_GLOBAL_DEFAULT);
    });
    return a;
}

} // namespace

// Hidden: a program never exports these, so libcurl's calls to its own functions can never
// land here instead.
#pragma GCC visibility push(hidden)
extern "C" {

// The library is initialised on loading; a later call is counted by libcurl and harmless.
CURLcode curl_global_init(long flags)
{
    return api().global_init(flags);
}

void curl_free(void *p)
{
    api().free(p);
}

curl_slist *curl_slist_append(curl_slist *list, const char *text)
{
    return api().slist_append(list, text);
}

void curl_slist_free_all(curl_slist *list)
{
    if (list) // nothing to free needs no library
        api().slist_free_all(list);
}

CURL *curl_easy_init()
{
    return api().easy_init();
}

// One argument follows the option; its type is given by the option's number range, as
// libcurl itself reads it.
CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    va_list args;
    va_start(args, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        rc = api().easy_setopt(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        rc = api().easy_setopt(curl, option, va_arg(args, void *));
    else if (option < CURLOPTTYPE_OFF_T)
        rc = api().easy_setopt(curl, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        rc = api().easy_setopt(curl, option, va_arg(args, curl_off_t));
    else
        rc = api().easy_setopt(curl, option, va_arg(args, void *));
    va_end(args);
    return rc;
}

// Every piece of information is written through the one pointer that follows.
CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    va_list args;
    va_start(args, info);
    void *out = va_arg(args, void *);
    va_end(args);
    return api().easy_getinfo(curl, info, out);
}

CURLcode curl_easy_perform(CURL *curl)
{
    return api().easy_perform(curl);
}

void curl_easy_cleanup(CURL *curl)
{
    if (curl)
        api().easy_cleanup(curl);
}

const char *curl_easy_strerror(CURLcode code)
{
    return api().easy_strerror(code);
}

CURLHcode curl_easy_header(CURL *easy, const char *name, size_t index, unsigned int origin, int request,
                           curl_header **hout)
{
    return api().easy_header(easy, name, index, origin, request, hout);
}

CURLM *curl_multi_init()
{
    return api().multi_init();
}

CURLMcode curl_multi_add_handle(CURLM *multi, CURL *easy)
{
    return api().multi_add_handle(multi, easy);
}

CURLMcode curl_multi_remove_handle(CURLM *multi, CURL *easy)
{
    return api().multi_remove_handle(multi, easy);
}

CURLMcode curl_multi_perform(CURLM *multi, int *running)
{
    return api().multi_perform(multi, running);
}

CURLMcode curl_multi_poll(CURLM *multi, curl_waitfd extra[], unsigned int count, int timeoutMs, int *ready)
{
    return api().multi_poll(multi, extra, count, timeoutMs, ready);
}

CURLMcode curl_multi_wakeup(CURLM *multi)
{
    return api().multi_wakeup(multi);
}

CURLMsg *curl_multi_info_read(CURLM *multi, int *queued)
{
    return api().multi_info_read(multi, queued);
}

CURLMcode curl_multi_cleanup(CURLM *multi)
{
    return api().multi_cleanup(multi);
}

CURLU *curl_url()
{
    return api().url();
}

CURLUcode curl_url_set(CURLU *url, CURLUPart part, const char *content, unsigned int flags)
{
    return api().url_set(url, part, content, flags);
}

CURLUcode curl_url_get(CURLU *url, CURLUPart part, char **content, unsigned int flags)
{
    return api().url_get(url, part, content, flags);
}

void curl_url_cleanup(CURLU *url)
{
    if (url)
        api().url_cleanup(url);
}

const char *curl_url_strerror(CURLUcode code)
{
    return api().url_strerror(code);
}

} // extern "C"
#pragma GCC visibility pop
