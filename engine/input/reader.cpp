// The data file's reader: lines out of blocks of the file, copied into a
// line buffer or taken in place.
#include "input/reader.h"

#include <cstring>

#include "base/ascii.h"
#include "input/line.h"
#include "input/scan.h"

// True when a byte is waiting in the block, after reading the next block
// if needed; false at the end of the file or after a read error.
static bool next_byte_waiting(LineReader &reader, FILE *file) {
  if (reader.position < reader.length) return true;
  if (reader.at_end) return false;
  reader.length = fread(reader.block, 1, READ_BLOCK_SIZE, file);
  reader.position = 0;
  if (reader.length > 0) return true;
  reader.at_end = true;
  reader.failed = ferror(file) != 0;
  return false;
}

// Stores the next line into line (which must be all NUL), up to and
// including its line feed, and returns the number of bytes stored, NUL
// bytes included; 0 at the end of the file. Of an over-long line only the
// first LINE_TEXT_MAX characters are stored, and line_goes_on is set.
static uint32_t copy_line(LineReader &reader, FILE *file, char *line) {
  uint32_t n = 0;
  while (n < LINE_HEAD_SIZE) {
    if (!next_byte_waiting(reader, file)) return n;
    size_t available = reader.length - reader.position;
    const size_t room = LINE_HEAD_SIZE - n;
    if (available > room) available = room;
    const size_t take =
        scan_copy_line(line + n, LINE_BUFFER_SIZE - n, reader.block + reader.position, available);
    n += take;
    reader.position += take;
    if (line[n - 1] == '\n') return n;
  }
  // LINE_HEAD_SIZE bytes and no line feed among them: the line is whole
  // only when they end in the carriage return of its CR LF.
  if (line[n - 1] == '\r' && next_byte_waiting(reader, file) &&
      reader.block[reader.position] == '\n') {
    ++reader.position;
    return n;
  }
  const char cut = line[LINE_TEXT_MAX];
  reader.cut_folded = ascii_space(cut) ? 0 : (uint8_t)cut;
  line[LINE_TEXT_MAX] = '\0';
  reader.line_goes_on = true;
  return LINE_TEXT_MAX;
}

// A line in place is one whose line feed the block holds among the line's
// first LINE_HEAD_SIZE bytes: the copy would have stored the same bytes.
// The line that the block's end cuts, the last line of a file without a
// line feed, and a line too long for the line buffer are copied.
ReadLine read_line(LineReader &reader, FILE *file, char *line, bool in_place, bool commas) {
  if (in_place && next_byte_waiting(reader, file)) {
    char *const from = reader.block + reader.position;
    size_t available = reader.length - reader.position;
    if (available > LINE_HEAD_SIZE) available = LINE_HEAD_SIZE;
    const uint32_t taken = scan_find_line(from, available, commas, reader.scan);
    if (taken > 0) {
      reader.position += taken;
      return ReadLine{from, taken, true};
    }
  }
  return ReadLine{line, copy_line(reader, file, line), false};
}

uint8_t pass_over_rest(LineReader &reader, FILE *file) {
  uint8_t folded = reader.cut_folded;
  while (next_byte_waiting(reader, file)) {
    const char *from = reader.block + reader.position;
    const char *feed = (const char *)memchr(from, '\n', reader.length - reader.position);
    const size_t n = feed ? (size_t)(feed - from) + 1 : reader.length - reader.position;
    for (size_t p = 0; p < n; ++p)
      if (!ascii_space(from[p])) folded ^= (uint8_t)from[p];
    reader.position += n;
    if (feed) break;
  }
  reader.line_goes_on = false;
  return folded;
}

uint32_t remove_line_end(char *line, uint32_t n) {
  if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
  while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = '\0';
  return n;
}
