// kitnote: writes each device folder's application note (Z<n>x<p>.pdf) from the kit's own
// setup.ini and description files, so a note always shows what the kit ships.
// Usage: kitnote <kit dir>   (run with QT_QPA_PLATFORM=offscreen where no display exists)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include "device_table.h"
#include "kitfiles/ini_file.h"

namespace {

namespace fs = std::filesystem;
using kitfiles::IniFile;

// What one note shows. The description is borrowed, so the IniFile it points to must outlive the
// WriteNote call. Symbol, section, size and outputs hold for a whole device; main replaces the
// other fields for each of its folders.
struct NoteContent {
  std::string symbol;
  std::string section;
  long long size = 0;
  std::string mode_entry;
  std::string mode_name;
  std::vector<std::string> outputs;
  const IniFile* description = nullptr;
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Here top is the baseline of the first line, and the result is the baseline for whatever follows.
// The step comes from the painter's current font, so set the font before calling. An empty string
// draws nothing but still takes up a line.
int DrawLines(QPainter& painter, int top, const std::vector<std::string>& lines) {
  const int step = painter.fontMetrics().height() + 20;
  for (const std::string& line : lines) {
    painter.drawText(0, top, Q(line));
    top += step;
  }
  return top;
}

// Draws rows Line0 and Line1 with cells Cell00 to Cell10, and returns a position two text heights
// below the table. A cell missing from the description becomes an empty box.
int DrawPinTable(QPainter& painter, int top, const IniFile& description, int width) {
  const int columns = 11;
  const int cell_width = width / columns;
  const int cell_height = painter.fontMetrics().height() * 2;
  const long long fixed = description.ReadInteger("Global", "Fixed", 1);
  for (int row = 0; row < 2; ++row) {
    const std::string section = "Line" + std::to_string(row);
    QFont font = painter.font();
    // Fixed counts the bold rows from the top: 1 makes Line0 bold, 2 makes both bold.
    font.setBold(row < fixed);
    painter.setFont(font);
    for (int column = 0; column < columns; ++column) {
      char entry[8];
      std::snprintf(entry, sizeof entry, "Cell%02d", column);
      const QRect cell(column * cell_width, top + row * cell_height, cell_width, cell_height);
      painter.drawRect(cell);
      painter.drawText(cell, Qt::AlignCenter | Qt::TextWordWrap,
                       Q(description.ReadString(section, entry, "")));
    }
  }
  // The painter keeps its font between calls, so bold is switched off again for the text drawn
  // after the table.
  QFont font = painter.font();
  font.setBold(false);
  painter.setFont(font);
  return top + 2 * cell_height + painter.fontMetrics().height() * 2;
}

// Page size and resolution are set before the painter starts, since the width and font metrics
// used for the layout depend on them. The writer is declared first so that it outlives the
// painter.
bool WriteNote(const fs::path& path, const NoteContent& note) {
  QPdfWriter writer(Q(path.string()));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  writer.setTitle(Q(note.symbol + " " + note.mode_name + " application note"));
  writer.setCreator(QStringLiteral("Velmora eVOX kit"));
  QPainter painter(&writer);
  // The painter does not become active when the PDF cannot be opened for writing.
  if (!painter.isActive())
    return false;
  const int width = painter.viewport().width();

  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 18, QFont::Bold));
  int top = painter.fontMetrics().height();
  painter.drawText(0, top, Q(note.symbol + " - " + note.mode_name + " (" + note.mode_entry + ")"));
  top += painter.fontMetrics().height();

  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  const IniFile& description = *note.description;
  // Offset is stored as hexadecimal digits without a prefix, so it is inserted as text after "0x":
  // 800 reads 0x800 and 0A00 reads 0x0A00.
  top = DrawLines(
      painter, top + 40,
      {"Application note for the " + note.symbol + " OTP voice chip (device section " +
           note.section + ") in trigger mode \"" + note.mode_name + "\".",
       "Memory: " + std::to_string(note.size) + " bytes; voice data from address 0x" +
           description.ReadString("Global", "Offset", "") + "; " +
           description.ReadString("Global", "MaxSec", "") + " voice groups.",
       "Compression: 4-bit ADPCM or 5-bit u-Law, chosen per voice file on the Compiler page.", "",
       "Pin assignment:"});
  top = DrawPinTable(painter, top, description, width);
  std::vector<std::string> outputs = {"Voice outputs:"};
  for (const std::string& output : note.outputs)
    outputs.push_back("    " + output);
  outputs.push_back("");
  outputs.push_back("Connect a 0.1uF decoupling capacitor directly between VDD and VSS.");
  DrawLines(painter, top, outputs);
  return painter.end();
}

