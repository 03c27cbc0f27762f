/*
 * Turns CSV text into checked rows and merges those rows into a voice project. Reading a path
 * hands the file's text to the parser, which splits it into records that remember their starting
 * line, reads the header row and then checks the data rows against it. The first problem ends the
 * parse with one message and no list, so a list from the parser brings unique, non-empty names to
 * the import. The import works on a copy of the project and hands it back only after the last row
 * is placed, so a caller sees the whole merge or none of it.
 */
#include "prompts/prompt_list.h"

#include <algorithm>
#include <set>

#include "core/text_util.h"
#include "toolio/user_file.h"

namespace workbench {

namespace {

constexpr std::string_view kNameColumn = "name";
constexpr std::string_view kGroupColumn = "group";

struct Record {
  std::vector<std::string> fields;
  // Where the record starts, counted from 1; quoted line breaks can make one record span several
  // lines.
  size_t line = 0;
};

std::string Where(const std::string& file, size_t line) {
  return file + ":" + std::to_string(line) + ": ";
}

// Strips blanks and tabs only, so a line break at the edge of a quoted name survives and is caught
// by HasControlCharacter.
std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return std::string(text);
}

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 letters pass through
// as they are.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, the bytes of non-ASCII UTF-8 letters are negative and would count as
    // below 0x20 without this cast.
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7f;
  });
}

// A text goes on one line of the project file: line breaks and other control characters
// become blanks, which the synthesizer reads as pauses anyway.
std::string OneLine(std::string text) {
  for (char& c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7f)
      c = ' ';
  }
  return Trimmed(text);
}

// RFC 4180 records. A line end is CR LF, LF or CR; inside double quotes it belongs to the field.
bool SplitRecords(std::string_view text, const std::string& file, std::vector<Record>& records,
                  std::string& error) {
  size_t line = 1;
  size_t i = 0;
  Record record{{}, line};
  std::string field;
  // Steps over one line end and counts it once: CR LF moves two bytes, a lone CR or LF one. Quoted
  // and unquoted breaks both go through here, which keeps the line numbers in messages right.
  const auto end_of_line = [&](size_t& at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
      ++at;
    ++at;
    ++line;
  };
  // Closes the last field and drops the record if its fields are all blank, as in an empty row or
  // ",,". The line end must be stepped over before this runs, because the next record takes its
  // starting line from the current count.
  const auto finish_record = [&] {
    record.fields.push_back(std::move(field));
    field.clear();
    const bool empty = std::all_of(record.fields.begin(), record.fields.end(),
                                   [](const std::string& f) { return Trimmed(f).empty(); });
    if (!empty)
      records.push_back(std::move(record));
    record = Record{{}, line};
  };
  while (i < text.size()) {
    const char c = text[i];
    // A quote opens a quoted field only at the field's start, and blanks before it are dropped;
    // inside a"b it is an ordinary character.
    if (c == '"' && Trimmed(field).empty()) {
      // An unclosed quote swallows the rest of the text, so the message names the line where it
      // opened rather than the last one.
      const size_t opened = line;
      field.clear();
      ++i;
      for (;;) {
        if (i >= text.size()) {
          error = Where(file, opened) + "a quoted field is not closed (expected a closing \")";
          return false;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\r' || text[i] == '\n') {
          field += '\n';
          end_of_line(i);
          continue;
        }
        field += text[i++];
      }
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
      if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
        error = Where(file, line) + "expected a comma or a line end after a closing \"";
        return false;
      }
      // The field is not stored here: the next turn meets the comma or line end and stores it, or
      // the text is over and the check after the loop does.
      continue;
    }
    if (c == ',') {
      record.fields.push_back(std::move(field));
      field.clear();
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      end_of_line(i);
      finish_record();
      continue;
    }
    field += c;
    ++i;
  }
  // Stores a last record that has no line end. A text ending in "a," still gives two fields, as
  // the first is already in the record; after a final line end both are empty and nothing is
  // added.
  if (!field.empty() || !record.fields.empty())
    finish_record();
  return true;
}

