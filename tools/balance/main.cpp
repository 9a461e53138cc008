// balance: plays levels of the shipped list headless under the autopilot over many seeds, one
// game process per level and seed, and sums the race reports into a table per level (and a
// JSON file). The exit code says whether the balance targets were met, so a run can gate a
// content change.
//
// Each run gets a data folder of its own whose preference store names the level to play, so
// runs share nothing and any number of them can go at once.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Turns command-line options into one headless game process per level and seed, then folds the
// results into a summary per level. The unit passed along is a Run: PlayAll fills it from a
// finished process, or ReadKept fills it from a folder of saved reports, and main treats both
// alike from there on. Summarise reduces one level's runs to counts and a list of missed targets,
// which PrintTable and ToJson render. Summaries point at the runs instead of copying them, so
// main's run vector has to stay alive and unchanged once grouping starts. The exit code is 0 when
// no gated target is missed, 1 when one is, and 2 when set-up or writing the JSON fails.
extern char** environ;

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

// The targets a run can be gated on (names as --fail-on takes them).
const std::vector<std::string> kTargets = {"unfinished", "deaths", "place", "time", "errors"};

// Filled by CLI11 in main and read-only afterwards. The initial values double as the defaults
// shown in the help text, so changing one here changes both behaviour and help.
struct Options {
    // This default and the next are macros which the build has to define as string literals.
    std::string game = RUNNER_GAME_BIN;
    std::string contentDir = RUNNER_DEFAULT_CONTENT_DIR;
    std::string levels;  // "1-30,32"; empty: every level of the list
    int seeds = 20;
    int firstSeed = 1;
    // Zero is only a placeholder: main sets a value from the hardware thread count before parsing,
    // so --jobs can still override it.
    int jobs = 0;
    std::string json;
    std::string keep;
    std::string from;
    std::string failOn = "unfinished,deaths,place,time,errors";
    int maxDeaths = 10;
    double minTime = 30.0, maxTime = 60.0;
    double timeout = 300.0;
    bool quiet = false;
};

// The outcome of one level and seed. Once a run is over it has either a report or a non-empty
// error; Summarise counts a run without a report as an error. Runs read from a kept folder leave
// exitCode and wallSeconds at 0.
struct Run {
    int level = 0;
    int seed = 0;
    std::optional<Json> report;  // the race report's object for the level
    std::string error;           // why there is no usable report
    int exitCode = 0;
    double wallSeconds = 0.0;
};

// A file that cannot be opened yields an empty string rather than an error. Callers feed the text
// to the JSON parser, which rejects empty input, so the failure surfaces there as a parse
// exception.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The number of levels in the level manager's list, read from the scenes the content names.
int LevelsInList(const fs::path& content, std::string& why) {
    // Returns -1 with a reason in why when no list is found. An empty list returns 0 and leaves
    // why untouched, and main words that case itself.
    Json scenes;
    try {
        scenes = Json::parse(ReadText(content / "scenes.json"));
    } catch (const std::exception& e) {
        why = fmt::format("{}: {}", (content / "scenes.json").string(), e.what());
        return -1;
    }
    // Negative means not found yet. It is the stop signal shared by the recursive walk and the
    // loop over scenes, so the first list met in scene order wins.
    int found = -1;
    // A std::function rather than a plain lambda because the body calls itself by name, which it
    // does through the reference capture. It searches depth first through objects and arrays, so
    // the manager may sit at any depth in a scene.
    std::function<void(const Json&)> walk = [&](const Json& v) {
        if (found >= 0) return;
        if (v.is_object()) {
            if (v.value("type", "") == "LevelManager" && v.contains("levels") && v["levels"].is_array()) {
                found = static_cast<int>(v["levels"].size());
                return;
            }
            for (const auto& [k, c] : v.items()) walk(c);
        } else if (v.is_array()) {
            for (const auto& c : v) walk(c);
        }
    };
    for (const auto& s : scenes.value("scenes", Json::array())) {
        if (!s.is_string()) continue;
        try {
            walk(Json::parse(ReadText(content / s.get<std::string>())));
        } catch (const std::exception&) {
            // A scene that does not parse is content-check's to report; the others may hold the list.
        }
        if (found >= 0) break;
    }
    if (found < 0) why = "no LevelManager with a level list in the scenes of " + content.string();
    return found;
}

