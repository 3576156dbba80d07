// The settings-file reader on a real file: any content opens (as its object or as an empty
// store), and what opened saves and reads back the same.
#include "FuzzSupport.h"
#include "bridge/KeyValueStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *dir = [] {
        qInstallMessageHandler(quiet); // one line per damaged file is expected here
        return new QTemporaryDir;
    }();
    const QString path = dir->filePath(QStringLiteral("store"));
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    {
        QFile f(path + QStringLiteral("/.settings"));
        FUZZ_CHECK(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QJsonValue first;
    {
        wl::KeyValueStore store(path);
        const auto v = store.get(QStringLiteral(".settings"), QStringLiteral("k"));
        FUZZ_CHECK(v.has_value());
        first = *v;
        FUZZ_CHECK(store.save(QStringLiteral(".settings")).has_value());
    }
    wl::KeyValueStore again(path);
    const auto v = again.get(QStringLiteral(".settings"), QStringLiteral("k"));
    FUZZ_CHECK(v.has_value());
    FUZZ_CHECK(*v == first);
    return 0;
}
