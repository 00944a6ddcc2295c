/*
 * Lists what a plain text file opens as. ListTextContents has FindContents go through the file,
 * then writes the title lines, and after them either the menu's entries or one line saying there
 * is no menu. Lines are appended to the caller's list.
 */
#include "check/text_listing.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "book/shelf.h"
#include "check/shown_safely.h"
#include "contents/contents.h"
#include "text/chapter_source.h"

namespace quire {
namespace {

const char* FieldName(TitleField field) {
  switch (field) {
    case TitleField::Title:
      return "title";
    case TitleField::Author:
      return "author";
    case TitleField::Translator:
      return "translator";
    case TitleField::Editor:
      return "editor";
  }
  return "title";
}

std::string EntryLine(const ContentsEntry& entry) {
  return "line " + std::to_string(entry.line) + ", depth " + std::to_string(entry.depth) + ": " +
         (entry.front_matter ? "(before the first chapter) " : "") + ShownSafely(entry.label);
}

}  // namespace

bool IsTextFile(const std::string& path) { return KindOfPath(path) == PathKind::TextFile; }

bool ListTextContents(const std::string& path, std::vector<std::string>* lines, std::string* error) {
  std::unique_ptr<FileRangeSource> source = FileRangeSource::Open(path);
  if (!source) {
    *error = ShownSafely(path) + ": " + std::strerror(errno);
    return false;
  }
  const Contents contents = FindContents(*source, TextKindFor(path));
  for (const TitleLine& title : contents.title_lines) {
    lines->push_back(std::string(FieldName(title.field)) + ": " + ShownSafely(title.text));
  }
  if (!contents.has_menu()) {
    // The 3 is only wording here, as has_menu() makes the decision; the two must be kept in step.
    lines->push_back(std::to_string(contents.headings) +
                     " chapter headings found, fewer than 3: the text opens straight in the viewer");
    // A text without a menu is a valid result, so this is true, and the header or footer line
    // below is not added.
    return true;
  }
  for (const ContentsEntry& entry : contents.entries) lines->push_back(EntryLine(entry));
  if (contents.framed()) lines->push_back("a distributor's header or footer: shown as \"About this file\"");
  return true;
}

}  // namespace quire
