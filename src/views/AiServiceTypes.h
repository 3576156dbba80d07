#pragma once

#include "ai/AiServiceController.h"

#include <QtQml/qqmlregistration.h>

namespace wl::qml {

// The settings page's "AI 服务" controller as a QML type: the section creates one and gives it
// the launcher's settings store. Thread: UI thread.
class AiServiceControllerItem : public AiServiceController
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AiServiceController)
public:
    explicit AiServiceControllerItem(QObject *parent = nullptr) : AiServiceController(parent) {}
};

} // namespace wl::qml
