/*
 * Serialises one analytics event as a compact JSON object. Each member is written even when it is
 * empty or zero, so the receiver gets the same set of keys for each event.
 */
#include "sdk/PelloraSendEventJson.h"

#include "sdk/JsonMembers.h"

std::string PelloraSendEventJson::ToJson() const {
    sdk::OrderedJson j = sdk::OrderedJson::object();
    // Keys are emitted in the order assigned here, so moving a line changes the output text.
    j["level"] = level;
    j["stage"] = stage;
    j["context"] = context;
    j["app_ver"] = app_ver;
    j["device"] = device;
    j["device_id"] = device_id;
    j["device_idfa"] = device_idfa;
    j["device_os"] = device_os;
    j["source"] = source;
    j["campaign"] = campaign;
    j["creative"] = creative;
    j["tracker"] = tracker;
    j["external_device_id"] = external_device_id;
    j["source_app_id"] = source_app_id;
    j["placement"] = placement;
    j["ad_network"] = ad_network;
    j["network_placement_id"] = network_placement_id;
    j["init_app_ver"] = init_app_ver;
    j["init_ts"] = init_ts;
    j["bundle_id"] = bundle_id;
    j["sdk_version"] = sdk_version;
    j["play_time"] = play_time;
    j["revenue"] = revenue;
    j["install_store"] = install_store;
    j["batch_mode"] = batch_mode;
    return sdk::DumpCompact(j);
}
