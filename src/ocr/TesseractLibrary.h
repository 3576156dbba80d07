#pragma once

#include <tesseract/capi.h>

#include <QString>

namespace wl {

// The Tesseract library, loaded when text is first read. Linking it would map it at start,
// with libcurl, libarchive and the OpenMP runtime it depends on, in every process that links
// this code base (the app, wordlark-cli), used or not: a few MiB of resident memory that
// most sessions never need. The entry points below are its C interface, resolved once.
// Thread: any; loaded once (std::call_once) and kept for the process.
struct TesseractLibrary {
    decltype(&::TessVersion) version;
    decltype(&::TessBaseAPICreate) create;
    decltype(&::TessBaseAPIDelete) destroy;
    decltype(&::TessBaseAPIInit2) init;
    decltype(&::TessBaseAPISetPageSegMode) setPageSegMode;
    decltype(&::TessBaseAPISetVariable) setVariable;
    decltype(&::TessBaseAPISetImage) setImage;
    decltype(&::TessBaseAPISetSourceResolution) setSourceResolution;
    decltype(&::TessBaseAPIRecognize) recognize;
    decltype(&::TessBaseAPIGetUTF8Text) utf8Text;
    decltype(&::TessDeleteText) deleteText;
    decltype(&::TessBaseAPIMeanTextConf) meanTextConf;
    decltype(&::TessBaseAPIAllWordConfidences) allWordConfidences;
    decltype(&::TessDeleteIntArray) deleteIntArray;
    decltype(&::TessBaseAPIClear) clear;
    // The OpenMP runtime's dynamic thread count (see OcrEngine), when the library uses one.
    void (*setDynamicThreads)(int) = nullptr;

    // The library, or null with `why` set when it cannot be loaded.
    static const TesseractLibrary *get(QString *why = nullptr);
};

} // namespace wl