// Vout is a count and Cout a flag: Vout=2 with Cout=1 gives Level 1, Level 2 and the COUT line.
// Missing entries read as 0 and add nothing.
std::vector<std::string> VoiceOutputs(const IniFile& setup, const std::string& section) {
  std::vector<std::string> outputs;
  const long long levels = setup.ReadInteger(section, "Vout", 0);
  for (long long level = 1; level <= levels; ++level) {
    outputs.push_back("VOUT[PWM] - Level " + std::to_string(level) + ": PWM speaker drive");
  }
  if (setup.ReadInteger(section, "Cout", 0) != 0) {
    outputs.push_back("COUT[DAC]: current output, drive the speaker through a transistor");
  }
  return outputs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kitnote <kit dir>\n");
    return 1;
  }
  // Qt needs the application object before fonts and painting can be used.
  QGuiApplication app(argc, argv);
  const fs::path kit_dir = argv[1];
  const std::optional<IniFile> setup = IniFile::Load((kit_dir / "setup.ini").string());
  if (!setup) {
    std::fprintf(stderr, "kitnote: cannot read setup.ini in %s\n", argv[1]);
    return 1;
  }
  // Device sections are tried from Z0 to Z9. One without a Symbol is skipped, so the digits in use
  // need not be consecutive.
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string section = std::string("Z") + digit;
    NoteContent note{setup->ReadString(section, "Symbol", ""),
                     section,
                     setup->ReadInteger(section, "Size", 0),
                     {},
                     {},
                     VoiceOutputs(*setup, section),
                     nullptr};
    if (note.symbol.empty())
      continue;
    const long long pack = setup->ReadInteger(section, "Pack", 0);
    for (const kitdata::TriggerModeSlot& mode : kitdata::kTriggerModeSlots) {
      // Pack is a set of bits, one per trigger mode: Pack=5 (binary 101) selects the slots with
      // bit 1 or 4 and passes over one with bit 2.
      if ((pack & mode.bit) == 0)
        continue;
      // Digit 1 and pack number 2 give "1x2", hence bin/1x2/1x2.ini as input and bin/1x2/Z1x2.pdf
      // as output.
      const std::string folder = std::string(1, digit) + "x" + std::to_string(mode.pack_number);
      const fs::path folder_dir = kit_dir / "bin" / folder;
      const std::optional<IniFile> description =
          IniFile::Load((folder_dir / (folder + ".ini")).string());
      // A mode listed in Pack must have its description file; a missing one ends the whole run,
      // leaving earlier notes in place.
      if (!description) {
        std::fprintf(stderr, "kitnote: no description file in %s\n", folder_dir.c_str());
        return 1;
      }
      note.mode_entry = mode.entry;
      // Without a PackName entry the note shows the mode's entry name instead.
      note.mode_name = setup->ReadString("PackName", mode.entry, mode.entry);
      // Points into this iteration's local table, which lives until WriteNote has returned; the
      // next folder sets the pointer anew.
      note.description = &*description;
      const fs::path pdf = folder_dir / ("Z" + folder + ".pdf");
      if (!WriteNote(pdf, note)) {
        std::fprintf(stderr, "kitnote: cannot write %s\n", pdf.c_str());
        return 1;
      }
    }
  }
  return 0;
}
