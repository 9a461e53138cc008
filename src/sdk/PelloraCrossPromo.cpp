/*
 * Prepares the cross-promotion list taken from remote config: gives each item a store link, swaps
 * remote icons for PNG files cached on disk where it can, and hands the result to PelloraManager.
 * Init starts PrepareRoutine, which copies the list and starts one DownloadRoutine for each icon
 * that is not cached yet. These routines share a static countdown and a ready flag, and Publish
 * passes each change on to the manager. Remote config must be filled in before PrepareRoutine
 * reads it, since a missing or empty list ends the routine and Init runs only once.
 */
#include "sdk/PelloraCrossPromo.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <filesystem>
#include <memory>

#include "engine/core/AtomicFile.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/net/HttpClient.h"
#include "sdk/PelloraManager.h"
#include "sdk/PelloraRemoteConfig.h"
#include "sdk/SdkFiles.h"
#include "sdk/SdkSettings.h"

using engine::Log;

engine::Ref<PelloraCrossPromo> PelloraCrossPromo::_instance;
bool PelloraCrossPromo::_wasInitialized = false;
bool PelloraCrossPromo::_isReadyToShow = false;
std::string PelloraCrossPromo::_promoFolderPath;
// Icon downloads started but not finished; a failed download counts as finished, so it cannot hold
// the list back.
int PelloraCrossPromo::_remainingDownloads = 0;
// A private copy, so links and local icon paths can be written into it without changing the remote
// config.
std::optional<PelloraCrossPromoData> PelloraCrossPromo::_localPromoData;

void PelloraCrossPromo::ResetForTests() {
    if (auto* c = _instance.Get(); c && engine::Engine::HasCurrent()) engine::DestroyImmediate(c->gameObject());
    _instance.Reset();
    _wasInitialized = _isReadyToShow = false;
    _promoFolderPath.clear();
    _remainingDownloads = 0;
    _localPromoData.reset();
}

bool PelloraCrossPromo::crossPromoAvailable() { return _isReadyToShow && _remainingDownloads == 0; }

const PelloraCrossPromoData* PelloraCrossPromo::GetCrossPromoData() {
    // The pointer refers to the static copy, so it must not be kept across a reset.
    return _isReadyToShow && _localPromoData ? &*_localPromoData : nullptr;
}

// The manager's (and so the facade's) view follows every change of readiness.
void PelloraCrossPromo::Publish() {
    PelloraManager::crossPromoAvailable = crossPromoAvailable();
    // The manager receives a copy, so a later icon change reaches it only through another Publish.
    if (const PelloraCrossPromoData* d = GetCrossPromoData())
        PelloraManager::promoData = *d;
    else
        PelloraManager::promoData.reset();
}

// The id becomes a file name in the cache folder, so path separators must not pass: "com.foo.bar"
// is accepted, "a/b" is not.
bool PelloraCrossPromo::IsPlainAppId(const std::string& appId) {
    if (appId.empty() || appId.size() > 255) return false;
    for (unsigned char c : appId)
        if (!std::isalnum(c) && c != '.' && c != '_') return false;
    return appId.find_first_not_of('.') != std::string::npos;  // "." and ".." name folders
}

std::string PelloraCrossPromo::StoreUrl(const std::string& appId) {
    const std::string& host = sdk::SdkSettings::Current().storePageHost;
    if (host.empty()) return "";
    return "https://" + host + "/store/apps/details?id=" + sdk::PercentEncode(appId);
}

std::optional<std::string> PelloraCrossPromo::IconAsPng(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > kMaxIconBytes) return std::nullopt;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The header first: a small file may claim a huge picture.
    if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return std::nullopt;
    // Decoding needs four bytes per pixel, so the sides are checked before that memory is
    // allocated; 1000x1000 would take 4,000,000 bytes.
    if (w <= 0 || h <= 0 || w > kMaxIconSide || h > kMaxIconSide) return std::nullopt;
    // The final 4 forces RGBA output whatever the source holds, which is why the writer below uses
    // 4 channels and a row stride of w * 4.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, len, &w, &h, &channels, 4),
                                                     stbi_image_free);
    if (!pixels) return std::nullopt;
    std::string png;
    auto append = [](void* ctx, void* d, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(d), size);
    };
    if (!stbi_write_png_to_func(append, &png, w, h, 4, pixels.get(), w * 4) || png.empty()) return std::nullopt;
    return png;
}

