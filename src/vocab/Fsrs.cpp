/*
 * Computes how a card's memory state changes with each answer and how many days to wait before the
 * next one. review() picks one of three cases (first answer, same day, later day), takes the new
 * stability and difficulty from the formulas above it, and turns the stability into an interval.
 * Nothing is stored between calls: the caller keeps the returned card and passes it in next time.
 */
#include "vocab/Fsrs.h"

#include <algorithm>
#include <cmath>

namespace wl {

namespace {

constexpr auto &w = FsrsScheduler::kDefaultWeights;
constexpr double kDecay = -0.5;
// Chosen so that recall is 90 % after exactly `stability` days: 0.9^(1/decay) - 1.
const double kFactor = std::pow(0.9, 1.0 / kDecay) - 1.0;

double clampDifficulty(double d)
{
    return std::clamp(d, 1.0, 10.0);
}

double initialDifficulty(int g)
{
    return clampDifficulty(w[4] - std::exp(w[5] * (g - 1)) + 1.0);
}

// "Good" leaves the damped value at d, lower grades raise it, "easy" lowers it. For "again" at d =
// 5: delta = 2.9208, damped = 5 + 2.9208 * 5 / 9 = 6.62, and the pull brings it to about 6.61.
double nextDifficulty(double d, int g)
{
    const double delta = -w[6] * (g - 3);
    const double damped = d + delta * (10.0 - d) / 9.0; // smaller steps near the top
    // A little pull back towards the difficulty of a card first answered "easy".
    return clampDifficulty(w[7] * initialDifficulty(4) + (1.0 - w[7]) * damped);
}

// The bracket is at least 1 for d up to 10 and r up to 1, so even a "hard" recall never shortens
// stability.
double recallStability(double d, double s, double r, int g)
{
    const double hardPenalty = g == int(Grade::Hard) ? w[15] : 1.0;
    const double easyBonus = g == int(Grade::Easy) ? w[16] : 1.0;
    return s
        * (std::exp(w[8]) * (11.0 - d) * std::pow(s, -w[9]) * (std::exp(w[10] * (1.0 - r)) - 1.0) * hardPenalty
               * easyBonus
           + 1.0);
}

double forgetStability(double d, double s, double r)
{
    const double after = w[11] * std::pow(d, -w[12]) * (std::pow(s + 1.0, w[13]) - 1.0) * std::exp(w[14] * (1.0 - r));
    // Forgetting never makes a memory last longer than it did.
    return std::min(after, s);
}

// "Again" roughly halves s (factor 0.50), "good" multiplies it by about 1.41.
double shortTermStability(double s, int g)
{
    return s * std::exp(w[17] * (g - 3 + w[18]));
}

} // namespace

std::optional<Grade> gradeFromName(QStringView name)
{
    const QString n = name.toString().toLower();
    if (n == QLatin1String("again"))
        return Grade::Again;
    if (n == QLatin1String("hard"))
        return Grade::Hard;
    if (n == QLatin1String("good"))
        return Grade::Good;
    if (n == QLatin1String("easy"))
        return Grade::Easy;
    return std::nullopt;
}

QString gradeName(Grade grade)
{
    switch (grade) {
    case Grade::Again: return QStringLiteral("again");
    case Grade::Hard: return QStringLiteral("hard");
    case Grade::Good: return QStringLiteral("good");
    case Grade::Easy: return QStringLiteral("easy");
    }
    return {};
}

double FsrsScheduler::retrievability(double stability, double elapsedDays)
{
    if (stability <= 0)
        return 0;
    return std::pow(1.0 + kFactor * std::max(0.0, elapsedDays) / stability, kDecay);
}

int FsrsScheduler::interval(double stability)
{
    const double days = stability / kFactor * (std::pow(kDesiredRetention, 1.0 / kDecay) - 1.0);
    // Infinity or NaN must not reach the int conversion; the clamp below likewise keeps it in
    // range, and lifts 0.40255 days from 0 to 1.
    if (!std::isfinite(days))
        return kMaximumInterval;
    return int(std::clamp<double>(std::round(days), 1.0, kMaximumInterval));
}

FsrsOutcome FsrsScheduler::review(const FsrsCard &card, Grade grade, int elapsedDays)
{
    const int g = int(grade);
    FsrsCard next = card;
    // A card without a positive stability starts over too, since the formulas below divide by it
    // or raise it to a negative power.
    if (card.reps <= 0 || card.stability <= 0) {
        next.stability = w[g - 1];
        next.difficulty = initialDifficulty(g);
        next.reps = 0;
    } else if (elapsedDays <= 0) {
        // With no time elapsed r would be 1 and the recall formula would leave stability
        // unchanged.
        next.stability = shortTermStability(card.stability, g);
        next.difficulty = nextDifficulty(card.difficulty, g);
    } else {
        const double r = retrievability(card.stability, elapsedDays);
        next.stability = grade == Grade::Again ? forgetStability(card.difficulty, card.stability, r)
                                               : recallStability(card.difficulty, card.stability, r, g);
        next.difficulty = nextDifficulty(card.difficulty, g);
    }
    // Tests the old card's reps, so "again" as the very first answer is no lapse.
    if (card.reps > 0 && grade == Grade::Again)
        ++next.lapses;
    ++next.reps;
    return {next, interval(next.stability)};
}

} // namespace wl
