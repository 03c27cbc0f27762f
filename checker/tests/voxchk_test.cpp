/*
 * Runs the checker in process against small images built on disk, and compares its exit code, its
 * console text and its report file with exact expectations. A test normally writes an image with
 * the checksum for one ROM size already stored, then calls the checker with that size or another.
 * Console text collects in a temporary stream that belongs to the test, while images and reports
 * live in the test's own folder. The key file variable has to be set before an image is written or
 * checked, so the fixture sets it first. Two parameterized suites cover malformed headers and
 * image lengths around the ROM size.
 */
#include "checker/voxchk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "image/image_format.h"
#include "image_test_files.h"
#include "small_disk.h"

namespace {

using image_testing::Bytes;
using image_testing::ImageLayout;

const std::string kBegin = "(========================<Header Begin>========================)\n";
// The three spaces make "Header   End" as wide as "Header Begin", 12 characters each; the
// comparisons are exact, so they matter.
const std::string kEnd = "(========================<Header   End>========================)\n";

// Turns console text into what the report file holds: "a\n" becomes "a\r\n". The input must have
// bare line feeds, since an existing CR would be kept and doubled.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

class Voxchk : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(image_testing::UseKeyFile(KIT_BIN_DIR "/cipher.key"));
    console_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(console_);
    // The variable belongs to the whole process, so it is cleared here to keep one test's key path
    // from reaching the next.
    unsetenv(cipher::kKeyFileVariable);
  }

  std::string Path(const std::string& name) const { return dir_.File(name); }

  // Writes the image and stores its correct checksum for rom_size.
  void WriteImage(const std::string& name, const ImageLayout& layout, std::int32_t rom_size) {
    image_testing::WriteBytes(Path(name), image_testing::ImageBytes(layout));
    // Opened for update: the bytes just written must stay, and the checksum is stored through the
    // same stream after the image has been read.
    std::FILE* file = std::fopen(Path(name).c_str(), "r+b");
    image::ImageHeader header;
    ASSERT_TRUE(image::ReadImageHeader(file, header));
    // The checksum is computed here with kWhole, while the checker reads with kAlignToBlock, so a
    // "Verify OK." also shows that both ways agree on that image.
    image::SysInfoSummary summary =
        image::ExamineImage(image_testing::EncipheringContext(), file, header, rom_size,
                            image::FirstReadAfterLength::kWhole);
    image::StoreChecksum(file, header, summary.length, summary.checksum);
    // Handed over in a member because ASSERT_TRUE needs a function that returns void.
    checksum_ = summary.checksum;
    std::fclose(file);
  }

  // Adds the program name, so two arguments give argc 3, the smallest count the checker accepts.
  // The pointers borrow from args, which outlives the call.
  int Run(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"voxchk"};
    for (const std::string& arg : args)
      argv.push_back(arg.c_str());
    return checker::RunVoxchk(static_cast<int>(argv.size()), argv.data(), console_);
  }

  std::string Console() { return image_testing::ReadStream(console_); }
  std::string Report() { return image_testing::ReadText(Path("temp.csm")); }

  // Sixteen ROM bytes, 0x08 and then zeros. The literal checksum DA6B in the tests belongs to
  // exactly these bytes at ROM size 0x20; changing either means new literals.
  static ImageLayout LevelOneImage() {
    ImageLayout layout;
    layout.rom = Bytes(16, 0x00);
    layout.rom[0] = 0x08;
    return layout;
  }

  image_testing::TempDir dir_;
  std::FILE* console_ = nullptr;
  std::uint16_t checksum_ = 0;
};

TEST_F(Voxchk, GoodImageReportLayoutAndWorkbenchDigits) {
  WriteImage("a.dat", LevelOneImage(), 0x20);
  ASSERT_EQ(checksum_, 0xDA6B);
  EXPECT_EQ(Run({Path("a.dat"), "000020", Path("temp.csm")}), checker::kCheckOk);
  // The leading line end is printed before the key is loaded, so it comes first even when the run
  // fails later.
  std::string expected = "\nOTP input: <" + Path("a.dat") + ">\n" + kBegin + "_Nzz42\n" + kEnd +
                         "Check Sum: [DA6B] Verify OK.\n";
  EXPECT_EQ(Console(), expected);
  std::string text = Report();
  EXPECT_EQ(text, Crlf(expected));
  // The workbench: 1-based position of "Check Sum:" plus 12 gives the digits.
  std::size_t at = text.find("Check Sum:") + 1;
  // "Check Sum: [" is 12 characters long. With the text found at 0-based p, at is p + 1 and the
  // digits start at p + 12, which is at + 12 - 1.
  EXPECT_EQ(text.substr(at + 12 - 1, 4), "DA6B");
}

