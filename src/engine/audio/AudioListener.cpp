#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
// Enabled listeners in the order they were enabled; the newest wins, so a camera switched on
// over another takes the ears with it and hands them back when it goes.
std::vector<Ref<AudioListener>>& Listeners() {
    static std::vector<Ref<AudioListener>> list;
    return list;
}
}  // namespace

void AudioListener::OnEnable() { Listeners().push_back(Ref<AudioListener>(this)); }

void AudioListener::OnDisable() {
    auto& l = Listeners();
    l.erase(std::remove_if(l.begin(), l.end(), [&](const Ref<AudioListener>& r) { return !r || r.Get() == this; }),
            l.end());
}

AudioListener* AudioListener::Active() {
    auto& l = Listeners();
    while (!l.empty() && !l.back()) l.pop_back();
    return l.empty() ? nullptr : l.back().Get();
}

}  // namespace engine