// "1-5,8,10-12" into level numbers, ascending, without repeats.
std::optional<std::vector<int>> ParseLevels(const std::string& text) {
    // The set gives the ascending, duplicate-free result: "3-5,4" becomes 3, 4, 5. ReadKept relies
    // on that order for its binary search.
    std::set<int> out;
    std::stringstream s(text);
    std::string part;
    while (std::getline(s, part, ',')) {
        // Stray commas are tolerated, so "1,,3" reads as 1 and 3. Text with nothing but commas
        // leaves the set empty and is rejected at the end.
        if (part.empty()) continue;
        int a = 0, b = 0;
        char dash = 0;
        std::stringstream p(part);
        if (!(p >> a)) return std::nullopt;
        // A lone number is a range of one; "8" leaves b equal to a unless a dash follows.
        b = a;
        if (p >> dash) {
            if (dash != '-' || !(p >> b)) return std::nullopt;
        }
        // Rejects leftovers after a valid start. "1-30x" stops at the x with the stream not at its
        // end, so the whole list is refused instead of being read as 1-30.
        if (!p.eof() && p.peek() != EOF) return std::nullopt;
        // Levels start at 1 and ranges must ascend. The width limit keeps a mistyped upper bound
        // from filling the set with a huge number of entries.
        if (a < 1 || b < a || b - a > 100000) return std::nullopt;
        for (int i = a; i <= b; ++i) out.insert(i);
    }
    if (out.empty()) return std::nullopt;
    return std::vector<int>(out.begin(), out.end());
}

// Names the kept files, e.g. level 3 with seed 7 gives "level-03-seed-7". Two digits is a minimum
// width, so level 120 is written in full. ReadKept parses this same pattern, so the two must
// change together.
std::string RunName(int level, int seed) { return fmt::format("level-{:02}-seed-{}", level, seed); }

// The first JSON line of a race report file.
std::optional<Json> ReadReport(const fs::path& file, std::string& why) {
    // Sets why only when it returns nothing, so a caller may pass a run's error field directly and
    // have it stay empty on success.
    std::ifstream in(file);
    if (!in) {
        why = "no race report written";
        return std::nullopt;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines are skipped, but the first line with content decides the result: it is
        // returned or it fails, and later lines are not looked at.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            Json j = Json::parse(line);
            if (!j.is_object()) {
                why = "race report line is not an object";
                return std::nullopt;
            }
            return j;
        } catch (const std::exception& e) {
            why = std::string("race report does not parse: ") + e.what();
            return std::nullopt;
        }
    }
    why = "race report is empty";
    return std::nullopt;
}

// One game process: its pid, the folder it owns and when it started.
struct Job {
    pid_t pid = -1;
    Run run;
    fs::path dir;
    Clock::time_point started;
};

// Prepares the run's folder, then spawns the game with its output sent to a log there. Expects
// job.run to hold the level and seed already. On failure it fills job.run.error and returns false,
// and the folder stays behind until main removes the whole work folder.
bool StartJob(const Options& o, const fs::path& dir, Job& job) {
    fs::create_directories(dir / "data");
    // The level to play is the stored progress: the level before it was the last one completed.
    Json prefs = {{"float", Json::object()},
                  {"int", {{"currentGameLevel", job.run.level - 1}}},
                  {"string", Json::object()},
                  {"version", 1}};
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // preferences are therefore on disk before the game starts.
    std::ofstream(dir / "data" / "prefs.json") << prefs.dump();
    std::vector<std::string> args = {o.game,
                                     "--headless",
                                     "--autopilot",
                                     "--levels",
                                     "1",
                                     "--seed",
                                     std::to_string(job.run.seed),
                                     "--data-dir",
                                     (dir / "data").string(),
                                     "--content-dir",
                                     o.contentDir,
                                     "--race-report",
                                     (dir / "report.jsonl").string()};
    // The pointers refer to the strings in args, so args must not be resized or destroyed before
    // posix_spawn returns. The closing null pointer is what marks the end of the argument list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string log = (dir / "game.log").string();
    // File actions run in the child in the order added. Standard output has to be opened on the
    // log first, because the next action duplicates that descriptor onto standard error so both
    // streams share one file and offset.
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
    // With /dev/null as input, a read from standard input meets end of file at once instead of
    // waiting on the terminal the tool was started from.
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // posix_spawn takes a path and does not search PATH, which matches the access check in main.
    // It returns the error number itself instead of setting errno, hence strerror(rc) below.
    int rc = posix_spawn(&job.pid, o.game.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        job.run.error = fmt::format("cannot start {}: {}", o.game, std::strerror(rc));
        job.pid = -1;
        return false;
    }
    // Set only after a successful spawn, since FinishJob needs the folder to find the report and
    // the start time to measure the run. The timeout is counted from here.
    job.dir = dir;
    job.started = Clock::now();
    return true;
}

