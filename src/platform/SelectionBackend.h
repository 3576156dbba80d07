#pragma once

#include "core/Result.h"

#include <QString>

namespace wl {

// The two ways the selected-text reader can get an application's selection.
enum class SelectionWay {
    Selection,     // ask for the selection the application offers (X11: the PRIMARY selection)
    CopyKeystroke, // make the application copy it, read the clipboard, restore the clipboard
};

// The system side of selected-text capture.
// Thread: every call blocks its caller (a worker thread, never the UI thread) and may take a
// few hundred milliseconds. The reader serialises readSelectedText / copySelectedText /
// frontmostApplication; isTrusted and openPermissionSettings may run at any time.
class SelectionBackend
{
public:
    virtual ~SelectionBackend() = default;

    // Whether this process may read other applications' selections. Never prompts the user.
    virtual bool isTrusted() = 0;

    // Name of the application whose window is active; the same application always gets the
    // same name. Fails when no application window is active.
    virtual Result<QString> frontmostApplication() = 0;

    // The selected text that application `app` offers, exactly as offered (an empty text is an
    // answer). Fails when the application offers none.
    virtual Result<QString> readSelectedText(const QString &app) = 0;

    // Has application `app` copy its selection, returns the clipboard's text trimmed of
    // surrounding white space and puts the previous clipboard contents back. When the
    // application copies nothing, answers "" and leaves the clipboard untouched. Fails when
    // the copy cannot be attempted or its text cannot be read.
    virtual Result<QString> copySelectedText(const QString &app) = 0;

    // Shows the system page where the user grants the permission isTrusted() asks about and
    // returns once that is done (at once where no such page exists).
    virtual void openPermissionSettings() = 0;
    // The process is about to end at once: whatever the backend still offers on the user's
    // behalf (a restored clipboard) is handed over so that it outlives the process. Blocks,
    // bounded. Any thread.
    virtual void handOverBeforeExit() {}
};

} // namespace wl
