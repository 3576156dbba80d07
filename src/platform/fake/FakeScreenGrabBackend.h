#pragma once

#include "platform/ScreenGrabBackend.h"

namespace wl {

// Answers every grab with `next` (a still and its windows, or a failure); counts the grabs.
class FakeScreenGrabBackend : public ScreenGrabBackend
{
public:
    void grab(Done done) override
    {
        ++grabs;
        done(next);
    }

    std::expected<ScreenGrab, ScreenGrabFailure> next;
    int grabs = 0;
};

} // namespace wl