// Turns an ended process into a finished Run, copies its files if asked, and deletes its folder.
// The process must already have been reaped. The status is ignored when timedOut is set.
void FinishJob(const Options& o, Job& job, int status, bool timedOut) {
    Run& r = job.run;
    r.wallSeconds = std::chrono::duration<double>(Clock::now() - job.started).count();
    if (timedOut) {
        r.error = fmt::format("no result within {} s; the process was stopped", o.timeout);
        r.exitCode = -1;
    } else if (WIFSIGNALED(status)) {
        // Follows the shell convention for deaths by signal: signal 11 gives 139.
        r.exitCode = 128 + WTERMSIG(status);
        r.error = fmt::format("the game died of signal {}", WTERMSIG(status));
    } else {
        r.exitCode = WEXITSTATUS(status);
    }
    // The game ends with a failure exit when its level was not finished, after writing the
    // report that says so: a report is the run's result whatever the exit.
    std::string why;
    // An error here means a timeout or a signal, and then the report is not read at all, even if
    // one was written. After a normal exit a missing report becomes the error, with the exit code
    // added when it is not zero.
    if (r.error.empty()) {
        r.report = ReadReport(job.dir / "report.jsonl", why);
        if (!r.report) r.error = r.exitCode != 0 ? fmt::format("the game exited with {} ({})", r.exitCode, why) : why;
    }
    // Guards against results being credited to the wrong level, for example if the stored progress
    // led the game to another one. The report is dropped, so the run counts as an error. A report
    // without a level reads as 0 and fails too, since levels start at 1.
    if (r.report && r.report->value("level", 0) != r.level) {
        r.error = fmt::format("the game played level {} instead of {}", r.report->value("level", 0), r.level);
        r.report.reset();
    }
    // The copies must come before the folder is removed below. Their errors are ignored because a
    // run that failed may have no report to copy, while its log is still worth keeping.
    if (!o.keep.empty()) {
        std::error_code ec;
        fs::copy_file(job.dir / "report.jsonl", fs::path(o.keep) / (RunName(r.level, r.seed) + ".jsonl"),
                      fs::copy_options::overwrite_existing, ec);
        fs::copy_file(job.dir / "game.log", fs::path(o.keep) / (RunName(r.level, r.seed) + ".log"),
                      fs::copy_options::overwrite_existing, ec);
    }
    std::error_code ec;
    fs::remove_all(job.dir, ec);
}

// Runs every level × seed with at most o.jobs processes at a time.
std::vector<Run> PlayAll(const Options& o, const std::vector<int>& levels, const fs::path& work) {
    // Levels 1 and 2 with two seeds from 1 queue up as (1,1), (2,1), (1,2), (2,2), each pair being
    // level and seed.
    std::deque<Run> todo;
    // Seeds outermost so the slow levels are spread over the run rather than bunched at its end.
    for (int s = 0; s < o.seeds; ++s)
        for (int l : levels) todo.push_back(Run{l, o.firstSeed + s, std::nullopt, {}, 0, 0.0});
    size_t total = todo.size();
    // Filled in the order runs end, not the order they were queued. Summarise sorts by seed, so
    // the summaries do not depend on that timing.
    std::vector<Run> done;
    std::vector<Job> running;
    // Numbers the run folders 0, 1, 2 and so on. It advances for failed starts as well, so no two
    // runs are given the same folder.
    int next = 0;
    // Each pass first tops up the running processes, then polls every one without blocking. It
    // ends when the queue is empty and the last process has been collected.
    while (!todo.empty() || !running.empty()) {
        while (!todo.empty() && static_cast<int>(running.size()) < o.jobs) {
            Job job;
            job.run = todo.front();
            todo.pop_front();
            if (!StartJob(o, work / std::to_string(next++), job)) {
                // A run that cannot start is recorded as done and never enters running. That keeps
                // pid -1 away from waitpid, where it would mean any child.
                done.push_back(job.run);
                continue;
            }
            running.push_back(std::move(job));
        }
        bool reaped = false;
        for (size_t i = 0; i < running.size();) {
            // This reference is valid only until the erase below, so everything needed from the
            // job is moved out first.
            Job& job = running[i];
            int status = 0;
            // WNOHANG returns 0 while the process still runs, its pid once it has ended, and a
            // negative value when the call fails.
            pid_t w = ::waitpid(job.pid, &status, WNOHANG);
            bool timedOut = false;
            // Checked only if the process is still running, so one that has ended by itself keeps
            // its own result even when it is collected past the limit. After SIGKILL the second
            // waitpid blocks until the child is reaped, which leaves no zombie behind.
            if (w == 0 && std::chrono::duration<double>(Clock::now() - job.started).count() > o.timeout) {
                ::kill(job.pid, SIGKILL);
                ::waitpid(job.pid, &status, 0);
                timedOut = true;
                w = job.pid;
            }
            if (w == job.pid || w < 0) {
                // The value is encoded as a wait status: the low bits are clear, so it does not
                // read as a signal, and WEXITSTATUS gives 255.
                if (w < 0) status = 0xff00;  // lost child: counts as a failed exit
                FinishJob(o, job, status, timedOut);
                done.push_back(std::move(job.run));
                // The index is not advanced after an erase, because the next job has moved into
                // this slot.
                running.erase(running.begin() + static_cast<long>(i));
                reaped = true;
                if (!o.quiet) {
                    const Run& r = done.back();
                    // The carriage return rewrites the same progress line. A failed run ends its
                    // line with a newline, so its message stays on screen.
                    std::fprintf(stderr, "\r%zu/%zu runs done%s", done.size(), total,
                                 r.error.empty()
                                     ? ""
                                     : fmt::format(" (level {} seed {}: {})\n", r.level, r.seed, r.error).c_str());
                }
                continue;
            }
            ++i;
        }
        // Waits only when nothing ended in this pass. After a process was collected the loop goes
        // straight back to fill the free slot.
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!o.quiet) std::fprintf(stderr, "\n");
    return done;
}

