// The analytics event record: one per event, serialised compactly with its 25 members in order.
#pragma once
#include <string>

// A plain value filled by the caller and serialised by ToJson, which neither checks nor changes
// the members. Fields left alone go out as empty text, zero or false.
struct PelloraSendEventJson {
    int level = 0;
    int stage = 0;
    std::string context;
    std::string app_ver;
    std::string device;
    std::string device_id;
    std::string device_idfa;
    std::string device_os;
    std::string source;
    std::string campaign;
    std::string creative;
    std::string tracker;
    std::string external_device_id;
    std::string source_app_id;
    std::string placement;
    std::string ad_network;
    std::string network_placement_id;
    std::string init_app_ver;
    int init_ts = 0;
    std::string bundle_id;
    std::string sdk_version;
    int play_time = 0;
    // A double, unlike the integer counters, so fractional amounts are kept.
    double revenue = 0.0;
    std::string install_store;
    bool batch_mode = false;

    std::string ToJson() const;
};
