#pragma once

#include "assistant/FrontEnd.h"
#include "assistant/LookupListModels.h"

#include <QtQml/qqmlregistration.h>

// The front end and its stores as QML types, so views can declare `required property FrontEnd
// frontEnd` and read store fields with their types known. None is created from QML: the app
// (or a test) builds one front end per window and hands it to the window's UI.
namespace wl::qml {

struct FrontEndType {
    Q_GADGET
    QML_FOREIGN(wl::FrontEnd)
    QML_NAMED_ELEMENT(FrontEnd)
    QML_UNCREATABLE("one per window, built by the application")
};

struct GlobalStoreType {
    Q_GADGET
    QML_FOREIGN(wl::GlobalStore)
    QML_NAMED_ELEMENT(GlobalStore)
    QML_UNCREATABLE("part of a FrontEnd")
};

struct SettingStoreType {
    Q_GADGET
    QML_FOREIGN(wl::SettingStore)
    QML_NAMED_ELEMENT(SettingStore)
    QML_UNCREATABLE("part of a FrontEnd")
};

struct TranslateStoreType {
    Q_GADGET
    QML_FOREIGN(wl::TranslateStore)
    QML_NAMED_ELEMENT(TranslateStore)
    QML_UNCREATABLE("part of a FrontEnd")
};

struct PickStoreType {
    Q_GADGET
    QML_FOREIGN(wl::PickStore)
    QML_NAMED_ELEMENT(PickStore)
    QML_UNCREATABLE("part of a FrontEnd")
};

struct VocabStoreType {
    Q_GADGET
    QML_FOREIGN(wl::VocabStore)
    QML_NAMED_ELEMENT(VocabStore)
    QML_UNCREATABLE("part of a FrontEnd")
};

// The stores' list models, known to QML by their properties only (views use them as models
// and read `count`); never named in QML.
struct RowListModelType {
    Q_GADGET
    QML_FOREIGN(wl::RowListModel)
    QML_ANONYMOUS
};

struct CandidateListModelType {
    Q_GADGET
    QML_FOREIGN(wl::CandidateListModel)
    QML_ANONYMOUS
};

struct ExplanationListModelType {
    Q_GADGET
    QML_FOREIGN(wl::ExplanationListModel)
    QML_ANONYMOUS
};

struct ExampleListModelType {
    Q_GADGET
    QML_FOREIGN(wl::ExampleListModel)
    QML_ANONYMOUS
};

struct ReviewDaysModelType {
    Q_GADGET
    QML_FOREIGN(wl::ReviewDaysModel)
    QML_ANONYMOUS
};

} // namespace wl::qml