// Reads the runs a --keep folder holds (its file names give level and seed).
std::vector<Run> ReadKept(const fs::path& dir, const std::optional<std::vector<int>>& only) {
    // A file that matches by name but holds no usable report still becomes a Run, carrying the
    // error, so it shows up in the counts instead of vanishing.
    std::vector<Run> runs;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        int level = 0, seed = 0;
        char tail = 0;
        // The trailing %c catches extra characters: "level-03-seed-7.jsonl.bak" converts three
        // items and is skipped.
        if (std::sscanf(name.c_str(), "level-%d-seed-%d.jsonl%c", &level, &seed, &tail) != 2) continue;
        // Needed besides the sscanf test because sscanf counts conversions only.
        // "level-03-seed-7.log" also converts two numbers, and this check is what keeps the logs
        // out.
        if (name.size() < 6 || name.substr(name.size() - 6) != ".jsonl") continue;
        // binary_search requires the ascending order that ParseLevels produces. Without a level
        // filter every matching file is taken.
        if (only && !std::binary_search(only->begin(), only->end(), level)) continue;
        Run r{level, seed, std::nullopt, {}, 0, 0.0};
        r.report = ReadReport(e.path(), r.error);
        runs.push_back(std::move(r));
    }
    return runs;
}

// Treats a member of the wrong type like an absent one, where a plain value() call would throw. A
// fractional number is truncated.
int IntOr(const Json& j, const char* key, int fallback = 0) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<int>() : fallback;
}

// Wreck and train-death counts are newer members of the report; a report without them reads 0
// and the table says they were absent.
struct Optional {
    // Tells an absent count apart from a true zero: ToJson writes null and the table a dash unless
    // at least one numeric value was added.
    long total = 0;
    bool present = false;
    void Add(const Json& j, const char* key) {
        auto it = j.find(key);
        if (it != j.end() && it->is_number()) {
            total += it->get<long>();
            present = true;
        }
    }
    Json ToJson() const { return present ? Json(total) : Json(); }
};

// One runner's totals over all reported runs of a level. deathsMax is the worst single run, and it
// is this value, not the sum, that is held against the death limit.
struct RunnerStats {
    std::string name;
    bool player = false;
    int runs = 0;
    int finished = 0;
    long deaths = 0;
    int deathsMax = 0;
    long teleports = 0;
    long respawns = 0;
};

// Everything printed or exported about one level. finished, unfinished and errors add up to the
// number of runs, since each run falls into exactly one of them. The failures list holds every
// missed target whether gated or not; gating is applied later by the readers.
struct LevelSummary {
    int level = 0;
    // Not owned: these point into main's run vector.
    std::vector<const Run*> runs;  // by seed
    int finished = 0, unfinished = 0, errors = 0;
    std::vector<int> places;  // histogram: places[i] = runs the player ended (i+1)th
    // Runs without a known place are left out of placed, so the first and last counts are compared
    // with placed and not with all runs.
    int firstPlaces = 0, lastPlaces = 0, placed = 0;
    double timeMean = 0, timeMin = 0, timeMax = 0;
    int timesOutside = 0;
    std::vector<RunnerStats> runners;  // player first, then bots by name
    int deathsMax = 0;
    std::string deathsMaxRunner;
    long teleports = 0, respawns = 0, coins = 0, backwardThrows = 0, fieldUnfinished = 0;
    std::map<std::string, long> pickups;
    Optional wrecks, trainDeaths;
    std::vector<std::pair<std::string, std::string>> failures;  // target, message
};

