// The message catalogue: message-box texts (section "Message", Msg001..Msg030)
// and status-bar tips (section "Status", Tip001..Tip023) from the language file,
// with built-in English texts for every entry the workbench uses. An entry that
// is present but empty yields empty text; texts are used as they stand.
#pragma once

#include <string>
#include <string_view>

#include "core/ini_file.h"

namespace workbench {

// Built-in English text of a "MsgNNN" or "TipNNN" entry; empty for unknown names.
std::string_view BuiltInMessage(std::string_view entry);
std::string_view BuiltInTip(std::string_view entry);

class MessageCatalogue {
 public:
  MessageCatalogue() = default;
  // `language_file` is read once; a missing or unreadable file (or a folder)
  // leaves every lookup at its built-in text.
  explicit MessageCatalogue(const std::string& language_file) : file_(language_file) {}
  explicit MessageCatalogue(IniFile file) : file_(std::move(file)) {}

  std::string MessageText(std::string_view entry, std::string_view built_in) const;
  std::string StatusTip(std::string_view entry, std::string_view built_in) const;
  // The same with the entry's own built-in text.
  std::string MessageText(std::string_view entry) const;
  std::string StatusTip(std::string_view entry) const;

 private:
  IniFile file_;
};

}  // namespace workbench
