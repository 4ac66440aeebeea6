/*
 * Shows the text model or the live view's lines on a Windows console, or sends them as a UTF-8
 * stream when standard output is something else. On a console, each of the two is compared with a
 * copy of what was last drawn (shown_ and lines_), and one rectangle around the differences is
 * written. Revisions let show and drawChangedCells skip work before any cell is compared. Drawing
 * and title changes hold the ConsoleLock, so that an ending does not fall in the middle of them.
 */
#include "host/windows_console.h"

#include <algorithm>
#include <cstring>

#include "host/windows_ending.h"
#include "host/windows_text.h"
#include "screen/cp437.h"
#include "screen/terminal_title.h"

namespace tav49 {

WindowsConsole::WindowsConsole() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {
  CONSOLE_CURSOR_INFO cursor{};
  // The call succeeds only for a console, so it serves as the test; for a pipe or a file the
  // window fields keep their defaults.
  isConsole_ = GetConsoleCursorInfo(out_, &cursor) != 0;
  if (!isConsole_) return;
  cursorSize_ = cursor.dwSize;
  ending::noteOutput(out_, cursorSize_);
  readWindow();
}

// Drops what is believed about the screen: the next show draws even at an unchanged revision, and
// a cursor state of -1 matches neither shown nor hidden, so the next setCursorVisible makes its
// call. The window is read again because it may have moved or changed size.
void WindowsConsole::invalidate() {
  known_ = false;
  cursorVisible_ = -1;
  view_.invalidate();
  lines_.lines.clear();
  if (isConsole_) readWindow();
}

void WindowsConsole::show(const TextConsole& console) {
  // The revision alone is not enough: after invalidate or showLines the model may be unchanged
  // while the screen is not.
  if (known_ && console.revision() == shownRevision_) return;
  if (isConsole_) {
    render(console);
    if (!console.title().empty()) showTitle(console.title());
  } else {
    writeStream(console);
  }
  // Noted after the drawing, so a show that did not get this far is not taken for done.
  shownRevision_ = console.revision();
  known_ = true;
}

void WindowsConsole::showHandedOver(const TextConsole& console) {
  show(console);
  // Empty means the console's own title is already in place.
  if (shownTitle_.empty()) return;
  ending::ConsoleLock hold;
  ending::giveTitleBack();
  // Makes the next showTitle read and note the console's own title afresh.
  shownTitle_.clear();
}

void WindowsConsole::showTitle(const std::string& title) {
  if (title == shownTitle_) return;
  // Under the lock, so that an ending that gives the title back comes after, not between.
  ending::ConsoleLock hold;
  // Only now is the title still the console's own; read later, it would be the one set below.
  if (shownTitle_.empty()) {
    wchar_t own[1024] = {};
    GetConsoleTitleW(own, 1024);
    ending::noteOwnTitle(own);
  }
  // A title that cannot be set costs the panel nothing: the run goes on.
  SetConsoleTitleW(wideText(titleText(title, Charset::kUtf8)).c_str());
  shownTitle_ = title;
}

void WindowsConsole::readWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out_, &info)) failLastError("read the console size");
  // The corners are inclusive: Left 10 and Right 69 make 69 - 10 + 1 = 60 columns. windowColumns_
  // is the whole width, which clearing covers; columns_ is capped at the model's width, and the
  // rows go the same way.
  origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
  windowRows_ = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  windowColumns_ = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  rows_ = std::min<int>(windowRows_, kRows);
  columns_ = std::min<int>(windowColumns_, kColumns);
}

void WindowsConsole::render(const TextConsole& console) {
  ending::ConsoleLock hold;
  // A full repaint is needed when the screen's content is unknown or the model was cleared since
  // the last one. clearWindow blanks shown_ along with the window, so even then only cells that
  // differ from a blank are written.
  const bool everyRow = !known_ || console.clears() != clears_;
  if (everyRow) {
    clearWindow();
    clears_ = console.clears();
  }
  // Hidden before the cells are drawn, but shown only once it has been placed, so it is not seen
  // at an old position.
  if (console.cursorHidden()) setCursorVisible(false);
  drawChangedCells(console, everyRow);
  // Several beeps since the last show sound as one.
  if (console.beeps() != beeps_) {
    DWORD written = 0;
    WriteConsoleW(out_, L"\a", 1, &written, nullptr);
    beeps_ = console.beeps();
  }
  // The model counts rows and columns from 1 and the buffer from 0. A cursor beyond a small window
  // is held at its edge: column 80 in a window 60 wide with its left at 10 gives 10 + 60 - 1 = 69.
  const COORD cursor{static_cast<SHORT>(origin_.X + std::min(console.column(), columns_) - 1),
                     static_cast<SHORT>(origin_.Y + std::min(console.row(), rows_) - 1)};
  ending::noteCursor(cursor);
  if (!console.cursorHidden()) {
    if (!SetConsoleCursorPosition(out_, cursor)) failLastError("place the console cursor");
    setCursorVisible(true);
  }
}

// Blanks in light grey on black over the whole window, as a cleared model shows.
void WindowsConsole::clearWindow() {
  // Filled row by row, because a longer fill would run on into the parts of the buffer beside the
  // window.
  for (SHORT row = 0; row < windowRows_; ++row) {
    const COORD start{origin_.X, static_cast<SHORT>(origin_.Y + row)};
    DWORD done = 0;
    if (!FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(windowColumns_), start,
                                     &done) ||
        !FillConsoleOutputAttribute(out_, TextConsole::kInitialAttribute,
                                    static_cast<DWORD>(windowColumns_), start, &done)) {
      failLastError("clear the console");
    }
  }
  for (auto& line : shown_) line.fill(Cell{' ', TextConsole::kInitialAttribute});
}

