#pragma once

// Layout of the compiled dictionary database. The compiler (src/tools/dictc) writes it and
// DictionaryDatabase reads it; both include this file so they cannot drift apart.
//
// Every text column holds UTF-8. Keys are the lookup form of a headword (see LookupKey.h).
// Entries and features are stored compactly and turned into JSON by concatenation only.
namespace wl::dictschema {

// Bumped whenever a table or a column changes meaning; the reader refuses other versions.
inline constexpr int kVersion = 4;

// Prefixes matching more than this many headwords have a precomputed row in *_prefix;
// any other prefix is answered by a range read of at most kPrefixScanLimit + 1 index rows.
inline constexpr int kPrefixScanLimit = 24;
// Length of each precomputed completion list.
inline constexpr int kPrefixListLength = 12;

// English ranks below this come from corpus frequencies; headwords without one rank from
// here on (single words before phrases).
inline constexpr long long kFirstUnrankedRank = 300000;

// Kinds of the en_feature and zh_feature tables (zh_feature holds no Example).
enum class Feature : int { Form = 1, Antonym = 2, Related = 3, Example = 4 };

inline constexpr const char *kCreateStatements[] = {
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID",
    // English headwords. rank: smaller is more frequent. base_id: the headword this one is an
    // inflected form of, or NULL. spell: the headword as written when that differs from key.
    // data: the entry, packed (PackedEntry.h).
    "CREATE TABLE en_word (id INTEGER PRIMARY KEY, key TEXT NOT NULL, rank INTEGER NOT NULL,"
    " base_id INTEGER, spell TEXT, data BLOB NOT NULL)",
    "CREATE UNIQUE INDEX en_word_key ON en_word(key)",
    // Precomputed completion lists: ids is a blob of little-endian 32-bit word ids.
    "CREATE TABLE en_prefix (prefix TEXT PRIMARY KEY, ids BLOB NOT NULL) WITHOUT ROWID",
    // Word features (kind: Feature). Form: packed records (spelling, labels...); Antonym and
    // Related: id blobs as in en_prefix; Example: packed records (sentence, translation).
    "CREATE TABLE en_feature (word_id INTEGER NOT NULL, kind INTEGER NOT NULL,"
    " data BLOB NOT NULL, PRIMARY KEY (word_id, kind)) WITHOUT ROWID",
    // Spelling correction: every frequent word under itself and each single-letter deletion.
    "CREATE TABLE en_fuzzy (del TEXT NOT NULL, word_id INTEGER NOT NULL,"
    " PRIMARY KEY (del, word_id)) WITHOUT ROWID",
    // Chinese headwords (simplified form as key); the packed entry's groups are readings.
    "CREATE TABLE zh_word (id INTEGER PRIMARY KEY, key TEXT NOT NULL, rank INTEGER NOT NULL,"
    " data BLOB NOT NULL)",
    "CREATE UNIQUE INDEX zh_word_key ON zh_word(key)",
    // Traditional spellings that differ from the simplified key.
    "CREATE TABLE zh_alias (key TEXT PRIMARY KEY, word_id INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE TABLE zh_prefix (prefix TEXT PRIMARY KEY, ids BLOB NOT NULL) WITHOUT ROWID",
    // Chinese word features. Form: packed records (traditional spelling, "繁体"). Related and
    // Antonym: blobs of zh_word ids as in zh_prefix, best first. Both come from the English
    // glosses: related words share a core gloss, antonyms have a core gloss that is an English
    // antonym of one of the word's.
    "CREATE TABLE zh_feature (word_id INTEGER NOT NULL, kind INTEGER NOT NULL,"
    " data BLOB NOT NULL, PRIMARY KEY (word_id, kind)) WITHOUT ROWID",
    // Pinyin typed without tones (pinyinKey, LookupKey.h) → Chinese headwords the word
    // segmenter knows, one row per distinct key of a word; read in rank order per key.
    "CREATE TABLE zh_pinyin (key TEXT NOT NULL, rank INTEGER NOT NULL, word_id INTEGER NOT NULL,"
    " PRIMARY KEY (key, rank, word_id)) WITHOUT ROWID",
};

} // namespace wl::dictschema
