// Race positions: builds the place texts once, writes them to the HUD and the bots' labels
// every frame, and re-sorts the runners by progress after every frame until the player finishes.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace game {

class BaseRunner;
class PlayerRespawn;
class MainScreen;
class BotRunner;

class RaceCounter : public engine::Component {
    ENGINE_COMPONENT(RaceCounter)
public:
    // Text for 0-based place `i`: the 1-based number, then the ordinal suffix at `size` in the
    // highlight colour ("1<size=12><color=#FDDF40>ST</color></size>").
    static std::string ToText(int i, int size);

    std::vector<std::string> _generatedText;
    engine::Ref<PlayerRespawn> _respawn;
    bool _initialized = false;
    engine::Ref<MainScreen> _mainScreen;
    // The order of the last sort before the player's finish. From the finish on, the texts follow
    // it rather than the live list: a bot ahead that dies leaves the list and its replacement is
    // sorted in, which would move the finished player's place.
    std::vector<engine::Ref<BaseRunner>> _finalOrder;
    bool _frozen = false;

    // Hides the bots' labels and stops the counter.
    void Hide();

    // 0-based place of `runner`, ranked among the live runners and the dead bots still waiting
    // for their replacement, at the progress each has (a waiting bot's froze when it died).
    int PlaceOf(const BaseRunner& runner, size_t listIndex) const;
    // Dead bots waiting for their replacement, as last seen.
    const std::vector<engine::Ref<BotRunner>>& waitingBots() const { return _waiting; }

    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    engine::Routine Initialize();
    void TrackWaitingBots();

    // The runner list of the frame before, to see which bots left it by dying.
    std::vector<engine::Ref<BaseRunner>> _lastList;
    std::vector<engine::Ref<BotRunner>> _waiting;
    std::vector<float> _waitingProgress;  // as of the last frame before the player finished
    // The progress each runner of _finalOrder was sorted at. A runner is placed among the waiting
    // bots at the progress its list place came from: a replacement carries its predecessor's
    // progress into the sort until its first step measures its own, and ranked at one and placed
    // by the other it would be shown a place that neither order gives.
    std::vector<float> _sortedProgress;
};

}  // namespace game