// One rectangle around every changed cell, written in one call: a pass changes a few
// cells in a few rows, and one call is cheaper than one per row.
void WindowsConsole::drawChangedCells(const TextConsole& console, bool everyRow) {
  const Frame& next = console.frame();
  // The bounds start inside out, so the first changed row sets them all; bottom still -1 after the
  // loop means nothing changed.
  int top = rows_, bottom = -1, left = columns_, right = -1;
  for (int r = 0; r < rows_; ++r) {
    const std::uint64_t rowRevision = console.rowRevision(r + 1);
    if (!everyRow && rowRevisions_[r] == rowRevision) continue;
    rowRevisions_[r] = rowRevision;
    const auto& want = next[r];
    const auto& have = shown_[r];
    int first = 0;
    while (first < columns_ && have[first] == want[first]) ++first;
    // A row can have a new revision and yet the same cells, as when a text is written over itself.
    if (first == columns_) continue;
    // Needs no lower bound: the cell at first differs and stops the search.
    int last = columns_ - 1;
    while (have[last] == want[last]) --last;
    top = std::min(top, r);
    bottom = r;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (bottom < 0) return;

  const int width = right - left + 1;
  const int height = bottom - top + 1;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const Cell& cell = next[r][c];
      // Packed by the rectangle's width, not the model's. With changes in row 3 at columns 10 to
      // 12 and in row 5 at columns 8 to 9, the rectangle is 5 wide and 3 high, and row 5, column 9
      // lands at 2 * 5 + 1 = 11.
      CHAR_INFO& out = cells_[(r - top) * width + (c - left)];
      out.Char.UnicodeChar = static_cast<WCHAR>(cp437Glyph(cell.ch));
      out.Attributes = cell.attr;
      shown_[r][c] = cell;
    }
  }
  SMALL_RECT area{static_cast<SHORT>(origin_.X + left), static_cast<SHORT>(origin_.Y + top),
                  static_cast<SHORT>(origin_.X + right), static_cast<SHORT>(origin_.Y + bottom)};
  if (!WriteConsoleOutputW(out_, cells_.data(),
                           COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)},
                           COORD{0, 0}, &area)) {
    failLastError("write the console");
  }
}

void WindowsConsole::setCursorVisible(bool visible) {
  if (cursorVisible_ == (visible ? 1 : 0)) return;
  const CONSOLE_CURSOR_INFO cursor{cursorSize_, visible ? TRUE : FALSE};
  if (!SetConsoleCursorInfo(out_, &cursor)) failLastError("show or hide the console cursor");
  cursorVisible_ = visible ? 1 : 0;
}

void WindowsConsole::writeStream(const TextConsole& console) {
  stream_.clear();
  renderFrame(console, Charset::kUtf8, view_, stream_);
  if (!console.cursorHidden()) resetColours(view_, stream_);
  writeBytes(stream_);
}

void WindowsConsole::writeBytes(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  // WriteFile may take fewer bytes than asked, so the rest is offered again.
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(out_, data, static_cast<DWORD>(left), &written, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) {
        ending::endNow(ending::consoleGone());  // its reader has gone
      }
      failWith(error, "write standard output");
    }
    data += written;
    left -= written;
  }
}

TerminalSize WindowsConsole::size() const {
  if (!isConsole_) return {kRows, kColumns};
  return {windowRows_, windowColumns_};
}

void WindowsConsole::showLines(const LineScreen& screen) {
  known_ = false;  // the console's frame is drawn whole again when next shown
  if (!isConsole_) {
    stream_.clear();
    renderLines(screen, Charset::kUtf8, lines_, stream_);
    writeBytes(stream_);
    return;
  }
  ending::ConsoleLock hold;
  setCursorVisible(false);
  const int rows = std::min<int>(screen.rows(), windowRows_);
  const int columns = std::min<int>(screen.columns(), windowColumns_);
  // A new number of lines, or a copy emptied by invalidate, starts over from a blank window.
  if (lines_.lines.size() != static_cast<std::size_t>(screen.rows())) {
    clearWindow();
    lines_.lines.assign(static_cast<std::size_t>(screen.rows()), ScreenLine{0, {}});
  }
  int top = rows, bottom = -1;
  for (int r = 0; r < rows; ++r) {
    if (lines_.lines[r] == screen.line(r + 1)) continue;
    top = std::min(top, r);
    bottom = r;
  }
  if (bottom < 0) return;
  // The changed rows whole, as one rectangle of the window's width.
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>((bottom - top + 1) * columns));
  for (int r = top; r <= bottom; ++r) {
    const ScreenLine& line = screen.line(r + 1);
    for (int c = 0; c < columns; ++c) {
      // Unchanged lines between two changed ones are in the rectangle too, so they are filled in
      // as well.
      CHAR_INFO& out = cells[static_cast<std::size_t>((r - top) * columns + c)];
      out.Char.UnicodeChar =
          static_cast<WCHAR>(cp437Glyph(static_cast<std::uint8_t>(line.text[c])));
      out.Attributes = line.attr;
    }
    // Kept whole even where the window clips it, so the next comparison is with the full line.
    lines_.lines[r] = line;
  }
  SMALL_RECT area{origin_.X, static_cast<SHORT>(origin_.Y + top),
                  static_cast<SHORT>(origin_.X + columns - 1),
                  static_cast<SHORT>(origin_.Y + bottom)};
  if (!WriteConsoleOutputW(out_, cells.data(),
                           COORD{static_cast<SHORT>(columns), static_cast<SHORT>(bottom - top + 1)},
                           COORD{0, 0}, &area)) {
    failLastError("write the console");
  }
}

}  // namespace tav49
