// Rules every shipped level's track holds, read from the level files themselves (the levels in
// content/levels, whoever made them: by hand, by a generator, or placed by
// scripts/place-interactables). Each rule is one a level broke once, trapping the runners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

struct Piece {
    float z0, z1, x, width;
};

struct Level {
    std::string file;
    Json json;
    std::vector<Piece> ground;
    float fullWidth = 0.f;
};

const Json* Child(const Json& parent, const std::string& name) {
    if (auto c = parent.find("children"); c != parent.end())
        for (const Json& o : *c)
            if (o.value("name", "") == name) return &o;
    return nullptr;
}

const Json* Collider(const Json& object) {
    if (auto cs = object.find("components"); cs != object.end())
        for (const Json& c : *cs)
            if (c.value("type", "") == "BoxCollider") return &c;
    return nullptr;
}

float At(const Json& v, size_t i, float fallback) {
    return v.is_array() && v.size() > i ? v[i].get<float>() : fallback;
}

std::vector<Level> ShippedLevels() {
    std::vector<Level> levels;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(RUNNER_CONTENT_DIR) / "levels")) {
        if (e.path().extension() != ".json") continue;
        Level l;
        l.file = e.path().filename().string();
        std::ifstream in(e.path());
        l.json = Json::parse(in);
        if (const Json* track = Child(l.json, "Track"))
            for (const Json& o : (*track)["children"])
                if (o.value("name", "").rfind("Ground", 0) == 0) {
                    const Json& p = o["position"];
                    const Json& s = o["scale"];
                    l.ground.push_back({At(p, 2, 0.f) - 0.5f * At(s, 2, 1.f), At(p, 2, 0.f) + 0.5f * At(s, 2, 1.f),
                                        At(p, 0, 0.f), At(s, 0, 1.f)});
                    l.fullWidth = std::max(l.fullWidth, At(s, 0, 1.f));
                }
        std::sort(l.ground.begin(), l.ground.end(), [](const Piece& a, const Piece& b) { return a.z0 < b.z0; });
        levels.push_back(std::move(l));
    }
    std::sort(levels.begin(), levels.end(), [](const Level& a, const Level& b) { return a.file < b.file; });
    return levels;
}

TEST(ShippedTrack, EveryGapInTheTrackHasAPitZoneOverIt) {
    // A runner that falls into a gap comes back on the pit's pin, not on a path point recorded
    // over the gap's far edge.
    auto levels = ShippedLevels();
    ASSERT_GE(levels.size(), 14u);
    for (const Level& l : levels) {
        ASSERT_FALSE(l.ground.empty()) << l.file;
        std::vector<std::pair<float, float>> pits;
        if (const Json* zones = Child(l.json, "BotZones"))
            for (const Json& o : (*zones)["children"])
                if (o.value("tag", "") == "Pit")
                    if (const Json* box = Collider(o)) {
                        float c = At(o["position"], 2, 0.f) + At(box->value("center", Json::array({0, 0, 0})), 2, 0.f);
                        float half = 0.5f * At((*box)["size"], 2, 0.f);
                        pits.emplace_back(c - half, c + half);
                    }
        float end = l.ground.front().z1;
        for (const Piece& p : l.ground) {
            if (p.z0 > end + 0.01f) {
                bool covered = std::any_of(pits.begin(), pits.end(),
                                           [&](const auto& pit) { return pit.first <= end && p.z0 <= pit.second; });
                EXPECT_TRUE(covered) << l.file << ": no pit zone over the gap from z " << end << " to " << p.z0;
            }
            end = std::max(end, p.z1);
        }
    }
}

// An obstacle row: the obstacles standing across the track at one z.
struct Row {
    float z;
    std::vector<float> xs;
};

// A bot steering zone (BotMagnetizer): the box it holds the bots in and the way it steers them.
struct Steer {
    float x, x0, x1, z0, z1;
    float offset;  // xDirectionOffset
};