TEST_F(Voxchk, FrequencyLineGoesToConsoleOnly) {
  ImageLayout layout;
  // The 123 comes back as 12.3 MHz: the checker prints whole megahertz, then a single digit for
  // the hundreds of kilohertz, cut and not rounded.
  layout.rom = image_testing::LevelTwoRom(0x400, 123);
  layout.cipher_start = 0x40 + 8;
  layout.cipher_end = 0x300;
  WriteImage("b.dat", layout, 0x800);
  EXPECT_EQ(Run({Path("b.dat"), "800", Path("temp.csm")}), checker::kCheckOk);
  char verdict[64];
  std::snprintf(verdict, sizeof verdict, "Check Sum: [%04X] Verify OK.\n", checksum_);
  std::string text = Console();
  // The frequency line is 38 characters with its line end, so this compares the last two lines of
  // the console and their order.
  EXPECT_EQ(text.substr(text.size() - std::strlen(verdict) - 38),
            std::string(verdict) + "Check OPT: Frequency Adj to 12.3 MHz.\n");
  EXPECT_EQ(Report().find("Check OPT"), std::string::npos);
}

TEST_F(Voxchk, HeaderTextPrintsOnlyPairsWithoutFiller) {
  ImageLayout layout = LevelOneImage();
  // Gives 168. Less the 32 bytes of the fixed header, that leaves 136 bytes for the text below:
  // two full groups of 64 and a last one of 8.
  layout.image_base = 32 + 64 + 64 + 8;
  // Group 2 has no printable pair and yields no line at all. In group 3 the pair "A\xFF" is
  // dropped whole, leaving "AB". That literal is split in two because "\xFFAB" would be read as
  // one long hexadecimal escape.
  layout.header_text = std::string("_Nzz42\xFF\xFF", 8) + std::string(56, '\xFF') +  // group 1
                       std::string(64, '\xFF') +  // group 2: filler
                       std::string(
                           "A\xFF"
                           "AB",
                           4) +
                       std::string(4, '\xFF');  // group 3
  WriteImage("c.dat", layout, 0x20);
  EXPECT_EQ(Run({Path("c.dat"), "20"}), checker::kCheckOk);
  std::string text = Console();
  EXPECT_NE(text.find(kBegin + "_Nzz42\nAB\n" + kEnd), std::string::npos) << text;
}

TEST_F(Voxchk, RomSizeDigitsEndAtFirstOtherCharacter) {
  ImageLayout layout;
  layout.rom = image_testing::LevelTwoRom(0x1000);
  WriteImage("d.dat", layout, 0x1F400);
  // Parsing stops at the x, giving 0x1F400, the size the checksum was stored for. The second run
  // shows that a size one byte smaller is told apart.
  EXPECT_EQ(Run({Path("d.dat"), "1F400xyz"}), checker::kCheckOk);
  EXPECT_EQ(Run({Path("d.dat"), "1F3FF"}), checker::kCheckMismatch);
}

TEST_F(Voxchk, ReportIsAppendedToWhatTheFileHeld) {
  WriteImage("a.dat", LevelOneImage(), 0x20);
  image_testing::WriteText(Path("temp.csm"), "earlier\r\n");
  EXPECT_EQ(Run({Path("a.dat"), "20", Path("temp.csm")}), checker::kCheckOk);
  EXPECT_EQ(Report(), "earlier\r\n" + Crlf("\nOTP input: <" + Path("a.dat") + ">\n" + kBegin +
                                           "_Nzz42\n" + kEnd + "Check Sum: [DA6B] Verify OK.\n"));
  // The two entries are the image and the report.
  EXPECT_EQ(dir_.EntryCount(), 2u) << "no temporary left";
}

