#include "assistant/diff/TextDiff.h"

#include "assistant/diff/EditScript.h"
#include "assistant/diff/TextTokens.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wl {

namespace {

using Keys = std::vector<std::uint32_t>;

// Key of each UTF-16 code unit under case-insensitive equality: the unit of its lower-case
// form, or, for the few units whose lower-case form is longer than one unit (U+0130), a key
// above the 16-bit range shared by all units with that same form.
const std::vector<std::uint32_t> &lowerCaseKeys()
{
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> keys(0x10000);
        QHash<QString, std::uint32_t> longForms;
        for (std::uint32_t u = 0; u < 0x10000; ++u) {
            // A unit without a simple lower-case mapping has no full one either (every entry
            // of the special casing table also has a simple mapping), so only the ~1,400
            // cased units take the slow path; this keeps the first call short.
            if (QChar::toLower(char32_t(u)) == u) {
                keys[u] = u;
                continue;
            }
            const QString lower = QString(QChar(char16_t(u))).toLower();
            if (lower.size() == 1) {
                keys[u] = lower.at(0).unicode();
            } else {
                auto it = longForms.find(lower);
                if (it == longForms.end())
                    it = longForms.insert(lower, 0x10000u + std::uint32_t(longForms.size()));
                keys[u] = *it;
            }
        }
        // Upper-case letters whose lower-case forms came with Unicode 16, newer than some
        // toolkits' case tables; applied only where the toolkit leaves the letter unchanged.
        static constexpr std::pair<char16_t, char16_t> kNewer[] = {
            {0x1C89, 0x1C8A}, {0xA7CB, 0x0264}, {0xA7CC, 0xA7CD}, {0xA7CE, 0xA7CF},
            {0xA7D2, 0xA7D3}, {0xA7D4, 0xA7D5}, {0xA7DA, 0xA7DB}, {0xA7DC, 0x019B},
        };
        for (const auto &[upper, lower] : kNewer)
            if (keys[upper] == upper)
                keys[upper] = lower;
        return keys;
    }();
    return table;
}

Keys characterKeys(const QString &text, bool ignoreCase)
{
    Keys keys(std::size_t(text.size()));
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    if (ignoreCase) {
        const auto &lower = lowerCaseKeys();
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i] = lower[s[i]];
    } else {
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i] = s[i];
    }
    return keys;
}

// Word tokens of both texts share one key space: identical tokens get the same key, and every
// whitespace-only token gets key 0. Keeps views into the texts, which must outlive it.
class WordKeys
{
public:
    Keys keysOf(const QString &text, const TextTokens &tokens)
    {
        Keys keys(std::size_t(tokens.size()));
        for (int i = 0; i < tokens.size(); ++i) {
            const int start = tokens.bounds[std::size_t(i)];
            const std::u16string_view token(reinterpret_cast<const char16_t *>(text.utf16()) + start,
                                            std::size_t(tokens.bounds[std::size_t(i) + 1] - start));
            if (isWhitespaceOnly(QStringView(token.data(), qsizetype(token.size())))) {
                keys[std::size_t(i)] = 0;
                continue;
            }
            const auto [it, inserted] = m_ids.try_emplace(token, std::uint32_t(m_ids.size()) + 1);
            keys[std::size_t(i)] = it->second;
        }
        return keys;
    }

private:
    std::unordered_map<std::u16string_view, std::uint32_t> m_ids;
};

// The work one diff may take (paths extended plus tokens slid over): well under a second on
// any machine. Past it a coarser script is made (see boundedScript).
constexpr std::int64_t kMaxDiffCost = 4'000'000;

// Line groups of a token sequence: each group runs up to and including a token that holds a
// line break (the last group may end without one). Gives each group's key (equal groups of
// both texts share one, through `ids`) and its length in tokens.
struct Groups {
    Keys keys;
    std::vector<int> lengths;
};
Groups lineGroups(const Keys &keys, const std::vector<bool> &breaks,
                  std::unordered_map<std::u32string, std::uint32_t> &ids)
{
    Groups g;
    std::u32string run;
    const auto close = [&] {
        const auto [it, inserted] = ids.try_emplace(run, std::uint32_t(ids.size()));
        g.keys.push_back(it->second);
        g.lengths.push_back(int(run.size()));
        run.clear();
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        run.push_back(char32_t(keys[i]));
        if (breaks[i])
            close();
    }
    if (!run.empty())
        close();
    return g;
}

// The script over the tokens with components counted in lines, turned into token counts.
EditScript::Outcome tokenScript(const EditScript::Outcome &lines, const Groups &oldGroups, const Groups &newGroups)
{
    EditScript::Outcome out;
    out.identical = lines.identical;
    std::size_t o = 0, n = 0;
    for (const EditScript::Component &c : lines.components) {
        int tokens = 0;
        for (int i = 0; i < c.count; ++i) {
            if (c.kind == EditScript::Kind::Added)
                tokens += newGroups.lengths[n++];
            else if (c.kind == EditScript::Kind::Removed)
                tokens += oldGroups.lengths[o++];
            else {
                tokens += newGroups.lengths[n++];
                ++o;
            }
        }
        out.components.push_back({tokens, c.kind});
    }
    return out;
}