std::vector<Row> Rows(const Level& l) {
    std::map<float, std::vector<float>> at;
    if (const Json* track = Child(l.json, "Track"))
        for (const Json& o : (*track)["children"])
            if (o.value("tag", "") == "Obsticle") at[At(o["position"], 2, 0.f)].push_back(At(o["position"], 0, 0.f));
    std::vector<Row> rows;
    for (auto& [z, xs] : at) rows.push_back({z, xs});
    return rows;
}

std::vector<Steer> Steering(const Level& l) {
    std::vector<Steer> out;
    if (const Json* zones = Child(l.json, "BotZones"))
        for (const Json& o : (*zones)["children"]) {
            const Json* box = Collider(o);
            const Json* magnet = nullptr;
            for (const Json& c : o["components"])
                if (c.value("type", "") == "BotMagnetizer") magnet = &c;
            if (!box || !magnet) continue;
            const Json centre = box->value("center", Json::array({0, 0, 0}));
            float x = At(o["position"], 0, 0.f), z = At(o["position"], 2, 0.f);
            float cx = x + At(centre, 0, 0.f), cz = z + At(centre, 2, 0.f);
            float hx = 0.5f * At((*box)["size"], 0, 0.f), hz = 0.5f * At((*box)["size"], 2, 0.f);
            out.push_back({x, cx - hx, cx + hx, cz - hz, cz + hz, magnet->value("xDirectionOffset", 0.f)});
        }
    return out;
}

TEST(ShippedTrack, ARowsSteeringStartsPastTheRowAndTheNarrowPieceBeforeIt) {
    // A zone steers the bots toward the opening of the row it leads to. Reaching back over the
    // row before it, it held bots that still had that row to pass and steered them into its
    // obstacles; over a narrow piece it steered them off the piece's edge.
    for (const Level& l : ShippedLevels()) {
        const std::vector<Row> rows = Rows(l);
        for (const Steer& s : Steering(l)) {
            auto row =
                std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return std::fabs(r.z - s.z1) < 0.05f; });
            if (row == rows.end()) continue;  // not a row's zone
            if (row != rows.begin()) {
                EXPECT_GT(s.z0, std::prev(row)->z) << l.file << ": the zone of the row at z " << row->z
                                                   << " reaches back over the row at z " << std::prev(row)->z;
            }
            for (const Piece& p : l.ground) {
                if (p.width >= l.fullWidth || p.z1 >= row->z) continue;
                EXPECT_FALSE(s.z0 < p.z1 && p.z0 < s.z1)
                    << l.file << ": the zone of the row at z " << row->z << " lies over the narrow piece from z "
                    << p.z0 << " to " << p.z1;
            }
        }
    }
}

TEST(ShippedTrack, BotsOutAtEitherEdgeAreSteeredInBeforeARowThatClosesTheEdge) {
    // A zone steers a bot that enters it toward its own side of the middle: one standing left
    // of the middle to the left, one right of it to the right. A row closing the track's outer
    // lane needs a zone over that edge steering the other way, inward, or the bots coming up
    // along the edge (off a landing, a respawn spread across the track) run into it.
    constexpr float kEdge = 5.8f;       // where the bots along an edge run, inside the 7 of the track
    constexpr float kOuterLane = 4.5f;  // the middle of the outer lane of a row
    for (const Level& l : ShippedLevels()) {
        const std::vector<Steer> steering = Steering(l);
        for (const Row& row : Rows(l))
            for (float side : {-1.f, 1.f}) {
                const float x = side * kEdge;
                const bool closed = std::any_of(row.xs.begin(), row.xs.end(),
                                                [&](float o) { return std::fabs(o - side * kOuterLane) < 0.05f; });
                if (!closed) continue;
                const float z = row.z - 10.f;
                const bool inward = std::any_of(steering.begin(), steering.end(), [&](const Steer& s) {
                    return s.x0 <= x && x <= s.x1 && s.z0 <= z && z <= s.z1 && s.offset > 0.f && s.x * side < 0.f;
                });
                EXPECT_TRUE(inward) << l.file << ": nothing steers the bots in from the "
                                    << (side < 0 ? "left" : "right") << " edge before the row at z " << row.z;
            }
    }
}

