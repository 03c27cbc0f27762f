/*
 * Finds the text for a message or tip name, preferring the language file and falling back to
 * English texts compiled in here. Two constant tables hold the fallbacks and one search function
 * serves both. The one-argument methods look up the fallback first and hand it to their
 * two-argument overloads, which ask the file with that text as the default. A caller that passes
 * its own default bypasses the tables.
 */
#include "core/message_catalogue.h"

#include <array>
#include <utility>

namespace workbench {
namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// Entries are found by name, so their order has no meaning and gaps in the numbering (Msg019,
// Msg020, Msg022) need no placeholder. Each element spells out Entry because std::array deduces
// its element type and length from them. In the \x escapes, a hex digit directly after A9 would be
// taken into the escape; the space there ends it.
constexpr std::array kMessages = {
    Entry{"Msg001", "Mute time must be a number  between 1 to 60,000!"},
    Entry{"Msg002", "Same mute has been added! Remove this one?"},
    Entry{"Msg003", "Same wave file has been added:"},
    Entry{"Msg004", "is not a 8-bit mono wave file!"},
    Entry{"Msg005", "No file has been assigned to any voice group!"},
    Entry{"Msg006", "File"},
    Entry{"Msg007", "already exist. Do you want to replace it?"},
    Entry{"Msg008", "Compile failed!"},
    Entry{"Msg009", "DAT file not loaded!!!"},
    Entry{"Msg010", "Please click the \"Load File\" button to load DAT file!"},
    Entry{"Msg011", "Unmatch Device!!!"},
    Entry{"Msg012", "The loaded DAT file does not match with the selected Device."},
    Entry{"Msg013", "Loaded DAT file:"},
    Entry{"Msg014", "Selected Device:"},
    Entry{"Msg015", "Please re-select Device."},
    Entry{"Msg016", "Incorrect writer firmware detected.  Update firmware now?"},
    Entry{"Msg017", "DO NOT disconnect USB cable during firmware update!"},
    Entry{"Msg018", "Please click \"OK\" to start update."},
    Entry{"Msg021", "This file is not a correct DAT file!"},
    Entry{"Msg023", "This loaded DAT file is for: "},
    Entry{"Msg024", "DAT file Check Sum: "},
    Entry{"Msg025", "Check Sum Failed!"},
    Entry{"Msg026", "DAT file load error!"},
    Entry{"Msg027",
          "Using this volume level means large speaker current, please follow the "
          "precaustions below to avoid system hang-up: "},
    Entry{"Msg028",
          "* The 0.1uF power decoupling capacitor must be connected directly to the "
          "VDD and VSS pins."},
    Entry{
        "Msg029",
        "* Use 16\xCE\xA9 speaker, or add a 10\xCE\xA9 resistor in series to a 8\xCE\xA9 speaker."},
    Entry{"Msg030",
          "* The two 0.1uF power decoupling capacitors connected between VDD to VSS and "
          "VDDA to VSSA must be directly to the chip pins."},
};

// Tip013 and Tip018 have no entry, so asking for them gives empty text. Names must stay unique,
// since the search stops at the first match.
constexpr std::array kTips = {
    Entry{"Tip001", "Select Device"},
    Entry{"Tip002", "Select Voice Output Type"},
    Entry{"Tip003", "Select Trigger Mode"},
    Entry{"Tip004", "Open Application Note of the current setting (PDF)"},
    Entry{"Tip005", "Select Device"},
    Entry{"Tip006", "Select Compression Method"},
    Entry{"Tip007", "Double click the File Name to add sound to Group. "},
    Entry{"Tip008", "Fill in Mute section (1 to 60000ms) and click OK."},
    Entry{"Tip009", "Add Sound File or Mute section"},
    Entry{"Tip010", "Change Sound Compression Method or Mute time duration"},
    Entry{"Tip011", "Playback the selected sound"},
    Entry{"Tip012", "Remove Sound File or Mute"},
    Entry{"Tip014", "Doble Click or Right Click to select Trigger Mode for Voice Group"},
    Entry{"Tip015", "Save Settings"},
    Entry{"Tip016", "Cancle"},
    Entry{"Tip017",
          "Double click to Enable/Disable Busy output, right click to change order or "
          "remove sound"},
    Entry{"Tip019", "Transform the above setting into DAT file for programming"},
    Entry{"Tip020", "Load DAT file"},
    Entry{"Tip021", "Blank check the device"},
    Entry{"Tip022", "Program the loaded DAT file into device"},
    Entry{"Tip023", "Compare the device contents with the loaded DAT file"},
};

// The length is a template parameter because the two tables differ in size and so have different
// std::array types.
template <size_t N>
std::string_view Lookup(const std::array<Entry, N>& table, std::string_view entry) {
  for (const Entry& candidate : table) {
    // Exact and case-sensitive: "msg001" does not find "Msg001".
    if (candidate.first == entry)
      return candidate.second;
  }
  // This view has a null data() pointer, so go by its length and do not pass data() on as a C
  // string.
  return {};
}

}  // namespace

// The view points into a string literal, so it stays valid for the whole run.
std::string_view BuiltInMessage(std::string_view entry) { return Lookup(kMessages, entry); }
std::string_view BuiltInTip(std::string_view entry) { return Lookup(kTips, entry); }

std::string MessageCatalogue::MessageText(std::string_view entry, std::string_view built_in) const {
  return file_.ReadString("Message", entry, built_in);
}

std::string MessageCatalogue::StatusTip(std::string_view entry, std::string_view built_in) const {
  // Tips live in the section "Status", although their keys begin with "Tip".
  return file_.ReadString("Status", entry, built_in);
}

std::string MessageCatalogue::MessageText(std::string_view entry) const {
  // For "Msg006" the default handed on is "File"; for a name outside the table it is empty, and
  // only the language file can supply a text.
  return MessageText(entry, BuiltInMessage(entry));
}

std::string MessageCatalogue::StatusTip(std::string_view entry) const {
  return StatusTip(entry, BuiltInTip(entry));
}

}  // namespace workbench
