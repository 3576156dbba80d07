#pragma once

#include <QString>

#include <array>
#include <optional>

namespace wl {

// The four answers of a review, with the numbers the scheduler works with.
enum class Grade : int { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// "again", "hard", "good", "easy" (any case); nullopt for anything else.
std::optional<Grade> gradeFromName(QStringView name);
QString gradeName(Grade grade);

// The memory state of one card. A card that was never reviewed has reps == 0 (its stability
// and difficulty are then meaningless).
struct FsrsCard {
    double stability = 0;  // days until recall drops to 90 %
    double difficulty = 0; // 1 (easy) … 10 (hard)
    int reps = 0;          // reviews so far
    int lapses = 0;        // "again" answers to a card already learnt
};

struct FsrsOutcome {
    FsrsCard card;
    int intervalDays = 1; // whole days until the next review, at least 1
};

// The FSRS-5 memory model with its published default weights, scheduling every card in whole
// days for a desired retention of 0.9: no learning steps (the first answer already schedules
// days ahead), no random spread of intervals. A second review on the same day uses the
// model's short-term formula.
// Thread: stateless; any thread.
class FsrsScheduler
{
public:
    static constexpr std::array<double, 19> kDefaultWeights = {
        0.40255, 1.18385, 3.173, 15.69105, 7.1949, 0.5345, 1.4604, 0.0046,  1.54575, 0.1192,
        1.01925, 1.9395,  0.11,  0.29605,  2.2698, 0.2315, 2.9898, 0.51655, 0.6621};
    static constexpr double kDesiredRetention = 0.9;
    static constexpr int kMaximumInterval = 36500;

    // The card after answering `grade` `elapsedDays` whole days after its last review
    // (ignored for a new card; negative counts as 0).
    static FsrsOutcome review(const FsrsCard &card, Grade grade, int elapsedDays);
    // The probability of recalling a card `elapsedDays` after its last review.
    static double retrievability(double stability, double elapsedDays);
    // Whole days that keep recall at the desired retention, 1 … kMaximumInterval.
    static int interval(double stability);
};

} // namespace wl
