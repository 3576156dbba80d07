#include "cli/CliArguments.h"

#include <QStringDecoder>

namespace wl {

Result<QStringList> decodeArguments(int argc, const char *const *argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        // Stateless and keeping an initial byte-order mark: each argument is its own text.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(argv[i]));
        if (decoder.hasError())
            return fail(QStringLiteral("argument %1 is not valid UTF-8").arg(i));
        args << std::move(text);
    }
    return args;
}

} // namespace wl