// A language tag as lists write them: two or three letters, then parts of 2 to 8 letters or
// digits after '-' or '_' ("en", "zh", "pt-BR", "zh_Hant"); anything else is no language column.
bool IsLanguageTag(std::string_view text) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  size_t i = 0;
  while (i < text.size() && letter(text[i]))
    ++i;
  // The length keeps ordinary words from passing as languages: "text" has four letters and is
  // refused.
  if (i < 2 || i > 3)
    return false;
  while (i < text.size()) {
    if (text[i] != '-' && text[i] != '_')
      return false;
    const size_t start = ++i;
    while (i < text.size() && (letter(text[i]) || (text[i] >= '0' && text[i] <= '9')))
      ++i;
    // A trailing separator fails here too, as "en-" leaves a part of length 0.
    if (i - start < 2 || i - start > 8)
      return false;
  }
  return IsLanguageCode(text);
}

// "1;Greeting|3" -> {"1", "Greeting", "3"}; false for an empty part.
bool SplitGroups(const std::string& cell, std::vector<std::string>& groups) {
  // A blank cell is valid and means no groups; an empty part is not, as in "1;;2" or "1;".
  if (Trimmed(cell).empty())
    return true;
  size_t start = 0;
  for (;;) {
    const size_t end = cell.find_first_of(";|", start);
    std::string part = Trimmed(std::string_view(cell).substr(
        start, end == std::string::npos ? std::string::npos : end - start));
    if (part.empty() || HasControlCharacter(part))
      return false;
    groups.push_back(std::move(part));
    if (end == std::string::npos)
      return true;
    start = end + 1;
  }
}

}  // namespace

std::string DefaultVoiceOf(const std::string& code) {
  // espeak-ng names Mandarin by its own code.
  if (Lower(code) == "zh")
    return "cmn";
  return code;
}

PromptListResult ParsePromptList(std::string_view text, const std::string& file) {
  const auto fail = [](std::string error) {
    return PromptListResult{std::nullopt, std::move(error)};
  };
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark))
    text.remove_prefix(kByteOrderMark.size());
  if (text.find('\0') != std::string_view::npos)
    return fail(file + ": not a text file (it holds a zero byte)");
  std::vector<Record> records;
  std::string error;
  if (!SplitRecords(text, file, records, error))
    return fail(error);
  if (records.empty())
    return fail(file + ":1: no header row (expected name, an optional group and language codes)");

  PromptList list;
  list.file = file;
  const Record& header = records.front();
  std::optional<size_t> name_column;
  std::optional<size_t> group_column;
  std::map<size_t, std::string> language_columns;
  for (size_t c = 0; c < header.fields.size(); ++c) {
    const std::string column = Trimmed(header.fields[c]);
    const std::string lower = Lower(column);
    const std::string at = Where(file, header.line) + "column " + std::to_string(c + 1) + ": ";
    // Points at the variable this column fills, so that name and group share the check for a
    // second use; null means the column has to be a language.
    std::optional<size_t>* slot = lower == kNameColumn    ? &name_column
                                  : lower == kGroupColumn ? &group_column
                                                          : nullptr;
    if (slot != nullptr) {
      if (*slot)
        return fail(at + "\"" + column + "\" given twice");
      *slot = c;
      continue;
    }
    if (!IsLanguageTag(column))
      return fail(at + "unknown column \"" + column.substr(0, 40) +
                  "\" (expected name, group or a language code such as en)");
    if (std::find(list.languages.begin(), list.languages.end(), column) != list.languages.end())
      return fail(at + "language " + column + " given twice");
    language_columns[c] = column;
    list.languages.push_back(column);
  }
  if (!name_column)
    return fail(Where(file, header.line) +
                "no name column (expected a header row such as "
                "name,group,en,de)");

  std::set<std::string> names;
  for (size_t r = 1; r < records.size(); ++r) {
    const Record& record = records[r];
    const std::string at = Where(file, record.line);
    // A longer row is refused, since an unquoted comma in a text shifts the cells after it. A
    // shorter row is accepted, and its absent cells read as empty.
    if (record.fields.size() > header.fields.size())
      return fail(at + std::to_string(record.fields.size()) + " fields, the header names " +
                  std::to_string(header.fields.size()));
    const auto cell = [&record](size_t c) {
      return c < record.fields.size() ? record.fields[c] : std::string();
    };
    PromptRow row;
    row.line = record.line;
    row.name = Trimmed(cell(*name_column));
    if (row.name.empty())
      return fail(at + "no name (every prompt needs one)");
    if (HasControlCharacter(row.name))
      return fail(at + "a name holds a line break or control character");
    if (!names.insert(row.name).second)
      return fail(at + "duplicate name \"" + row.name + "\"");
    // The cell may hold quoted line breaks, so it goes through OneLine to keep the error on one
    // line.
    if (group_column && !SplitGroups(cell(*group_column), row.groups))
      return fail(at + "bad group \"" + OneLine(cell(*group_column)) +
                  "\" (expected group numbers or names separated by ; or |)");
    // Each language column gets an entry even when its cell is empty or absent, so importing the
    // row sets that text to empty as well.
    for (const auto& [column, code] : language_columns)
      row.texts[code] = OneLine(cell(column));
    list.rows.push_back(std::move(row));
    if (list.rows.size() > kLastItemId)
      return fail(at + "more prompts than a project holds items");
  }
  return {std::move(list), {}};
}

