// Runs the fuzz entry points over the stored corpus and over simple damage of each file (cut at
// every length, single bytes flipped), so CI exercises the parsers without a fuzzing compiler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

// Loads each file of one corpus directory whole and in binary mode, so zero bytes and line ends
// reach the parsers unchanged. The directory iterator throws when the directory is missing, which
// fails the calling test.
std::vector<std::string> Corpus(const char* name) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(fs::path(RUNNER_SOURCE_DIR) / "tests/fuzz/corpus" / name)) {
        std::ifstream in(e.path(), std::ios::binary);
        out.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return out;
}

void Replay(const char* name, int (*target)(const uint8_t*, size_t)) {
    auto files = Corpus(name);
    // Without a minimum, an emptied directory would replay nothing and still pass.
    ASSERT_GE(files.size(), 3u);
    for (const std::string& f : files) {
        auto run = [&](const std::string& s) { target(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
        run(f);
        // The stride keeps long files to about 64 cuts: 1000 bytes give a step of 16, so 63
        // prefixes of length 0 to 992, while a file under 64 bytes is cut at every length. The
        // first cut is the empty input.
        for (size_t n = 0; n < f.size(); n += 1 + f.size() / 64) run(f.substr(0, n));
        for (size_t i = 0; i < f.size(); i += 1 + f.size() / 32) {
            for (char c : {'\0', '"', '{', '\xff', '9'}) {
                // Each damaged copy starts from the intact file, so the changes do not pile up.
                std::string d = f;
                d[i] = c;
                run(d);
            }
        }
    }
}

}  // namespace

TEST(FuzzCorpus, RemoteDocumentParserSurvivesTheCorpus) { Replay("remote_document", fuzz::RemoteDocument); }
TEST(FuzzCorpus, SavedSettingsLoaderSurvivesTheCorpus) { Replay("saved_settings", fuzz::SavedSettings); }
TEST(FuzzCorpus, ContentLoaderSurvivesTheCorpus) { Replay("content_template", fuzz::ContentTemplate); }
TEST(FuzzCorpus, PreferenceStoreSurvivesTheCorpus) { Replay("prefs_store", fuzz::PrefsStore); }
TEST(FuzzCorpus, RichTextMarkupSurvivesTheCorpus) { Replay("rich_text", fuzz::RichTextMarkup); }
TEST(FuzzCorpus, AnimatorControllerSurvivesTheCorpus) { Replay("animator_controller", fuzz::AnimatorControllerJson); }
TEST(FuzzCorpus, MaterialSurvivesTheCorpus) { Replay("material", fuzz::MaterialJson); }
TEST(FuzzCorpus, InstallReferrerSurvivesTheCorpus) { Replay("install_referrer", fuzz::InstallReferrer); }
