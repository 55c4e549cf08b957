/*
 * Measures the lines of a converted text in screen columns, replaces TABs by blanks, and breaks
 * lines that are too wide. Lines are ranges of positions, not copies, so the bytes put out can
 * carry along their place in the user's text. LineBreaker does its whole work in its constructor,
 * word by word, and appends to the same output as the untouched lines. For TABs to count by stops
 * when wrapping, expand_tabs has to run before wrap_lines.
 */
#include "maker/line_layout.h"

#include <string_view>

#include "program/core/image_layout.h"

namespace mirald::maker {
namespace {

constexpr std::size_t width_limit = image::row_columns;

bool blank(char b) { return b == ' ' || b == '\t'; }

std::size_t columns_of(char b) { return b == '\t' ? image::tab_columns : 1; }

// One line of a text: [start, content_end) holds its characters,
// [content_end, end) its line end (CR LF, LF or nothing).
struct Line {
  std::size_t start, content_end, end;

  std::string_view content(const std::string& bytes) const {
    return std::string_view(bytes).substr(start, content_end - start);
  }
};

std::vector<Line> lines_of(const std::string& bytes) {
  std::vector<Line> lines;
  std::size_t start = 0;
  // For ab CR LF cd the ranges are {0, 2, 4} and {4, 6, 6}; a LF at the very end starts no further
  // empty line.
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
    std::size_t content_end = lf == std::string::npos ? end : lf;
    // A CR counts as line end only right before a LF; at the end of a text without LF it stays
    // content.
    if (content_end > start && bytes[content_end - 1] == '\r' && lf != std::string::npos)
      --content_end;
    lines.push_back({start, content_end, end});
    start = end;
  }
  return lines;
}

// The columns up to the last character that shows: trailing blanks and CRs
// are lost at the edge without hiding anything. With `tab_stops`, a TAB
// reaches the next stop instead of taking four columns.
std::size_t shown_width(std::string_view content, std::size_t tab_stops = 0) {
  std::size_t width = 0;
  std::size_t shown = 0;
  for (const char b : content) {
    width += b == '\t' && tab_stops > 0 ? tab_stops - width % tab_stops : columns_of(b);
    if (!blank(b) && b != '\r') shown = width;
  }
  return shown;
}

void copy_range(const PlacedText& in, std::size_t from, std::size_t to, PlacedText& out) {
  for (std::size_t i = from; i < to; ++i) out.put(in.bytes[i], in.from[i]);
}

// Lays the words of one long line into lines that fit.
class LineBreaker {
 public:
  LineBreaker(const PlacedText& in, const Line& line, PlacedText& out) : in_(in), out_(out) {
    line_end_ = line.end > line.content_end
                    ? in.bytes.substr(line.content_end, line.end - line.content_end)
                    : "\r\n";
    std::size_t pos = line.start;
    while (pos < line.content_end && blank(in.bytes[pos])) width_ += columns_of(in.bytes[pos++]);
    // An indent that leaves less than half the row is not repeated.
    continued_indent_ = width_ > width_limit / 2 ? std::pair(pos, pos) : std::pair(line.start, pos);
    copy_range(in_, line.start, pos, out_);
    words(pos, line.content_end);
    copy_range(in_, line.content_end, line.end, out_);
  }

 private:
  void words(std::size_t pos, std::size_t end) {
    std::size_t gap_start = pos;
    while (pos < end) {
      const std::size_t word_start = pos;
      while (pos < end && !blank(in_.bytes[pos])) ++pos;
      place(gap_start, word_start, pos);
      // Blanks after the last word are never placed, so a broken line loses its trailing blanks.
      gap_start = pos;
      while (pos < end && blank(in_.bytes[pos])) ++pos;
    }
  }

  std::size_t width(std::size_t from, std::size_t to) const {
    std::size_t w = 0;
    for (std::size_t i = from; i < to; ++i) w += columns_of(in_.bytes[i]);
    return w;
  }

  void place(std::size_t gap, std::size_t word, std::size_t word_end) {
    // At width 76 a blank and 3 letters just fit in 80; with 5 letters the word moves down and the
    // blank is dropped. A word holds no TAB, so its bytes are its columns.
    if (has_word_ && width_ + width(gap, word) + (word_end - word) <= width_limit) {
      copy_range(in_, gap, word_end, out_);
      width_ += width(gap, word) + (word_end - word);
      return;
    }
    // With no word on the line yet, a break would leave only an indent behind, so a long word
    // starts here and is cut.
    if (has_word_) new_line(in_.from[gap]);
    while (word < word_end) {
      // Tested only while bytes remain: a word that exactly fills the row leaves no empty line
      // behind it.
      if (width_ >= width_limit) new_line(in_.from[word]);
      const std::size_t room = width_limit - width_;
      const std::size_t take = std::min(room, word_end - word);
      copy_range(in_, word, word + take, out_);
      width_ += take;
      word += take;
      has_word_ = true;
    }
  }

  void new_line(TextPosition at) {
    for (const char b : line_end_) out_.put(b, at);
    for (std::size_t i = continued_indent_.first; i < continued_indent_.second; ++i)
      out_.put(in_.bytes[i], at);
    width_ = width(continued_indent_.first, continued_indent_.second);
    has_word_ = false;
  }

  const PlacedText& in_;
  PlacedText& out_;
  std::string line_end_;
  // Range in in_.bytes, empty when the indent is not repeated. It takes at most half the row, so a
  // new line has room for at least one byte and the loop in place ends.
  std::pair<std::size_t, std::size_t> continued_indent_;
  std::size_t width_ = 0;
  bool has_word_ = false;
};

}  // namespace

std::vector<LongLine> long_lines(const PlacedText& text) {
  std::vector<LongLine> found;
  for (const Line& line : lines_of(text.bytes)) {
    const std::string_view content = line.content(text.bytes);
    const std::size_t width = shown_width(content);
    if (width > width_limit)
      found.push_back({text.from[line.start].line, width,
                       shown_width(content, author_tab_stops) <= width_limit});
  }
  return found;
}

PlacedText expand_tabs(const PlacedText& text, std::size_t stops) {
  PlacedText out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.bytes.size(); ++i) {
    const char b = text.bytes[i];
    if (b == '\t') {
      // At least one blank is put: at column 8 with stops every 8, a TAB gives 8.
      do out.put(' ', text.from[i]);
      while (++column % stops != 0);
    } else {
      out.put(b, text.from[i]);
      column = b == '\n' ? 0 : column + 1;
    }
  }
  return out;
}

PlacedText wrap_lines(const PlacedText& text) {
  PlacedText out;
  for (const Line& line : lines_of(text.bytes)) {
    // A line that is too wide only by trailing blanks is kept whole.
    if (shown_width(line.content(text.bytes)) <= width_limit)
      copy_range(text, line.start, line.end, out);
    else
      LineBreaker(text, line, out);
  }
  return out;
}

}  // namespace mirald::maker
