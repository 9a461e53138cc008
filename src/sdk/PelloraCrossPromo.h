// Cross promotion: the remote `cross_promo` items copied, each with its store page address and
// its icon downloaded once into "<data>/pelloraPromo/<app_id>.png" (later runs reuse the file),
// all downloads in parallel. The list is offered once every download has ended, whatever their
// outcome; an item whose icon could not be stored keeps the icon's remote address.
//   if (Pellora::CrosspromoAvailable) for (auto& item : Pellora::CrossPromoData->cross_promo) ...
// Downloaded bytes are stored only when they decode as an image no larger than kMaxIconSide
// square, re-encoded as PNG and written atomically; an `app_id` that is not a plain package name
// (letters, digits, "." and "_") never becomes a file name.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "sdk/PelloraRemoteJSONConfig.h"

class PelloraCrossPromo : public engine::Component {
    ENGINE_COMPONENT(PelloraCrossPromo)
public:
    static engine::Ref<PelloraCrossPromo> _instance;
    static bool _wasInitialized;
    static bool _isReadyToShow;
    static std::string _promoFolderPath;
    static int _remainingDownloads;
    static std::optional<PelloraCrossPromoData> _localPromoData;

    static constexpr size_t kMaxIconBytes = 2u << 20;
    static constexpr int kMaxIconSide = 1024;

    // Once per process: "[PelloraCrossPromo]" with this component, then the preparation.
    static void Init();
    static bool crossPromoAvailable();
    // The prepared list, or null while it is not ready (or there is none).
    static const PelloraCrossPromoData* GetCrossPromoData();

    static bool IsPlainAppId(const std::string& appId);
    // The store's app page for `appId` (percent-encoded into the query); "" without a store host.
    static std::string StoreUrl(const std::string& appId);
    // PNG bytes of an image given in any format stb reads; nullopt when it is not one (or too big).
    static std::optional<std::string> IconAsPng(const std::string& bytes);

    static void ResetForTests();

private:
    static engine::Routine PrepareRoutine();
    static engine::Routine DownloadRoutine(std::string url, std::string cachePath, size_t item);
    static void Publish();
};
