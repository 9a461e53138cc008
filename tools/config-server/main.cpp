// config-server: serves the SDK's two configuration stages from a folder on this machine.
//
//   config-server --dir configs --port 8080 [--country Germany --country-code DE]
//   runner-race --sdk-config dev.json        (dev.json: {"configServerBase": "http://127.0.0.1:8080"})
//
// Stage 1, GET /configs/version/<gameId>/<version>?…: a reply whose "url" points at stage 2.
// Stage 2, GET /documents/<name>: the file <dir>/<name>; by default the stage-1 reply points at
// "<gameId>_<version>.json", falling back to "default.json". Every request is printed (the
// Authorization header only as present or absent).
#include <httplib.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Decides whether a name taken from a URL may be joined to the documents folder. The pattern
// admits dots, so ".." needs its own test: "runner_1.2.json" passes, "a/b" fails the pattern, and
// "a..b" fails the ".." search.
bool SafeName(const std::string& n) {
    static const std::regex ok(R"([A-Za-z0-9_.\-]+)");
    return !n.empty() && n.find("..") == std::string::npos && std::regex_match(n, ok);
}

std::string ReadAll(const fs::path& p) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an
    // empty string, not an error, so callers check the path first.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Print(const httplib::Request& rq, int status) {
    std::string query;
    for (auto& [k, v] : rq.params) query += (query.empty() ? "?" : "&") + k + "=" + v;
    std::printf("%s %s%s -> %d%s\n", rq.method.c_str(), rq.path.c_str(), query.c_str(), status,
                rq.has_header("Authorization") ? " (authorised)" : "");
    // Output to a pipe or file is block-buffered, so without the flush a log reader would see
    // requests late.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Country and code stay empty unless given; the stage-1 reply then still carries both keys,
    // with empty strings.
    std::string dir = ".", host = "127.0.0.1", country, countryCode;
    int port = 8080;
    bool debug = false, gdpr = false;
    CLI::App app{"Local configuration server for the SDK"};
    app.add_option("--dir", dir, "Folder holding the stage-2 documents")->check(CLI::ExistingDirectory);
    app.add_option("--port", port, "Port to listen on")->capture_default_str();
    app.add_option("--host", host, "Address to listen on")->capture_default_str();
    app.add_option("--country", country, "Country reported in the stage-1 reply");
    app.add_option("--country-code", countryCode, "Country code reported in the stage-1 reply");
    app.add_flag("--debug", debug, "Report debug = true");
    app.add_flag("--gdpr", gdpr, "Report gdpr = true");
    // The macro returns from main on a bad option or --help, so the server is set up only with
    // parsed values.
    CLI11_PARSE(app, argc, argv);

    httplib::Server srv;
    // Turns off Nagle's algorithm, so small replies go out without waiting to be merged.
    srv.set_tcp_nodelay(true);
    std::string base = "http://" + host + ":" + std::to_string(port);
    // Capturing main's locals by reference works because listen() below blocks, keeping them alive
    // while requests are served.
    srv.Get(R"(/configs/version/([^/]+)/([^/]+))", [&](const httplib::Request& rq, httplib::Response& rs) {
        std::string name = std::string(rq.matches[1]) + "_" + std::string(rq.matches[2]) + ".json";
        // SafeName runs first, so a rejected name never reaches the disk. The existence of
        // default.json is not tested here; if it is absent, stage 2 answers 404.
        if (!SafeName(name) || !fs::exists(fs::path(dir) / name)) name = "default.json";
        // ordered_json keeps the keys in the order written here.
        nlohmann::ordered_json reply = {
            {"debug", debug},     {"mediation_debugger", false}, {"gdpr", gdpr},
            {"country", country}, {"country_code", countryCode}, {"url", base + "/documents/" + name}};
        rs.set_content(reply.dump(), "application/json");
        Print(rq, 200);
    });
    srv.Get(R"(/documents/([^/]+))", [&](const httplib::Request& rq, httplib::Response& rs) {
        std::string name = rq.matches[1];
        fs::path p = fs::path(dir) / name;
        // Requiring a regular file also turns away a subfolder whose name passes SafeName.
        if (!SafeName(name) || !fs::is_regular_file(p)) {
            rs.status = 404;
            Print(rq, 404);
            return;
        }
        rs.set_content(ReadAll(p), "application/json");
        Print(rq, 200);
    });
    srv.set_error_handler([](const httplib::Request& rq, httplib::Response& rs) { Print(rq, rs.status); });
    std::printf("configuration server on %s, documents from %s\n", base.c_str(), fs::absolute(dir).c_str());
    std::fflush(stdout);
    // Blocks while serving, which is why the banner is printed and flushed beforehand; false means
    // the address could not be served, for example because the port is taken.
    if (!srv.listen(host, port)) {
        std::fprintf(stderr, "config-server: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    return 0;
}
