#pragma once

#include <QStringList>

namespace wl {

// wordlark-cli vocab add WORD [--context SENTENCE]
//                    list [--json]
//                    review WORD again|hard|good|easy [--at ISO-8601]
//                    export --anki FILE | --csv FILE
//                    import --csv FILE
//                    remove WORD
// The vocabulary notebook (VocabNotebook::defaultPath()). Returns the exit status: 0 done,
// 1 anything refused (bad usage or input, a word not in the notebook, a file that cannot be
// read or written), with the reason on stderr and the notebook unchanged.
int runVocabCommand(const QStringList &args);

} // namespace wl