TEST(ShippedTrack, TheFinishCountsRunnersThatCrossTheLineInTheAir) {
    // A wind column just before the line lifts a runner some 33 above the track: the finish
    // trigger reaches from under the track to far above any launch, or the runner flies over
    // the line, lands past it and runs off the end of the track.
    constexpr float kAboveTheTrack = 100.f;
    for (const Level& l : ShippedLevels()) {
        const Json* finish = Child(l.json, "Finish");
        ASSERT_TRUE(finish) << l.file;
        const Json* box = Collider(*finish);
        ASSERT_TRUE(box && box->value("isTrigger", false)) << l.file << ": the finish has no trigger box";
        float y = At((*finish)["position"], 1, 0.f) + At(box->value("center", Json::array({0, 0, 0})), 1, 0.f);
        float half = 0.5f * At((*box)["size"], 1, 0.f);
        EXPECT_LE(y - half, 0.f) << l.file << ": the finish trigger starts above the track";
        EXPECT_GE(y + half, kAboveTheTrack) << l.file << ": the finish trigger ends " << y + half << " above the track";
        EXPECT_GE(At((*box)["size"], 0, 0.f), l.fullWidth) << l.file << ": the finish is narrower than the track";
    }
}

TEST(ShippedTrack, KnockAwayPropsStandOnlyOnFullWidthTrack) {
    // Runners swerve round a cone or a barrel; on a narrow piece that takes them over its edge.
    const std::filesystem::path dir = std::filesystem::path(RUNNER_CONTENT_DIR) / "templates" / "track" / "levels";
    for (const Level& l : ShippedLevels()) {
        const Json* linked = Child(l.json, "Interactables");
        if (!linked) continue;
        std::ifstream in(dir / (linked->value("template", "") + ".json"));
        ASSERT_TRUE(in) << l.file << ": interactables template " << linked->value("template", "");
        Json set = Json::parse(in);
        for (const Json& o : set["children"]) {
            std::string kind = o.value("template", "");
            if (kind != "Cone" && kind != "Barrel" && kind != "Crate") continue;
            const float z = At(o["position"], 2, 0.f);
            for (const Piece& p : l.ground) {
                if (p.width >= l.fullWidth) continue;
                EXPECT_TRUE(z < p.z0 - 15.f || z > p.z1 + 15.f)
                    << l.file << ": " << kind << " at z " << z << " next to the narrow piece from z " << p.z0 << " to "
                    << p.z1;
            }
        }
    }
}

TEST(ShippedTrack, TheLandGoesOnPastEveryFinish) {
    // Past the line the camera looks on along the track: the terrain run reaches far beyond the
    // finish, and the finish line raises it to just under the track where the track's last
    // piece ends, or the world stops at that edge against the sky.
    constexpr float kBeyondTheFinish = 400.f;
    const std::filesystem::path content(RUNNER_CONTENT_DIR);
    auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        return in ? Json::parse(in) : Json();
    };
    const Json finishLine = read(content / "templates" / "track" / "FinishLine.json");
    const Json* runOut = Child(finishLine, "RunOut");
    ASSERT_TRUE(runOut) << "the finish line template has no RunOut";
    bool floor = false;
    for (const Json& c : (*runOut)["components"]) floor |= c.value("type", "") == "TerrainFloor";
    EXPECT_TRUE(floor) << "the RunOut raises no terrain";
    const float runOutZ = At((*runOut)["position"], 2, 0.f);
    for (const Level& l : ShippedLevels()) {
        const Json* finish = Child(l.json, "Finish");
        ASSERT_TRUE(finish) << l.file;
        const Json* line = Child(*finish, "FinishLine");
        ASSERT_TRUE(line && line->value("template", "") == "FinishLine") << l.file << ": no finish line";
        const float finishZ = At((*finish)["position"], 2, 0.f);
        ASSERT_FALSE(l.ground.empty()) << l.file;
        EXPECT_NEAR(l.ground.back().z1, finishZ + runOutZ, 1.f)
            << l.file << ": the track's last piece does not end where the land comes up";
        const Json* world = Child(l.json, "World");
        const Json* terrain = world ? Child(*world, "Terrain") : nullptr;
        ASSERT_TRUE(terrain) << l.file << ": no terrain";
        const Json* run = nullptr;
        for (const Json& c : (*terrain)["components"])
            if (c.value("type", "") == "WayGen") run = &c;
        ASSERT_TRUE(run) << l.file;
        const Json biome = read(content / "bioms" / ((*run)["_bioms"][0].value("biom", "") + ".json"));
        ASSERT_FALSE(biome.is_null()) << l.file;
        float end = At((*terrain)["position"], 2, 0.f);
        const float chunk = biome.value("scalePolZ", 0.f) * biome.value("globalScaleZ", 1.f) *
                            At(terrain->value("scale", Json::array({1, 1, 1})), 2, 1.f);
        end += chunk * run->value("sizeZ", 0);
        EXPECT_GE(end, finishZ + kBeyondTheFinish)
            << l.file << ": the terrain ends " << end - finishZ << " past the finish";
    }
}

