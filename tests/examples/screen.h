// A terminal screen for tests: it plays what a program wrote to a terminal (as `script`
// records it) and shows the lines a reader would see.
//
// It knows printable ASCII, CR, LF, tab and the cursor and scrolling sequences a
// progress bar needs: ESC 7 and ESC 8 (save, restore the cursor), ESC D (index),
// ESC M (reverse index), CSI n A (up), CSI r;c H (move), CSI n K (erase in line),
// CSI J (erase below) and CSI t;b r (scrolling region; one of fewer than two rows is
// ignored, as terminals ignore it). Lines written past the last column wrap. Anything
// else is noted in Unknown(), so that a test sees what the screen could not play. The
// screen can be resized as a terminal's window is (Resize).
#ifndef TESTS_EXAMPLES_SCREEN_H_
#define TESTS_EXAMPLES_SCREEN_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

class Screen {
 public:
  Screen(int rows, int columns)
      : rows_(rows),
        columns_(columns),
        cells_(rows, std::string(columns, ' ')),
        bottom_(rows - 1) {}

  void Write(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\033') {
        i = Escape(bytes, i);
      } else if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        LineFeed();
      } else if (c == '\t') {
        column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
      } else if (c >= ' ' && c < 127) {
        Put(c);
      } else {
        unknown_ += "byte " + std::to_string(static_cast<unsigned char>(c)) + "; ";
      }
    }
  }

  // The lines that scrolled off the top, then the screen's rows: each without its
  // trailing blanks, and without the empty rows at the end.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = history_;
    for (const std::string& row : cells_) lines.push_back(Trimmed(row));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  // The screen takes rows and columns, as a terminal does when its window is resized.
  // The rows keep their place from the top, except that when the cursor's row would be
  // cut off, the top rows scroll off into the history until it is the bottom row; rows
  // past the new bottom are cut off, rows gained come blank at the bottom, and each
  // row is cut or padded to the new width. The whole screen scrolls again, as
  // terminals reset the scrolling region on a resize.
  void Resize(int rows, int columns) {
    const int off = std::max(0, row_ + 1 - rows);
    for (int i = 0; i < off; ++i) history_.push_back(Trimmed(cells_[i]));
    cells_.erase(cells_.begin(), cells_.begin() + off);
    cells_.resize(rows, std::string(columns, ' '));
    for (std::string& row : cells_) row.resize(columns, ' ');
    rows_ = rows;
    columns_ = columns;
    top_ = 0;
    bottom_ = rows - 1;
    row_ -= off;
    column_ = std::min(column_, columns);
    saved_ = {std::clamp(saved_.first - off, 0, rows - 1), std::min(saved_.second, columns - 1)};
  }

  // One row of the screen, without its trailing blanks (0 is the top row).
  std::string Row(int row) const { return Trimmed(cells_[row]); }

  // Whether the whole screen scrolls, as it does when no program has set a region.
  bool WholeScreenScrolls() const { return top_ == 0 && bottom_ == rows_ - 1; }

  // What the screen could not play, "" when it played everything.
  const std::string& Unknown() const { return unknown_; }

 private:
  static std::string Trimmed(const std::string& row) {
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }

  void Put(char c) {
    if (column_ == columns_) {
      column_ = 0;
      LineFeed();
    }
    cells_[row_][column_++] = c;
  }

  // Down one row; at the region's bottom the region scrolls up instead.
  void LineFeed() {
    if (row_ != bottom_) {
      row_ = std::min(row_ + 1, rows_ - 1);
      return;
    }
    if (top_ == 0) history_.push_back(Trimmed(cells_[0]));
    cells_.erase(cells_.begin() + top_);
    cells_.insert(cells_.begin() + bottom_, std::string(columns_, ' '));
  }

  void ReverseLineFeed() {
    if (row_ != top_) {
      row_ = std::max(row_ - 1, 0);
      return;
    }
    cells_.erase(cells_.begin() + bottom_);
    cells_.insert(cells_.begin() + top_, std::string(columns_, ' '));
  }

  // Plays the sequence that starts at bytes[at]; returns the index of its last byte.
  std::size_t Escape(const std::string& bytes, std::size_t at) {
    if (at + 1 >= bytes.size()) {
      unknown_ += "a lone ESC at the end; ";
      return at;
    }
    switch (bytes[at + 1]) {
      case '7':
        saved_ = {row_, column_};
        return at + 1;
      case '8':
        row_ = saved_.first;
        column_ = saved_.second;
        return at + 1;
      case 'D':
        LineFeed();
        return at + 1;
      case 'M':
        ReverseLineFeed();
        return at + 1;
      case '[':
        return ControlSequence(bytes, at + 2);
    }
    unknown_ += std::string("ESC ") + bytes[at + 1] + "; ";
    return at + 1;
  }

  // Plays CSI parameters and final byte from bytes[at]; returns the final byte's index.
  std::size_t ControlSequence(const std::string& bytes, std::size_t at) {
    std::vector<int> numbers(1, -1);
    for (; at < bytes.size(); ++at) {
      const char c = bytes[at];
      if (c >= '0' && c <= '9') {
        numbers.back() = std::max(numbers.back(), 0) * 10 + (c - '0');
      } else if (c == ';') {
        numbers.push_back(-1);
      } else {
        Final(c, numbers);
        return at;
      }
    }
    unknown_ += "an unfinished CSI at the end; ";
    return at;
  }

  void Final(char c, const std::vector<int>& numbers) {
    // A parameter that was left out, or given as 0 where 0 means the default.
    const auto number = [&numbers](std::size_t i, int otherwise) {
      return i < numbers.size() && numbers[i] > 0 ? numbers[i] : otherwise;
    };
    switch (c) {
      case 'A':
        row_ = std::max(row_ >= top_ ? top_ : 0, row_ - number(0, 1));
        return;
      case 'H':
        row_ = std::min(number(0, 1), rows_) - 1;
        column_ = std::min(number(1, 1), columns_) - 1;
        return;
      case 'J':
        if (std::max(numbers[0], 0) != 0) {
          unknown_ += "CSI " + std::to_string(numbers[0]) + " J; ";
          return;
        }
        std::fill(cells_[row_].begin() + column_, cells_[row_].end(), ' ');
        for (int row = row_ + 1; row < rows_; ++row) cells_[row].assign(columns_, ' ');
        return;
      case 'K': {
        const int mode = std::max(numbers[0], 0);
        if (mode == 0) std::fill(cells_[row_].begin() + column_, cells_[row_].end(), ' ');
        if (mode == 2) cells_[row_].assign(columns_, ' ');
        if (mode == 1 || mode > 2) unknown_ += "CSI " + std::to_string(mode) + " K; ";
        return;
      }
      case 'r': {
        const int top = number(0, 1) - 1;
        const int bottom = std::min(number(1, rows_), rows_) - 1;
        // Terminals ignore a region of fewer than two rows.
        if (top >= bottom) return;
        top_ = top;
        bottom_ = bottom;
        row_ = 0;
        column_ = 0;
        return;
      }
    }
    unknown_ += std::string("CSI ... ") + c + "; ";
  }

  int rows_;
  int columns_;
  std::vector<std::string> cells_;
  std::vector<std::string> history_;
  int row_ = 0;
  int column_ = 0;
  int top_ = 0;
  int bottom_;
  std::pair<int, int> saved_{0, 0};
  std::string unknown_;
};

}  // namespace testsupport

#endif  // TESTS_EXAMPLES_SCREEN_H_
