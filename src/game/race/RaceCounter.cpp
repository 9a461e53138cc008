#include "game/race/RaceCounter.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/UiText.h"
#include "game/bots/BotRunner.h"
#include "game/race/PlayerRespawn.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {
bool IsBot(const BaseRunner& r) { return !r.IsMainPlayer && r.CompareTag("Bot"); }

// The bot's floating label: the text on its label object or below it.
engine::UiText* BotLabel(const BaseRunner& r) {
    engine::GameObject* label = r.raceLabel.Get();
    return label ? label->GetComponentInChildren<engine::UiText>(true) : nullptr;
}
}  // namespace

std::string RaceCounter::ToText(int i, int size) {
    std::string text = std::to_string(i + 1) + "<size=" + std::to_string(size) + "><color=#FDDF40>";
    switch (i) {
        case 0:
            return text + "ST</color></size>";
        case 1:
            return text + "ND</color></size>";
        case 2:
            return text + "RD</color></size>";
        default:
            return text + "TH</color></size>";
    }
}

void RaceCounter::Start() { StartRoutine(Initialize()); }

engine::Routine RaceCounter::Initialize() {
    co_await engine::WaitSeconds(1.f);
    _respawn = PlayerRespawn::Instance;
    size_t n = _respawn ? _respawn->ActiveCharacters.size() : 0;
    _generatedText.clear();
    for (size_t i = 0; i < n; ++i) _generatedText.push_back(ToText(static_cast<int>(i), 12));
    if (UIManager* m = UIManager::Get()) _mainScreen = m->GetScreen<MainScreen>();
    _initialized = true;
    // The places go up the frame the texts exist, not a frame later: a race started by an early
    // touch already has bots running beside the player.
    Update();
}

void RaceCounter::TrackWaitingBots() {
    auto& list = _respawn->ActiveCharacters;
    // A dying bot leaves the list at once and its replacement joins only when the player is far
    // enough ahead of the spot; until then it still holds its place in the race.
    for (auto& ref : _lastList) {
        auto* bot = dynamic_cast<BotRunner*>(ref.Get());
        if (!bot || !bot->isDead || !bot->awaitingReplacement) continue;
        bool listed = std::any_of(list.begin(), list.end(), [bot](auto& r) { return r.Get() == bot; });
        bool known = std::any_of(_waiting.begin(), _waiting.end(), [bot](auto& r) { return r.Get() == bot; });
        if (!listed && !known) _waiting.emplace_back(bot);
    }
    std::erase_if(_waiting, [](const engine::Ref<BotRunner>& r) {
        BotRunner* b = r.Get();
        return !b || b->IsDestroying() || !b->awaitingReplacement;
    });
    _lastList = list;
    _waitingProgress.clear();
    for (auto& ref : _waiting) _waitingProgress.push_back(ref->_wayCompleteness);
}

int RaceCounter::PlaceOf(const BaseRunner& runner, size_t listIndex) const {
    int place = static_cast<int>(listIndex);
    float own = runner._wayCompleteness;
    if (listIndex < _finalOrder.size() && listIndex < _sortedProgress.size() && _finalOrder[listIndex].Get() == &runner)
        own = _sortedProgress[listIndex];
    for (float progress : _waitingProgress)
        if (progress > own) ++place;
    return place;
}

void RaceCounter::Update() {
    if (!_initialized || !_respawn) return;
    if (!_frozen)
        if (PlayerRunner* player = _respawn->currentPlayer.Get(); player && player->isFinished) {
            _frozen = true;
            if (_finalOrder.empty()) _finalOrder = _respawn->ActiveCharacters;
        }
    // Once the player has finished the places stay as they were, waiting bots included.
    if (!_frozen) TrackWaitingBots();
    auto& list = _frozen ? _finalOrder : _respawn->ActiveCharacters;
    // Runners are replaced one for one, so the list and the waiting bots never outnumber the
    // texts; a longer list (content adding runners late) leaves the extra runners' labels as
    // they are.
    size_t n = std::min(list.size(), _generatedText.size());
    for (size_t i = 0; i < n; ++i) {
        BaseRunner* r = list[i].Get();
        if (!r) continue;
        size_t place = std::min(static_cast<size_t>(PlaceOf(*r, i)), _generatedText.size() - 1);
        if (r->IsMainPlayer) {
            if (MainScreen* hud = _mainScreen.Get()) hud->UpdatePositionText(_generatedText[place]);
        } else if (IsBot(*r)) {
            if (engine::UiText* label = BotLabel(*r)) label->SetText(_generatedText[place]);
        }
    }
}

void RaceCounter::LateUpdate() {
    if (!_initialized) return;
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    if (!session) return;
    PlayerRunner* player = session->currentPlayer.Get();
    if (_frozen || (player && player->isFinished)) return;
    session->SortCharacters();
    _finalOrder.assign(session->ActiveCharacters.begin(), session->ActiveCharacters.end());
    _sortedProgress.resize(_finalOrder.size());
    for (size_t i = 0; i < _finalOrder.size(); ++i)
        _sortedProgress[i] = _finalOrder[i] ? _finalOrder[i]->_wayCompleteness : 0.f;
}

void RaceCounter::Hide() {
    if (_respawn)
        for (auto& ref : _respawn->ActiveCharacters) {
            BaseRunner* r = ref.Get();
            if (!r || !IsBot(*r) || !r->raceLabel) continue;
            r->raceLabel->transform().SetLocalScale(engine::Vec3(0.f));
        }
    gameObject()->SetActive(false);
}

}  // namespace game