// The level list of the boot scene, in play order.
std::vector<std::string> LevelList() {
    std::ifstream in(std::filesystem::path(RUNNER_CONTENT_DIR) / "scenes" / "boot.json");
    Json boot = Json::parse(in);
    for (const Json& o : boot["objects"])
        if (auto cs = o.find("components"); cs != o.end())
            for (const Json& c : *cs)
                if (c.value("type", "") == "LevelManager") return c["levels"].get<std::vector<std::string>>();
    return {};
}

Json Interactables(const Level& l) {
    const Json* linked = Child(l.json, "Interactables");
    if (!linked) return Json::object();
    std::ifstream in(std::filesystem::path(RUNNER_CONTENT_DIR) / "templates" / "track" / "levels" /
                     (linked->value("template", "") + ".json"));
    return in ? Json::parse(in) : Json::object();
}

// The kinds of track object a level holds, by the names players know them by.
std::set<std::string> KindsIn(const Level& l) {
    std::set<std::string> kinds;
    if (const Json* track = Child(l.json, "Track"))
        for (const Json& o : (*track)["children"]) {
            if (o.value("tag", "") == "Obsticle") kinds.insert("obstacle rows");
            if (o.value("name", "").rfind("Ramp", 0) == 0) kinds.insert("ramps");
        }
    float end = l.ground.empty() ? 0.f : l.ground.front().z1;
    for (const Piece& p : l.ground) {
        if (p.z0 > end + 0.01f) kinds.insert("gaps");
        end = std::max(end, p.z1);
    }
    if (const Json* zones = Child(l.json, "BotZones"))
        for (const Json& o : (*zones)["children"])
            if (o.value("tag", "") == "Pit") kinds.insert("pits");
    static const std::map<std::string, std::string> kByTemplate = {
        {"SpeedRing", "rings"},     {"BoostPad", "pads"},
        {"WindZone", "wind"},       {"Cone", "props"},
        {"Barrel", "props"},        {"Crate", "props"},
        {"Coin", "coins"},          {"RocketPickup", "rockets"},
        {"SpringPad", "springs"},   {"CarPickup", "vehicles"},
        {"KartPickup", "vehicles"}, {"RailwayCrossing", "trains"},
        {"GlassWindow", "windows"}, {"CratePile", "piles"},
        {"BarrelPile", "piles"},    {"NoFlyZone", "no-fly zones"}};
    Json set = Interactables(l);
    if (auto c = set.find("children"); c != set.end())
        for (const Json& o : *c)
            if (auto k = kByTemplate.find(o.value("template", "")); k != kByTemplate.end()) kinds.insert(k->second);
    return kinds;
}

