/*
 * Fills in tooltips in two passes over a window that is already built. The first pass looks
 * controls up by object name in a fixed table, then covers two cases the table cannot: the buttons
 * inside radio groups and the tabs of the page control. The second works on one device list at a
 * time and adds sizes looked up in the device catalogue. It keeps the list's present tooltip as a
 * fixed first line, so the table pass has to come before it; a list that already shows a device
 * line would be skipped by that pass.
 */
#include "ui/tool_tips.h"

#include <utility>

#include <QAbstractButton>
#include <QComboBox>
#include <QTabWidget>
#include <QWidget>

#include "core/device_catalogue.h"
#include "core/size_texts.h"

namespace workbench {
namespace {

// Control name and tooltip.
constexpr std::pair<const char*, const char*> kToolTips[] = {
    {"CB_Device", "The chip model to compile for"},
    {"CB_TgMode", "How the chip's trigger inputs start the voice groups"},
    {"CB_VoutSel", "The chip's voice output and its level"},
    {"BT_AppNote", "Opens the application note of this device and trigger mode (PDF)"},
    {"SG_IOSetting", "The pins of the chip for this device and trigger mode"},
    {"CB_ComFmt", "The format of every compressed voice of the project"},
    {"SG_FileList",
     "The voice files and mutes of the project; drop sound files here to add them. "
     "Double click an item to append it to the selected group"},
    {"IM_Waveform", "The selected voice: its lowest and highest sample in each pixel column"},
    {"BT_ItemCtl", "Adds sound files or a mute to the list"},
    {"BT_EditFL",
     "Switches a voice between 8-bit PCM and the compression format, or changes a "
     "mute's time"},
    {"BT_PlayVoice", "Plays the selected voice"},
    {"BT_Remove", "Removes the selected voice or mute from the list and from every group"},
    {"LE_SilTime", "The mute's length in milliseconds, 1 to 60000"},
    {"BT_MuteTimeSet", "Accepts the mute time"},
    {"BT_MuteTimeCancel", "Closes the mute box without the new time"},
    {"SG_GrpList", "The voice groups; double click one to set its trigger attributes"},
    {"SG_GrpTab",
     "The voices of the selected group in play order; double click an entry to "
     "switch its busy output"},
    {"RG_Lvl", "Whether the group starts on a level or on an edge of its input"},
    {"RG_Hld", "Whether the group plays on while its input is held"},
    {"RG_Rtg", "Whether a new trigger restarts the group"},
    {"BT_GrpSetOK", "Stores the group's trigger attributes"},
    {"BT_GrpSetCnl", "Closes the group settings without changing them"},
    {"CG_MemUsg", "How much of the chip's memory the project takes"},
    {"CB_AdpcmEnc", "Best quality decodes closer to the source and compiles more slowly"},
    {"BT_Compile", "Compiles the project into a DAT file for programming"},
    {"B_LoadFile", "Loads a DAT file and checks its checksum"},
    {"L_FileName", "The DAT file loaded for programming"},
    {"CB_Wrt_Device", "The chip model in the writer"},
    {"LE_CheckSum", "The loaded DAT file's checksum"},
    {"L_Status", "What the writer did last"},
    {"B_BlankCheck", "Checks that the chip in the writer is blank"},
    {"B_Program", "Programs the loaded DAT file into the chip in the writer"},
    {"B_Verify", "Compares the chip in the writer with the loaded DAT file"},
    {"ProgBar", "Progress of the writer operation"},
    {"P_Tip", "The verdict of the last writer operation"},
    {"TB_Boxes", "The writer boxes attached; the ticked ones take part in the next operation"},
    {"LE_Version", "The kit's version"},
    {"LE_CompilerSupported", "The chip models the compiler takes"},
    {"LE_WriterSupported", "The chip models the writer takes"},
    {"LE_WebSite", "Opens the maker's web site"},
    {"LE_EMail", "Writes an e-mail to the maker"},
    {"LE_Tel", "The maker's telephone number"},
};

}  // namespace

void AddToolTips(QWidget* root) {
  for (const auto& [name, tip] : kToolTips) {
    // Searches all descendants, but not the root itself. A name that matches nothing gives an
    // empty list, so a table entry without its control has no effect.
    for (QWidget* control : root->findChildren<QWidget*>(name)) {
      // A tooltip set earlier by the control's own code wins over the table.
      if (control->toolTip().isEmpty())
        control->setToolTip(tip);
    }
  }
  // The buttons of a radio group say what their group does.
  for (const char* name : {"RG_Lvl", "RG_Hld", "RG_Rtg"}) {
    // Must follow the table loop, which is where a group without its own tooltip gets the text
    // copied here.
    for (QWidget* group : root->findChildren<QWidget*>(name)) {
      // Unlike the table loop, this replaces a tooltip the button already has.
      for (QWidget* button : group->findChildren<QAbstractButton*>())
        button->setToolTip(group->toolTip());
    }
  }
  for (QTabWidget* pages : root->findChildren<QTabWidget*>("PC_PageSelect")) {
    // Matched to the pages by position, so a change in the order of the tabs needs the same change
    // here.
    const char* tips[] = {"Build the voice project and compile it",
                          "Program, verify and blank-check chips",
                          "The kit's version and its maker"};
    // Stops at the shorter of the two: missing pages are skipped, and a fourth page would keep its
    // tooltip as it is.
    for (int index = 0; index < pages->count() && index < 3; ++index)
      pages->setTabToolTip(index, tips[index]);
  }
}

void ShowDeviceSizes(QComboBox* list, const DeviceCatalogue& devices) {
  // Read once, before a device line is added. Each later change starts from this text again, so
  // device lines replace one another instead of piling up.
  const QString base = list->toolTip();
  // Holds the catalogue by reference, and the connection below keeps a copy of this lambda, so the
  // catalogue must outlive the list.
  const auto size_of = [&devices](const QString& symbol) {
    return QString::fromStdString(
        DeviceSizeText(devices.DeviceSizeOf(devices.DeviceSectionOf(symbol.toStdString()))));
  };
  // Covers the entries present now; one added later gets no size tooltip of its own.
  for (int index = 0; index < list->count(); ++index)
    list->setItemData(index, size_of(list->itemText(index)), Qt::ToolTipRole);
  const auto show_selected = [list, base, size_of] {
    const QString symbol = list->currentText();
    // With VX10 selected in CB_Device this gives "The chip model to compile for", then "VX10:
    // 32,768 bytes (32 KiB)" on the next line. With nothing selected only the base text remains.
    list->setToolTip(symbol.isEmpty() ? base : base + "\n" + symbol + ": " + size_of(symbol));
  };
  // The signal reports later changes only, so the present selection is shown by hand.
  show_selected();
  // With the list as context object, the connection ends when the list is destroyed, so the
  // captured pointer is not used after that.
  QObject::connect(list, &QComboBox::currentIndexChanged, list, show_selected);
}

}  // namespace workbench