void PelloraCrossPromo::Init() {
    // Without an engine this returns before the flag is set, so a later call can still start the
    // work.
    if (_wasInitialized || !engine::Engine::HasCurrent()) return;
    _wasInitialized = true;
    if (!_instance) {
        engine::GameObject* go = engine::GameObject::Create("[PelloraCrossPromo]");
        engine::DontDestroyOnLoad(go);
        _instance = go->AddComponent<PelloraCrossPromo>();
    }
    _instance->StartRoutine(PrepareRoutine());
}

engine::Routine PelloraCrossPromo::PrepareRoutine() {
    const std::optional<PelloraCrossPromoData>& remote = PelloraRemoteConfig::crossPromoData;
    if (!remote || remote->cross_promo.empty()) co_return;

    _localPromoData = PelloraCrossPromoData{remote->cross_promo};
    _promoFolderPath = (std::filesystem::path(engine::Paths::PersistentDataPath()) / "pelloraPromo").string();
    std::error_code ec;
    std::filesystem::create_directories(_promoFolderPath, ec);
    if (ec) Log::Error("[Pellora] cannot create {}: {}", _promoFolderPath, ec.message());
    _remainingDownloads = 0;
    _isReadyToShow = false;
    Publish();

    for (size_t i = 0; i < _localPromoData->cross_promo.size(); ++i) {
        PelloraCrossPromoItem& item = _localPromoData->cross_promo[i];
        item.store_url = StoreUrl(item.app_id);
        if (!IsPlainAppId(item.app_id)) {
            Log::Warning("[Pellora] cross promotion: app id '{}' is not a package name; its icon stays remote",
                         item.app_id);
            continue;
        }
        std::string cachePath = (std::filesystem::path(_promoFolderPath) / (item.app_id + ".png")).string();
        // The cache key is the app id alone: an existing file is used whatever icon URL the config
        // now gives.
        if (sdk::FileExists(cachePath)) {
            item.icon = cachePath;
            continue;
        }
        // Counted before the routine starts, so its decrement always has a matching increment.
        ++_remainingDownloads;
        _instance->StartRoutine(DownloadRoutine(item.icon, cachePath, i));
    }
    // Checked once per frame, from the next one: even a list of cached icons is offered a frame
    // after the start, as a list that had to wait for downloads is.
    do {
        co_await engine::NextFrame();
    } while (_remainingDownloads > 0);
    _isReadyToShow = true;
    Publish();
}

// The strings are taken by value because the coroutine outlives the call that started it; the item
// is passed as an index and checked again before use.
engine::Routine PelloraCrossPromo::DownloadRoutine(std::string url, std::string cachePath, size_t item) {
    engine::HttpRequest req;
    req.url = std::move(url);
    req.maxResponseBytes = kMaxIconBytes;
    req.timeoutMs = sdk::SdkSettings::Current().requestTimeoutMs;
    // Connecting gets at most 5 seconds and never more than the whole request: 20000 gives 5000,
    // 3000 stays 3000.
    req.connectTimeoutMs = std::min<long>(req.timeoutMs, 5000);
    engine::HttpResponse r = co_await engine::HttpGet(std::move(req));
    if (!r.ok) {
        Log::Warning("[Pellora] cross promotion icon not downloaded: {}", r.error);
    } else if (std::optional<std::string> png = IconAsPng(r.body); !png) {
        Log::Warning("[Pellora] cross promotion icon for {} is not an image of at most {}x{} pixels; not stored",
                     std::filesystem::path(cachePath).stem().string(), kMaxIconSide, kMaxIconSide);
    } else {
        std::string error;
        // The write must be atomic because PrepareRoutine takes any existing file as a finished
        // icon.
        if (engine::WriteFileAtomically(cachePath, *png, &error)) {
            if (_localPromoData && item < _localPromoData->cross_promo.size())
                _localPromoData->cross_promo[item].icon = cachePath;
        } else {
            Log::Warning("[Pellora] cross promotion icon not stored: {}", error);
        }
    }
    // Reached on success and failure alike; after a failure the item keeps its remote icon URL.
    // With three downloads the count goes 2, 1, 0, and the last one marks the list ready.
    if (--_remainingDownloads == 0) _isReadyToShow = true;
    Publish();
}
