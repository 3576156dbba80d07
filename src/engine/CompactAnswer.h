#pragma once

#include "engine/LookupTypes.h"

#include <QString>

namespace wl {

// A lookup answer packed into one block of UTF-16 text, for keeping many of them: a typed
// answer spends an allocation and a header on each of its strings and lists, this form one
// length unit per string. Unpacking gives back an answer equal to the one packed.
// Thread: immutable once made; copies share the block.
class CompactAnswer
{
public:
    CompactAnswer() = default;
    explicit CompactAnswer(const LookupAnswer &answer);

    LookupAnswer unpacked() const;
    // Memory held by the block.
    qsizetype bytes() const { return m_units.capacity() * qsizetype(sizeof(QChar)); }

private:
    QString m_units;
};

} // namespace wl