// Works in two phases: one pass over the runs gathers the counts, then the targets are judged from
// the totals. Gathering has to be complete first, because the place target depends on all runs
// agreeing. The run list is taken by value so that it can be sorted here.
LevelSummary Summarise(int level, std::vector<const Run*> runs, const Options& o) {
    LevelSummary s;
    s.level = level;
    // Seed order makes the seed lists in the messages readable and settles ties the same way each
    // time, whatever order the processes ended in.
    std::sort(runs.begin(), runs.end(), [](const Run* a, const Run* b) { return a->seed < b->seed; });
    s.runs = runs;
    std::vector<double> times;
    // The bool in the key is "not the player". False sorts before true, so the player comes first
    // and the bots follow by name, and a bot sharing the player's name keeps its own entry.
    std::map<std::pair<bool, std::string>, RunnerStats> byName;
    for (const Run* r : runs) {
        if (!r->report) {
            // Such runs add nothing to places, times or deaths, so those figures describe only
            // runs that reported.
            ++s.errors;
            continue;
        }
        const Json& j = *r->report;
        bool finished = j.value("finished", false);
        finished ? ++s.finished : ++s.unfinished;
        int runners = IntOr(j, "runners");
        const Json field = j.value("field", Json::array());
        // The player's place among the field, finished or not (the field is in ranking order).
        int place = IntOr(j, "place");
        for (const auto& e : field)
            if (e.value("player", false) && place == 0) place = IntOr(e, "order");
        // Uses the larger of the stated runner count and the field's length, so a report lacking
        // one of them still gives a usable last place.
        runners = std::max<int>(runners, static_cast<int>(field.size()));
        if (place > 0) {
            // The histogram only grows, and new slots start at 0. A player ending 3rd of 6 sizes
            // it to 6 and adds one to index 2.
            if (static_cast<int>(s.places.size()) < std::max(runners, place)) s.places.resize(std::max(runners, place));
            s.places[place - 1] += 1;
            ++s.placed;
            if (place == 1) ++s.firstPlaces;
            if (place == runners) ++s.lastPlaces;
        }
        if (finished) {
            double t = j.value("time_s", 0.0);
            times.push_back(t);
            // Both limits are inside the allowed range: with the defaults, 30.0 and 60.0 pass
            // while 29.9 is counted. Unfinished runs have no say in the time target.
            if (t < o.minTime || t > o.maxTime) ++s.timesOutside;
        }
        for (const auto& e : field) {
            bool player = e.value("player", false);
            std::string name = e.value("name", std::string("?"));
            RunnerStats& rs = byName[{!player, name}];
            rs.name = name;
            rs.player = player;
            rs.runs += 1;
            if (e.value("finished", false))
                rs.finished += 1;
            else
                ++s.fieldUnfinished;
            int d = IntOr(e, "deaths");
            rs.deaths += d;
            rs.deathsMax = std::max(rs.deathsMax, d);
            rs.teleports += IntOr(e, "teleports");
            rs.respawns += IntOr(e, "respawns");
            s.teleports += IntOr(e, "teleports");
            s.respawns += IntOr(e, "respawns");
            s.wrecks.Add(e, "wrecks");
            s.trainDeaths.Add(e, "train_deaths");
            // The empty-name test lets the first runner seen take the slot even with 0 deaths.
            // After that only a strictly higher count replaces it, so ties stay with the earlier
            // one.
            if (d > s.deathsMax || s.deathsMaxRunner.empty()) {
                s.deathsMax = d;
                s.deathsMaxRunner = name;
            }
        }
        // These counts are looked up at the top level of the report as well as in the field
        // entries above; a place that lacks the member adds nothing.
        s.wrecks.Add(j, "wrecks");
        s.trainDeaths.Add(j, "train_deaths");
        s.coins += IntOr(j, "coins");
        s.backwardThrows += IntOr(j, "backward_throws");
        if (auto p = j.find("pickups"); p != j.end() && p->is_object())
            for (const auto& [kind, n] : p->items())
                if (n.is_number()) s.pickups[kind] += n.get<long>();
    }
    for (auto& [key, rs] : byName) s.runners.push_back(rs);
    // With no finished run the mean, minimum and maximum all stay 0, which also avoids a division
    // by zero.
    if (!times.empty()) {
        double sum = 0;
        for (double t : times) sum += t;
        s.timeMean = sum / static_cast<double>(times.size());
        s.timeMin = *std::min_element(times.begin(), times.end());
        s.timeMax = *std::max_element(times.begin(), times.end());
    }

    int n = static_cast<int>(runs.size());
    if (s.errors > 0) {
        std::string which;
        for (const Run* r : runs)
            if (!r->report) which += fmt::format("{}seed {}: {}", which.empty() ? "" : "; ", r->seed, r->error);
        s.failures.push_back({"errors", fmt::format("{} of {} runs gave no report ({})", s.errors, n, which)});
    }
    if (s.unfinished > 0) {
        std::string seeds;
        for (const Run* r : runs)
            if (r->report && !r->report->value("finished", false))
                seeds += (seeds.empty() ? "" : ",") + std::to_string(r->seed);
        s.failures.push_back(
            {"unfinished", fmt::format("player unfinished in {} of {} runs (seeds {})", s.unfinished, n, seeds)});
    }
    // Covers bots as well as the player, with one failure per runner over the limit. The limit
    // itself is allowed: with 10, ten deaths pass and eleven miss.
    for (const RunnerStats& rs : s.runners)
        if (rs.deathsMax > o.maxDeaths)
            s.failures.push_back(
                {"deaths", fmt::format("{} died {} times in one run (limit {})", rs.name, rs.deathsMax, o.maxDeaths)});
    // Missed only when no placed run differs, so 19 firsts out of 20 pass. With a single placed
    // run, one first place is enough to miss it.
    if (s.placed > 0 && s.firstPlaces == s.placed)
        s.failures.push_back({"place", fmt::format("the player is first in all {} runs", s.placed)});
    if (s.placed > 0 && s.lastPlaces == s.placed)
        s.failures.push_back({"place", fmt::format("the player is last in all {} runs", s.placed)});
    if (s.timesOutside > 0)
        s.failures.push_back(
            {"time", fmt::format("{} of {} finishes outside {}-{} s (min {:.1f}, max {:.1f})", s.timesOutside,
                                 times.size(), o.minTime, o.maxTime, s.timeMin, s.timeMax)});
    return s;
}