// Exit 0 promises the "Check Sum:" line: a report the disk has no room for fails the run and
// leaves the report path as it was (absent, or with its earlier page).
TEST_F(Voxchk, FullDiskUnderTheReportFailsAndKeepsWhatTheReportHeld) {
  toolio_testing::SmallDisk disk(16 << 10);
  if (!disk.Mounted())
    GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  // The image stays in the test's folder, off the small disk, so only the report runs out of room.
  WriteImage("a.dat", LevelOneImage(), 0x20);
  // The round without a report must come first, because the other one leaves temp.csm on the disk.
  for (bool earlier_report : {false, true}) {
    // 4094 + 2 is 4096 bytes, so the page has no slack and appended text needs a new one.
    std::string earlier = std::string(4094, 'x') + "\r\n";  // a whole page
    if (earlier_report)
      image_testing::WriteText(disk.File("temp.csm"), earlier);
    disk.Fill();
    // The image itself verifies; the failed closing of the report turns success into -2.
    EXPECT_EQ(Run({Path("a.dat"), "20", disk.File("temp.csm")}), checker::kCheckCannotOpen)
        << earlier_report;
    EXPECT_NE(Console().find("Err: write report file     <" + disk.File("temp.csm") + ">.\n"),
              std::string::npos);
    if (earlier_report) {
      EXPECT_EQ(image_testing::ReadText(disk.File("temp.csm")), earlier);
    }
    EXPECT_EQ(disk.Names(),
              earlier_report ? std::vector<std::string>{"temp.csm"} : std::vector<std::string>{});
    // Frees the space again, so that the next round can write its earlier report.
    std::remove(disk.File("filler").c_str());
  }
}

TEST_F(Voxchk, MismatchNamesComputedValueFirst) {
  WriteImage("e.dat", LevelOneImage(), 0x20);
  EXPECT_EQ(Run({Path("e.dat"), "21", Path("temp.csm")}), checker::kCheckMismatch);
  // The line compared below is 40 characters long, counting both CR and LF.
  std::string text = Report();
  // ROM size 0x21 adds one more 0xFF: 0xDA6B - 0xFF.
  EXPECT_EQ(text.substr(text.size() - 40), Crlf("Check Sum: [D96C] unmatched with[DA6B]\n"));
}

TEST_F(Voxchk, MissingStoredChecksumComparesAgainstFFFF) {
  ImageLayout layout = LevelOneImage();
  layout.rom.resize(10);  // ends inside the system-information block
  // Written directly, without WriteImage, so that no checksum gets stored; the reader then yields
  // FFFF for the missing one.
  image_testing::WriteBytes(Path("f.dat"), image_testing::ImageBytes(layout));
  EXPECT_EQ(Run({Path("f.dat"), "20"}), checker::kCheckMismatch);
  EXPECT_NE(Console().find("] unmatched with[FFFF]\n"), std::string::npos);
}

struct BadImage {
  const char* name;
  Bytes bytes;
};

// GoogleTest finds this overload by argument lookup and shows the case's name instead of dumping
// its bytes.
void PrintTo(const BadImage& bad, std::ostream* out) { *out << bad.name; }

class VoxchkInvalidImage : public Voxchk, public testing::WithParamInterface<BadImage> {};

TEST_P(VoxchkInvalidImage, ReportsInvalidWithoutHeaderDump) {
  image_testing::WriteBytes(Path("bad.dat"), GetParam().bytes);
  // The header is read twice, by the dump, which prints nothing for an invalid one, and by the
  // verification, which reports it. That is why no marker lines appear.
  EXPECT_EQ(Run({Path("bad.dat"), "20", Path("temp.csm")}), checker::kCheckInvalidImage);
  std::string expected = "\nOTP input: <" + Path("bad.dat") +
                         ">\n[CheckSum:xxxx] Error Velmora OTP file <" + Path("bad.dat") +
                         "> !!\n\n";
  EXPECT_EQ(Report(), Crlf(expected));
}

// Builds an image with the given region and base, then overwrites its first four bytes. magic must
// hold at least four characters.
Bytes WithHeader(const char* magic, std::int32_t start, std::int32_t end, std::int16_t base = 64) {
  ImageLayout layout;
  layout.image_base = base;
  layout.rom = Bytes(16, 0);
  layout.cipher_start = start;
  layout.cipher_end = end;
  Bytes bytes = image_testing::ImageBytes(layout);
  std::copy(magic, magic + 4, bytes.begin());
  return bytes;
}

// 31 bytes is one short of a header, and 0x10C - 0x100 makes a region of 12 bytes. The last
// argument names each case; GoogleTest accepts only letters, digits and underscores there, and no
// duplicates.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoxchkInvalidImage,
    testing::Values(BadImage{"Empty", {}}, BadImage{"ShortHeader", Bytes(31, '_')},
                    BadImage{"MagicCase", WithHeader("_nzz", 0, 0)},
                    BadImage{"RegionOfTwelve", WithHeader("_Nzz", 0x100, 0x10C)},
                    BadImage{"NegativeBase", WithHeader("_Nzz", 0, 0, -2)}),
    [](const testing::TestParamInfo<BadImage>& info) { return std::string(info.param.name); });

