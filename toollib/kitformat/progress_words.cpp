/*
 * Builds one-line progress notes and reads them back; NoteText keeps a trailing newline, so a
 * reader cuts it first.
 */
#include "kitformat/progress_words.h"

namespace kitformat {

std::string NoteLine(std::string_view word, std::string_view text) {
  std::string line;
  line.reserve(word.size() + text.size() + 2);
  line.append(word);
  line += ' ';
  for (const char c : text)
    line += c == '\n' || c == '\r' ? ' ' : c;
  line += '\n';
  return line;
}

std::optional<std::string> NoteText(std::string_view line, std::string_view word) {
  // The length test stands first: it keeps the index below inside `line`.
  if (line.size() <= word.size() + 1 || line.substr(0, word.size()) != word ||
      line[word.size()] != ' ')
    return std::nullopt;
  return std::string(line.substr(word.size() + 1));
}

}  // namespace kitformat
