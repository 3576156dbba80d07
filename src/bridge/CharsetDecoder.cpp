/*
 * Decodes a response body to a QString with ICU converters. decode() picks a converter name from
 * the body's first bytes or, through charsetOf() and icuName(), from the header, then open() makes
 * the converter and convert() runs the body through it. Each failure has a fallback: a name ICU
 * does not open gives way to UTF-8, and any other ICU error to Qt's own UTF-8 decoding, so the
 * caller always gets text and no error.
 */
#include "bridge/CharsetDecoder.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>

namespace wl {

namespace {

struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Every undecodable sequence becomes one U+FFFD, whatever the converter's own
// substitution character is.
void substituteReplacementChar(const void *, UConverterToUnicodeArgs *args, const char *, int32_t,
                               UConverterCallbackReason reason, UErrorCode *err)
{
    // The reasons are ordered: unassigned, illegal and irregular input come first, and the later
    // ones are only notices about the converter.
    if (reason > UCNV_IRREGULAR)
        return; // reset, close, clone: nothing to write
    // ICU calls this with the decoding error already in err. Clearing it tells the converter to go
    // on, and the write below would do nothing while it was still set.
    static const UChar replacement = 0xFFFD;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

// Labels that name a subset of what servers actually send under them.
QByteArray icuName(QByteArray label)
{
    // The tables below are compared byte for byte, so " GB2312 " has to become "gb2312" first.
    label = label.trimmed().toLower();
    if (label.isEmpty())
        return QByteArrayLiteral("UTF-8");
    static const char *const gbFamily[] = {"gbk",      "gb2312",  "x-gbk",     "gb_2312",        "gb_2312-80",
                                           "csgb2312", "chinese", "iso-ir-58", "csiso58gb231280"};
    for (const char *name : gbFamily) {
        if (label == name)
            return QByteArrayLiteral("GB18030");
    }
    // The two sets differ in 0x80 to 0x9F: byte 0x93 is a control character in ISO-8859-1 but an
    // opening curly quote in windows-1252.
    static const char *const latin1Family[] = {"iso-8859-1", "iso8859-1",  "latin1", "l1",    "us-ascii",
                                               "ascii",      "iso_8859-1", "cp819",  "ibm819"};
    for (const char *name : latin1Family) {
        if (label == name)
            return QByteArrayLiteral("windows-1252");
    }
    return label;
}

Converter open(const QByteArray &name)
{
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open(name.constData(), &err));
    // U_FAILURE is false for ICU's warnings, so a converter opened with a warning is kept.
    if (U_FAILURE(err))
        return nullptr;
    return c;
}

QString convert(UConverter *conv, QByteArrayView bytes)
{
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv, substituteReplacementChar, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return QString::fromUtf8(bytes);

    QString out;
    out.resize(bytes.size() + 16);
    const char *src = bytes.data();
    const char *srcEnd = src + bytes.size();
    qsizetype written = 0;
    // ICU advances src and keeps pending output in the converter, so each round resumes where the
    // last one stopped. The destination is recomputed from written because resize() may move the
    // buffer. Ten bytes start with 26 units, then 52 after an overflow.
    for (;;) {
        auto *dest = reinterpret_cast<UChar *>(out.data()) + written;
        UChar *const destStart = dest;
        UChar *destEnd = reinterpret_cast<UChar *>(out.data()) + out.size();
        err = U_ZERO_ERROR;
        ucnv_toUnicode(conv, &dest, destEnd, &src, srcEnd, nullptr, true, &err);
        written += dest - destStart;
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        break;
    }
    if (U_FAILURE(err))
        return QString::fromUtf8(bytes);
    out.truncate(written);
    return out;
}

} // namespace

QByteArray CharsetDecoder::charsetOf(QByteArrayView contentType)
{
    // type/subtype *( ";" name "=" ( token / quoted-string ) )
    qsizetype i = contentType.indexOf(';');
    while (i >= 0 && i < contentType.size()) {
        ++i; // past ';'
        // A quoted value is read up to its closing quote, so its semicolons do not split it: in
        // text/html; x="a;b"; charset=l1 the search for the next parameter starts after b. The
        // first charset parameter wins.
        const qsizetype eq = contentType.indexOf('=', i);
        if (eq < 0)
            return {};
        const QByteArray name = contentType.sliced(i, eq - i).trimmed().toByteArray().toLower();
        qsizetype v = eq + 1;
        while (v < contentType.size() && (contentType[v] == ' ' || contentType[v] == '\t'))
            ++v;
        QByteArray value;
        qsizetype next;
        if (v < contentType.size() && contentType[v] == '"') {
            qsizetype k = v + 1;
            while (k < contentType.size() && contentType[k] != '"') {
                if (contentType[k] == '\\' && k + 1 < contentType.size())
                    ++k;
                value += contentType[k];
                ++k;
            }
            next = contentType.indexOf(';', k);
        } else {
            next = contentType.indexOf(';', v);
            value = contentType.sliced(v, (next < 0 ? contentType.size() : next) - v).trimmed().toByteArray();
        }
        if (name == "charset")
            return value;
        i = next;
    }
    return {};
}

QString CharsetDecoder::decode(QByteArrayView body, QByteArrayView contentType)
{
    QByteArray name;
    if (body.startsWith("\xEF\xBB\xBF")) {
        name = QByteArrayLiteral("UTF-8");
        body = body.sliced(3);
    } else if (body.startsWith("\xFF\xFE")) {
        name = QByteArrayLiteral("UTF-16LE");
        body = body.sliced(2);
    } else if (body.startsWith("\xFE\xFF")) {
        name = QByteArrayLiteral("UTF-16BE");
        body = body.sliced(2);
    } else {
        name = icuName(charsetOf(contentType));
    }

    Converter conv = open(name);
    if (!conv)
        conv = open(QByteArrayLiteral("UTF-8"));
    if (!conv)
        return QString::fromUtf8(body);
    return convert(conv.get(), body);
}

} // namespace wl