PromptListResult ReadPromptList(const std::string& path) {
  std::string error;
  const std::optional<std::string> text = toolio::ReadUserFile(path, kMaxPromptListBytes, &error);
  if (!text)
    return {std::nullopt,
            "cannot read the prompt list " + path + (error.empty() ? "" : ": " + error)};
  return ParsePromptList(*text, path);
}

std::string ImportPromptList(VoiceProject& project, const PromptList& list, ImportReport& report) {
  VoiceProject result = project;
  ImportReport counts;
  for (const std::string& code : list.languages) {
    if (result.LanguageOf(code) != nullptr)
      continue;
    result.MutableLanguages().push_back({code, DefaultVoiceOf(code), kDefaultWordsPerMinute});
    counts.new_languages.push_back(code);
  }
  // Groups the list names by number are not handed out for names.
  std::set<int> numbered;
  for (const PromptRow& row : list.rows)
    for (const std::string& group : row.groups)
      if (const std::optional<int64_t> number = ParseDecimal(group))
        numbered.insert(static_cast<int>(*number));

  for (const PromptRow& row : list.rows) {
    const std::string at = Where(list.file, row.line);
    // Names match exactly, letter case included. For a prompt found here the row's groups are
    // neither checked nor applied.
    const auto existing =
        std::find_if(result.Items().begin(), result.Items().end(),
                     [&row](const VoiceItem& item) { return item.prompt == row.name; });
    if (existing != result.Items().end()) {
      VoiceItem& item = result.MutableItem(static_cast<size_t>(existing - result.Items().begin()));
      // Only the text of a variant is set, so a recording beside it stays; a language new to the
      // item gets its variant here.
      for (const auto& [code, text] : row.texts)
        item.variants[code].text = text;
      ++counts.updated;
      continue;
    }
    std::vector<size_t> groups;
    for (const std::string& group : row.groups) {
      std::optional<size_t> index;
      // A number wins over a name: "3" is the third group even if some group is called "3". The
      // list counts groups from 1, the index from 0.
      if (const std::optional<int64_t> number = ParseDecimal(group)) {
        if (*number < 1 || *number > result.GroupCount())
          return at + "bad group " + group + " (the device has groups 1 to " +
                 std::to_string(result.GroupCount()) + ")";
        index = static_cast<size_t>(*number - 1);
      }
      for (size_t g = 0; !index && g < result.Groups().size(); ++g)
        if (result.Groups()[g].name == group)
          index = g;
      // Runs only when no group has the name yet. Naming the group at once lets later rows find it
      // in the loop above and keeps it from being given to another name. With four unused groups
      // and 1 to 3 numbered in the list, a new name gets group 4.
      for (size_t g = 0; !index && g < result.Groups().size(); ++g) {
        const VoiceGroup& candidate = result.Groups()[g];
        if (candidate.name.empty() && candidate.entries.empty() &&
            numbered.count(static_cast<int>(g + 1)) == 0) {
          result.MutableGroup(g).name = group;
          index = g;
        }
      }
      if (!index)
        return at + "bad group \"" + group + "\" (no free group left for it among the " +
               std::to_string(result.GroupCount()) + " of the device)";
      groups.push_back(*index);
    }
    VoiceItem item;
    item.kind = VoiceKind::kRaw;
    item.prompt = row.name;
    item.name = row.name;
    for (const auto& [code, text] : row.texts)
      item.variants[code].text = text;
    // The groups are resolved before this and filled after it, as an entry needs the index of the
    // new item.
    const std::optional<size_t> index = result.AddItem(std::move(item));
    if (!index)
      return at + "no item id left for prompt \"" + row.name + "\"";
    for (const size_t group : groups)
      result.AppendToGroup(group, *index);
    ++counts.added;
  }
  project = std::move(result);
  report = std::move(counts);
  return {};
}

}  // namespace workbench