// Json is the ordered variant, so members appear in the file in the order they are assigned here.
// The braced lists of name and value pairs become objects.
Json ToJson(const LevelSummary& s, const std::set<std::string>& gated) {
    Json j;
    j["level"] = s.level;
    j["runs"] = static_cast<int>(s.runs.size());
    j["finished"] = s.finished;
    j["unfinished"] = s.unfinished;
    j["errors"] = s.errors;
    // Divides by all runs, errors included: 15 finishes in 20 runs give 0.75 even if some of the
    // other five never reported.
    j["finish_rate"] = s.runs.empty() ? 0.0 : static_cast<double>(s.finished) / static_cast<double>(s.runs.size());
    j["place_histogram"] = s.places;
    j["time_mean_s"] = s.timeMean;
    j["time_min_s"] = s.timeMin;
    j["time_max_s"] = s.timeMax;
    j["deaths_max"] = s.deathsMax;
    j["deaths_max_runner"] = s.deathsMaxRunner;
    Json runners = Json::array();
    for (const RunnerStats& r : s.runners)
        runners.push_back({{"name", r.name},
                           {"player", r.player},
                           {"runs", r.runs},
                           {"finished", r.finished},
                           {"deaths", r.deaths},
                           {"deaths_max", r.deathsMax},
                           {"teleports", r.teleports},
                           {"respawns", r.respawns}});
    j["runners"] = std::move(runners);
    j["field_unfinished"] = s.fieldUnfinished;
    j["teleports"] = s.teleports;
    j["respawns"] = s.respawns;
    j["backward_throws"] = s.backwardThrows;
    j["coins"] = s.coins;
    j["pickups"] = Json(s.pickups);
    j["wrecks"] = s.wrecks.ToJson();
    j["train_deaths"] = s.trainDeaths.ToJson();
    Json f = Json::array();
    // Ungated misses are exported too, with a flag, so a reader can tell which ones counted
    // towards the exit code.
    for (const auto& [target, message] : s.failures)
        f.push_back({{"target", target}, {"message", message}, {"gated", gated.count(target) > 0}});
    j["failures"] = std::move(f);
    Json reports = Json::array();
    for (const Run* r : s.runs) {
        Json rr = {{"seed", r->seed}};
        rr["wall_s"] = r->wallSeconds;
        rr["exit_code"] = r->exitCode;
        // Each run carries either its full report or the reason there is none.
        if (r->report)
            rr["report"] = *r->report;
        else
            rr["error"] = r->error;
        reports.push_back(std::move(rr));
    }
    j["reports"] = std::move(reports);
    return j;
}

// Column headings for the report's kind names, which are too long for a table.
std::string Short(const std::string& kind) {
    static const std::map<std::string, std::string> names = {
        {"Coin", "coin"},          {"RingBoost", "ring"},         {"PlayerBoost", "pad"},
        {"WindZoneBonus", "wind"}, {"LocalTouchImpulse", "prop"}, {"RocketBonus", "rocket"},
        {"SpringJumper", "spring"}};
    auto it = names.find(kind);
    // Unlisted kinds are cut to six characters to fit the six-wide columns of PrintTable; its
    // legend gives the full names.
    return it != names.end() ? it->second : kind.substr(0, 6);
}

