#pragma once

#include <QList>
#include <QString>

namespace wl {

// One run of a diff result. A segment with neither flag is common to both texts and carries the
// new text's tokens (they may differ from the old ones where equality is loose).
struct DiffSegment {
    QString value;        // the segment's tokens joined without separator
    int count = 0;        // number of tokens in the segment
    bool added = false;   // only in the new text
    bool removed = false; // only in the old text

    friend bool operator==(const DiffSegment &, const DiffSegment &) = default;
};

using DiffSegments = QList<DiffSegment>;

} // namespace wl
