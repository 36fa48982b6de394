// The blocks of the README and the manual page that are made from the
// options' and the host keys' tables: `doc-blocks markdown synopsis|keys`
// and `doc-blocks roff options|keys` print them; scripts/doc-blocks.py puts
// them between their markers.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/common/host_keys.h"
#include "platform/common/options.h"

namespace {

// Longest line of the synopsis, in characters. A single item too wide for it still goes whole on a
// line, since a line breaks only between items.
constexpr size_t kSynopsisWidth = 90;

// The fronts a key works in, as the docs name them.
std::string Fronts(unsigned fronts, bool prose) {
  const char* names[] = {"window", "page", "terminal"};
  const unsigned bits[] = {common::kInWindow, common::kInPage, common::kInTerminal};
  std::string text;
  int count = 0, total = 0;
  // Counted ahead so that the loop below knows the last name and puts "and" before it: all three
  // bits in prose give "the window, the page and the terminal", without prose "window, page,
  // terminal".
  for (unsigned bit : bits) total += (fronts & bit) != 0;
  for (int i = 0; i < 3; ++i) {
    if (!(fronts & bits[i])) continue;
    ++count;
    if (count > 1) text += prose && count == total ? " and " : ", ";
    if (prose) text += "the ";
    text += names[i];
  }
  return text;
}

// Plain text with `code` as roff: code in bold, dashes as minus signs,
// backslashes escaped.
std::string Roff(const char* text) {
  // Each backtick switches between bold and roman, so backticks in the text must come in pairs or
  // the bold runs on.
  std::string out;
  bool code = false;
  for (const char* c = text; *c; ++c) {
    if (*c == '`') {
      out += code ? "\\fR" : "\\fB";
      code = !code;
    } else if (*c == '-') {
      out += "\\-";
    } else if (*c == '\\') {
      out += "\\e";
    } else {
      out += *c;
    }
  }
  return out;
}

// A synopsis as a roff tag: its capitals in italics, the rest in bold.
std::string RoffTag(const char* synopsis) {
  // Runs of capitals and of other characters take turns, as the arguments of .BI do, which roff
  // sets bold, italic, bold and so on without spaces between. "--size=N" gives the words
  // "\-\-size=" and "N", so the tag is ".BI \-\-size= N". The synopsis must not start with a
  // capital, or the fonts swap.
  std::string words[16];
  int count = 0;
  bool italic = false;
  for (const char* c = synopsis; *c && count < 16; ++c) {
    const bool capital = *c >= 'A' && *c <= 'Z';
    if (c == synopsis || capital != italic) {
      if (c != synopsis) ++count;
      italic = capital;
    }
    words[count] += *c == '-' ? std::string("\\-") : std::string(1, *c);
  }
  // Until here the index of the last word, from here the number of words.
  ++count;
  std::string tag = count == 1 ? ".B" : ".BI";
  for (int i = 0; i < count; ++i) tag += " " + words[i];
  return tag + "\n";
}

void MarkdownSynopsis() {
  const std::string start = "build/palette-demo ";
  std::string text = "```\n", line = start;
  bool flags = false;
  for (size_t i = 0; i < common::kOptionCount; ++i) {
    const common::OptionRow& row = common::kOptions[i];
    // Rows of one option must be neighbours in the table: a later row may lack a README form and
    // is then skipped, while the first one must have it.
    const bool second = i > 0 && strcmp(common::kOptions[i - 1].name, row.name) == 0;
    if (!(row.fronts & common::kNativeFront) || (second && !row.readme)) continue;
    if (!row.readme) {
      fprintf(stderr, "doc-blocks: %s has no form for the README's synopsis\n", row.synopsis);
      exit(1);
    }
    const bool repeatable = i + 1 < common::kOptionCount && strcmp(common::kOptions[i + 1].name, row.name) == 0;
    const std::string item = std::string("[") + row.readme + "]" + (repeatable ? "..." : "");
    // The options without a value, on a line of their own.
    const bool first_flag = !row.takes_value && !flags;
    flags = flags || !row.takes_value;
    // The extra 1 is the space before the item: after 60 characters an item of 29 still fits, one
    // of 30 starts a new line, indented to stand under the first item.
    if (line.size() > start.size() && (first_flag || line.size() + 1 + item.size() > kSynopsisWidth)) {
      text += line + "\n";
      line = std::string(start.size(), ' ');
    } else if (line.size() > start.size()) {
      line += " ";
    }
    line += item;
  }
  // The last line is still in `line`, as only a break moves it to `text`.
  printf("%s%s\n```\n", text.c_str(), line.c_str());
}

void MarkdownKeys() {
  printf("| Key | Where | What it does |\n|---|---|---|\n");
  for (size_t i = 0; i < common::kHostKeyCount; ++i) {
    const common::HostKey& key = common::kHostKeys[i];
    char label[32];
    printf("| %s | %s | %s |\n", common::HostKeyLabel(key, label, sizeof label), Fronts(key.fronts, false).c_str(),
           key.help);
  }
}

void RoffOptions() {
  for (size_t i = 0; i < common::kOptionCount; ++i) {
    const common::OptionRow& row = common::kOptions[i];
    if (!(row.fronts & common::kNativeFront)) continue;
    if (!row.man) {
      fprintf(stderr, "doc-blocks: %s has no text for the manual page\n", row.synopsis);
      exit(1);
    }
    // The manual text goes out unescaped, so it must be roff already and end its line, or the next
    // .TP would not be read as a request.
    printf(".TP\n%s%s", row.man_tag ? row.man_tag : RoffTag(row.synopsis).c_str(), row.man);
  }
}

void RoffKeys() {
  for (size_t i = 0; i < common::kHostKeyCount; ++i) {
    const common::HostKey& key = common::kHostKeys[i];
    char label[32];
    std::string where = Fronts(key.fronts, true);
    // Help text is shared with the Markdown table, where backticks already mean code; here they
    // need turning into roff.
    printf(".TP\n.B %s\nIn %s: %s.\n", common::HostKeyLabel(key, label, sizeof label), where.c_str(),
           Roff(key.help).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // With any other number of arguments both stay empty, match no branch and lead to the usage
  // message.
  const std::string format = argc == 3 ? argv[1] : "", block = argc == 3 ? argv[2] : "";
  if (format == "markdown" && block == "synopsis") {
    MarkdownSynopsis();
  } else if (format == "markdown" && block == "keys") {
    MarkdownKeys();
  } else if (format == "roff" && block == "options") {
    RoffOptions();
  } else if (format == "roff" && block == "keys") {
    RoffKeys();
  } else {
    fprintf(stderr, "usage: doc-blocks markdown synopsis|keys, or doc-blocks roff options|keys\n");
    return 64;
  }
  return 0;
}
