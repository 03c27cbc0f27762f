// The Q cache: what is stored reads back exactly; a file that is cut, edited, planted or of
// another identity counts as absent; nothing half-written is left.
#include "fit/quality_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

// The damage cases below edit the stored text of these values, so " 1.5 " and " 8000" at a line's
// end must stay in it; changing either number here means changing those cases too.
VoiceMeasures SomeMeasures() {
  VoiceMeasures measures;
  measures.reference_samples = 44100;
  measures.reference_rate_hz = 22050;
  // The sixteen digits check the precision of the text form: written with fewer, the Q would come
  // back as another double and the exact comparison would fail.
  measures.measures[{8000, 0}] = {4.123456789012345, 16000};
  measures.measures[{4000, 1}] = {1.5, 8000};
  measures.measures[{22050, 0}] = {4.75, 44100};
  return measures;
}

TEST(QualityCacheTest, StoredMeasuresReadBackExactlyAndOnlyForTheirIdentity) {
  testing::ScratchFolder folder;
  const QualityCache cache(folder.File("cache"));
  EXPECT_FALSE(cache.Load("voice a"));
  ASSERT_TRUE(cache.Store("voice a", SomeMeasures()));
  // Compares an optional with a value, so an absent entry fails here as well as a differing one.
  EXPECT_EQ(cache.Load("voice a"), SomeMeasures());
  EXPECT_FALSE(cache.Load("voice b"));
  // Any leftover with another ending, such as a partly written file under a temporary name, fails
  // this check.
  for (const auto& entry : fs::directory_iterator(folder.File("cache")))
    EXPECT_TRUE(entry.path().filename().string().ends_with(".q")) << entry.path();
  EXPECT_FALSE(QualityCache("").Store("voice a", SomeMeasures())) << "no folder keeps nothing";
  EXPECT_FALSE(QualityCache("").Load("voice a"));
}

// One way to spoil a stored file: `change` gets the whole valid text and returns what is put in
// its place. It is a plain function pointer, so the lambdas given to it cannot capture.
struct Damage {
  const char* name;
  std::string (*change)(const std::string& text);
};

// GoogleTest finds this by argument lookup and shows the case's name instead of the struct's raw
// bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class QualityCacheDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(QualityCacheDamageTest, DamagedFileCountsAsAbsent) {
  testing::ScratchFolder folder;
  const QualityCache cache(folder.File("cache"));
  ASSERT_TRUE(cache.Store("voice", SomeMeasures()));
  const std::string path = cache.PathOf("voice");
  testing::WriteText(path, GetParam().change(testing::ReadText(path)));
  EXPECT_FALSE(cache.Load("voice"));
}

// Changes the first match only. When `from` is missing, find gives npos and replace throws
// std::out_of_range, so a case whose pattern no longer occurs in the format fails instead of
// testing an undamaged file.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Most cases change one spot and leave the rest valid, so the refusal comes from that spot.
// "OtherIdentity" keeps the file's name and alters the identity inside, showing that a matching
// name is not enough. 5.01 and 0.99 lie just outside the range 1 to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, QualityCacheDamageTest,
    ::testing::Values(
        Damage{"Empty", [](const std::string&) { return std::string(); }},
        Damage{"CutBeforeTheEnd",
               [](const std::string& text) { return text.substr(0, text.size() - 5); }},
        Damage{"OtherIdentity",
               [](const std::string& text) { return Replace(text, "\nvoice\n", "\nvoicf\n"); }},
        Damage{"OtherMagic",
               [](const std::string& text) { return Replace(text, "quality 2", "quality 1"); }},
        Damage{"NotANumber",
               [](const std::string& text) { return Replace(text, " 1.5 ", " nan "); }},
        Damage{"AboveTheScale",
               [](const std::string& text) { return Replace(text, " 1.5 ", " 5.01 "); }},
        Damage{"BelowTheScale",
               [](const std::string& text) { return Replace(text, " 1.5 ", " 0.99 "); }},
        Damage{"TrailingGarbage",
               [](const std::string& text) { return Replace(text, " 1.5 ", " 1.5x "); }},
        Damage{"NegativeSamples",
               [](const std::string& text) { return Replace(text, " 8000\n", " -8000\n"); }},
        Damage{"HugeSamples",
               [](const std::string& text) {
                 // Too large for even an unsigned 64-bit integer, so the number parser itself has
                 // to report the overflow.
                 return Replace(text, " 8000\n", " 99999999999999999999999\n");
               }},
        Damage{"ExtraWord",
               [](const std::string& text) { return Replace(text, "end", "q 1 0 1 1 1"); }},
        Damage{"Oversized",
               [](const std::string& text) { return text + std::string(70000, '#'); }}));

TEST(QualityCacheTest, PlantedFolderOrFifoIsIgnored) {
  testing::ScratchFolder folder;
  const QualityCache cache(folder.File("cache"));
  // Puts a folder at the entry's own path, which also creates the cache folder above it.
  fs::create_directories(cache.PathOf("voice"));
  EXPECT_FALSE(cache.Load("voice"));
  EXPECT_FALSE(cache.Store("voice", SomeMeasures())) << "a folder is never replaced";
  fs::create_directories(folder.File("cache"));
  // Opening a fifo for reading normally waits for a writer, and none ever comes here, so a
  // blocking open would hang the test.
  ASSERT_EQ(::mkfifo(cache.PathOf("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(cache.Load("fifo")) << "must return at once, not block on the fifo";
}

// Catches a cache that writes through a link another user put at an entry's name (the fit as
// root would overwrite the link's target) or reads its text from there.
TEST(QualityCacheTest, LinkAtAnEntryIsNeitherFollowedNorRead) {
  testing::ScratchFolder folder;
  const QualityCache cache(folder.File("cache"));
  ASSERT_TRUE(cache.Store("source", SomeMeasures()));
  testing::WriteText(folder.File("root-only"), "secret\n");
  fs::create_symlink(folder.File("root-only"), cache.PathOf("voice"));
  fs::create_symlink(cache.PathOf("source"), cache.PathOf("copy"));
  // The target does not exist, so a write that followed this link would create it; the check on
  // "made-by-root" below looks for that.
  fs::create_symlink(folder.File("made-by-root"), cache.PathOf("dangling"));
  EXPECT_FALSE(cache.Store("voice", SomeMeasures()));
  EXPECT_FALSE(cache.Store("dangling", SomeMeasures()));
  EXPECT_FALSE(cache.Load("copy")) << "an entry read through a link";
  EXPECT_EQ(testing::ReadText(folder.File("root-only")), "secret\n");
  EXPECT_FALSE(fs::exists(folder.File("made-by-root")));
  // The refused Store must also leave the link itself in place, not swap it for a regular file.
  EXPECT_TRUE(fs::is_symlink(cache.PathOf("voice")));
}

}  // namespace
}  // namespace workbench