TEST_F(Voxchk, HeaderCutByEndOfFileHasNoEndMarker) {
  ImageLayout layout = LevelOneImage();
  layout.image_base = 400;
  layout.rom.clear();
  Bytes bytes = image_testing::ImageBytes(layout);
  // The header claims text up to offset 400 but the file ends at 200, so the dump stops early and
  // the checksum line follows directly.
  bytes.resize(200);
  image_testing::WriteBytes(Path("g.dat"), bytes);
  EXPECT_EQ(Run({Path("g.dat"), "20"}), checker::kCheckMismatch);
  std::string text = Console();
  EXPECT_NE(text.find(kBegin + "_Nzz42\nCheck Sum: ["), std::string::npos) << text;
  EXPECT_EQ(text.find("Header   End"), std::string::npos);
}

TEST_F(Voxchk, UnopenableImageExitsMinusTwo) {
  EXPECT_EQ(Run({Path("none.dat"), "20", Path("temp.csm")}), checker::kCheckCannotOpen);
  // "OTP input:" is missing because it is printed only after the image has been opened; the report
  // was opened earlier and still receives the error.
  EXPECT_EQ(Report(),
            Crlf("\n[CheckSum:xxxx] Error Velmora OTP file <" + Path("none.dat") + "> !!\n\n"));
}

// Catches a DAT name that acts on the terminal or starts a line of its own: its quote stays,
// its line breaks and escape are shown escaped on the console and in the report.
TEST_F(Voxchk, HostileFileNameIsShownEscaped) {
  const std::string name = "say \"hi\"\r\nrm -rf ~\x1b[2J.dat";
  const std::string shown = Path("say \"hi\"\\x0D\\x0Arm -rf ~\\x1B[2J.dat");
  WriteImage(name, LevelOneImage(), 0x20);
  EXPECT_EQ(Run({Path(name), "000020", Path("temp.csm")}), checker::kCheckOk);
  EXPECT_EQ(Console(), "\nOTP input: <" + shown + ">\n" + kBegin + "_Nzz42\n" + kEnd +
                           "Check Sum: [DA6B] Verify OK.\n");
  // The input line and the error line each format the name themselves, so a missing file is needed
  // to reach the second.
  EXPECT_EQ(Run({Path(name + ".missing"), "20"}), checker::kCheckCannotOpen);
  const std::string console = Console();
  EXPECT_NE(console.find("Error Velmora OTP file <" + shown + ".missing> !!"), std::string::npos)
      << console;
  EXPECT_EQ(console.find('\x1b'), std::string::npos);
}

// The image is only read: one the user may not write (here on a read-only disk, which holds for
// root too) is checked like any other.
TEST_F(Voxchk, ReadOnlyImageIsChecked) {
  toolio_testing::SmallDisk disk(64 << 10);
  if (!disk.Mounted())
    GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  WriteImage("a.dat", LevelOneImage(), 0x20);
  // The image is finished elsewhere and copied, since storing a checksum needs write access; the
  // copy must precede the change to read-only.
  image_testing::WriteBytes(disk.File("ro.dat"), image_testing::ReadBytes(Path("a.dat")));
  ASSERT_TRUE(disk.MakeReadOnly());
  EXPECT_EQ(Run({disk.File("ro.dat"), "20"}), checker::kCheckOk) << Console();
}

// A report file that is the image (by any name) would be appended to it: refused, the image
// keeps its bytes.
TEST_F(Voxchk, ReportThatIsTheImageIsRefused) {
  WriteImage("a.dat", LevelOneImage(), 0x20);
  const Bytes image = image_testing::ReadBytes(Path("a.dat"));
  // A hard link has another path but is the same file, so comparing names alone would miss it.
  std::filesystem::create_hard_link(Path("a.dat"), Path("report.csm"));
  EXPECT_EQ(Run({Path("a.dat"), "20", Path("report.csm")}), checker::kCheckCannotOpen);
  EXPECT_EQ(Console(), "Err: report file <" + Path("report.csm") + "> is the OTP file <" +
                           Path("a.dat") + ">.\n\n");
  EXPECT_EQ(image_testing::ReadBytes(Path("a.dat")), image);
}

