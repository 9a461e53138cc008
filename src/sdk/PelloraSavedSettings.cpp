/*
 * Turns the saved install record into compact JSON and back. ToJson writes the members
 * unconditionally, while FromJson works in stages: size bounds, syntax, a type check of each
 * member against a table, and only then the lenient reader. A new member has to be added to
 * ToJson, to the table and to the reads, or it is lost on the way or escapes the strict check.
 */
#include "sdk/PelloraSavedSettings.h"

#include <stdexcept>

#include "engine/core/JsonBounds.h"
#include "sdk/JsonMembers.h"

std::string PelloraSavedSettings::ToJson() const {
    // An ordered object keeps insertion order, so the sequence of assignments below is the member
    // order in the file.
    sdk::OrderedJson j = sdk::OrderedJson::object();
    j["deviceId"] = deviceId;
    j["source"] = source;
    j["campaign"] = campaign;
    j["creative"] = creative;
    j["tracker"] = tracker;
    j["externalDeviceId"] = externalDeviceId;
    j["sourceAppId"] = sourceAppId;
    j["offlineTime"] = offlineTime;
    j["level"] = level;
    j["stage"] = stage;
    j["trackingPopupShown"] = trackingPopupShown;
    j["registeredSKAD"] = registeredSKAD;
    j["noads"] = noads;
    return sdk::DumpCompact(j);
}

std::optional<PelloraSavedSettings> PelloraSavedSettings::FromJson(const std::string& text) {
    // The bounds are tested before parsing, so oversized text never reaches the parser; a
    // non-empty result is the complaint itself.
    if (std::string bound = engine::CheckJsonBounds(text, engine::kExternalJsonBounds); !bound.empty())
        throw std::runtime_error("the settings file " + bound);
    // The final false turns parser exceptions off; bad syntax comes back as a discarded value,
    // tested next.
    sdk::Json j = sdk::Json::parse(text, nullptr, false);
    if (j.is_discarded()) throw std::runtime_error("the settings file is not valid JSON");
    if (!j.is_object()) return std::nullopt;
    // Strict: a record with any malformed member is not taken at all, so a damaged file
    // can never overwrite part of the preference store.
    // Members must have their own JSON types: the lenient document reader would take 12 as "12".
    static const std::pair<const char*, char> kinds[] = {
        {"deviceId", 's'},           {"source", 's'},         {"campaign", 's'},    {"creative", 's'}, {"tracker", 's'},
        {"externalDeviceId", 's'},   {"sourceAppId", 's'},    {"offlineTime", 'n'}, {"level", 'i'},    {"stage", 'i'},
        {"trackingPopupShown", 'b'}, {"registeredSKAD", 'b'}, {"noads", 'b'}};
    for (auto [name, kind] : kinds) {
        auto it = j.find(name);
        // Absent members pass and keep the record's defaults, so a file that lacks a newer member
        // still loads.
        if (it == j.end()) continue;
        // Null is accepted for strings alone. A level of 3.0 is refused because it is not an
        // integer, while offlineTime takes 3 or 3.5.
        bool ok = kind == 's'   ? (it->is_string() || it->is_null())
                  : kind == 'n' ? it->is_number()
                  : kind == 'i' ? it->is_number_integer()
                                : it->is_boolean();
        if (!ok) throw std::runtime_error(std::string("member '") + name + "' has the wrong type");
    }
    sdk::JsonMembers m;
    PelloraSavedSettings s;
    m(j, "deviceId", s.deviceId, "$");
    m(j, "source", s.source, "$");
    m(j, "campaign", s.campaign, "$");
    m(j, "creative", s.creative, "$");
    m(j, "tracker", s.tracker, "$");
    m(j, "externalDeviceId", s.externalDeviceId, "$");
    m(j, "sourceAppId", s.sourceAppId, "$");
    m(j, "offlineTime", s.offlineTime, "$");
    m(j, "level", s.level, "$");
    m(j, "stage", s.stage, "$");
    m(j, "trackingPopupShown", s.trackingPopupShown, "$");
    m(j, "registeredSKAD", s.registeredSKAD, "$");
    m(j, "noads", s.noads, "$");
    // The reader may still object to a value whose type was right; the first complaint is enough
    // to reject the record.
    if (!m.errors.empty()) throw std::runtime_error(m.errors.front());
    return s;
}
