#pragma once

#include <QtGlobal>

namespace wl {

// The font files the text engine maps read-only (FreeType maps each face's file) keep every
// page it has read in this process's resident set: glyph outlines of each character ever
// drawn, about 23 MiB of the two CJK faces after a few thousand looked-up words, although
// each glyph is drawn from the toolkit's own cache once rasterised. Dropping those pages
// leaves them in the system's file cache (a later read is a minor fault, as for the
// dictionary, which is read rather than mapped for the same reason).
//
// Returns the bytes of font mappings given back (their size, not what was resident). Only
// read-only private mappings of font files that hold no page of their own (nothing was ever
// written into them) are touched, so what is read there later comes from the file unchanged.
// Where /proc/self/smaps is missing, does nothing and returns 0. Any thread.
qint64 releaseFontPages();

} // namespace wl
