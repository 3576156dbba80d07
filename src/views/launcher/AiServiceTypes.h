#pragma once

#include "assistant/AiServiceController.h"

#include <QtQml/qqml.h>

namespace wl::qml {

// The settings page's "AI 服务" controller as a QML type: the section creates one and gives it
// the launcher's settings store. Thread: UI thread.
struct AiServiceControllerType {
    Q_GADGET
    QML_FOREIGN(wl::AiServiceController)
    QML_NAMED_ELEMENT(AiServiceController)
};

} // namespace wl::qml
