#pragma once

#include <QString>

#include <chrono>

namespace wl {

// Where AI requests go. The key never comes from or goes to the settings file (the app keeps
// it in the system keyring; wordlarkd reads it from a file or the environment).
struct AiSettings {
    QString baseUrl;   // e.g. "https://api.deepseek.com/v1"; "{base}/chat/completions" is called
    QString modelName; // e.g. "deepseek-chat"
    QString apiKey;    // bearer key; empty for local servers that need none
    QString proxy;     // "" for none
    std::chrono::milliseconds timeout{30000};
    std::chrono::milliseconds connectTimeout{10000};

    bool configured() const { return !baseUrl.trimmed().isEmpty() && !modelName.trimmed().isEmpty(); }
    // The endpoint: the base URL without trailing slashes plus "/chat/completions" (a base URL
    // that already ends with it is used as it is).
    QString endpoint() const;
};

} // namespace wl