TEST(ShippedTrack, NoSafePointIsTakenWithinATrainsReachOfARailwayCrossing) {
    // A runner put down beside the rails is hit by the next train, and its replacement on the
    // same point again while the train passes (a bot died 34 times so at one crossing). Over each
    // crossing a trigger on the rails' layer, above the ground across the whole track, is the
    // topmost thing the path's ground probes meet: no point is recorded within 4 of the rails'
    // middle (a train is 3.2 wide).
    int crossings = 0;
    for (const Level& l : ShippedLevels()) {
        Json set = Interactables(l);
        auto c = set.find("children");
        if (c == set.end()) continue;
        for (const Json& o : *c) {
            if (o.value("template", "") != "RailwayCrossing") continue;
            ++crossings;
            const float z = At(o["position"], 2, 0.f);
            bool bedded = false;
            if (const Json* track = Child(l.json, "Track"))
                for (const Json& t : (*track)["children"]) {
                    const Json* box = Collider(t);
                    if (!box || t.value("layer", "") != "GroundIgnoreRespawn" || !box->value("isTrigger", false))
                        continue;
                    const Json& p = t["position"];
                    const Json s = t.value("scale", Json::array({1, 1, 1}));
                    const Json size = box->value("size", Json::array({1, 1, 1}));
                    auto half = [&](size_t i) { return 0.5f * At(s, i, 1.f) * At(size, i, 1.f); };
                    const bool across = half(0) >= 0.5f * l.fullWidth && std::fabs(At(p, 0, 0.f)) < 1e-3f;
                    const bool covers = At(p, 2, 0.f) - half(2) <= z - 4.f && At(p, 2, 0.f) + half(2) >= z + 4.f;
                    const bool onTop = At(p, 1, 0.f) + half(1) > 0.f;
                    bedded = bedded || (across && covers && onTop);
                }
            EXPECT_TRUE(bedded) << l.file << ": the railway crossing at z " << z << " has no bed";
        }
    }
    EXPECT_GE(crossings, 10) << "the shipped levels cross railways";
}

TEST(ShippedTrack, EveryKindOfTrackObjectIsInEachOfTheLastTenLevelsPlayed) {
    const std::set<std::string> kAll = {"obstacle rows", "gaps",    "ramps", "pits",        "rings",   "pads",
                                        "wind",          "props",   "coins", "rockets",     "springs", "vehicles",
                                        "trains",        "windows", "piles", "no-fly zones"};
    std::map<std::string, const Level*> byName;
    auto levels = ShippedLevels();
    for (const Level& l : levels) byName[l.file.substr(0, l.file.size() - 5)] = &l;
    std::vector<std::string> list = LevelList();
    // The loop never plays the list's last entry: the last ten played are the ten before it.
    ASSERT_GE(list.size(), 12u);
    for (size_t i = list.size() - 11; i + 1 < list.size(); ++i) {
        ASSERT_TRUE(byName.count(list[i])) << list[i];
        std::set<std::string> have = KindsIn(*byName[list[i]]);
        for (const std::string& kind : kAll) EXPECT_TRUE(have.count(kind)) << list[i] << " has no " << kind;
    }
}

TEST(ShippedTrack, TheFirstLevelTeachesOnOneWideTrackWithoutDrops) {
    // The tutorial: full-width ground from start to finish, a few rows with wide openings, and
    // nothing that throws a runner into the air or off the track.
    std::vector<std::string> list = LevelList();
    ASSERT_FALSE(list.empty());
    for (const Level& l : ShippedLevels()) {
        if (l.file != list.front() + ".json") continue;
        float end = l.ground.front().z1;
        for (const Piece& p : l.ground) {
            EXPECT_GE(p.width, 14.f) << "a narrow piece from z " << p.z0;
            EXPECT_LE(p.z0, end + 0.01f) << "a gap before z " << p.z0;
            end = std::max(end, p.z1);
        }
        std::map<float, int> rows;
        if (const Json* track = Child(l.json, "Track"))
            for (const Json& o : (*track)["children"])
                if (o.value("tag", "") == "Obsticle") ++rows[At(o["position"], 2, 0.f)];
        EXPECT_LE(rows.size(), 5u);
        for (const auto& [z, blocks] : rows) EXPECT_LE(blocks, 2) << "the row at z " << z << " leaves one lane open";
        std::set<std::string> kinds = KindsIn(l);
        for (const char* k : {"gaps", "pits", "wind", "springs", "rockets", "trains", "vehicles"})
            EXPECT_FALSE(kinds.count(k)) << "the first level has " << k;
        return;
    }
    FAIL() << "no level file for " << list.front();
}

}  // namespace