// The common start and end of both sequences, and between them one removal and one addition.
EditScript::Outcome prefixSuffixScript(const Keys &oldKeys, const Keys &newKeys)
{
    const std::size_t shorter = std::min(oldKeys.size(), newKeys.size());
    std::size_t prefix = 0;
    while (prefix < shorter && oldKeys[prefix] == newKeys[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && oldKeys[oldKeys.size() - 1 - suffix] == newKeys[newKeys.size() - 1 - suffix])
        ++suffix;
    EditScript::Outcome out;
    if (prefix == oldKeys.size() && prefix == newKeys.size()) {
        out.identical = true;
        return out;
    }
    const auto add = [&out](std::size_t count, EditScript::Kind kind) {
        if (count > 0)
            out.components.push_back({int(count), kind});
    };
    add(prefix, EditScript::Kind::Common);
    add(oldKeys.size() - prefix - suffix, EditScript::Kind::Removed);
    add(newKeys.size() - prefix - suffix, EditScript::Kind::Added);
    add(suffix, EditScript::Kind::Common);
    return out;
}

// A shortest edit script over the tokens when one is found within kMaxDiffCost; otherwise
// a shortest one over whole lines; otherwise one removal and one addition between the common
// start and end. Each is an exact script over the tokens: only how finely it marks differs.
EditScript::Outcome boundedScript(const Keys &oldKeys, const Keys &newKeys, const std::vector<bool> &oldBreaks,
                                  const std::vector<bool> &newBreaks)
{
    EditScript::Outcome script = EditScript::compute(oldKeys, newKeys, kMaxDiffCost);
    if (!script.overBudget)
        return script;
    std::unordered_map<std::u32string, std::uint32_t> ids;
    const Groups oldGroups = lineGroups(oldKeys, oldBreaks, ids);
    const Groups newGroups = lineGroups(newKeys, newBreaks, ids);
    if (oldGroups.keys.size() < oldKeys.size() || newGroups.keys.size() < newKeys.size()) {
        const EditScript::Outcome lines = EditScript::compute(oldGroups.keys, newGroups.keys, kMaxDiffCost);
        if (!lines.overBudget)
            return tokenScript(lines, oldGroups, newGroups);
    }
    return prefixSuffixScript(oldKeys, newKeys);
}

std::vector<bool> lineBreaks(const QString &text, const TextTokens &tokens)
{
    std::vector<bool> breaks(std::size_t(tokens.size()));
    for (int i = 0; i < tokens.size(); ++i) {
        const int start = tokens.bounds[std::size_t(i)];
        breaks[std::size_t(i)] =
            QStringView(text).sliced(start, tokens.bounds[std::size_t(i) + 1] - start).contains(u'\n');
    }
    return breaks;
}

// Turns the edit script into segments. `emptyEquivalent` tells whether a value equals the
// empty string under the diff's token equality.
DiffSegments buildSegments(const QString &oldText, const TextTokens &oldTokens, const QString &newText,
                           const TextTokens &newTokens, const EditScript::Outcome &script,
                           const std::function<bool(const QString &)> &emptyEquivalent)
{
    if (script.identical)
        return {DiffSegment{newText, newTokens.size(), false, false}};

    DiffSegments segments;
    segments.reserve(qsizetype(script.components.size()));
    int oldPos = 0;
    int newPos = 0;
    for (const EditScript::Component &c : script.components) {
        switch (c.kind) {
        case EditScript::Kind::Common:
            segments.append({newTokens.join(newText, newPos, c.count), c.count, false, false});
            newPos += c.count;
            oldPos += c.count;
            break;
        case EditScript::Kind::Added:
            segments.append({newTokens.join(newText, newPos, c.count), c.count, true, false});
            newPos += c.count;
            break;
        case EditScript::Kind::Removed:
            segments.append({oldTokens.join(oldText, oldPos, c.count), c.count, false, true});
            oldPos += c.count;
            // A removal directly after an addition is listed first.
            const qsizetype i = segments.size() - 1;
            if (i > 0 && segments[i - 1].added)
                std::swap(segments[i - 1], segments[i]);
            break;
        }
    }

    // A trailing change that equals "" (whitespace only, in the word diff) joins the segment
    // before it; that segment keeps its count and flags.
    if (segments.size() > 1) {
        const DiffSegment &last = segments.back();
        if ((last.added || last.removed) && emptyEquivalent(last.value)) {
            segments[segments.size() - 2].value += last.value;
            segments.removeLast();
        }
    }
    return segments;
}

} // namespace

DiffSegments diffChars(const QString &oldText, const QString &newText, CharDiffOptions options)
{
    const TextTokens oldTokens = characterTokens(oldText);
    const TextTokens newTokens = characterTokens(newText);
    const Keys oldKeys = characterKeys(oldText, options.ignoreCase);
    const Keys newKeys = characterKeys(newText, options.ignoreCase);
    const EditScript::Outcome script =
        boundedScript(oldKeys, newKeys, lineBreaks(oldText, oldTokens), lineBreaks(newText, newTokens));
    // Lower-casing never turns a non-empty text into "", so nothing is ever folded here.
    return buildSegments(oldText, oldTokens, newText, newTokens, script,
                         [](const QString &value) { return value.isEmpty(); });
}

DiffSegments diffWords(const QString &oldText, const QString &newText)
{
    const TextTokens oldTokens = wordTokens(oldText);
    const TextTokens newTokens = wordTokens(newText);
    WordKeys keys;
    const Keys oldKeys = keys.keysOf(oldText, oldTokens);
    const Keys newKeys = keys.keysOf(newText, newTokens);
    const EditScript::Outcome script =
        boundedScript(oldKeys, newKeys, lineBreaks(oldText, oldTokens), lineBreaks(newText, newTokens));
    return buildSegments(oldText, oldTokens, newText, newTokens, script,
                         [](const QString &value) { return isWhitespaceOnly(value); });
}

} // namespace wl
