// The race result as text: the summary line and the report's JSON object.
#include "game/race/RaceReport.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace game {

namespace {
// Times in the report carry milliseconds, as the game's clock is read to that precision.
double Milliseconds(float seconds) { return std::round(static_cast<double>(seconds) * 1000.0) / 1000.0; }
}  // namespace

std::string LevelResult::Line() const {
    std::string place_text =
        place > 0 ? fmt::format("place {} of {}", place, runners) : fmt::format("field {}", runners);
    std::string ad_text;
    for (const AdRecord& a : ads) ad_text += (ad_text.empty() ? " ads " : ", ") + a.event + " " + a.placement;
    return fmt::format("level {} entry {} of {} time {:.2f} s deaths {} {}{}{}", level, entry, levelsInList,
                       timeSeconds, deaths, place_text, finished ? "" : " unfinished", ad_text);
}

std::string LevelResult::Json() const {
    // ordered_json keeps the members in the order written here.
    nlohmann::ordered_json f = nlohmann::ordered_json::array();
    for (const FieldEntry& e : field) {
        nlohmann::ordered_json entry;
        entry["name"] = e.name;
        entry["player"] = e.player;
        entry["order"] = e.order;
        entry["finished"] = e.finished;
        entry["time_s"] = e.finished ? nlohmann::ordered_json(Milliseconds(e.finishTime)) : nlohmann::ordered_json();
        entry["deaths"] = e.deaths;
        entry["teleports"] = e.teleports;
        entry["respawns"] = e.respawns;
        entry["backward_throws"] = e.backwardThrows;
        entry["wrecks"] = e.wrecks;
        entry["train_deaths"] = e.trainDeaths;
        f.push_back(std::move(entry));
    }
    nlohmann::ordered_json j;
    j["level"] = level;
    j["entry"] = entry;
    j["levels_in_list"] = levelsInList;
    j["time_s"] = Milliseconds(timeSeconds);
    j["deaths"] = deaths;
    j["finished"] = finished;
    j["place"] = place;
    j["runners"] = runners;
    j["backward_throws"] = backwardThrows;
    j["field"] = std::move(f);
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const AdRecord& r : ads) a.push_back({{"event", r.event}, {"placement", r.placement}});
    j["ads"] = std::move(a);
    j["coins"] = coins;
    nlohmann::ordered_json kinds = nlohmann::ordered_json::object();
    for (int k = 0; k < PickupStats::Count; ++k)
        kinds[std::string(PickupStats::Name(static_cast<PickupStats::Kind>(k)))] = pickups[static_cast<size_t>(k)];
    j["pickups"] = std::move(kinds);
    j["best_time_s"] =
        bestTimeSeconds >= 0.f ? nlohmann::ordered_json(Milliseconds(bestTimeSeconds)) : nlohmann::ordered_json();
    j["ghost"] = ghost;
    // Names come from content; a byte sequence that is not UTF-8 is replaced, not thrown over.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace game
