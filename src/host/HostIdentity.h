#pragma once

#include <QString>

namespace wl {

// Who the host works for, given by the process entry (the compiled-in application
// configuration): `identifier` names the per-user settings folder, `productName` the
// launch-at-login entry.
struct HostIdentity {
    QString identifier;
    QString productName;
};

} // namespace wl