// An image that holds more ROM bytes than the chip's ROM size cannot be burnt whole, however
// right its checksum: it fails as invalid, saying so. One that fills the ROM exactly passes.
struct RomFit {
  const char* name;
  std::size_t rom_bytes;  // of the image file
  // Hexadecimal in upper case without leading zeros: the expected message repeats this text, while
  // the checker prints the parsed number with %X.
  const char* rom_size;   // the argument
  int expected;
};

class VoxchkRomFit : public Voxchk, public testing::WithParamInterface<RomFit> {};

TEST_P(VoxchkRomFit, ImageLongerThanRomFails) {
  ImageLayout layout = LevelOneImage();
  layout.rom.resize(GetParam().rom_bytes, 0x11);
  const auto rom_size = static_cast<std::int32_t>(std::stol(GetParam().rom_size, nullptr, 16));
  // The checksum is stored for the same ROM size, so an overlong image passes the comparison,
  // which comes first, and fails only on its length.
  WriteImage("a.dat", layout, rom_size);
  EXPECT_EQ(Run({Path("a.dat"), GetParam().rom_size, Path("temp.csm")}), GetParam().expected);
  const std::string refusal = "Err: image longer than the ROM size " +
                              std::string(GetParam().rom_size) + " (Hex).\n[CheckSum:xxxx] Error " +
                              "Velmora OTP file <" + Path("a.dat") + "> !!\n\n";
  if (GetParam().expected == checker::kCheckOk) {
    EXPECT_NE(Console().find("Verify OK."), std::string::npos) << Console();
  } else {
    EXPECT_TRUE(Console().ends_with(refusal)) << Console();
  }
}

// One byte over means 0x41 - 0x40 = 1, the smallest excess refused; 0x2000 exceeds 0x1F40 by 192
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, VoxchkRomFit,
    testing::Values(RomFit{"FillsTheRom", 0x40, "40", checker::kCheckOk},
                    RomFit{"ShorterThanTheRom", 0x30, "40", checker::kCheckOk},
                    RomFit{"OneByteOver", 0x41, "40", checker::kCheckInvalidImage},
                    RomFit{"FarOver", 0x2000, "1F40", checker::kCheckInvalidImage}),
    [](const testing::TestParamInfo<RomFit>& info) { return std::string(info.param.name); });

TEST_F(Voxchk, WrongArgumentCountPrintsUsageOnConsoleOnly) {
  // These give argc 2 and 5, just outside the accepted 3 to 4. Both runs write to one stream, so
  // the usage text is expected twice.
  EXPECT_EQ(Run({"x.dat"}), checker::kCheckUsage);
  EXPECT_EQ(Run({"x.dat", "20", Path("temp.csm"), "extra"}), checker::kCheckUsage);
  EXPECT_EQ(Console(),
            "Usage: voxchk Velmora OTP-file romsize(hex) [log-fname]\n\n"
            "Usage: voxchk Velmora OTP-file romsize(hex) [log-fname]\n\n");
  EXPECT_FALSE(std::filesystem::exists(Path("temp.csm")));
}

TEST_F(Voxchk, MissingCipherKeyIsAClearError) {
  WriteImage("h.dat", LevelOneImage(), 0x20);
  // Changed only after the image is written. The key is loaded before the image is opened, hence
  // no "OTP input:" line.
  setenv(cipher::kKeyFileVariable, Path("no.key").c_str(), 1);
  EXPECT_EQ(Run({Path("h.dat"), "20"}), checker::kCheckCannotOpen);
  EXPECT_EQ(Console(), "\nErr: cipher key file <" + Path("no.key") + "> is missing.\n");
}

TEST_F(Voxchk, BuiltToolFindsKeyBesideItself) {
  WriteImage("i.dat", LevelOneImage(), 0x20);
  // Without the variable the real program has to find cipher.key in its own folder, the same file
  // the fixture uses.
  unsetenv(cipher::kKeyFileVariable);
  std::string command = std::string(KIT_BIN_DIR "/voxchk ") + Path("i.dat") + " ";
  EXPECT_EQ(std::system((command + "20 > /dev/null").c_str()), 0);
  // A process exit status keeps only 8 bits, so -5 arrives as 251.
  EXPECT_EQ(WEXITSTATUS(std::system((command + "21 > /dev/null").c_str())), 256 - 5);
}

}  // namespace