void PrintTable(const std::vector<LevelSummary>& levels, int seeds) {
    // The union of kinds over all levels, so every row has the same columns. A level that never
    // saw a kind prints 0 there.
    std::set<std::string> kinds;
    for (const auto& s : levels)
        for (const auto& [k, n] : s.pickups) kinds.insert(k);
    std::string head =
        fmt::format("{:>5} {:>7} {:<23} {:>6} {:>6} {:>6} {:>10} {:>5} {:>5} {:>6}", "level", "finish",
                    "player place 1..last", "t mean", "t min", "t max", "deaths max", "tele", "resp", "coins");
    for (const auto& k : kinds) head += fmt::format(" {:>6}", Short(k));
    head += fmt::format(" {:>6} {:>6}  {}", "wrecks", "trains", "missed");
    std::printf("balance over %d seed(s); counts are per-level totals over the seeds\n%s\n", seeds, head.c_str());
    for (const auto& s : levels) {
        std::string hist;
        // Builds the list shown in brackets: "[4 9 7]" means four firsts, nine seconds and seven
        // thirds.
        for (int c : s.places) hist += (hist.empty() ? "" : " ") + std::to_string(c);
        std::string deaths = fmt::format("{} {}", s.deathsMax, s.deathsMaxRunner.empty() ? "-" : s.deathsMaxRunner);
        std::string line = fmt::format("{:>5} {:>3}/{:<3} {:<23} {:>6.1f} {:>6.1f} {:>6.1f} {:>10} {:>5} {:>5} {:>6}",
                                       s.level, s.finished, s.runs.size(), "[" + hist + "]", s.timeMean, s.timeMin,
                                       s.timeMax, deaths, s.teleports, s.respawns, s.coins);
        for (const auto& k : kinds) {
            auto it = s.pickups.find(k);
            line += fmt::format(" {:>6}", it == s.pickups.end() ? 0 : it->second);
        }
        line += fmt::format(" {:>6} {:>6}  ", s.wrecks.present ? std::to_string(s.wrecks.total) : "-",
                            s.trainDeaths.present ? std::to_string(s.trainDeaths.total) : "-");
        // A set, so a target missed several times, such as deaths by two runners, is named once.
        // It lists ungated misses as well, so a row may name a target without affecting the exit
        // code.
        std::set<std::string> missed;
        for (const auto& f : s.failures) missed.insert(f.first);
        std::string m;
        for (const auto& t : missed) m += (m.empty() ? "" : ",") + t;
        line += m.empty() ? "ok" : m;
        std::printf("%s\n", line.c_str());
    }
    if (!kinds.empty()) {
        std::string legend;
        for (const auto& k : kinds) legend += fmt::format("{}{}={}", legend.empty() ? "" : ", ", Short(k), k);
        std::printf("pickups: %s\n", legend.c_str());
    }
    std::printf("\ndeaths per runner (total / worst run)\n");
    for (const auto& s : levels) {
        std::string line = fmt::format("{:>5}", s.level);
        for (const RunnerStats& r : s.runners) line += fmt::format("  {} {}/{}", r.name, r.deaths, r.deathsMax);
        std::printf("%s\n", line.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. Half of
    // the threads are used, between 1 and 8: 12 threads give 6 jobs, 32 give 8, and a single one
    // still gives 1.
    unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    o.jobs = static_cast<int>(std::clamp(hw / 2, 1u, 8u));
    CLI::App app{"Plays levels headless under the autopilot over many seeds and prints the balance per level"};
    app.add_option("--game", o.game, "The game binary")->capture_default_str();
    app.add_option("--content-dir", o.contentDir, "Folder of the game content")->capture_default_str();
    app.add_option("--levels", o.levels,
                   "Level numbers to play, e.g. 1-30 or 2,5,9-12 (default: 1 to the list's length less one, each entry "
                   "the loop plays once)");
    app.add_option("--seeds", o.seeds, "Seeds per level")->capture_default_str()->check(CLI::Range(1, 100000));
    app.add_option("--first-seed", o.firstSeed, "First seed; the others follow it")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    // The lower bound matters: with 0 jobs PlayAll would never start a process and its loop would
    // not end.
    app.add_option("-j,--jobs", o.jobs, "Game processes at once")->capture_default_str()->check(CLI::Range(1, 256));
    app.add_option("--json", o.json, "Write the table, with every race report read, as JSON to FILE");
    app.add_option("--keep", o.keep, "Keep each run's race report and log in DIR (level-NN-seed-S.jsonl / .log)");
    app.add_option("--from", o.from, "Summarise the race reports a --keep DIR holds instead of playing");
    app.add_option("--fail-on", o.failOn,
                   "Targets whose miss fails the exit, comma-separated from unfinished, deaths, place, time, errors; "
                   "'all' or 'none'")
        ->capture_default_str();
    app.add_option("--max-deaths", o.maxDeaths, "Deaths of one runner in one run above which 'deaths' is missed")
        ->capture_default_str();
    app.add_option("--min-time", o.minTime, "Shortest level time in seconds ('time' target)")->capture_default_str();
    app.add_option("--max-time", o.maxTime, "Longest level time in seconds ('time' target)")->capture_default_str();
    app.add_option("--timeout", o.timeout, "Wall seconds after which a game process is stopped")->capture_default_str();
    app.add_flag("-q,--quiet", o.quiet, "No progress line");
    // The macro returns from main by itself on a parse error or a help request, so the code below
    // sees only validated options.
    CLI11_PARSE(app, argc, argv);

    std::set<std::string> gated;
    {
        std::stringstream s(o.failOn);
        std::string t;
        while (std::getline(s, t, ',')) {
            // "none" adds nothing rather than clearing the set, so "none,deaths" still gates
            // deaths. With "none" alone missed targets are printed but cannot fail the run.
            if (t.empty() || t == "none") continue;
            if (t == "all") {
                gated.insert(kTargets.begin(), kTargets.end());
                continue;
            }
            if (std::find(kTargets.begin(), kTargets.end(), t) == kTargets.end()) {
                std::fprintf(stderr, "balance: unknown target '%s' in --fail-on\n", t.c_str());
                return 2;
            }
            gated.insert(t);
        }
    }
    // Stays empty when --levels is not given. That means every kept report in --from mode, and a
    // range worked out from the content otherwise.
    std::optional<std::vector<int>> levels;
    if (!o.levels.empty()) {
        levels = ParseLevels(o.levels);
        if (!levels) {
            std::fprintf(stderr, "balance: --levels '%s' is not a list of level numbers like 1-30,32\n",
                         o.levels.c_str());
            return 2;
        }
    }

    auto started = Clock::now();
    std::vector<Run> runs;
    if (!o.from.empty()) {
        if (!fs::is_directory(o.from)) {
            std::fprintf(stderr, "balance: --from %s is not a folder\n", o.from.c_str());
            return 2;
        }
        runs = ReadKept(o.from, levels);
        if (runs.empty()) {
            std::fprintf(stderr, "balance: no level-NN-seed-S.jsonl reports in %s\n", o.from.c_str());
            return 2;
        }
    } else {
        if (!levels) {
            std::string why;
            int count = LevelsInList(o.contentDir, why);
            if (count <= 0) {
                std::fprintf(stderr, "balance: %s\n", why.empty() ? "the level list is empty" : why.c_str());
                return 2;
            }
            // Stored progress 0..count-2 plays the entries in order; from count-1 on the list loops
            // over its tail and its last entry is never played.
            levels.emplace();
            // A list of 31 entries gives levels 1 to 30. The max keeps level 1 in play when the
            // list has a single entry.
            for (int i = 1; i <= std::max(1, count - 1); ++i) levels->push_back(i);
        }
        // Checked once up front, so a wrong path gives one message instead of an error for every
        // level and seed.
        if (::access(o.game.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "balance: the game %s cannot be run\n", o.game.c_str());
            return 2;
        }
        if (!o.keep.empty()) fs::create_directories(o.keep);
        std::string tmpl = (fs::temp_directory_path() / "balance-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so afterwards tmpl holds the real folder
        // name used below. The name is unique, which keeps several balance processes apart.
        if (!::mkdtemp(tmpl.data())) {
            std::fprintf(stderr, "balance: cannot make a work folder under %s\n", fs::temp_directory_path().c_str());
            return 2;
        }
        runs = PlayAll(o, *levels, tmpl);
        std::error_code ec;
        // Also clears the folders of runs that failed to start, which FinishJob never sees.
        fs::remove_all(tmpl, ec);
    }
    double wall = std::chrono::duration<double>(Clock::now() - started).count();

    std::map<int, std::vector<const Run*>> byLevel;
    std::set<int> seedSet;
    for (const Run& r : runs) {
        // Stores addresses of the vector's elements, so runs must not grow or be reordered from
        // here to the end of main. The map also puts the levels in ascending order.
        byLevel[r.level].push_back(&r);
        seedSet.insert(r.seed);
    }
    std::vector<LevelSummary> summaries;
    for (auto& [level, rs] : byLevel) summaries.push_back(Summarise(level, rs, o));

    // The seed count comes from the runs themselves, not from --seeds, so it is right for kept
    // reports too.
    PrintTable(summaries, static_cast<int>(seedSet.size()));
    int missed = 0;
    std::printf("\n");
    for (const auto& s : summaries)
        for (const auto& [target, message] : s.failures) {
            bool g = gated.count(target) > 0;
            // Counts failures, not levels: two runners over the death limit on one level add 2.
            missed += g ? 1 : 0;
            std::printf("%s level %d %s: %s\n", g ? "MISSED" : "note  ", s.level, target.c_str(), message.c_str());
        }
    std::printf("%zu runs of %zu level(s) in %.1f s wall with %d job(s); %d gated target miss(es)\n", runs.size(),
                summaries.size(), wall, o.from.empty() ? o.jobs : 0, missed);

    if (!o.json.empty()) {
        Json j;
        j["seeds"] = Json(std::vector<int>(seedSet.begin(), seedSet.end()));
        // Zero marks a summary of kept reports, where no game process was started.
        j["jobs"] = o.from.empty() ? o.jobs : 0;
        j["wall_s"] = wall;
        j["targets"] = {{"fail_on", Json(std::vector<std::string>(gated.begin(), gated.end()))},
                        {"max_deaths", o.maxDeaths},
                        {"min_time_s", o.minTime},
                        {"max_time_s", o.maxTime}};
        Json ls = Json::array();
        for (const auto& s : summaries) ls.push_back(ToJson(s, gated));
        j["levels"] = std::move(ls);
        j["missed"] = missed;
        std::ofstream out(o.json, std::ios::binary | std::ios::trunc);
        // One space of indentation per level. The file is written before the exit code is decided,
        // so a run that misses its targets still leaves its JSON behind.
        out << j.dump(1) << "\n";
        if (!out) {
            std::fprintf(stderr, "balance: cannot write %s\n", o.json.c_str());
            return 2;
        }
    }
    return missed > 0 ? 1 : 0;
}
